#pragma once
// Data-table module: the session's store of unit-months (TBL_BIOLOGICOS and
// TBL_INFLUENZA), through which every window and job reads the stored rows
// it captures and writes them.

#include "core/model/almacenunidades.h"

#include <QObject>
#include <QSqlDatabase>

class TMDtbl : public QObject
{
    Q_OBJECT
public:
    explicit TMDtbl(QSqlDatabase db, QObject *parent = nullptr);
    ~TMDtbl() override;

    AlmacenUnidades &almacen() { return m_almacen; }

private:
    AlmacenUnidades m_almacen;
};

extern TMDtbl *MDtbl;
