/*
 * Builds the SQL statements for a count table and runs the two reads that need them. Column lists
 * come from the Tabla passed in, so one set of builders serves different tables. Writing, deleting
 * and listing use named placeholders, while sentenciaLee puts the id into the text as a quoted
 * literal. leeConteos closes its query itself; abreLista returns an executed one for the caller to
 * step through.
 */
#include "store/filas.h"

#include "store/sql.h"

#include <QSqlRecord>

namespace Filas
{

namespace
{

QStringList conDosPuntos(const QStringList &nombres)
{
    QStringList r;
    r.reserve(nombres.size());
    for (const QString &n : nombres)
        r << QLatin1Char(':') + n;
    return r;
}

} // namespace

// The result is cut to 20 characters from the right, so an overlong code costs the year first. An
// 11-character clues with month 12 and a four-digit year gives 11+1+2+1+4 = 19 and fits.
QString idUnidad(const QString &clues, const QString &mes, const QString &annio)
{
    const QString id = clues + QLatin1Char('-') + mes + QLatin1Char('-') + annio;
    return id.left(20);
}

// Blank text counts as "0", and leading zeros go through the number conversion: " 007 " becomes
// "7". Anything else that is not a plain count gives nullopt.
std::optional<QString> normalizaConteo(const QString &texto)
{
    const QString t = texto.trimmed();
    if (t.isEmpty())
        return QStringLiteral("0");
    // toLongLong would accept a sign, so "-5" and "+5" have to be stopped here.
    for (const QChar c : t)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return std::nullopt;
    bool ok = false;
    const qlonglong valor = t.toLongLong(&ok);
    // ok is false beyond 64 bits; the second test holds the value to a signed 32-bit integer, so
    // 2147483648 is refused.
    if (!ok || valor > 2147483647LL)
        return std::nullopt;
    return QString::number(valor);
}

QString sentenciaInserta(const Tabla &tabla)
{
    const QStringList &cols = tabla.escritas();
    const QString lista = QLatin1Char('(') + cols.join(QStringLiteral(", ")) + QLatin1Char(')');
    const QString valores =
        QLatin1Char('(') + conDosPuntos(cols).join(QStringLiteral(", ")) + QLatin1Char(')');
    const QString cabeza = QStringLiteral("INSERT INTO ") + tabla.nombre();
    // Routine vaccines: four lines; influenza: one statement on one line.
    const QString sep = tabla == Tabla::biologicos() ? QStringLiteral("\n") : QStringLiteral(" ");
    return cabeza + sep + lista + sep + QStringLiteral("VALUES") + sep + valores;
}

// ID_UNIDAD is both assigned and searched for under one placeholder name, so this statement cannot
// move a row to another key.
QString sentenciaActualiza(const Tabla &tabla)
{
    QStringList asignaciones;
    for (const QString &c : tabla.conteos())
        asignaciones << c + QStringLiteral(" = :") + c;
    return QStringLiteral("UPDATE ") + tabla.nombre() +
           QStringLiteral(" SET ID_UNIDAD = :ID_UNIDAD, CLUES = :CLUES, JS = :JS, MPO = :MPO, "
                          "MES = :MES, ANNIO = :ANNIO, ") +
           asignaciones.join(QStringLiteral(", ")) +
           QStringLiteral(", MODIFICADO = :MODIFICADO, FECMOD = :FECMOD "
                          "WHERE ID_UNIDAD = :ID_UNIDAD");
}

QString sentenciaLee(const Tabla &tabla, const QString &id)
{
    return QStringLiteral("SELECT * FROM ") + tabla.nombre() +
           QStringLiteral(" WHERE ID_UNIDAD = ") + Sql::cita(id);
}

QString sentenciaBorra(const Tabla &tabla)
{
    return QStringLiteral("DELETE from ") + tabla.nombre() +
           QStringLiteral(" Where ID_UNIDAD = :ID_UNIDAD");
}

QString sentenciaLista(const Tabla &tabla)
{
    // A row whose MES or ANNIO is not a number is simply not listed; a bare
    // CAST would fail the whole list for everyone.
    return QStringLiteral("SELECT * FROM ") + tabla.nombre() + QStringLiteral(" WHERE ") +
           Sql::comoNumero(QStringLiteral("MES")) + QStringLiteral(" = :MES AND ") +
           Sql::comoNumero(QStringLiteral("ANNIO")) + QStringLiteral(" = :ANNIO AND JS = :JS");
}

std::optional<QStringList> leeConteos(QSqlQuery &q, const Tabla &tabla, const QString &id)
{
    Sql::ejecuta(q, sentenciaLee(tabla, id));
    // No row gives nullopt, which callers can tell apart from a row whose counts are zero.
    if (!Sql::siguiente(q)) {
        Sql::cierra(q);
        return std::nullopt;
    }
    const QStringList &codigos = tabla.conteos();
    QStringList r;
    r.reserve(codigos.size());
    const int primera = Tabla::claves().size();
    // When the counts directly follow the keys in the same order, they are read by position;
    // otherwise each is looked up by name.
    if (tabla.columnas().mid(primera, codigos.size()) == codigos) {
        for (int i = 0; i < codigos.size(); ++i)
            r << q.value(primera + i).toString();
    } else {
        const QSqlRecord registro = q.record();
        for (const QString &c : codigos)
            r << registro.value(c).toString();
    }
    Sql::cierra(q);
    return r;
}

QSqlQuery abreLista(QSqlDatabase db, const Tabla &tabla, const QString &js, const QString &mes,
                    const QString &annio)
{
    QSqlQuery q(db);
    Sql::ejecuta(q, sentenciaLista(tabla),
                 {{QStringLiteral("MES"), mes.toInt()},
                  {QStringLiteral("ANNIO"), annio.toInt()},
                  {QStringLiteral("JS"), js}});
    return q;
}

} // namespace Filas
