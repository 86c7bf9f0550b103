#pragma once
// The modules of the test's open session (BaseDePrueba), handed to a window
// as the main window hands them.

#include "core/firebird/conexion.h"
#include "core/model/catalogos.h"
#include "core/model/modulos.h"
#include "core/model/modulotablas.h"

inline ModulosSesion modulosDePrueba()
{
    return {*DMcx, MDtbl->almacen(), *MDcat};
}
