#pragma once
// Who signs in to an office server. Each clerk has an account of the
// server (scripts/servidor usuario) and one of two roles of the database:
// VIRKO_CAPTURA (capture and reports) or VIRKO_ENCARGADO (also imports).
// The account given at sign-in holds for every attach of this process to
// the server (the main connection, its reconnections, copies for threads);
// without one, virko.ini's user and password stand. The password lives in
// memory only: never logged, shown or written.

#include <QSqlDatabase>
#include <QString>

#include <optional>

namespace Cuenta
{

// What an account may do in the served database, from what it was granted.
enum class Permiso {
    Ninguno,      // neither role: it reads none of the tables
    Captura,      // VIRKO_CAPTURA
    Encargado,    // VIRKO_ENCARGADO
    Administrador // SYSDBA or the tables' owner: everything, no role needed
};

QString rolCaptura();   // "VIRKO_CAPTURA"
QString rolEncargado(); // "VIRKO_ENCARGADO"
// The role an attach takes for the permission ("" for none or the administrator).
QString rol(Permiso permiso);

struct Ingreso {
    QString usuario; // upper-cased as the server keeps it
    QString contrasena;
    // Learnt at its first attach (the roles granted to it), for the attaches
    // that follow.
    std::optional<Permiso> permiso = {};
};

// The account of this process's attaches to a server, or none.
void fija(const Ingreso &ingreso);
void olvida();
std::optional<Ingreso> actual();
// Remembers what the account of actual() may do.
void recuerdaPermiso(Permiso permiso);

// The name as the server compares it (Firebird folds unquoted names).
QString normaliza(const QString &usuario);
bool esAdministrador(const QString &usuario); // SYSDBA

// Whether the connection may import or incorporate files: any file of this
// PC; on a server, the administrator or an account attached with
// VIRKO_ENCARGADO.
bool puedeImportar(const QSqlDatabase &db);
// "Su cuenta no puede importar; pida a la persona encargada…"
QString rechazoImportar();

} // namespace Cuenta
