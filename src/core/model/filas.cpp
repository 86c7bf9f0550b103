/*
 * Text checks and conversions for unit-month rows, done without the database.
 */
#include "core/model/filas.h"

#include "core/firebird/sql.h"
#include "core/platform/fallo.h"

#include <QSqlRecord>


namespace Filas
{

bool tieneFormaClues(QStringView clues)
{
    constexpr qsizetype kLargo = 11;
    if (clues.size() != kLargo)
        return false;
    // isLetterOrNumber alone would accept accented letters and the digits of other scripts.
    for (const QChar c : clues)
        if (c.unicode() > 0x7F || !c.isLetterOrNumber())
            return false;
    return true;
}

QString idUnidad(const QString &clues, const QString &mes, const QString &annio)
{
    const QString id = clues + QLatin1Char('-') + mes + QLatin1Char('-') + annio;
    // With an 11-character CLUES, a two-digit month and a four-digit year the id has 19
    // characters, so nothing is cut.
    return id.left(20);
}

std::optional<QString> normalizaConteo(const QString &texto)
{
    const QString t = texto.trimmed();
    if (t.isEmpty())
        return QStringLiteral("0");
    for (const QChar c : t)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return std::nullopt;
    bool ok = false;
    const qlonglong valor = t.toLongLong(&ok);
    // Both tests are needed: 2147483648 converts well and fails the limit, while a text too long
    // for 64 bits fails the conversion.
    if (!ok || valor > 2147483647LL)
        return std::nullopt;
    return QString::number(valor);
}

} // namespace Filas
