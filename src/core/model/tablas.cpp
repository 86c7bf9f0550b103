/*
 * Binds six shared queries to the DMcx connection, which must already exist, makes three of them
 * forward-only, and clears MDtbl on destruction.
 */
#include "core/model/tablas.h"

#include "core/firebird/conexion.h"

TMDtbl *MDtbl = nullptr;

TMDtbl::TMDtbl(QObject *parent)
    : QObject(parent), ZQBiologicos(DMcx->Zcx()), ZQInfluenza(DMcx->Zcx()), ZQyTmp(DMcx->Zcx()),
      ZRqyTmp(DMcx->Zcx()), ZRQbiologicos(DMcx->Zcx()), ZRQinfluenza(DMcx->Zcx())
{
    for (QSqlQuery *q : {&ZRqyTmp, &ZRQbiologicos, &ZRQinfluenza})
        q->setForwardOnly(true);
}

TMDtbl::~TMDtbl()
{
    if (MDtbl == this)
        MDtbl = nullptr;
}
