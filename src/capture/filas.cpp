/*
 * Builds the SQL for the unit-month rows of two tables and runs it through the Sql helpers. The
 * dictionary supplies the column names, and the same names serve as placeholders and as parameter
 * keys, so statement and values meet by name. Writing and reading counts close the query when they
 * finish, whereas the list is handed back open. Tabla selects the column set, the count codes and
 * the table name throughout.
 */
#include "capture/filas.h"

#include "store/diccionario.h"
#include "store/sql.h"

#include <QSqlRecord>

#include <stdexcept>

using Diccionario::Conjunto;

namespace Filas {

namespace {

const QStringList &columnas(Tabla tabla)
{
    return tabla == Tabla::Biologicos ? Diccionario::columnasCaptura()
                                      : Diccionario::columnasInfluenza();
}

QStringList conDosPuntos(const QStringList &nombres)
{
    QStringList r;
    r.reserve(nombres.size());
    for (const QString &n : nombres)
        r << QLatin1Char(':') + n;
    return r;
}

// Serves both the insert and the update, so its names must cover the placeholders of each. Counts
// are paired by position: conteos[i] is bound under the i-th code, so their order matters as much
// as their number. A wrong number throws std::invalid_argument, not ErrorBD, before any SQL runs.
Sql::Parametros parametros(Tabla tabla, const Fila &fila)
{
    const QStringList &codigos = codigosConteo(tabla);
    // A short list would silently write NULLs into the missing columns.
    if (fila.conteos.size() != codigos.size())
        throw std::invalid_argument("número de conteos distinto al del conjunto");
    Sql::Parametros p = {
        {QStringLiteral("ID_UNIDAD"), fila.idUnidad},
        {QStringLiteral("CLUES"), fila.clues},
        {QStringLiteral("JS"), fila.js},
        {QStringLiteral("MPO"), fila.mpo},
        {QStringLiteral("MES"), fila.mes},
        {QStringLiteral("ANNIO"), fila.annio},
    };
    for (int i = 0; i < codigos.size(); ++i)
        p.append({codigos.at(i), fila.conteos.at(i)});
    p.append({QStringLiteral("MODIFICADO"), fila.modificado});
    p.append({QStringLiteral("FECMOD"), fila.fecmod});
    return p;
}

} // namespace

QString nombreTabla(Tabla tabla)
{
    return tabla == Tabla::Biologicos ? QStringLiteral("TBL_BIOLOGICOS")
                                      : QStringLiteral("TBL_INFLUENZA");
}

const QStringList &codigosConteo(Tabla tabla)
{
    return Diccionario::codigos(tabla == Tabla::Biologicos ? Conjunto::Biologicos
                                                           : Conjunto::Influenza);
}

// An 11-character CLUES with month 05 and year 2024 gives 19 characters, which the cut leaves
// whole.
QString idUnidad(const QString &clues, const QString &mes, const QString &annio)
{
    return (clues + QLatin1Char('-') + mes + QLatin1Char('-') + annio).left(20);
}

std::optional<QString> normalizaConteo(const QString &texto)
{
    const QString t = texto.trimmed();
    if (t.isEmpty())
        return QStringLiteral("0");
    // Checked by hand because toLongLong would accept a sign, as in "+5" or "-3".
    for (const QChar c : t)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return std::nullopt;
    bool ok = false;
    // Parsing in 64 bits lets 2147483648 be read correctly and then refused by the limit; a number
    // too long even for 64 bits leaves ok false.
    const qlonglong valor = t.toLongLong(&ok);
    if (!ok || valor > 2147483647LL)
        return std::nullopt;
    return QString::number(valor);
}

QString sentenciaInserta(Tabla tabla)
{
    // One list yields both the columns and the placeholders, so the two halves of the statement
    // cannot fall out of order.
    const QStringList &cols = columnas(tabla);
    const QString lista = QLatin1Char('(') + cols.join(QStringLiteral(", ")) + QLatin1Char(')');
    const QString valores =
        QLatin1Char('(') + conDosPuntos(cols).join(QStringLiteral(", ")) + QLatin1Char(')');
    const QString cabeza = QStringLiteral("INSERT INTO ") + nombreTabla(tabla);
    // Routine vaccines: four lines; influenza: one statement on one line.
    const QString sep = tabla == Tabla::Biologicos ? QStringLiteral("\n") : QStringLiteral(" ");
    return cabeza + sep + lista + sep + QStringLiteral("VALUES") + sep + valores;
}

// ID_UNIDAD is both assigned and matched from the same placeholder, so an update never moves a row
// to another key.
QString sentenciaActualiza(Tabla tabla)
{
    QStringList asignaciones;
    for (const QString &c : codigosConteo(tabla))
        asignaciones << c + QStringLiteral(" = :") + c;
    return QStringLiteral("UPDATE ") + nombreTabla(tabla) +
           QStringLiteral(" SET ID_UNIDAD = :ID_UNIDAD, CLUES = :CLUES, JS = :JS, MPO = :MPO, "
                          "MES = :MES, ANNIO = :ANNIO, ") +
           asignaciones.join(QStringLiteral(", ")) +
           QStringLiteral(", MODIFICADO = :MODIFICADO, FECMOD = :FECMOD "
                          "WHERE ID_UNIDAD = :ID_UNIDAD");
}

QString sentenciaLee(Tabla tabla, const QString &id)
{
    return QStringLiteral("SELECT * FROM ") + nombreTabla(tabla) +
           QStringLiteral(" WHERE ID_UNIDAD = ") + Sql::cita(id);
}

QString sentenciaBorra(Tabla tabla)
{
    return QStringLiteral("DELETE from ") + nombreTabla(tabla) +
           QStringLiteral(" Where ID_UNIDAD = :ID_UNIDAD");
}

QString sentenciaLista(Tabla tabla)
{
    // A row whose MES or ANNIO is not a number is simply not listed; a bare
    // CAST would fail the whole list for everyone.
    return QStringLiteral("SELECT * FROM ") + nombreTabla(tabla) + QStringLiteral(" WHERE ") +
           Sql::comoNumero(QStringLiteral("MES")) + QStringLiteral(" = :MES AND ") +
           Sql::comoNumero(QStringLiteral("ANNIO")) + QStringLiteral(" = :ANNIO AND JS = :JS");
}

void inserta(QSqlQuery &q, Tabla tabla, const Fila &fila)
{
    Sql::ejecuta(q, sentenciaInserta(tabla), parametros(tabla, fila));
    Sql::cierra(q);
}

int actualiza(QSqlQuery &q, Tabla tabla, const Fila &fila)
{
    Sql::ejecuta(q, sentenciaActualiza(tabla), parametros(tabla, fila));
    // Taken before closing, since QSqlQuery reports -1 for a query that is no longer active. Zero
    // means no row had that key.
    const int n = q.numRowsAffected();
    Sql::cierra(q);
    return n;
}

int borra(QSqlQuery &q, Tabla tabla, const QString &id)
{
    Sql::ejecuta(q, sentenciaBorra(tabla), {{QStringLiteral("ID_UNIDAD"), id}});
    const int n = q.numRowsAffected();
    Sql::cierra(q);
    return n;
}

std::optional<QStringList> leeConteos(QSqlQuery &q, Tabla tabla, const QString &id)
{
    Sql::ejecuta(q, sentenciaLee(tabla, id));
    if (!Sql::siguiente(q)) {
        Sql::cierra(q);
        return std::nullopt;
    }
    const QStringList &codigos = codigosConteo(tabla);
    QStringList r;
    r.reserve(codigos.size());
    if (tabla == Tabla::Biologicos) {
        // The key columns come first, so their number is the index of the first count. With SELECT
        // * this relies on the table's physical column order matching the dictionary's.
        const int primera = Diccionario::columnasClave().size();
        for (int i = 0; i < codigos.size(); ++i)
            r << q.value(primera + i).toString();
    } else {
        // Lookup by name works whatever the column order in the table. A NULL count comes out as
        // an empty string in either branch.
        const QSqlRecord registro = q.record();
        for (const QString &c : codigos)
            r << registro.value(c).toString();
    }
    Sql::cierra(q);
    return r;
}

// Month and year are bound as integers to match the numeric comparison in the statement: "05" is
// sent as 5, and text that is not a number as 0. The caller has to keep the returned query alive
// while reading rows from it.
QSqlQuery abreLista(QSqlDatabase db, Tabla tabla, const QString &js, const QString &mes,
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
