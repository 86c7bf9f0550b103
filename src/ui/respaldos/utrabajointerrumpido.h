#pragma once
// What the window application does at start when a large write of a process
// that is gone left its record (TrabajoEnCurso): a clean database is
// reported in one line; a damaged one is never opened, and the user is
// offered to put back the backup the record names ("No" is the default).

namespace TrabajoInterrumpido
{

// Before the session opens. False when the application must end (a damaged
// database not restored).
bool alIniciar();

} // namespace TrabajoInterrumpido
