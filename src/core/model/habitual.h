#pragma once
// Values out of the usual range: each count of a unit-month is compared with
// the same count of the same unit over the months before it. A flag is a
// warning for the clerk, never a refusal; nothing here writes or blocks.

#include <QByteArrayView>
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <array>
#include <cstdint>
#include <span>
#include <vector>

class Tabla;

namespace Habitual
{

// Months before the unit-month that are compared with it.
inline constexpr int kMesesHistoria = 12;
// A count is flagged when it is more than this many times the highest of
// the earlier months where the variable was not 0...
inline constexpr double kFactorPico = 5.0;
// ...and only when there are at least this many such months to judge by.
inline constexpr int kMesesPicoMinimos = 3;
// A count of 0 is flagged when the variable was not 0 in any of this many
// months before (each captured) and the unit's total is not 0.
inline constexpr int kMesesSinCero = 6;

// Counts of one unit-month in the table's count order; NaN where the stored
// text is not a number (it takes no part in the rule).
using Conteos = std::vector<float>;

// previos[k]: the counts of k + 1 months before; empty when that month has
// no row.
using Historia = std::array<Conteos, kMesesHistoria>;

// Counts kept elsewhere.
using Vista = std::span<const float>;

// What the months before a unit-month say of each count, gathered a row at
// a time and in any order: the highest value other than 0, and which months
// had a value other than 0. A long read keeps this instead of the rows.
class Resumen
{
    static_assert(kMesesHistoria <= 16 && kMesesSinCero <= kMesesHistoria);

public:
    // A row of `k` months before (1 to kMesesHistoria). Two rows of one
    // month count as that month once.
    void agrega(int k, Vista conteos);
    // What another part of the same history gathered.
    void junta(const Resumen &otro);

private:
    friend std::vector<int> marcados(Vista actual, const Resumen &previos);
    void crece(std::size_t n);
    std::vector<float> m_mayor;
    std::vector<std::uint16_t> m_meses; // bit k - 1: k months before was a number other than 0
};

// A stored count as a number: blank (or NULL) is 0, digits with at most one
// "." between them their value; anything else NaN.
float valor(QStringView texto);
// The same, from the bytes of a UTF-8 text.
float valor(QByteArrayView utf8);
Conteos conteos(const QStringList &textos);

// Positions (0-based, in count order) of the counts flagged.
std::vector<int> marcados(Vista actual, const Resumen &previos);
std::vector<int> marcados(const Conteos &actual, const Historia &previos);

// What the picture beside a capture shows of one count: its value in each of
// the 12 months before and in the month itself, and the line of the usual.
struct Serie {
    // valores[0] is 12 months before, valores[kMesesHistoria] the month
    // itself; NaN where a month has no row (or no number): a gap, not a 0.
    std::array<float, kMesesHistoria + 1> valores{};
    // The value above which a count is flagged (kFactorPico times the
    // highest of the earlier months other than 0), when there are at least
    // kMesesPicoMinimos such months; NaN when the rule does not apply.
    float habitual = 0;
    bool hayHabitual() const { return habitual == habitual; }
};
Serie serie(const Historia &previos, int variable, float actual);

// Why a count is flagged, in words ("12 veces el mayor de los 12 meses
// anteriores (83)", "0 después de 6 meses distintos de 0"); "" when it is not.
// `total` is the unit-month's total (a 0 in a month of 0s is no drop).
QString motivo(const Historia &previos, int variable, float actual, double total);

// "1 valor fuera de lo habitual: VBC01", "5 valores fuera de lo habitual:
// VBC01, VHB02, VTD05 y 2 más"; "" when there is none.
QString textoMarcados(const QStringList &nombres);

// Months counted from year 0: the months before and after a January are
// one apart.
inline int indiceMes(int anio, int mes)
{
    return anio * 12 + mes - 1;
}

// The history of one unit before the month (month key and year as the
// selectors give them), read with one statement on the primary key. An
// unreadable month or year gives an empty history. Throws Fallo.
Historia historiaUnidad(QSqlDatabase db, const Tabla &tabla, const QString &clues,
                        const QString &claveMes, const QString &anio);

} // namespace Habitual
