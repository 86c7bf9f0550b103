/*
 * Wraps QSqlQuery so that a failed prepare or exec becomes an ErrorBD.
 */
#include "store/sql.h"

#include "store/errorbd.h"

#include <QSqlError>

QString Sql::cita(const QString &clave)
{
    QString r = clave;
    r.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + r + QLatin1Char('\'');
}

void Sql::ejecuta(QSqlQuery &q, const QString &sentencia, const Parametros &parametros)
{
    // Drops the previous result and bindings before q is reused.
    q.clear();
    if (!q.prepare(sentencia))
        throw ErrorBD(q.lastError());
    // Names are passed without the colon, which is added here.
    for (const auto &[nombre, valor] : parametros)
        q.bindValue(QLatin1Char(':') + nombre, valor);
    if (!q.exec())
        throw ErrorBD(q.lastError());
}

void Sql::cierra(QSqlQuery &q)
{
    q.clear();
}

int Sql::cuentaFilas(QSqlDatabase db, const QString &desde, const Parametros &parametros)
{
    QSqlQuery q(db);
    ejecuta(q, QStringLiteral("SELECT COUNT(*) ") + desde, parametros);
    // An aggregate without grouping returns one row, even for no matches.
    return q.next() ? q.value(0).toInt() : 0;
}
