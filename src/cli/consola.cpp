/*
 * Holds the output streams that the jobs share and the two ways of cutting a job short: a refusal
 * that returns an exit code, and an exception raised after a termination signal.
 */
#include "consola.h"

#include "progreso.h"

#include "core/platform/senales.h"

namespace Consola
{

QTextStream &salida()
{
    static QTextStream s(stdout);
    return s;
}

QTextStream &errores()
{
    static QTextStream s(stderr);
    return s;
}

int rechaza(const QString &mensaje, int codigo)
{
    // Cleared first, so the message doesn't land on a half-drawn progress line.
    LineaDeAvance::limpiaActual();
    errores() << mensaje << Qt::endl;
    return codigo;
}

QString noEsta(const QString &mensaje, const QString &valor)
{
    return valor.isEmpty() ? mensaje
                           : QStringLiteral("%1 (\"%2\" no está en la lista).").arg(mensaje, valor);
}

void revisaInterrupcion()
{
    if (Senales::interrumpido())
        throw Interrupcion{};
}

} // namespace Consola
