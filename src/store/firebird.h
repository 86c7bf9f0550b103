#pragma once
// Firebird client set-up shared by every process of the project (the
// application, the console tool, the database builder, tests and benchmarks).

#include <QString>

namespace Firebird {

// Prepares the embedded engine once per process: a lock folder the user can
// write (Firebird's default one is root-only) unless FIREBIRD_LOCK is set, and
// the client library from "Fbdb" when the application folder carries one.
// Must run before the QIBASE driver is loaded.
void prepara();

// Path of the client library in use ("" when the system's is used).
QString bibliotecaLocal();

// Creates an empty database file (UTF8, dialect 3) through the client
// library. Throws ErrorBD; an existing file gives SQLCODE -902.
void creaArchivo(const QString &ruta, const QString &usuario, const QString &contrasena);

} // namespace Firebird
