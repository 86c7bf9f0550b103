/*
 * Builds the keys that passwords are kept under and holds the process-wide choice of store. Until
 * one is installed, almacenClaves hands out a store that refuses to keep anything, so callers
 * always get a usable object.
 */
#include "core/platform/almacenclaves.h"

AlmacenClaves::~AlmacenClaves() = default;

QString AlmacenClaves::claveDe(const QString &usuario, const QString &servidor, int puerto,
                               const QString &base)
{
    // Only the user name is folded to upper case: " ana" and "ANA" share a key.
    return QStringLiteral("%1@%2:%3/%4")
        .arg(usuario.trimmed().toUpper(), servidor.trimmed())
        .arg(puerto)
        .arg(base.trimmed());
}

bool SinAlmacenClaves::guarda(const QString &, const QString &, QString *motivo)
{
    if (motivo)
        *motivo = QStringLiteral("Este equipo no tiene un almacén de contraseñas del escritorio.");
    return false;
}

std::optional<QString> AlmacenClavesMemoria::lee(const QString &clave)
{
    const auto i = m_claves.constFind(clave);
    if (i == m_claves.cend())
        return std::nullopt;
    return *i;
}

bool AlmacenClavesMemoria::guarda(const QString &clave, const QString &contrasena, QString *)
{
    m_claves.insert(clave, contrasena);
    return true;
}

namespace
{
AlmacenClaves *&instalado()
{
    static AlmacenClaves *a = nullptr;
    return a;
}
} // namespace

AlmacenClaves &almacenClaves()
{
    static SinAlmacenClaves ninguno;
    AlmacenClaves *a = instalado();
    return a ? *a : ninguno;
}

void instalaAlmacenClaves(AlmacenClaves *almacen)
{
    // The pointer is not owned; null brings back the store that keeps nothing.
    instalado() = almacen;
}

bool hayAlmacenClaves()
{
    return instalado() != nullptr;
}
