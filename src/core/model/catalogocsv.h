#pragma once
// The catalogue files from which a database is built (catjur.csv,
// catmeses.csv, catclues.csv), read and checked against the columns of
// their tables before anything is written.

#include <QList>
#include <QString>
#include <QStringList>

namespace CatalogoCsv
{

struct Catalogo {
    QString tabla;        // CATJUR, CATMESES or CATCLUES
    QStringList columnas; // the table's names of the header's columns, in its order
    QList<QStringList> filas;
};

// Reads the file of a catalogue table and checks it whole: the header names
// known columns, once each, and every column the application needs; every
// value is valid UTF-8 and fits its column (whole numbers, key widths, month
// keys "01" to "12"); names and keys that identify a row are unique. Throws
// Fallo at the first fault, naming the file, line, column and value.
Catalogo lee(const QString &tabla, const QString &archivoCsv);

} // namespace CatalogoCsv
