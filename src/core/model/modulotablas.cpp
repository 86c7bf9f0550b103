/*
 * Builds the module's store and clears MDtbl when the module it points to dies.
 */
#include "core/model/modulotablas.h"

TMDtbl *MDtbl = nullptr;

TMDtbl::TMDtbl(QSqlDatabase db, QObject *parent)
    : QObject(parent), m_almacen(std::move(db))
{
}

TMDtbl::~TMDtbl()
{
    if (MDtbl == this)
        MDtbl = nullptr;
}
