#pragma once
// Unit-month rows of TBL_BIOLOGICOS and TBL_INFLUENZA as the capture and
// deletion windows read and write them. Column lists come from the
// dictionary; every value is bound, and the only key placed in statement
// text is quoted by Sql::cita.

#include <QDateTime>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QStringList>

#include <optional>

namespace Filas {

enum class Tabla { Biologicos, Influenza };

QString nombreTabla(Tabla tabla);
// Count codes of the table in set order (229 or 46).
const QStringList &codigosConteo(Tabla tabla);

// CLUES + "-" + month key + "-" + year, cut to 20 characters.
QString idUnidad(const QString &clues, const QString &mes, const QString &annio);

// One row as it is written: keys, counts in set order and bookkeeping.
struct Fila {
    QString idUnidad;
    QString clues;
    QString js;
    QString mpo;
    QString mes;
    QString annio;
    QStringList conteos;
    QString modificado; // "A", "N" or "S"
    QDateTime fecmod;
};

// The count of a grid cell as stored: "" gives "0", a whole number from 0 to
// 2147483647 its shortest decimal form ("007" gives "7"); anything else
// (letters, signs, too many digits) gives nothing, and the row is not written.
std::optional<QString> normalizaConteo(const QString &texto);

// Statement texts.
QString sentenciaInserta(Tabla tabla);
QString sentenciaActualiza(Tabla tabla);
QString sentenciaLee(Tabla tabla, const QString &idUnidad);
QString sentenciaBorra(Tabla tabla);
QString sentenciaLista(Tabla tabla);

// Writes one row; throws ErrorBD (a second row with the same key is
// ErrorBD::Tipo::Duplicado). actualiza and borra return the rows they touched.
void inserta(QSqlQuery &q, Tabla tabla, const Fila &fila);
int actualiza(QSqlQuery &q, Tabla tabla, const Fila &fila);
int borra(QSqlQuery &q, Tabla tabla, const QString &idUnidad);

// The stored counts of a unit-month in set order, or nothing when there is
// no row. Routine-vaccine counts are read by position (the seventh column
// is the first count), influenza counts by column name.
std::optional<QStringList> leeConteos(QSqlQuery &q, Tabla tabla, const QString &idUnidad);

// The rows of one jurisdiction, month and year, every column, month and year
// compared as numbers. The query is left open for a model to show.
QSqlQuery abreLista(QSqlDatabase db, Tabla tabla, const QString &js, const QString &mes,
                    const QString &annio);

} // namespace Filas
