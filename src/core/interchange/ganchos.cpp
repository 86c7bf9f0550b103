/*
 * Gives the answers an import job gets when its driver overrides nothing: each question is
 * answered No, and the backup runs on the calling thread.
 */
#include "core/interchange/ganchos.h"

#include "core/firebird/cuenta.h"
#include "core/platform/configuracion.h"
#include "core/platform/reloj.h"
#include "core/respaldos/respaldoservidor.h"

namespace Intercambio
{

Ganchos::~Ganchos() = default;

bool Ganchos::fueraDeTemporada(const QStringList &, const QStringList &)
{
    return false;
}

void Ganchos::revisaCuenta(const QSqlDatabase &db)
{
    if (!Cuenta::puedeImportar(db))
        throw Fallo(Cuenta::rechazoImportar());
}

std::optional<QString> Ganchos::respalda(const QSqlDatabase &db)
{
    QString ruta;
    // With a server nothing is copied here. The empty path still lets the job write; nullopt stops
    // it.
    if (!db.hostName().isEmpty()) {
        const std::optional<QDateTime> ultimo = RespaldoServidor::ultimo(db);
        if (RespaldoServidor::alDia(ultimo, Reloj::ahora().date()) ||
            respaldoViejo(RespaldoServidor::pregunta(ultimo)))
            return ruta;
        return std::nullopt;
    }
    // The settings are read inside the try as well, so a Fallo thrown there is put to
    // sinRespaldo() just like a failed backup.
    try {
        if (Configuracion::destino().remota())
            return ruta;
        const Respaldos::Ajustes ajustes = Respaldos::ajustes();
        corre([&ajustes, &ruta](const Respaldos::Progreso &p) {
            ruta = Respaldos::respalda(Respaldos::origenLocal(), ajustes, p).respaldo.ruta;
        });
        return ruta;
    } catch (const Fallo &e) {
        // Going on without a backup gives the empty path.
        if (sinRespaldo(e))
            return QString();
        return std::nullopt;
    }
}

void Ganchos::corre(const std::function<void(const Respaldos::Progreso &)> &respaldo)
{
    respaldo({});
}

bool Ganchos::sinRespaldo(const Fallo &)
{
    return false;
}

bool Ganchos::respaldoViejo(const QString &)
{
    return false;
}

} // namespace Intercambio
