/*
 * Sums a year of vaccine counts per unit and derives from them dropout, coverage and doses that
 * exceed an earlier one. leeFilas adds the database rows into one Suma per CLUES, llena turns a
 * Suma and its targets into one Indicador per series, and calcula joins both with the catalogue
 * and builds the total. The Indicador methods work out their percentages on demand from those
 * sums. mapa ties doses to columns, and the order of Series::biologicos() is the index shared by
 * series, monthly arrays and texts. The capture warnings that read the database reuse the reading
 * steps for one unit and give empty text when the input is unusable or the read throws Fallo.
 */
#include "core/reports/calidad.h"

#include "core/firebird/cursorfb.h"
#include "core/model/almacenunidades.h"
#include "core/model/avisocaptura.h"
#include "core/model/diccionario.h"
#include "core/model/habitual.h"
#include "core/model/tabla.h"
#include "core/platform/configuracion.h"
#include "core/platform/fallo.h"
#include "core/reports/metas.h"
#include "core/reports/reportes.h"

#include <QHash>
#include <QMap>
#include <QSqlQuery>

#include <cmath>

namespace Calidad
{

// Share of the first dose that did not reach the last: 200 first and 170 last give 15. It is
// negative when the last dose exceeds the first, and has no value without first doses, which also
// avoids dividing by zero.
std::optional<double> Indicador::abandono() const
{
    if (primera() <= 0)
        return std::nullopt;
    return (primera() - ultima()) / primera() * 100.0;
}

// Gives the zero-based positions {later, earlier} of a dose larger than one before it. The search
// starts at the last dose and takes the earliest smaller one: 100, 80, 90 gives {2, 1}. Equal
// counts do not qualify.
std::optional<std::pair<int, int>> Indicador::negativo() const
{
    for (int j = int(dosis.size()) - 1; j > 0; --j)
        for (int i = 0; i < j; ++i)
            if (dosis.at(j) > dosis.at(i))
                return std::pair{j, i};
    return std::nullopt;
}

// The comparison is strict, so a dropout equal to the limit is not high. The text in problemas
// spells the limit out as 10 %, so it has to change together with kAbandonoAlto.
bool Indicador::alto() const
{
    const auto a = abandono();
    return a && *a > kAbandonoAlto;
}

namespace
{
// The target is annual and is prorated to the months given: 50 doses against a target of 120 over
// 6 months is 50 / 60, or 83.3 %. A missing or zero target, or no months, gives no value instead
// of a division by zero.
std::optional<double> cobertura(double dosis, std::optional<double> meta, int meses)
{
    if (!meta || *meta <= 0 || meses <= 0)
        return std::nullopt;
    return dosis / (*meta * meses / 12.0) * 100.0;
}
} // namespace

std::optional<double> Indicador::coberturaPrimera(int meses) const
{
    return cobertura(primera(), metaPrimera, meses);
}

std::optional<double> Indicador::coberturaUltima(int meses) const
{
    return cobertura(ultima(), metaUltima, meses);
}

int Unidad::negativos() const
{
    int n = 0;
    for (const Indicador &i : series)
        n += i.negativo().has_value();
    return n;
}

int Unidad::altos() const
{
    int n = 0;
    for (const Indicador &i : series)
        n += i.alto();
    return n;
}

namespace
{

// Where each dose of each series reads its columns, and where it sums.
struct Mapa {
    QList<QList<int>> columnas; // per dose (series after series): positions in Series::columnas()
    // Holds one entry more than there are series, so series i covers the doses from inicio[i] up
    // to, but not including, inicio[i + 1].
    QList<int> inicio;          // first dose of each series
};

// Built once, on the first call, and constant from then on; every Suma takes its size and layout
// from it.
const Mapa &mapa()
{
    static const Mapa m = [] {
        Mapa r;
        const QStringList &cols = Series::columnas();
        for (const Series::Serie &s : Series::biologicos()) {
            r.inicio << int(r.columnas.size());
            for (const Series::DosisSerie &d : s.dosis) {
                QList<int> l;
                // Each code has to be in Series::columnas(): indexOf gives -1 for one that is not,
                // and sumaFila uses the position as an index without checking it.
                for (const QString &c : d.codigos)
                    l << int(cols.indexOf(c));
                r.columnas << l;
            }
        }
        // Closing entry that ends the last series: series of 3 and 2 doses give 0, 3, 5.
        r.inicio << int(r.columnas.size());
        return r;
    }();
    return m;
}

// What the rows of one unit give: doses per series dose and month.
struct Suma {
    // Months count from 0 here, so March of dose 2 is at 2 * 12 + 2 = 26.
    std::vector<double> mes; // dose * 12 + month
    quint16 meses = 0;       // bit m - 1: a row of month m
    Suma() : mes(mapa().columnas.size() * 12, 0.0) {}
    void junta(const Suma &o)
    {
        // Both vectors have the same length because the constructor sizes them from mapa.
        for (std::size_t i = 0; i < mes.size(); ++i)
            mes[i] += o.mes[i];
        // The joined mask marks a month as soon as one of the units has a row of it.
        meses |= o.meses;
    }
};

int entero(QByteArrayView b)
{
    // Text that is not a number gives 0, which leeFilas then discards as a month out of range.
    return QLatin1StringView(b).trimmed().toInt();
}

// One row of a month (1..12), in Series::columnas() order, into the sums.
void sumaFila(Suma &s, int mes, const std::vector<float> &fila)
{
    const Mapa &m = mapa();
    // The month must be 1 to 12 here, since it is used as a shift and as an index; leeFilas checks
    // it before calling.
    s.meses |= quint16(1u << (mes - 1));
    for (int d = 0; d < int(m.columnas.size()); ++d) {
        double x = 0;
        for (int c : m.columnas.at(d))
            x += fila[c];
        // Added, not assigned, so several rows of the same unit and month accumulate.
        s.mes[d * 12 + mes - 1] += x;
    }
}

// The rows of the year up to the month of a jurisdiction (of the state when
// it is empty), or of one unit, summed per CLUES.
QHash<QString, Suma> leeFilas(QSqlDatabase db, const QString &js, const QString &clues, int anio,
                              int hasta)
{
    QHash<QString, Suma> r;
    // An unusable year or month gives an empty result without touching the database.
    if (anio < 0 || anio > 9999 || hasta < 1)
        return r;
    hasta = std::min(hasta, 12);
    const QStringList &cols = Series::columnas();
    const AlmacenUnidades::Consulta c =
        AlmacenUnidades::biologicosDelAnio(cols, js, clues, anio, hasta);

    // One buffer serves all the rows; the loop below overwrites every position, so nothing carries
    // over from the previous row.
    std::vector<float> fila(cols.size());
    CursorFb q(db, c.sql, c.valores);
    while (q.siguiente()) {
        // The statement's columns are CLUES, month and then those of Series::columnas(), hence the
        // offset of 2 below.
        const int mes = entero(q.bytes(1));
        if (mes < 1 || mes > hasta)
            continue;
        for (int c = 0; c < int(cols.size()); ++c) {
            const float v = Habitual::valor(q.bytes(c + 2));
            fila[c] = std::isnan(v) ? 0.0f : v; // what is not a count counts nothing
        }
        // The first valid row of a unit creates its zeroed Suma. A unit without valid rows stays
        // out of the hash, and calcula treats that as having no rows.
        sumaFila(r[QString::fromUtf8(q.bytes(0)).trimmed()], mes, fila);
    }
    return r;
}

// An empty value means that there is no target, which is different from a target of 0.
struct MetaUnidad {
    std::optional<double> menores, unAnio;
};

std::optional<double> metaDe(Series::Meta cual, const MetaUnidad &m)
{
    switch (cual) {
    case Series::Meta::MenoresDeUno:
        return m.menores;
    case Series::Meta::DeUnAnio:
        return m.unAnio;
    case Series::Meta::Ninguna:
        // A series without a target population ends with no value, and therefore with no coverage.
        break;
    }
    return std::nullopt;
}

// A null s means a unit without rows: it still gets one Indicador per series, with zero doses, so
// that u.series can be indexed like Series::biologicos().
void llena(Unidad &u, const Suma *s, const MetaUnidad &meta)
{
    const Mapa &m = mapa();
    const QList<Series::Serie> &series = Series::biologicos();
    u.series.clear();
    // Sized even without rows, because acumulado indexes these by series.
    u.mensualPrimera.assign(series.size(), {});
    u.mensualUltima.assign(series.size(), {});
    u.conFila = s ? s->meses : 0;
    // Counts months with a row, not the span: January and March alone give 2.
    u.meses = std::popcount(u.conFila);
    for (int i = 0; i < int(series.size()); ++i) {
        Indicador ind;
        for (int d = m.inicio.at(i); d < m.inicio.at(i + 1); ++d) {
            double t = 0;
            for (int mes = 0; mes < 12; ++mes)
                t += s ? s->mes[d * 12 + mes] : 0.0;
            ind.dosis << t;
        }
        if (s)
            for (int mes = 0; mes < 12; ++mes) {
                u.mensualPrimera[i][mes] = float(s->mes[m.inicio.at(i) * 12 + mes]);
                // The dose before the start of the next series is this one's last; in a series of
                // one dose it is also the first. Every series needs at least one dose for this to
                // hold.
                u.mensualUltima[i][mes] = float(s->mes[(m.inicio.at(i + 1) - 1) * 12 + mes]);
            }
        ind.metaPrimera = metaDe(series.at(i).metaPrimera, meta);
        ind.metaUltima = metaDe(series.at(i).metaUltima, meta);
        u.series << ind;
    }
}

struct UnidadCat {
    QString clues, nombre, municipio;
};

QList<UnidadCat> catalogo(QSqlDatabase db, const QString &js, const QString &clues)
{
    QSqlQuery q(db);
    Reportes::CierraAlSalir cierra(q);
    // Units with status 3 are left out, and so are those with a null status, since in SQL a null
    // compared with <> is not true.
    QString sql =
        QStringLiteral("SELECT clues, nombredelaunidad, nombredelmunicipio FROM CATCLUES WHERE "
                       "CLAVEDEESTATUSDEOPERACION <> 3 AND CLUES LIKE :PATRON");
    Sql::Parametros p{
        {QStringLiteral("PATRON"), QString(Configuracion::prefijoClues() + QLatin1Char('%'))}};
    // Each condition is added together with its parameter, so that the statement and the list of
    // values stay matched.
    if (js.isEmpty()) {
        sql += QStringLiteral(" AND clavedelajurisdiccion IN (SELECT catalog_key FROM CatJur "
                              "WHERE jur_efe_key = :EFE)");
        p << qMakePair(QStringLiteral("EFE"), QVariant(Configuracion::claveEntidad()));
    } else {
        sql += QStringLiteral(" AND clavedelajurisdiccion = :JS");
        p << qMakePair(QStringLiteral("JS"), QVariant(js));
    }
    if (!clues.isEmpty()) {
        sql += QStringLiteral(" AND clues = :CLUES");
        p << qMakePair(QStringLiteral("CLUES"), QVariant(clues));
    }
    Reportes::abre(q, sql + QStringLiteral(" ORDER BY CLUES"), p);
    QList<UnidadCat> r;
    while (Sql::siguiente(q))
        r.append({q.value(0).toString().trimmed(), q.value(1).toString().trimmed(),
                  q.value(2).toString().trimmed()});
    return r;
}

// Whole numbers go without decimals and the rest with one: 12 and 12.5. The 1e15 bound keeps the
// conversion to qint64 in range.
QString numero(double x)
{
    return x == std::floor(x) && std::abs(x) < 1e15 ? QString::number(qint64(x))
                                                    : QString::number(x, 'f', 1);
}

} // namespace

Resultado calcula(QSqlDatabase db, const Opciones &o)
{
    const int anio = Reportes::numero(o.anio, QStringLiteral("El año"));
    Resultado r;
    r.opciones = o;
    const QList<UnidadCat> cat = catalogo(db, o.claveJurisdiccion, o.clues);
    const QHash<QString, Suma> filas = leeFilas(db, o.claveJurisdiccion, o.clues, anio, o.hasta);

    QHash<QString, MetaUnidad> metas;
    if (!Metas::hayTabla(db)) {
        r.metas = EstadoMetas::SinTabla;
    } else {
        const QList<Metas::Meta> l = Metas::delAnio(db, o.anio);
        for (const Metas::Meta &m : l)
            metas.insert(m.clues, {double(m.menoresDeUno), double(m.deUnAnio)});
        // Provisional: it becomes ConMetas only when a unit of the list below has a target, so
        // targets loaded just for other units leave it as SinMetas.
        r.metas = EstadoMetas::SinMetas;
    }
    MetaUnidad metaTotal;
    qsizetype conMenores = 0, conUnAnio = 0;
    for (const UnidadCat &c : cat) {
        Unidad u;
        u.clues = c.clues;
        u.nombre = c.nombre;
        u.municipio = c.municipio;
        const auto f = filas.constFind(c.clues);
        // A CLUES without targets gives a MetaUnidad with both values empty.
        const MetaUnidad m = metas.value(c.clues);
        if (m.menores || m.unAnio)
            r.metas = EstadoMetas::ConMetas;
        // The total stays empty until the first target appears, so an empty catalogue has no
        // target rather than one of 0.
        if (m.menores)
            metaTotal.menores = metaTotal.menores.value_or(0) + *m.menores;
        if (m.unAnio)
            metaTotal.unAnio = metaTotal.unAnio.value_or(0) + *m.unAnio;
        conMenores += m.menores.has_value();
        conUnAnio += m.unAnio.has_value();
        // The pointer refers to an entry of filas, which is constant and outlives the call.
        llena(u, f == filas.cend() ? nullptr : &f.value(), m);
        r.unidades << u;
    }
    // The doses of every unit against the targets of some would overstate
    // the coverage: the whole has a target only when every unit has one.
    if (conMenores < cat.size())
        metaTotal.menores.reset();
    if (conUnAnio < cat.size())
        metaTotal.unAnio.reset();
    // The total adds the rows read, not the units listed, so rows whose CLUES catalogo did not
    // return count here too. Its months are those in which some unit has a row.
    Suma todo;
    for (const Suma &s : filas)
        todo.junta(s);
    r.total.clues = QStringLiteral("TOTAL");
    r.total.nombre = o.claveJurisdiccion.isEmpty() && o.clues.isEmpty()
                         ? QStringLiteral("Todo el estado")
                         : QStringLiteral("Toda la jurisdicción");
    if (!o.clues.isEmpty())
        r.total.nombre = QStringLiteral("La unidad");
    llena(r.total, &todo, metaTotal);
    return r;
}

// Running sums for a chart line: monthly first doses of 5, 0, 7 give 5, 5, 12. The month is
// clamped to 0..12, and a series out of range gives an empty result.
Acumulado acumulado(const Unidad &u, int serie, int hasta)
{
    Acumulado a;
    if (serie < 0 || serie >= int(u.series.size()))
        return a;
    double p = 0, l = 0;
    for (int m = 0; m < std::clamp(hasta, 0, 12); ++m) {
        p += u.mensualPrimera[serie][m];
        l += u.mensualUltima[serie][m];
        a.primera << p;
        a.ultima << l;
    }
    // The target line covers all twelve months, whatever hasta is, and rises evenly: 1200 a year
    // gives 100, 200 and so on up to 1200. Without a positive target it stays empty.
    if (const auto meta = u.series.at(serie).metaUltima; meta && *meta > 0)
        for (int m = 1; m <= 12; ++m)
            a.meta << *meta * m / 12.0;
    return a;
}

QString porcentaje(std::optional<double> p)
{
    return p ? QString::number(*p, 'f', 1) + QStringLiteral(" %") : QStringLiteral("—");
}

// s must be the series that i was built from, since the positions from negativo index both the
// dose names and the counts. Empty when no dose exceeds an earlier one.
QString textoNegativo(const Series::Serie &s, const Indicador &i)
{
    const auto n = i.negativo();
    if (!n)
        return {};
    const auto dosis = [&](int k) -> QString {
        return Series::abreviatura(s.dosis.at(k).dosis) + QStringLiteral(" (") +
               numero(i.dosis.at(k)) + u')';
    };
    // The names are fixed in the text, so a crossed series must list Hexavalente first and SRP
    // second.
    if (s.cruzada) // two vaccines: name them
        return QStringLiteral("SRP 1ª (%1) mayor que Hexavalente 1ª (%2)")
            .arg(numero(i.dosis.at(n->first)), numero(i.dosis.at(n->second)));
    return dosis(n->first) + QStringLiteral(" mayor que ") + dosis(n->second);
}

QString sinMetas()
{
    return QStringLiteral("La cobertura necesita las metas de población de la oficina "
                          "(virko-cli metas importa ARCHIVO o el botón \"Importar metas…\").");
}

QString problemas(const Unidad &u)
{
    QStringList l;
    const QList<Series::Serie> &series = Series::biologicos();
    for (int i = 0; i < int(u.series.size()); ++i) {
        const Indicador &x = u.series.at(i);
        // A dose above an earlier one hides the dropout message: 100, 60, 80 has a dropout of 20
        // %, but only the 80 over 60 is reported.
        if (x.negativo())
            l << series.at(i).corto() + QStringLiteral(": ") + textoNegativo(series.at(i), x) +
                     QStringLiteral(" en el año (error de registro)");
        else if (x.alto())
            l << series.at(i).corto() + QStringLiteral(": abandono de ") +
                     porcentaje(x.abandono()) + QStringLiteral(", mayor que 10 %");
    }
    return l.join(u'\n');
}

namespace
{

QString avisoAnio(const Suma *s)
{
    Unidad u;
    // No targets are passed because only the dose counts matter here. A null s gives zeros
    // everywhere, hence no warning.
    llena(u, s, {});
    QStringList l;
    const QList<Series::Serie> &series = Series::biologicos();
    for (int i = 0; i < int(u.series.size()); ++i)
        if (u.series.at(i).negativo())
            l << series.at(i).corto() + QStringLiteral(": ") +
                     textoNegativo(series.at(i), u.series.at(i)) + QStringLiteral(" en el año");
    return l.join(QStringLiteral("; "));
}

// suma: first and second doses of each pair of Series::influenza(), in turn.
QString avisoTemporada(const std::vector<double> &suma)
{
    const QList<Series::ParInfluenza> &pares = Series::influenza();
    QStringList l;
    // Pair i is at 2 * i and 2 * i + 1; equal doses give no warning.
    for (int i = 0; i < int(pares.size()); ++i)
        if (suma[2 * i + 1] > suma[2 * i])
            l << QStringLiteral("Influenza %1: 2ª (%2) mayor que 1ª (%3) en la temporada")
                     .arg(pares.at(i).grupo, numero(suma[2 * i + 1]), numero(suma[2 * i]));
    return l.join(QStringLiteral("; "));
}

} // namespace

QString avisoCaptura(QSqlDatabase db, const QString &clues, const QString &claveMes,
                     const QString &anio)
{
    bool bien = false, bienMes = false;
    const int a = anio.trimmed().toInt(&bien);
    const int m = claveMes.trimmed().toInt(&bienMes);
    // Without a unit, or with a year or month that does not parse, there is nothing to check and
    // the text is empty.
    if (clues.trimmed().isEmpty() || !bien || !bienMes || m < 1 || m > 12)
        return {};
    QHash<QString, Suma> filas;
    try {
        filas = leeFilas(db, QString(), clues.trimmed(), a, m);
    } catch (const Fallo &) {
        // A failed read only costs the warning; the caller cannot tell it from a unit without
        // problems.
        return {};
    }
    // Only one unit was asked for, so the first entry is taken as its sums.
    return avisoAnio(filas.isEmpty() ? nullptr : &filas.cbegin().value());
}

QString avisoCapturaInfluenza(QSqlDatabase db, const QString &clues, const QString &claveMes,
                              const QString &anio)
{
    bool bien = false, bienMes = false;
    const int a = anio.trimmed().toInt(&bien);
    const int m = claveMes.trimmed().toInt(&bienMes);
    const QList<Series::ParInfluenza> &pares = Series::influenza();
    // April to September are outside the season and give no warning.
    if (clues.trimmed().isEmpty() || !bien || !bienMes || (m > 3 && m < 10) || m < 1 || m > 12 ||
        a < 1 || a > 9999 || pares.isEmpty())
        return {};
    // The season began in October of this year, or of the year before.
    // October to the month, or to December and January to the month.
    QList<QPair<int, int>> rangos{Sql::rangoPeriodo(m >= 10 ? a : a - 1, 10, m >= 10 ? m : 12)};
    // February of year a thus reads October to December of a - 1 plus January and February of a,
    // while November reads only October and November of its own year.
    if (m <= 3)
        rangos << Sql::rangoPeriodo(a, 1, m);
    // First and second dose alternate, the order avisoTemporada expects in suma.
    QStringList cols;
    for (const Series::ParInfluenza &p : pares)
        cols << p.primera << p.segunda;
    std::vector<double> suma(cols.size(), 0.0);
    try {
        const AlmacenUnidades::Consulta c = AlmacenUnidades::influenzaDeUnidad(cols, clues, rangos);
        CursorFb q(db, c.sql, c.valores);
        while (q.siguiente())
            for (int c = 0; c < int(cols.size()); ++c) {
                // The counts start at column 0 here, with no CLUES or month before them. What is
                // not a number adds nothing, as one NaN would spoil the whole sum.
                const float v = Habitual::valor(q.bytes(c));
                suma[c] += std::isnan(v) ? 0.0 : v;
            }
    } catch (const Fallo &) {
        return {};
    }
    return avisoTemporada(suma);
}

// Works from the history and saved values it is given, without a database; any period other than
// Anio is passed on as Temporada.
QString avisoCaptura(const Habitual::Historia &previos, const QString &claveMes, Periodo periodo,
                     const QStringList &guardados)
{
    return AvisoCaptura::aviso(previos, claveMes,
                               periodo == Periodo::Anio ? AvisoCaptura::Periodo::Anio
                                                        : AvisoCaptura::Periodo::Temporada,
                               guardados);
}

} // namespace Calidad
