#include "core/interchange/ganchos.h"

#include "core/platform/configuracion.h"

namespace Intercambio
{

Ganchos::~Ganchos() = default;

bool Ganchos::fueraDeTemporada(const QStringList &, const QStringList &)
{
    return false;
}

std::optional<QString> Ganchos::respalda()
{
    QString ruta;
    try {
        if (Configuracion::destino().remota())
            return ruta;
        const Respaldos::Ajustes ajustes = Respaldos::ajustes();
        corre([&ajustes, &ruta](const Respaldos::Progreso &p) {
            ruta = Respaldos::respalda(Respaldos::origenLocal(), ajustes, p).respaldo.ruta;
        });
        return ruta;
    } catch (const ErrorBD &e) {
        if (sinRespaldo(e))
            return QString();
        return std::nullopt;
    }
}

void Ganchos::corre(const std::function<void(const Respaldos::Progreso &)> &respaldo)
{
    respaldo({});
}

bool Ganchos::sinRespaldo(const ErrorBD &)
{
    return false;
}

} // namespace Intercambio
