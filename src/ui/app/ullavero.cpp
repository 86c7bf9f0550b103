#include "ui/app/ullavero.h"

#include <QEventLoop>

#include <qt6keychain/keychain.h>

namespace
{
// A job of the store, waited for here: the store answers through D-Bus and
// the sign-in needs the answer before it goes on.
void espera(QKeychain::Job &trabajo)
{
    trabajo.setAutoDelete(false);
    trabajo.setInsecureFallback(false);
    QEventLoop bucle;
    QObject::connect(&trabajo, &QKeychain::Job::finished, &bucle, &QEventLoop::quit);
    trabajo.start();
    bucle.exec();
}
} // namespace

QString AlmacenClavesEscritorio::servicio()
{
    return QStringLiteral("VIRKO Vacunación");
}

bool AlmacenClavesEscritorio::disponible()
{
    if (!m_disponible) {
        // A read of a key that is never written tells a store that answers
        // (no entry) from none at all.
        QKeychain::ReadPasswordJob prueba(servicio());
        prueba.setKey(QStringLiteral("virko-prueba-del-almacen"));
        espera(prueba);
        m_disponible =
            prueba.error() == QKeychain::NoError || prueba.error() == QKeychain::EntryNotFound;
    }
    return *m_disponible;
}

std::optional<QString> AlmacenClavesEscritorio::lee(const QString &clave)
{
    if (!disponible())
        return std::nullopt;
    QKeychain::ReadPasswordJob trabajo(servicio());
    trabajo.setKey(clave);
    espera(trabajo);
    if (trabajo.error() != QKeychain::NoError)
        return std::nullopt;
    return trabajo.textData();
}

bool AlmacenClavesEscritorio::guarda(const QString &clave, const QString &contrasena,
                                     QString *motivo)
{
    if (!disponible()) {
        if (motivo)
            *motivo = QStringLiteral("Este equipo no tiene un almacén de contraseñas del "
                                     "escritorio.");
        return false;
    }
    QKeychain::WritePasswordJob trabajo(servicio());
    trabajo.setKey(clave);
    trabajo.setTextData(contrasena);
    espera(trabajo);
    if (trabajo.error() == QKeychain::NoError)
        return true;
    if (motivo)
        *motivo = QStringLiteral("El almacén de contraseñas del escritorio no la guardó (%1).")
                      .arg(trabajo.errorString());
    return false;
}

void AlmacenClavesEscritorio::borra(const QString &clave)
{
    if (!disponible())
        return;
    QKeychain::DeletePasswordJob trabajo(servicio());
    trabajo.setKey(clave);
    espera(trabajo);
}
