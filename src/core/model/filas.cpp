#include "core/model/filas.h"

#include "core/firebird/sql.h"
#include "core/platform/errorbd.h"

#include <QSqlRecord>


namespace Filas
{

bool tieneFormaClues(QStringView clues)
{
    constexpr qsizetype kLargo = 11;
    if (clues.size() != kLargo)
        return false;
    for (const QChar c : clues)
        if (c.unicode() > 0x7F || !c.isLetterOrNumber())
            return false;
    return true;
}

QString idUnidad(const QString &clues, const QString &mes, const QString &annio)
{
    const QString id = clues + QLatin1Char('-') + mes + QLatin1Char('-') + annio;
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
    if (!ok || valor > 2147483647LL)
        return std::nullopt;
    return QString::number(valor);
}

QString sentenciaLista(const Tabla &tabla)
{
    // Month and year read as numbers through the tables' index on that
    // reading: a row whose MES or ANNIO is not a number is simply not listed;
    // a bare CAST would fail the whole list for everyone.
    return QStringLiteral("SELECT * FROM ") + tabla.nombre() + QStringLiteral(" WHERE ") +
           Sql::periodo() + QStringLiteral(" = :PERIODO AND JS = :JS");
}

QString sentenciaLeeVersion(const Tabla &tabla, const QString &id)
{
    return QStringLiteral("SELECT t.*, t.RDB$RECORD_VERSION AS VERSION_FILA FROM ") +
           tabla.nombre() + QStringLiteral(" t WHERE t.ID_UNIDAD = ") + Sql::cita(id);
}

QString sentenciaListaVersion(const Tabla &tabla)
{
    return QStringLiteral("SELECT t.*, t.RDB$RECORD_VERSION AS VERSION_FILA FROM ") +
           tabla.nombre() + QStringLiteral(" t WHERE ") +
           Sql::periodo(QStringLiteral("t.MES"), QStringLiteral("t.ANNIO")) +
           QStringLiteral(" = :PERIODO AND t.JS = :JS");
}

QSqlQuery abreListaVersion(QSqlDatabase db, const Tabla &tabla, const QString &js,
                           const QString &mes, const QString &annio)
{
    QSqlQuery q(db);
    Sql::ejecuta(q, sentenciaListaVersion(tabla),
                 {{QStringLiteral("PERIODO"), Sql::valorPeriodo(annio.toInt(), mes.toInt())},
                  {QStringLiteral("JS"), js}});
    return q;
}

// Reads the row of the statement just run: counts and, when the statement
// names it, the version.
static std::optional<Guardada> leeFila(QSqlQuery &q, const Tabla &tabla)
{
    if (!Sql::siguiente(q)) {
        Sql::cierra(q);
        return std::nullopt;
    }
    const QStringList &codigos = tabla.conteos();
    Guardada g;
    g.conteos.reserve(codigos.size());
    // Every count by its name: the table's physical column order may differ
    // from the dictionary's (a column moved with ALTER ... POSITION).
    const QSqlRecord registro = q.record();
    for (const QString &c : codigos) {
        const int i = registro.indexOf(c);
        if (i < 0)
            throw ErrorBD::formato(QStringLiteral("La tabla %1 no tiene la columna %2.")
                                       .arg(tabla.nombre(), c));
        g.conteos << q.value(i).toString();
    }
    const int columnaVersion = registro.indexOf(QStringLiteral("VERSION_FILA"));
    if (columnaVersion >= 0)
        g.version = q.value(columnaVersion).toLongLong();
    Sql::cierra(q);
    return g;
}

std::optional<Guardada> leeGuardada(QSqlQuery &q, const Tabla &tabla, const QString &id)
{
    Sql::ejecuta(q, sentenciaLeeVersion(tabla, id));
    return leeFila(q, tabla);
}

} // namespace Filas
