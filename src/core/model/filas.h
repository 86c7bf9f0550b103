#pragma once
// Unit-month rows of the data tables as the capture and deletion windows
// read them (through the store, AlmacenUnidades).
// Column lists come from the table description; every value is bound, and
// the only key placed in statement text is quoted by Sql::cita.

#include "core/model/tabla.h"

#include <QDateTime>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QStringList>

#include <optional>

namespace Filas
{

// The form of a CLUES of the national catalogue: 11 ASCII letters and
// digits.
bool tieneFormaClues(QStringView clues);

// CLUES + "-" + month key + "-" + year, cut to 20 characters.
QString idUnidad(const QString &clues, const QString &mes, const QString &annio);

// One row as it is written: keys, counts in the table's count order and
// bookkeeping.
struct Fila {
    QString idUnidad;
    QString clues;
    QString js;
    QString mpo;
    QString mes;
    QString annio;
    QStringList conteos;
    QString modificado; // "A", "N", "S" or "I"
    QDateTime fecmod;
};

// The count of a grid cell as stored: "" gives "0", a whole number from 0 to
// 2147483647 its shortest decimal form ("007" gives "7"); anything else
// (letters, signs, too many digits) gives nothing, and the row is not written.
std::optional<QString> normalizaConteo(const QString &texto);

// A stored row as a window loads it: its counts and the version the engine
// gave it (RDB$RECORD_VERSION, new with every committed change of the row).
struct Guardada {
    QStringList conteos;
    qint64 version = 0;
};
} // namespace Filas
