#pragma once
// Firebird client set-up shared by every process of the project (the
// application, the console tool, the database builder, tests and benchmarks).

#include "core/platform/fallo.h"

#include <QLibrary>
#include <QString>
#include <QStringList>

namespace Firebird
{

// Prepares the embedded engine once per process: a lock folder of this user
// (Firebird's default one is root-only) unless FIREBIRD_LOCK is set, a UTF-8
// character type so that paths don't depend on the locale, and the client
// library from "Fbdb" when the application folder carries one. Must run
// before the QIBASE driver is loaded. Throws Fallo when the lock folder
// can't be used safely; every later call throws the same.
void prepara();

// The lock folder used when FIREBIRD_LOCK is not set:
// $XDG_RUNTIME_DIR/virko-firebird, or virko-firebird-<uid> in the temporary
// folder.
QString carpetaBloqueos();

// Creates the lock folder (mode 0700) when it is missing and checks that it
// is a real folder, not a link, owned by this user and closed to everybody
// else. Returns "" when it can be used; otherwise the Spanish reason, naming
// the folder.
QString revisaCarpetaBloqueos(const QString &carpeta);

// Path of the client library in use ("" when the system's is used).
QString bibliotecaLocal();
// The client library, loaded on first use (the application's own copy when
// prepara() found one) and kept for the life of the process. Throws Fallo
// when it can't be loaded.
QLibrary &bibliotecaCliente();

// Creates an empty database file (UTF8, dialect 3) through the client
// library. Throws Fallo; an existing file gives SQLCODE -902.
void creaArchivo(const QString &ruta, const QString &usuario, const QString &contrasena);

// The driver gives only the SQLCODE of a failed open. This attaches to the
// file through the client library, exactly as the driver does, to learn the
// engine's status numbers, and detaches at once if the attach works. The
// result carries SQLCODE 0 and no GDS codes when it worked. A server that
// does not answer is waited for `espera` seconds (Firebird's own default
// when 0).
Fallo diagnosticaApertura(const QString &ruta, const QString &usuario, const QString &contrasena,
                            int espera = 0);

// What a database file from elsewhere carries that would run its own code
// in this process when it is opened or its tables are read.
struct CodigoAjeno {
    int disparadores = 0; // active database-level triggers (on connect, transaction, DDL)
    int noTablas = 0;     // of the named tables, those that are views or not plain tables
    int calculadas = 0;   // computed columns of the named tables
    bool hay() const { return disparadores || noTablas || calculadas; }
};

// Attaches to the file through the client library with its database
// triggers switched off, counts what would run code when the file is opened
// (its triggers) or the named tables are read (views, computed columns),
// and detaches. Throws Fallo with the engine's status numbers when the
// file can't be attached.
CodigoAjeno revisaCodigoAjeno(const QString &ruta, const QString &usuario,
                              const QString &contrasena, const QStringList &tablas);

} // namespace Firebird
