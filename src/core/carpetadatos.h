#pragma once
// The user's data folder of an installed program. /usr/bin can't hold a
// database, so an installed program keeps its application folder in
// ~/.local/share/virko (Rutas::datosUsuario); the first start makes it as a
// build makes build/bin: virko.ini from the package's template and the
// sample database from the package's catalogues.

#include <QString>

namespace CarpetaDatos
{

// Makes the application folder on the first start (no virko.ini yet) when
// the program runs installed and the folder is the user's data folder; a
// folder chosen with --datos, or a build tree, is used as it is: an
// office's shared disk that is not mounted must not get a fresh sample
// database of its own. Never replaces a database. Returns true when it
// built the database. Throws Fallo.
bool prepara();

} // namespace CarpetaDatos
