#pragma once
// The one way the project attaches to a database (the main connection, test
// connections, transfer files, the services manager, a server): who logs
// in, with which role, and for a server how long to wait for it and whether
// to compress the traffic. Attaches through the client API carry these as
// their own parameter items; Qt's driver, which passes on only the role,
// gets the rest from the client's configuration (raizcliente.h). Only .cpp
// files of core/firebird and the store include this header (it brings
// ibase.h).

#include "core/firebird/cuenta.h"
#include "core/platform/fallo.h"

#include <QByteArray>
#include <QSqlDatabase>
#include <QString>

#include <ibase.h>

namespace UnionFb
{

struct Parametros {
    QString usuario;
    QString contrasena;
    QString rol;  // "" for none
    QString host; // "" for the engine of this process
    int puerto = 3050;
    bool compresion = false; // a server's traffic compressed
    int espera = 0;          // seconds a server may take to answer; 0: Firebird's default
    // A server's account whose role is not known yet: the first attach reads
    // what it was granted (permisoDe) and sets `rol`.
    bool buscaRol = false;
    bool conCuenta = false; // the account signed in, not virko.ini's
    bool remota() const { return !host.isEmpty(); }
};

// The credentials of virko.ini and, for a host, its wait and compression;
// for a host, the account signed in (Cuenta::actual) when there is one,
// with its role. Throws Fallo when the settings file can't be read.
Parametros deConfiguracion(const QString &host = {}, int puerto = 3050);
// The same with the given account instead (the connection window's test).
Parametros conCuenta(const Cuenta::Ingreso &ingreso, const QString &host, int puerto);

// What the client library is given as the database: "host/port:path" for a
// server, the path otherwise.
QString nombre(const QString &ruta, const Parametros &p);

// The parameter block of an attach through the client API, with `extra`
// items (already encoded) at its end.
QByteArray dpb(const Parametros &p, const QByteArray &extra = {});
// The items of a services manager's attach that say how to reach a server.
QByteArray itemsServicio(const Parametros &p);

// Attaches through the client library; throws Fallo with the engine's
// status numbers.
isc_db_handle une(const QString &ruta, const Parametros &p, const QByteArray &extra = {});
void separa(isc_db_handle &base);

// What the account of an open attach may do in that database (its roles
// read from the system tables). Throws Fallo.
Cuenta::Permiso permisoDe(isc_db_handle &base);

// Sets up a Qt connection for `ruta` with these parameters, the client's
// configuration entry for a server database included. The caller opens it.
void preparaDriver(QSqlDatabase &db, const QString &ruta, const Parametros &p);

} // namespace UnionFb
