/*
 * Reads when the server's database last had a verified backup and words it for the user. ultimo
 * runs the query; the other functions work on the optional it returns, so one read can serve the
 * check, the label and the question. An empty optional means that no backup is recorded.
 */
#include "core/respaldos/respaldoservidor.h"

#include "core/firebird/sql.h"
#include "core/platform/fallo.h"

#include <QLocale>
#include <QSqlQuery>

namespace RespaldoServidor
{

QString tabla()
{
    return QStringLiteral("TBL_RESPALDO_SERVIDOR");
}

std::optional<QDateTime> ultimo(const QSqlDatabase &db)
{
    try {
        QSqlQuery q(db);
        q.setForwardOnly(true);
        Sql::ejecuta(q, QStringLiteral("SELECT VERIFICADO FROM %1 WHERE ID = 1").arg(tabla()));
        std::optional<QDateTime> r;
        // No row and a NULL date both end as an empty optional.
        if (Sql::siguiente(q) && !q.value(0).isNull())
            r = q.value(0).toDateTime();
        Sql::cierra(q);
        return r;
    } catch (const Fallo &e) {
        // A database served before the record existed has no table yet.
        if (e.tipo() == Fallo::Tipo::TablaInexistente)
            return std::nullopt;
        // Other failures reach the caller, so a failed query isn't taken for a missing backup.
        throw;
    }
}

bool alDia(const std::optional<QDateTime> &ultimo, const QDate &hoy)
{
    // Compares calendar days, not hours: a backup of 23:50 is out of date at 00:10.
    return ultimo && ultimo->date() >= hoy;
}

static QString fecha(const QDateTime &cuando)
{
    return QLocale(QLocale::Spanish, QLocale::Mexico)
        .toString(cuando, QStringLiteral("dd/MM/yyyy HH:mm"));
}

QString texto(const std::optional<QDateTime> &ultimo)
{
    return ultimo ? QStringLiteral("Respaldo del servidor: ") + fecha(*ultimo)
                  : QStringLiteral("Respaldo del servidor: ninguno registrado");
}

// The text states that the backup is older than today, so it fits only when alDia gives false.
QString pregunta(const std::optional<QDateTime> &ultimo)
{
    const QString cuando = ultimo ? QStringLiteral("es del %1").arg(fecha(*ultimo))
                                  : QStringLiteral("no está registrado");
    return QStringLiteral("El último respaldo verificado del servidor %1, anterior a hoy: si la "
                          "importación reemplaza datos por error, no habrá de dónde recuperar "
                          "lo de hoy.\n\n¿Importar de todos modos?")
        .arg(cuando);
}

} // namespace RespaldoServidor
