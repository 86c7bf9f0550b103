#pragma once
// The jobs of virko-cli on the quality of the dose counts: the indicators of
// a jurisdiction's (or the state's) year up to a month, and the import of
// the office's annual targets.

#include "argumentos.h"

class Sesion;

namespace TrabajosCalidad
{

// virko-cli calidad --jurisdiccion J --anio A --hasta MES [--unidad CLUES]
//                   [--csv | --salida LIBRO [--reemplaza]]
int calidad(const Sesion &sesion, const Argumentos &a);
// virko-cli metas importa ARCHIVO
int metas(const Sesion &sesion, const Argumentos &a);

} // namespace TrabajosCalidad
