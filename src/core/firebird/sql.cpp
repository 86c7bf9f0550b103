#include "core/firebird/sql.h"

#include "core/firebird/conexion.h"
#include "core/platform/fallo.h"

#include <QSqlError>

#include <algorithm>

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

QString Sql::periodo(const QString &mes, const QString &anio)
{
    return QStringLiteral("(CASE WHEN TRIM(%2) SIMILAR TO '[0-9]+' AND TRIM(%1) SIMILAR TO "
                          "'[0-9]+' THEN CAST(TRIM(%2) AS INTEGER) * 100 + CAST(TRIM(%1) AS "
                          "INTEGER) END)")
        .arg(mes, anio);
}

// MES is VARCHAR(2) and ANNIO VARCHAR(4): what they hold reads as 0 to 99 and
// 0 to 9999, so year * 100 + month tells every pair apart.
constexpr int kMesMaximo = 99;
constexpr int kAnioMaximo = 9999;

int Sql::valorPeriodo(int anio, int mes)
{
    if (anio < 0 || anio > kAnioMaximo || mes < 0 || mes > kMesMaximo)
        return -1;
    return anio * 100 + mes;
}

QPair<int, int> Sql::rangoPeriodo(int anio, int desde, int hasta)
{
    desde = std::max(desde, 0);
    hasta = std::min(hasta, kMesMaximo);
    if (anio < 0 || anio > kAnioMaximo || desde > hasta)
        return {-1, -2};
    return {anio * 100 + desde, anio * 100 + hasta};
}

// clear() gives the query a new result object, which forgets the
// forward-only setting: a module's query must keep reading row by row.
static void reinicia(QSqlQuery &q)
{
    const bool soloAdelante = q.isForwardOnly();
    q.clear();
    q.setForwardOnly(soloAdelante);
}

namespace
{
// `preparada` tells, after a failure, whether the statement had prepared
// (and so may have run).
void ejecutaUnaVez(QSqlQuery &q, const QString &sentencia, const Sql::Parametros &parametros,
                   bool &preparada)
{
    reinicia(q);
    preparada = q.prepare(sentencia);
    if (!preparada)
        throw Fallo(q.lastError());
    for (const auto &[nombre, valor] : parametros)
        q.bindValue(QLatin1Char(':') + nombre, valor);
    if (!q.exec())
        throw Fallo(q.lastError());
}

bool esLectura(const QString &sentencia)
{
    const QString s = sentencia.trimmed();
    return s.startsWith(QLatin1String("SELECT"), Qt::CaseInsensitive) ||
           s.startsWith(QLatin1String("WITH"), Qt::CaseInsensitive);
}
} // namespace

void Sql::ejecuta(QSqlQuery &q, const QString &sentencia, const Parametros &parametros)
{
    // A connection found lost by an earlier command opens again first.
    TDMcx::antesDeSentencia(q.driver());
    bool preparada = false;
    try {
        ejecutaUnaVez(q, sentencia, parametros, preparada);
        return;
    } catch (const Fallo &) {
        if (!TDMcx::perdidaEn(q.driver()))
            throw;
        // A server stopped and started again while the clerk was idle: a
        // statement that did not prepare, or only reads, runs again on a new
        // attachment; a write that may have run is not repeated.
        if (preparada && !esLectura(sentencia))
            throw TDMcx::sana()->avisoPerdida();
    }
    TDMcx::antesDeSentencia(q.driver());
    ejecutaUnaVez(q, sentencia, parametros, preparada);
}

bool Sql::siguiente(QSqlQuery &q)
{
    if (q.next())
        return true;
    if (q.lastError().isValid()) {
        if (TDMcx::perdidaEn(q.driver()))
            throw TDMcx::sana()->avisoPerdida();
        throw Fallo(q.lastError());
    }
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
