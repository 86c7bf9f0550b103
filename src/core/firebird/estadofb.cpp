/*
 * Reads a status vector twice: as raw numbers for the codes a caller can test, and through the
 * library's own interpreter for the text a user can read.
 */
#include "core/firebird/estadofb.h"

#include <QStringDecoder>

namespace EstadoFb
{

QList<qint64> codigos(const ISC_STATUS *estado)
{
    QList<qint64> r;
    for (int i = 0; i < ISC_STATUS_LENGTH && estado[i] != isc_arg_end;) {
        const ISC_STATUS tipo = estado[i];
        if (tipo == isc_arg_warning)
            break;
        if (tipo == isc_arg_gds)
            r << estado[i + 1];
        // A counted string takes three cells (type, length, address), other arguments two; a wrong
        // step would take a value for a type.
        i += tipo == isc_arg_cstring ? 3 : 2;
    }
    return r;
}

Lectura lee(const ISC_STATUS *estado, decltype(&fb_interpret) interpreta)
{
    Lectura r;
    r.gds = codigos(estado);
    char linea[512];
    const ISC_STATUS *p = estado;
    while (interpreta(linea, sizeof linea, &p) > 0) {
        if (!r.texto.isEmpty())
            r.texto += QLatin1Char(' ');
        // Names from a UTF-8 connection, or a path in the system's encoding.
        QStringDecoder utf8(QStringDecoder::Utf8);
        const QString t = utf8(QByteArrayView(linea));
        r.texto += utf8.hasError() ? QString::fromLocal8Bit(linea) : t;
    }
    return r;
}

} // namespace EstadoFb
