#pragma once
// The rows a test puts in a table before it runs what it tests, written by
// the store of unit-months: each write in a batch of its own, committed.

#include "core/model/almacenunidades.h"
#include "core/model/tabla.h"

#include <QDateTime>

// A row of unit `clues` of jurisdiction 01, municipality 050, for a month
// of 2024: the first count `primero`, every other one `resto`.
inline Filas::Fila filaDePrueba(const QString &clues, const QString &mes, const QString &primero,
                                const QString &resto, const QString &modificado,
                                const QDateTime &fecmod, const Tabla &tabla = Tabla::biologicos())
{
    Filas::Fila f;
    f.clues = clues;
    f.js = QStringLiteral("01");
    f.mpo = QStringLiteral("050");
    f.mes = mes;
    f.annio = QStringLiteral("2024");
    f.idUnidad = Filas::idUnidad(f.clues, f.mes, f.annio);
    f.conteos = QStringList(tabla.conteos().size(), resto);
    f.conteos[0] = primero;
    f.modificado = modificado;
    f.fecmod = fecmod;
    return f;
}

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
