/*
 * Creates the shared data-table module and clears its global pointer when that object dies.
 */
#include "core/model/tablas.h"

TMDtbl *MDtbl = nullptr;

TMDtbl::TMDtbl(QSqlDatabase db, AlmacenUnidades::Enlace enlace, QObject *parent)
    : QObject(parent), m_almacen(std::move(db), 0, std::move(enlace))
{
}

TMDtbl::~TMDtbl()
{
    if (MDtbl == this)
        MDtbl = nullptr;
}
