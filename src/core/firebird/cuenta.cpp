/*
 * Keeps the one account this process signs in to a server with, and decides from a connection
 * whether it may import. The account sits in a function-local static that is read and changed only
 * under one mutex, so threads opening their own attachments can ask for it; callers get copies.
 * User names are trimmed and upper-cased before being stored or compared.
 */
#include "core/firebird/cuenta.h"

#include <QMutex>
#include <QMutexLocker>

namespace Cuenta
{

namespace
{
QMutex &cerrojo()
{
    static QMutex m;
    return m;
}
std::optional<Ingreso> &guardada()
{
    static std::optional<Ingreso> i;
    return i;
}
const QString kOpcionRol = QStringLiteral("ISC_DPB_SQL_ROLE_NAME=");
} // namespace

QString rolCaptura()
{
    return QStringLiteral("VIRKO_CAPTURA");
}

QString rolEncargado()
{
    return QStringLiteral("VIRKO_ENCARGADO");
}

QString rol(Permiso permiso)
{
    switch (permiso) {
    case Permiso::Captura:
        return rolCaptura();
    case Permiso::Encargado:
        return rolEncargado();
    default:
        return {};
    }
}

void fija(const Ingreso &ingreso)
{
    const QMutexLocker bloqueo(&cerrojo());
    guardada() = Ingreso{normaliza(ingreso.usuario), ingreso.contrasena, ingreso.permiso};
}

void recuerdaPermiso(Permiso permiso)
{
    const QMutexLocker bloqueo(&cerrojo());
    // Without a stored account there is nothing to attach the permission to, so the call has no
    // effect.
    if (guardada())
        guardada()->permiso = permiso;
}

void olvida()
{
    const QMutexLocker bloqueo(&cerrojo());
    guardada().reset();
}

std::optional<Ingreso> actual()
{
    const QMutexLocker bloqueo(&cerrojo());
    return guardada();
}

QString normaliza(const QString &usuario)
{
    return usuario.trimmed().toUpper();
}

bool esAdministrador(const QString &usuario)
{
    return normaliza(usuario) == QLatin1String("SYSDBA");
}

bool puedeImportar(const QSqlDatabase &db)
{
    if (db.hostName().isEmpty())
        return true;
    if (esAdministrador(db.userName()))
        return true;
    // The role is read back from the options the connection was opened with:
    // "ISC_DPB_SQL_ROLE_NAME=VIRKO_ENCARGADO;X=1" yields the text up to the semicolon. No role
    // option means no import.
    const QString opciones = db.connectOptions();
    const qsizetype i = opciones.indexOf(kOpcionRol);
    return i >= 0 &&
           opciones.mid(i + kOpcionRol.size()).section(QLatin1Char(';'), 0, 0) == rolEncargado();
}

QString rechazoImportar()
{
    return QStringLiteral("Su cuenta no puede importar; pida a la persona encargada…");
}

} // namespace Cuenta
