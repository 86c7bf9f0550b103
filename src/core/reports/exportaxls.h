#pragma once
// The workbook export: the unit-month rows of a range of months of one
// year, every jurisdiction, loaded for a grid and written as a workbook whose
// first sheet is "Datos": an .xlsx (every column on that sheet) when the
// file's name ends in ".xlsx", an .xls otherwise. The window and the console
// tool share it.

#include "core/model/tabla.h"
#include "core/reports/reportes.h"

#include <QList>
#include <QSqlDatabase>
#include <QString>

#include <functional>

class ModeloFilas;

namespace ExportaXls
{

struct Opciones {
    const Tabla *tabla = &Tabla::biologicos(); // the vaccine type
    QString claveMesInicial;                   // idmes of CatMeses
    QString claveMesFinal;
    QString anio;
};

// Called after each row read or written.
using Progreso = std::function<void(int hechas)>;

// Every column of the table, month in the range and year compared as numbers.
QString sentencia(const Tabla &tabla);
Sql::Parametros parametros(const Opciones &o);

// Runs the statement on the connection and loads its rows into the model
// (replacing what it held). Returns the number of rows. Throws Fallo.
int carga(QSqlDatabase db, const Opciones &o, ModeloFilas &modelo, const Progreso &avance = {});

// Columns kept as text in the workbook (keys keep their leading zeros);
// every other column is a count, written as a number when it is one. Of
// these, the time stamp FECMOD is a date in an .xlsx (in an .xls, the text
// the grid shows).
bool esTexto(const QString &columna);

// Writes the model's rows, in their shown order, with the given model
// columns in the given order, to a workbook (through a temporary file, so
// a failure leaves no partial file). Throws Fallo with a Spanish message.
void guarda(const QString &ruta, const ModeloFilas &modelo, const QList<int> &columnas,
            const Progreso &avance = {});

// The whole job in one pass, as the console runs it: the statement's rows,
// every column in table order, go straight from the fetch to the workbook,
// with no grid between; the cells are those guarda writes from a model of
// the same load with every column (an .xls is the same byte for byte; times
// are taken to the second, as the grid shows them). No rows: writes nothing.
// Returns the number of rows. Throws Fallo.
int exporta(QSqlDatabase db, const Opciones &o, const QString &ruta, const Progreso &avance = {});

// The name the user gave, with ".xls" added when it has no extension (the
// format of a workbook follows its name: virko::Libro::formatoDe).
QString conExtension(const QString &ruta);

} // namespace ExportaXls
