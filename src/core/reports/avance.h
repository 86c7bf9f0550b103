#pragma once
// Capture progress of a jurisdiction's month: which operating units have
// their rows, which are missing, the counts out of the usual range, and the
// closed units whose rows would be sent anyway. The window, its workbook and
// the console tool show the same table.

#include "core/model/habitual.h"

#include <QDateTime>
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>

namespace AvanceCaptura
{

struct Opciones {
    QString claveJurisdiccion; // catalog_key
    QString claveMes;          // idmes
    QString anio;
    bool temporada = true; // whether influenza is captured this month
};

enum class Estado { Capturado, Falta, NoAplica };

struct Renglon {
    QString clues;
    QString nombre;
    QString municipio;
    bool cerrada = false;   // status 3 in the catalogue
    bool enCatalogo = true; // a row whose CLUES the jurisdiction's catalogue lacks
    Estado biologicos = Estado::Falta;
    QDateTime fecmodBiologicos;
    double dosis = 0; // sum of the routine counts that are numbers
    Estado influenza = Estado::Falta;
    QDateTime fecmodInfluenza;
    int marcadosBiologicos = 0;
    int marcadosInfluenza = 0;
};

// A month of the year up to the chosen one: how many of today's operating
// units have their rows of it.
struct MesDelAnio {
    int mes = 0; // 1..12
    int biologicos = 0;
    int influenza = 0;
    bool temporada = true; // influenza is captured that month
};

struct Resultado {
    QList<Renglon> unidades; // operating units, in CLUES order
    QList<Renglon> cerradas; // rows of the month of units not operating here
    bool temporada = true;
    // January to the chosen month, read with the month's own history.
    QList<MesDelAnio> anio;
    int capturadasBiologicos() const;
    int capturadasInfluenza() const;
};

// Percentage of `total` that `capturadas` is (0 when there is no unit).
double porcentaje(int capturadas, int total);

// Reads the catalogue and, per vaccine type, one statement with the month and
// the history of every unit of the jurisdiction. Throws Fallo.
Resultado calcula(QSqlDatabase db, const Opciones &o);

// What a table shows.
enum class Tipo { Ambos, Biologicos, Influenza };
enum class Columna {
    Clues,
    Unidad,
    Municipio,
    Biologicos,
    FecmodBiologicos,
    Dosis,
    Influenza,
    FecmodInfluenza,
    Marcados
};
QList<Columna> columnas(Tipo tipo);
QString titulo(Columna c);
// The cell as shown and exported, and its value for sorting (numbers and
// dates by value).
QString texto(const Renglon &r, Columna c, Tipo tipo);
QVariant dato(const Renglon &r, Columna c, Tipo tipo);

// A unit that lacks a row of the type (either type for Ambos); influenza
// out of season is never missing.
bool falta(const Renglon &r, Tipo tipo);
QList<Renglon> filtra(const QList<Renglon> &renglones, Tipo tipo, bool soloFaltantes);

// "N de M unidades capturadas (P %)".
QString resumen(int capturadas, int total);
// The summary lines above the list, one per type shown.
QStringList resumenes(const Resultado &r, Tipo tipo);
QString tituloCerradas();

// The console table: aligned columns or CSV, summaries first, the closed
// units apart at the end.
QString tablaTexto(const Resultado &r, Tipo tipo, bool soloFaltantes, bool csv);

// The workbook's heading: the jurisdiction, month and year shown, and when
// the workbook was made.
QString encabezadoXls(const QString &jurisdiccion, const QString &mes, const QString &anio,
                      const QDateTime &hecho);

// Writes the workbook: the heading above the titles, the units of the list
// in the order given (the window's, as sorted on screen), then (after a
// blank row, under their heading) the closed units, then the summaries. An
// .xlsx name gives an .xlsx workbook, any other an .xls. Throws Fallo.
void guardaXls(const QString &ruta, const Resultado &r, Tipo tipo, const QList<Renglon> &lista,
               const QString &encabezado);

} // namespace AvanceCaptura
