#pragma once
// The jobs of virko-cli that bring outside data into the database.

#include "argumentos.h"

class Sesion;

namespace TrabajosIntercambio
{

int importa(const Sesion &sesion, const Argumentos &a);
int incorpora(const Sesion &sesion, const Argumentos &a);

} // namespace TrabajosIntercambio
