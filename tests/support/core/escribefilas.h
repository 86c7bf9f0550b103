#pragma once
// The rows a test puts in a table before it runs what it tests, written by
// the store of unit-months: each write in a batch of its own, committed.

#include "core/model/almacenunidades.h"

class EscribeFilas
{
public:
    EscribeFilas(QSqlDatabase db, const Tabla &tabla) : m_almacen(std::move(db)), m_tabla(tabla) {}

    void inserta(const Filas::Fila &f)
    {
        una([&](AlmacenUnidades::Lote &l) {
            l.inserta(m_tabla, f);
            return 0;
        });
    }
    int actualiza(const Filas::Fila &f)
    {
        return una([&](AlmacenUnidades::Lote &l) { return l.actualiza(m_tabla, f); });
    }
    int borra(const QString &id)
    {
        return una([&](AlmacenUnidades::Lote &l) { return l.borra(m_tabla, id); });
    }
    int reemplaza(const Filas::Fila &f)
    {
        return una([&](AlmacenUnidades::Lote &l) { return l.reemplaza(m_tabla, f); });
    }

private:
    template <typename F> int una(F &&escribe)
    {
        AlmacenUnidades::Lote lote(m_almacen);
        const int r = escribe(lote);
        lote.confirma();
        return r;
    }

    AlmacenUnidades m_almacen;
    const Tabla m_tabla;
};
