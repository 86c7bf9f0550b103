#pragma once
// Builds a database file the application can open: the two data tables, with
// their columns taken from the variable dictionary, and the three catalogues
// loaded from CSV files (catjur.csv, catmeses.csv, catclues.csv).

#include "core/model/catalogocsv.h"
#include "core/model/tabla.h"

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

namespace Esquema
{

// CREATE TABLE of a unit-month table as its description gives it: the keys,
// VARCHAR(10) DEFAULT 0 counts, MODIFICADO and FECMOD, and the primary key
// when the table has one.
QString creaTabla(const Tabla &tabla);

// CREATE TABLE of the office's annual targets per CLUES and year; a database
// built before it existed gets it when targets are first imported.
QString creaMetas();

// CREATE statements of every table and index of the application's database,
// in order.
QStringList sentencias();

// The statements of db/roles.sql (the roles of the office's accounts and
// their grants), in order, without its COMMITs; each may run again on a
// database that already has them.
QStringList roles();

// Inserts the rows of a checked catalogue file. Returns the number of rows
// loaded. Throws Fallo.
int cargaCatalogo(QSqlDatabase db, const CatalogoCsv::Catalogo &catalogo);

struct Resumen {
    int jurisdicciones = 0;
    int meses = 0;
    int unidades = 0;
};

// Creates the file, its tables, its roles and its catalogues. The catalogues are
// checked whole first; the file is built under a temporary name beside the
// target and renamed into place only when it is complete and committed, so
// a failed or killed build never leaves a file under the target's name (the
// next build removes what a killed one left). A file that already exists is
// never touched (Fallo).
Resumen construye(const QString &ruta, const QString &carpetaCatalogos);

} // namespace Esquema
