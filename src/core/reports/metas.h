#pragma once
// The office's annual target populations per CLUES and year (the infant
// cohort under one year and the one-year-olds), which the coverage of the
// dose series is measured against. Optional: a database without the table
// works, and its reports say that coverage needs targets. Loaded from a CSV
// file "CLUES,ANIO,MENORES_DE_1,DE_1_ANIO", checked whole before one
// transaction writes it (a CLUES and year already there are replaced).

#include "core/platform/lectorcsv.h"

#include <QList>
#include <QSqlDatabase>
#include <QString>

namespace Metas
{

struct Meta {
    QString clues;
    QString anio;
    qint64 menoresDeUno = 0;
    qint64 deUnAnio = 0;
};

// Whether the database has the targets' table.
bool hayTabla(QSqlDatabase db);
// The targets of a year; none when the table is missing. Throws Fallo.
QList<Meta> delAnio(QSqlDatabase db, const QString &anio);

// The heading a targets file starts with.
QString encabezado();

// Every line of a file checked: the heading, four fields, a CLUES of the
// installation's catalogue, a year of four digits, whole non-negative
// targets, no CLUES and year twice. The first fault throws Fallo
// (Clase::Formato) naming its line.
QList<Meta> revisa(QSqlDatabase db, const LectorCsv::Archivo &archivo);

struct Resultado {
    int insertadas = 0;
    int reemplazadas = 0;
};

// Reads and checks the whole file, creates the table when the database
// lacks it, and writes every target in one transaction: a failure leaves
// the targets as they were. Throws Fallo.
Resultado importa(QSqlDatabase db, const QString &ruta);

} // namespace Metas
