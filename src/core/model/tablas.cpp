#include "core/model/tablas.h"

#include "core/firebird/conexion.h"

TMDtbl *MDtbl = nullptr;

TMDtbl::TMDtbl(QObject *parent)
    : QObject(parent), ZRQbiologicos(DMcx->Zcx()), ZRQinfluenza(DMcx->Zcx())
{
    for (QSqlQuery *q : {&ZRQbiologicos, &ZRQinfluenza})
        q->setForwardOnly(true);
}

TMDtbl::~TMDtbl()
{
    if (MDtbl == this)
        MDtbl = nullptr;
}
