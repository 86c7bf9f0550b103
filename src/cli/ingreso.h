#pragma once
// Signing virko-cli in to an office server: the account's name from
// --usuario (or the one virko.ini remembers), its password from an
// owner-only file (--contrasena-archivo), from the variable VIRKO_CONTRASENA
// or from the terminal without echo; never from the command line. A
// virko.ini that still holds BASEDATOS/Contrasena and no --usuario keeps
// the old way (the server PC's own jobs).

#include "argumentos.h"

#include <QString>

namespace Ingreso
{

// With a server in virko.ini, sets the account of the process's attaches
// (Cuenta::fija). "" when it is set or not needed; otherwise the Spanish
// reason, and the exit code in *codigo.
// A job whose own option is --usuario (historial: whose changes) takes the
// account from virko.ini's TIPOCONEXION/Usuario instead.
QString prepara(const Argumentos &a, int *codigo, bool usuarioDelTrabajo = false);

// The password of an owner-only file (its first line); refuses a file that
// its group or others can read. "" with *motivo set on failure.
QString deArchivo(const QString &ruta, QString *motivo);

} // namespace Ingreso
