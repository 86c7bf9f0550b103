/*
 * Decides which counts of a unit-month stand out from the months before it and puts the reason in
 * words. valor turns stored text into floats, historiaUnidad places the earlier rows by their
 * distance in months, and marcados condenses them into a Resumen before applying a peak rule and a
 * drop-to-zero rule. serie and motivo work out the same two rules again for one variable, straight
 * from the Historia, so a change to a rule in marcados has to be made there as well.
 */
#include "core/model/habitual.h"

#include "core/model/almacenunidades.h"
#include "core/model/filas.h"
#include "core/firebird/sql.h"
#include "core/model/tabla.h"

#include <QSqlQuery>

#include <bit>
#include <cmath>
#include <limits>

namespace Habitual
{

namespace
{
// Digits with at most one "." between them; the text already trimmed.
template <typename Car> float numero(const Car *p, const Car *fin)
{
    // "12.5" gives entero 12, then escala 0.1 and fraccion 0.5. An empty range never enters the
    // loop and gives 0, which is how a blank count becomes 0.
    double entero = 0, fraccion = 0, escala = 1;
    bool punto = false, digitos = false, despues = false;
    for (; p != fin; ++p) {
        const unsigned u = static_cast<unsigned>(*p);
        if (u >= '0' && u <= '9') {
            if (punto) {
                escala /= 10;
                fraccion += (u - '0') * escala;
                despues = true;
            } else {
                entero = entero * 10 + (u - '0');
                digitos = true;
            }
        } else if (u == '.' && !punto && digitos) {
            punto = true;
        } else {
            return std::numeric_limits<float>::quiet_NaN();
        }
    }
    // A point needs digits on both sides: "5." ends here as NaN, and ".5" already failed in the
    // loop.
    if (punto && !despues)
        return std::numeric_limits<float>::quiet_NaN();
    return float(entero + fraccion);
}

bool espacio(unsigned char c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}
} // namespace

float valor(QStringView texto)
{
    const QStringView t = texto.trimmed();
    return numero(t.utf16(), t.utf16() + t.size());
}

float valor(QByteArrayView utf8)
{
    const char *p = utf8.data(), *fin = p + utf8.size();
    // Most counts are a few bare digits.
    if (utf8.size() <= 6) {
        // Six digits reach at most 999999, which fits an int and is exact in a float. Empty text,
        // blanks or a point fall through to the full parse.
        int n = 0;
        const char *q = p;
        for (; q != fin && *q >= '0' && *q <= '9'; ++q)
            n = n * 10 + (*q - '0');
        if (q == fin && q != p)
            return float(n);
    }
    for (const char *q = p; q != fin; ++q)
        if (static_cast<unsigned char>(*q) >= 0x80) // blanks beyond ASCII trim too
            return valor(QString::fromUtf8(utf8));
    while (p != fin && espacio(static_cast<unsigned char>(*p)))
        ++p;
    while (fin != p && espacio(static_cast<unsigned char>(fin[-1])))
        --fin;
    return numero(p, fin);
}

Conteos conteos(const QStringList &textos)
{
    Conteos r;
    r.reserve(textos.size());
    for (const QString &t : textos)
        r.push_back(valor(t));
    return r;
}

void Resumen::crece(std::size_t n)
{
    // Grows and never shrinks, and keeps both vectors the same length, since marcados checks the
    // size of one before indexing both.
    if (m_mayor.size() < n) {
        m_mayor.resize(n, 0);
        m_meses.resize(n, 0);
    }
}

void Resumen::agrega(int k, Vista conteos)
{
    // Outside this range the shift below would be invalid or would mark a month the rules don't
    // know.
    if (k < 1 || k > kMesesHistoria)
        return;
    crece(conteos.size());
    const auto bit = static_cast<std::uint16_t>(1u << (k - 1));
    for (std::size_t v = 0; v < conteos.size(); ++v) {
        const float y = conteos[v];
        // A 0 leaves no bit, just as a missing month does, so either one breaks a run of months.
        if (!std::isnan(y) && y != 0) {
            m_meses[v] |= bit;
            m_mayor[v] = std::max(m_mayor[v], y);
        }
    }
}

void Resumen::junta(const Resumen &otro)
{
    // The other part may hold more variables than this one; when it holds fewer, the rest here
    // stay as they are.
    crece(otro.m_mayor.size());
    for (std::size_t v = 0; v < otro.m_mayor.size(); ++v) {
        m_meses[v] |= otro.m_meses[v];
        m_mayor[v] = std::max(m_mayor[v], otro.m_mayor[v]);
    }
}

std::vector<int> marcados(const Conteos &actual, const Historia &previos)
{
    Resumen r;
    // previos[0] is one month before, hence k + 1. A month without a row is an empty vector and
    // adds nothing.
    for (int k = 0; k < kMesesHistoria; ++k)
        r.agrega(k + 1, previos[k]);
    return marcados(Vista(actual), r);
}

std::vector<int> marcados(Vista actual, const Resumen &previos)
{
    // With kMesesSinCero at 6 this is 63, the low six bits: the six months just before.
    constexpr unsigned kRecientes = (1u << kMesesSinCero) - 1;
    double total = 0;
    // NaN is left out because it would turn the whole sum into NaN, and the drop rule would then
    // flag nothing.
    for (float x : actual)
        if (!std::isnan(x))
            total += x;
    std::vector<int> r;
    for (int v = 0; v < int(actual.size()); ++v) {
        const float x = actual[v];
        if (std::isnan(x))
            continue;
        // An empty or shorter history counts as no months, so neither rule can flag the variable.
        const bool historia = v < int(previos.m_meses.size());
        const unsigned meses = historia ? previos.m_meses[v] : 0u;
        const float mayor = historia ? previos.m_mayor[v] : 0.0f;
        // The comparison is strict: with a highest value of 20 over three months, 100 passes and
        // 101 is flagged.
        if (std::popcount(meses) >= kMesesPicoMinimos &&
            double(x) > kFactorPico * double(mayor)) {
            r.push_back(v);
            continue;
        }
        // In a month whose counts are all 0 the total is 0, and no single 0 is flagged.
        if (x == 0 && total > 0 && (meses & kRecientes) == kRecientes)
            r.push_back(v);
    }
    return r;
}

Serie serie(const Historia &previos, int variable, float actual)
{
    constexpr float kNada = std::numeric_limits<float>::quiet_NaN();
    Serie s;
    float mayor = 0;
    int meses = 0;
    for (int k = 1; k <= kMesesHistoria; ++k) {
        const Conteos &c = previos[k - 1];
        // A month without a row, or a position outside it, gives NaN, so the position needs no
        // check by the caller.
        const float y = variable >= 0 && variable < int(c.size()) ? c[variable] : kNada;
        // The order is reversed to run from oldest to newest: k = 12 goes to position 0 and k = 1
        // to position 11.
        s.valores[kMesesHistoria - k] = y;
        if (!std::isnan(y) && y != 0) {
            mayor = std::max(mayor, y);
            ++meses;
        }
    }
    s.valores[kMesesHistoria] = actual;
    s.habitual = meses >= kMesesPicoMinimos ? float(kFactorPico * mayor) : kNada;
    return s;
}

namespace
{
QString cifra(double x)
{
    return QString::number(x, 'f', x == std::floor(x) ? 0 : 1);
}
} // namespace

QString motivo(const Historia &previos, int variable, float actual, double total)
{
    if (std::isnan(actual))
        return {};
    const Serie s = serie(previos, variable, actual);
    if (s.hayHabitual() && double(actual) > double(s.habitual)) {
        // Serie carries the limit and not the highest value, so that is recovered by division: 415
        // / 5 = 83.
        const double mayor = double(s.habitual) / kFactorPico;
        const double veces = double(actual) / mayor;
        // Against a highest value of 83, a count of 420 is 5.06 times and shows as 5.1, while 1000
        // is 12.05 times and shows as 12.
        return QStringLiteral("%1 veces el mayor de los %2 meses anteriores (%3)")
            // Never "5.0 veces" for a count that is flagged for being more.
            .arg(veces >= 10 ? QString::number(std::floor(veces), 'f', 0)
                             : QString::number(std::ceil(veces * 10) / 10, 'f', 1))
            .arg(kMesesHistoria)
            .arg(cifra(mayor));
    }
    if (actual == 0 && total > 0) {
        int seguidos = 0;
        // Walks back from the month just before and doesn't stop at six, so the text gives the
        // full run, up to 12.
        for (int k = kMesesHistoria - 1; k >= 0; --k) {
            const float y = s.valores[k];
            if (std::isnan(y) || y == 0)
                break;
            ++seguidos;
        }
        if (seguidos >= kMesesSinCero)
            return QStringLiteral("0 después de %1 meses distintos de 0").arg(seguidos);
    }
    return {};
}

QString textoMarcados(const QStringList &nombres)
{
    const qsizetype n = nombres.size();
    if (n == 0)
        return {};
    constexpr qsizetype kNombrados = 3;
    QString r = n == 1 ? QStringLiteral("1 valor fuera de lo habitual")
                       : QStringLiteral("%1 valores fuera de lo habitual").arg(n);
    r += QStringLiteral(": ") + nombres.mid(0, kNombrados).join(QStringLiteral(", "));
    if (n > kNombrados)
        r += QStringLiteral(" y %1 más").arg(n - kNombrados);
    return r;
}

Historia historiaUnidad(QSqlDatabase db, const Tabla &tabla, const QString &clues,
                        const QString &claveMes, const QString &anio)
{
    Historia h;
    bool okMes = false, okAnio = false;
    const int mes = claveMes.trimmed().toInt(&okMes);
    const int a = anio.trimmed().toInt(&okAnio);
    // Returns before any read; the month must be in range for the index arithmetic below to give
    // real months.
    if (!okMes || !okAnio || mes < 1 || mes > 12 || clues.isEmpty())
        return h;
    const int objetivo = indiceMes(a, mes);
    // The rows are found by their key, as the capture windows build it.
    QStringList marcas;
    Sql::Parametros p;
    for (int k = 1; k <= kMesesHistoria; ++k) {
        // For January 2024 objetivo is 24288; k = 1 gives 24287, which splits back into month 12
        // of 2023. The month is padded to two digits to match the stored key.
        const int i = objetivo - k;
        const QString nombre = QStringLiteral("ID%1").arg(k);
        marcas << QLatin1Char(':') + nombre;
        p << qMakePair(nombre,
                       QVariant(Filas::idUnidad(
                           clues, QStringLiteral("%1").arg(i % 12 + 1, 2, 10, QLatin1Char('0')),
                           QString::number(i / 12))));
    }
    QSqlQuery q(db);
    q.setForwardOnly(true);
    Sql::ejecuta(q, AlmacenUnidades::conteosDeClaves(tabla, marcas), p);
    const int n = int(tabla.conteos().size());
    while (Sql::siguiente(q)) {
        // Rows may come in any order and months may be absent, so the place comes from the row
        // itself: column 0 is the month, column 1 the year, and the counts start at column 2.
        const int k = objetivo - indiceMes(q.value(1).toString().trimmed().toInt(),
                                           q.value(0).toString().trimmed().toInt());
        // Keeps the index below inside the array whatever the row's text converts to.
        if (k < 1 || k > kMesesHistoria)
            continue;
        Conteos &c = h[k - 1];
        c.resize(n);
        for (int v = 0; v < n; ++v)
            c[v] = valor(q.value(v + 2).toString());
    }
    Sql::cierra(q);
    return h;
}

} // namespace Habitual
