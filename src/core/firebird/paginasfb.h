#pragma once
// Reading a Firebird database file's own pages, without the engine: what a
// file from elsewhere declares that the engine would open (or create) as
// soon as the file is attached, before any trigger or statement runs.

#include <QString>

namespace PaginasFb
{

// Whether the file declares other files of its own: a shadow (a copy the
// engine keeps writing, at a path of the file's author), secondary files of
// a multi-file database or an nbackup difference file. Any of them would
// have the engine open or write a file the user never chose. False for a
// file that is not a database of this engine's format (the attach then
// says so) or can't be read.
bool declaraArchivos(const QString &ruta);

} // namespace PaginasFb
