/*
 * Runs SQL through QSqlQuery and turns each failed prepare, exec or fetch into an ErrorBD.
 * ejecuta() starts a statement, siguiente() walks its rows and cierra() drops the result;
 * cuentaFilas() chains the first two on a query of its own.
 */
#include "core/firebird/sql.h"

#include "core/platform/errorbd.h"

#include <QSqlError>

QString Sql::cita(const QString &clave)
{
    QString r = clave;
    r.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + r + QLatin1Char('\'');
}

QString Sql::comoNumero(const QString &columna)
{
    // TRIM lets a padded ' 5 ' become 5, while '' or '5a' misses the pattern and the CASE yields
    // NULL, which equals nothing.
    return QStringLiteral(
               "(CASE WHEN TRIM(%1) SIMILAR TO '[0-9]+' THEN CAST(TRIM(%1) AS INTEGER) END)")
        .arg(columna);
}

// clear() gives the query a new result object, which forgets the
// forward-only setting: a module's query must keep reading row by row.
static void reinicia(QSqlQuery &q)
{
    const bool soloAdelante = q.isForwardOnly();
    q.clear();
    q.setForwardOnly(soloAdelante);
}

void Sql::ejecuta(QSqlQuery &q, const QString &sentencia, const Parametros &parametros)
{
    reinicia(q);
    if (!q.prepare(sentencia))
        throw ErrorBD(q.lastError());
    for (const auto &[nombre, valor] : parametros)
        q.bindValue(QLatin1Char(':') + nombre, valor);
    if (!q.exec())
        throw ErrorBD(q.lastError());
}

bool Sql::siguiente(QSqlQuery &q)
{
    if (q.next())
        return true;
    // next() is false both at the end and on a failed fetch; lastError() tells them apart.
    if (q.lastError().isValid())
        throw ErrorBD(q.lastError());
    return false;
}

void Sql::cierra(QSqlQuery &q)
{
    reinicia(q);
}

int Sql::cuentaFilas(QSqlDatabase db, const QString &desde, const Parametros &parametros)
{
    QSqlQuery q(db);
    q.setForwardOnly(true);
    ejecuta(q, QStringLiteral("SELECT COUNT(*) ") + desde, parametros);
    return siguiente(q) ? q.value(0).toInt() : 0;
}
