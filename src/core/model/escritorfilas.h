#pragma once
// Writes unit-month rows of one table on one connection. Each statement is
// prepared once and every value is bound. Inside an open Transaccion of the
// connection the writes join it; otherwise each write runs in a transaction
// of its own, whose commit is checked. Every failure throws ErrorBD (a second
// row with the same key in a data table is ErrorBD::Tipo::Duplicado).

#include "core/model/filas.h"
#include "core/model/tabla.h"

#include <QSqlDatabase>
#include <QSqlQuery>

class EscritorFilas
{
public:
    // Keeps its own copy of the description.
    EscritorFilas(QSqlDatabase db, const Tabla &tabla);

    const Tabla &tabla() const { return m_tabla; }

    void inserta(const Filas::Fila &fila);
    // Rows changed: 0 when no row has that key.
    int actualiza(const Filas::Fila &fila);
    // Rows deleted.
    int borra(const QString &idUnidad);
    // Deletes the row of the key and inserts this one, together or not at
    // all. Returns the rows deleted (0 when the row is new).
    int reemplaza(const Filas::Fila &fila);

private:
    struct Sentencia {
        QSqlQuery q;
        QString texto;
        quint64 generacion = 0;
        bool lista = false;
    };
    QSqlQuery &prepara(Sentencia &s);
    void ejecuta(Sentencia &s, const Filas::Fila &fila);
    template <typename F> auto enTransaccion(F &&trabajo);

    QSqlDatabase m_db;
    const Tabla m_tabla;
    Sentencia m_inserta;
    Sentencia m_actualiza;
    Sentencia m_borra;
};
