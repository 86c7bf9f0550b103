/*
 * Adds up each dose of a series over the months up to the one saved and writes a phrase where a
 * later dose exceeds an earlier one. The saved counts and the earlier months are read through one
 * accessor, so both follow the same path. Column names are turned into positions once, and the
 * sums then use positions alone. Routine vaccines compare the doses within each series, influenza
 * compares the two doses of each group.
 */
#include "core/model/avisocaptura.h"

#include "core/model/capturaunidad.h"
#include "core/model/series.h"
#include "core/model/tabla.h"

#include <cmath>
#include <vector>

namespace AvisoCaptura
{

namespace
{

// Whole numbers are shown without decimals (41.0 gives "41") and others with one (2.5 gives
// "2.5"). The limit of 1e15 keeps the conversion to qint64 within range.
QString numero(double x)
{
    return x == std::floor(x) && std::abs(x) < 1e15 ? QString::number(qint64(x))
                                                    : QString::number(x, 'f', 1);
}

// A later dose above an earlier one, the last dose against the first looked
// at first: (later, earlier).
std::optional<std::pair<int, int>> negativo(const std::vector<double> &dosis)
{
    // With totals 38, 40 and 41 the first pair tried is the third dose against the first, so (2,
    // 0) is returned although the second also exceeds the first. Equal totals agree, and fewer
    // than two doses give nothing.
    for (int j = int(dosis.size()) - 1; j > 0; --j)
        for (int i = 0; i < j; ++i)
            if (dosis[j] > dosis[i])
                return std::pair{j, i};
    return std::nullopt;
}

QString textoNegativo(const Series::Serie &s, const std::vector<double> &dosis,
                      std::pair<int, int> n)
{
    if (s.cruzada) // two vaccines: name them
        return QStringLiteral("SRP 1ª (%1) mayor que Hexavalente 1ª (%2)")
            .arg(numero(dosis[n.first]), numero(dosis[n.second]));
    const auto de = [&](int k) -> QString {
        return Series::abreviatura(s.dosis.at(k).dosis) + QStringLiteral(" (") + numero(dosis[k]) +
               u')';
    };
    return de(n.first) + QStringLiteral(" mayor que ") + de(n.second);
}

// Keeps the order of `columnas`. A name that is not a count of the table gives -1, which en()
// reads as zero.
std::vector<qsizetype> posiciones(const Tabla &tabla, const QStringList &columnas)
{
    std::vector<qsizetype> r;
    for (const QString &c : columnas)
        r.push_back(tabla.conteos().indexOf(c));
    return r;
}

float en(const Habitual::Conteos &c, qsizetype i)
{
    const float v = i >= 0 && i < qsizetype(c.size()) ? c[i] : 0.0f;
    return std::isnan(v) ? 0.0f : v; // what is not a count counts nothing
}

} // namespace

// `previos` must hold the months before the saved one, nearest first, at least as far back as the
// period begins. For influenza saved in March the span is 6 months: k = 0 is March itself, and k =
// 5 is October, read from previos[4].
QString aviso(const Habitual::Historia &previos, const QString &claveMes, Periodo periodo,
              const QStringList &guardados)
{
    bool bien = false;
    const int m = claveMes.trimmed().toInt(&bien);
    const bool anio = periodo == Periodo::Anio;
    if (!bien || m < 1 || m > 12 || (!anio && m > 3 && m < 10))
        return {};
    // Months of the year (January on) or of the season (October on) up to
    // this one: k months before it, 0 the month saved.
    const int meses = anio ? m : (m >= 10 ? m - 9 : m + 3);
    const Tabla &tabla = anio ? Tabla::biologicos() : Tabla::influenza();
    Habitual::Conteos guardado;
    // Typed texts take the form the table would store, so an empty count weighs as "0". One that
    // can't be stored is passed on as typed.
    for (const QString &t : guardados)
        guardado.push_back(Habitual::valor(CapturaUnidad::conteoGuardado(tabla, t).value_or(t)));
    const auto deMes = [&](int k) -> const Habitual::Conteos & {
        return k == 0 ? guardado : previos[k - 1];
    };
    QStringList l;
    if (anio) {
        const QList<Series::Serie> &series = Series::biologicos();
        // Indexed by series, then dose, then column. A dose may add several columns, and the
        // lookup by name is done only on the first call.
        static const std::vector<std::vector<std::vector<qsizetype>>> donde = [&] {
            std::vector<std::vector<std::vector<qsizetype>>> r;
            for (const Series::Serie &s : series) {
                r.emplace_back();
                for (const Series::DosisSerie &d : s.dosis)
                    r.back().push_back(posiciones(Tabla::biologicos(), d.codigos));
            }
            return r;
        }();
        for (int i = 0; i < int(series.size()); ++i) {
            std::vector<double> dosis;
            for (const std::vector<qsizetype> &columnas : donde[i]) {
                // Each month's dose first, then the months in calendar order.
                double total = 0;
                for (int k = meses - 1; k >= 0; --k) {
                    const Habitual::Conteos &c = deMes(k);
                    if (c.empty())
                        continue; // no row that month
                    double x = 0;
                    for (qsizetype p : columnas)
                        x += en(c, p);
                    total += x;
                }
                dosis.push_back(total);
            }
            // At most one phrase per series, for the first pair negativo() finds. Monthly first
            // doses of 10, 12 and 16 total 38, and third doses of 13, 14 and 14 total 41, which
            // gives the pair (41, 38).
            if (const auto n = negativo(dosis))
                l << series.at(i).corto() + QStringLiteral(": ") +
                         textoNegativo(series.at(i), dosis, *n) + QStringLiteral(" en el año");
        }
        return l.join(QStringLiteral("; "));
    }
    const QList<Series::ParInfluenza> &pares = Series::influenza();
    // Flattened in pairs: the first dose of group i is at 2 * i and its second at 2 * i + 1. The
    // sums below share this layout, so the order of appending matters.
    static const std::vector<qsizetype> donde = [&] {
        QStringList cols;
        for (const Series::ParInfluenza &p : pares)
            cols << p.primera << p.segunda;
        return posiciones(Tabla::influenza(), cols);
    }();
    std::vector<double> suma(donde.size(), 0.0);
    // A month without a row is empty and ends the inner loop at once, adding nothing.
    for (int k = meses - 1; k >= 0; --k)
        for (std::size_t i = 0; !deMes(k).empty() && i < donde.size(); ++i)
            suma[i] += en(deMes(k), donde[i]);
    for (int i = 0; i < int(pares.size()); ++i)
        if (suma[2 * i + 1] > suma[2 * i])
            l << QStringLiteral("Influenza %1: 2ª (%2) mayor que 1ª (%3) en la temporada")
                     .arg(pares.at(i).grupo, numero(suma[2 * i + 1]), numero(suma[2 * i]));
    return l.join(QStringLiteral("; "));
}

} // namespace AvisoCaptura
