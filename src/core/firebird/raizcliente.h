#pragma once
// Qt's driver builds its attach parameters itself and passes on only the
// role, so what the client library must do for the driver's attaches to a
// server (compress the traffic, give up on a server that does not answer)
// goes through the client's own configuration: a private root folder for
// the client library of this process (the FIREBIRD variable), whose
// firebird.conf and databases.conf include the system's own and add, per
// server database, the entries WireCompression and ConnectionTimeout.
// The embedded engine reads the same files, so it keeps the system's
// configuration. Attaches made through the client API pass the same
// settings as their own parameters (see unionfb.h).

#include <QString>

namespace RaizCliente
{

// Makes the private root (once per process, before the client library's
// first call) and points FIREBIRD at it. Does nothing where the system's
// root can't be found or on a platform without it; "" when done, otherwise
// why not (for logs).
QString prepara();

// The private root in use ("" when none).
QString carpeta();

// The entry of the server database `nombre` ("host/port:path") with its
// settings; the client reads it again on the next attach to that name.
void fija(const QString &nombre, bool compresion, int espera);

} // namespace RaizCliente
