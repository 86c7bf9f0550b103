#pragma once
// The .xls export: the unit-month rows of a range of months of one year,
// every jurisdiction, loaded for a grid and written as a workbook whose
// first sheet is "Datos". The window and the console tool share it.

#include "reports/reportes.h"

#include <QList>
#include <QString>

#include <functional>

class ModeloFilas;

namespace ExportaXls {

using Reportes::Tipo;

struct Opciones {
    Tipo tipo = Tipo::Biologicos;
    QString claveMesInicial; // idmes of CatMeses
    QString claveMesFinal;
    QString anio;
};

// Called after each row read or written.
using Avance = std::function<void(int hechas)>;

// Every column of the table, month in the range and year compared as numbers.
QString sentencia(Tipo tipo);
Sql::Parametros parametros(const Opciones &o);

// Runs the statement on q, loads its rows into the model (replacing what it
// held) and closes q. Returns the number of rows. Throws ErrorBD.
int carga(QSqlQuery &q, const Opciones &o, ModeloFilas &modelo, const Avance &avance = {});

// Columns kept as text in the workbook (keys keep their leading zeros);
// every other column is a count, written as a number when it is one.
bool esTexto(const QString &columna);

// Writes the model's rows, in their shown order, with the given model
// columns in the given order, to an .xls file (through a temporary file, so
// a failure leaves no partial file). Throws ErrorBD with a Spanish message.
void guarda(const QString &ruta, const ModeloFilas &modelo, const QList<int> &columnas,
            const Avance &avance = {});

// The name the user gave, with ".xls" added when it has no extension.
QString conExtension(const QString &ruta);

} // namespace ExportaXls
