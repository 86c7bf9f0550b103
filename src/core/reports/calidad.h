#pragma once
// Quality of the dose counts of a year up to a month, for each unit of a
// jurisdiction (or of the state) and for all of them together: per dose
// series the year-to-date doses of its first and last dose, the dropout
// between them, a later dose above an earlier one (a recording error) and,
// when the office has loaded its annual targets, the coverage to date. The
// window "Calidad de Datos", its workbook, its chart, the console tool and
// the capture windows' warning read it from here.

#include "core/model/habitual.h"
#include "core/model/series.h"

#include <QDateTime>
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <array>
#include <optional>
#include <vector>

namespace Calidad
{

// Dropout above this percentage is a programme problem.
inline constexpr double kAbandonoAlto = 10.0;

struct Opciones {
    QString claveJurisdiccion; // catalog_key; empty: every jurisdiction of the state
    QString anio;
    int hasta = 12; // months 1..hasta of the year
    QString clues;  // one unit only; empty: every unit
};

// One series for one unit (or summed).
struct Indicador {
    QList<double> dosis; // year-to-date doses of each dose of the series, in order
    std::optional<double> metaPrimera, metaUltima; // annual targets, when loaded

    double primera() const { return dosis.value(0); }
    double ultima() const { return dosis.isEmpty() ? 0 : dosis.last(); }
    // (first − last) / first × 100; none when the first dose is 0.
    std::optional<double> abandono() const;
    // A later dose above an earlier one: the pair (later, earlier), the last
    // dose against the first looked at first; none when the counts agree.
    std::optional<std::pair<int, int>> negativo() const;
    bool alto() const; // dropout above kAbandonoAlto
    // Doses / (annual target × months / 12) × 100; none without a target.
    std::optional<double> coberturaPrimera(int meses) const;
    std::optional<double> coberturaUltima(int meses) const;
};

struct Unidad {
    QString clues, nombre, municipio;
    bool enCatalogo = true;
    int meses = 0;           // months of the year up to the chosen one with a row
    quint16 conFila = 0;     // bit m - 1: month m has a row
    QList<Indicador> series; // one per Series::biologicos(), same order
    // Month by month (0 = January) doses of each series' first and last dose.
    std::vector<std::array<float, 12>> mensualPrimera, mensualUltima;

    int negativos() const;
    int altos() const;
};

enum class EstadoMetas { SinTabla, SinMetas, ConMetas };

struct Resultado {
    Opciones opciones;
    QList<Unidad> unidades; // the operating units asked for, in CLUES order
    Unidad total;           // every row read, summed (also rows of other units)
    EstadoMetas metas = EstadoMetas::SinTabla;
};

// Reads the catalogue, the rows of the year up to the month and the
// targets. Throws Fallo.
Resultado calcula(QSqlDatabase db, const Opciones &o);

// The cumulative doses month by month of one series, for the chart: first
// and last dose, January to `hasta`; the target line (annual target ×
// month / 12, the twelve months) of the last dose when there is one.
struct Acumulado {
    QList<double> primera, ultima;
    QList<double> meta; // empty without a target
};
Acumulado acumulado(const Unidad &u, int serie, int hasta);

// Texts in words.
QString porcentaje(std::optional<double> p);                       // "12.5 %" or "—"
QString textoNegativo(const Series::Serie &s, const Indicador &i); // "3ª (41) mayor que 1ª (38)"
QString sinMetas(); // what the reports say when coverage can't be worked out
// Every problem of a unit, one per line ("" when none).
QString problemas(const Unidad &u);

// After a save: the negative dropouts the unit's counts of the year up to
// that month now show, in words ("Hexavalente: 3ª (41) mayor que 1ª (38)
// en el año"), joined by "; "; "" when there is none. Reads the unit's rows.
// A warning only: rows that can't be read give "".
QString avisoCaptura(QSqlDatabase db, const QString &clues, const QString &claveMes,
                     const QString &anio);
// The same for influenza over the season up to that month (October to
// March): "Influenza 12 a 23 meses: 2ª (5) mayor que 1ª (3) en la temporada".
QString avisoCapturaInfluenza(QSqlDatabase db, const QString &clues, const QString &claveMes,
                              const QString &anio);

// The same two warnings with no query (AvisoCaptura::aviso, which the
// capture works out itself), from what a capture window holds:
// the unit's history before the month saved (Habitual::historiaUnidad, in
// the table's count order) and the counts saved, as typed. The year runs
// January to the month (routine vaccines), the season October to March
// (influenza; other months give "").
enum class Periodo { Anio, Temporada };
QString avisoCaptura(const Habitual::Historia &previos, const QString &claveMes, Periodo periodo,
                     const QStringList &guardados);

// The console table (aligned or CSV): summaries first, then one line per
// unit and series (all series, or the problems only).
QString tablaTexto(const Resultado &r, bool csv);

// The workbook: heading row, titles, one row per unit of `lista` (as the
// window shows them) with every series' indicators, then the total. The
// name decides the format. Throws Fallo.
QString encabezadoXls(const QString &jurisdiccion, const QString &anio, const QString &mes,
                      const QDateTime &hecho);
void guardaXls(const QString &ruta, const Resultado &r, const QList<Unidad> &lista,
               const QString &encabezado);

} // namespace Calidad
