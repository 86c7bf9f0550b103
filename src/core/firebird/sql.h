#pragma once
// Small disciplined wrappers over QSqlQuery: every prepare and exec checked,
// every failure thrown as Fallo with Firebird's SQLCODE.

#include <QList>
#include <QPair>
#include <QSqlQuery>
#include <QString>
#include <QVariant>

namespace Sql
{

using Parametros = QList<QPair<QString, QVariant>>; // name without ':' -> value

// A key placed inside statement text: single quotes, inner quotes doubled.
QString cita(const QString &clave);

// A stored text column (MES, ANNIO) as an integer for comparisons. A value
// that is not made of digits (an empty MES, say) matches nothing instead of
// failing the whole statement with a conversion error.
QString comoNumero(const QString &columna);

// The month of a unit-month row as one number, year * 100 + month, from its
// stored texts MES and ANNIO read as comoNumero reads them (NULL when either
// is not made of digits). Both data tables have an index on exactly this
// expression (Esquema::indices): a statement that compares it, written with
// the same columns (a table alias in front is fine), is served by that index.
QString periodo(const QString &mes = QStringLiteral("MES"),
                const QString &anio = QStringLiteral("ANNIO"));

// The value periodo() has for a row whose MES reads as `mes` and whose ANNIO
// reads as `anio`; -1, which no row has, when the columns can't hold them
// (MES two digits, ANNIO four).
int valorPeriodo(int anio, int mes);

// The bounds of periodo() for the months `desde` to `hasta` of `anio`, both
// included: the same rows as comparing MES between them and ANNIO with the
// year. Bounds no row lies between when none can.
QPair<int, int> rangoPeriodo(int anio, int desde, int hasta);

// Replaces the query's statement, binds and runs it; throws Fallo.
void ejecuta(QSqlQuery &q, const QString &sentencia, const Parametros &parametros = {});

// Moves to the next row. False at the end of the rows; a fetch that fails
// (an I/O error, the engine shutting down) throws Fallo instead of passing
// for the end, so a half-read result is never taken for a whole one.
bool siguiente(QSqlQuery &q);

// Ends the query's result (and with it the transaction a SELECT keeps open).
void cierra(QSqlQuery &q);

// Number of rows a SELECT returns, counted by the database.
int cuentaFilas(QSqlDatabase db, const QString &desde, const Parametros &parametros = {});

} // namespace Sql
