/*
 * Converts between a month's number, its two-digit key and its name. The other lookups go through
 * deNumero, so a Mes is either complete or the empty one with numero 0.
 */
#include "core/model/meses.h"

#include <QStringList>

namespace
{

// In calendar order, as is the next table: position + 1 is the month's number.
constexpr const char *kNombres[] = {"ENERO",      "FEBRERO", "MARZO",     "ABRIL",
                                    "MAYO",       "JUNIO",   "JULIO",     "AGOSTO",
                                    "SEPTIEMBRE", "OCTUBRE", "NOVIEMBRE", "DICIEMBRE"};
constexpr const char *kAbreviaturas[] = {"ENE", "FEB", "MAR", "ABR", "MAY", "JUN",
                                         "JUL", "AGO", "SEP", "OCT", "NOV", "DIC"};

} // namespace

QString Mes::abreviatura() const
{
    return valido() ? QLatin1String(kAbreviaturas[numero - 1]) : QString();
}

Mes Mes::deNumero(int numero)
{
    if (numero < 1 || numero > 12)
        return {};
    // Pads to two digits in base 10, so 3 gives "03" and 11 stays "11".
    return {QStringLiteral("%1").arg(numero, 2, 10, QLatin1Char('0')),
            QLatin1String(kNombres[numero - 1]), numero};
}

Mes Mes::deClave(const QString &clave)
{
    bool ok = false;
    // " 3" and "03" both give 3. "13" is a number but no month, and deNumero turns it into the
    // empty Mes.
    const int n = clave.trimmed().toInt(&ok);
    if (!ok)
        return {};
    return deNumero(n);
}

Mes Mes::deNombre(const QString &nombre)
{
    for (int i = 0; i < 12; ++i)
        if (nombre == QLatin1String(kNombres[i]))
            return deNumero(i + 1);
    return {};
}

namespace Meses
{

const QList<Mes> &calendario()
{
    // Built at the first call and shared afterwards, so the reference stays valid.
    static const QList<Mes> meses = [] {
        QList<Mes> r;
        for (int n = 1; n <= 12; ++n)
            r << Mes::deNumero(n);
        return r;
    }();
    return meses;
}

QStringList nombres()
{
    QStringList r;
    for (const Mes &m : calendario())
        r << m.nombre;
    return r;
}

} // namespace Meses
