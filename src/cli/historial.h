#pragma once
// The jobs of virko-cli on the change history: the entries, filtered, and
// the undo of an import's or incorporation's batch.

#include "argumentos.h"

class Sesion;

namespace TrabajosHistorial
{

// virko-cli historial [--unidad ID] [--jurisdiccion J] [--desde F] [--hasta F]
//                     [--usuario U] [--origen O] [--lote N] [--csv]
int historial(const Sesion &sesion, const Argumentos &a);
// virko-cli deshace LOTE [--simulacro] [--sin-respaldo]
int deshace(const Sesion &sesion, const Argumentos &a);

} // namespace TrabajosHistorial
