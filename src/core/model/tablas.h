#pragma once
// Data-table module: the queries shared by the windows that read
// TBL_BIOLOGICOS and TBL_INFLUENZA. Rows are written by EscritorFilas.

#include <QObject>
#include <QSqlQuery>

class TMDtbl : public QObject
{
    Q_OBJECT
public:
    explicit TMDtbl(QObject *parent = nullptr);
    ~TMDtbl() override;

    QSqlQuery ZRQbiologicos; // SELECT on TBL_BIOLOGICOS
    QSqlQuery ZRQinfluenza;  // SELECT on TBL_INFLUENZA
};

extern TMDtbl *MDtbl;
