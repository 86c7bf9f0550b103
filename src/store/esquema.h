#pragma once
// Builds a database file the application can open: the two data tables, with
// their columns taken from the variable dictionary, and the three catalogues
// loaded from CSV files (catjur.csv, catmeses.csv, catclues.csv).

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

namespace Esquema {

// CREATE statements of every table and index, in order.
QStringList sentencias();

// Loads one catalogue from a CSV file whose header names the columns.
// Returns the number of rows loaded. Throws ErrorBD.
int cargaCatalogo(QSqlDatabase db, const QString &tabla, const QString &archivoCsv);

struct Resumen {
    int jurisdicciones = 0;
    int meses = 0;
    int unidades = 0;
};

// Creates the file, its tables and its catalogues. A file that already
// exists is never touched (ErrorBD). A build that fails removes the
// half-made file.
Resumen construye(const QString &ruta, const QString &carpetaCatalogos);

} // namespace Esquema
