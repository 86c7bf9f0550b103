// The quality indicators as the console prints them and as the workbook
// holds them.

#include "core/reports/calidad.h"

#include "core/platform/fallo.h"
#include "core/reports/reportes.h"
#include "core/xls/libro.h"

#include <QVariant>

#include <cmath>

namespace Calidad
{
namespace
{

// Whole values are shown without decimals and others with one: 41.0 gives "41", 2.5 gives "2.5".
// The 1e15 bound keeps the cast to qint64 in range; larger values take the second form.
QString numero(double x)
{
    return x == std::floor(x) && std::abs(x) < 1e15 ? QString::number(qint64(x))
                                                    : QString::number(x, 'f', 1);
}

// The recording error is looked at before the dropout, so a series with both shows only the error:
// doses 40, 45, 30 have a dropout of 25 %, yet the text tells of the second dose above the first.
// Empty when neither applies.
QString problema(const Series::Serie &s, const Indicador &i)
{
    if (i.negativo())
        return QStringLiteral("Datos: ") + textoNegativo(s, i);
    if (i.alto())
        return QStringLiteral("Programa: abandono mayor que 10 %");
    return {};
}

// These headings must follow the order and the condition with which guardaXls adds a series'
// cells: three, then two coverages only when targets are loaded and metaUltima isn't Ninguna.
// Changing one side alone shifts every later column.
QStringList titulosSerie(const Series::Serie &s, bool metas)
{
    const QString n = s.nombre();
    QStringList t{n + QStringLiteral(" - ") + Series::abreviatura(s.primera().dosis),
                  n + QStringLiteral(" - ") + Series::abreviatura(s.ultima().dosis),
                  n + QStringLiteral(" - Abandono")};
    if (metas && s.metaUltima != Series::Meta::Ninguna)
        t << n + QStringLiteral(" - Cobertura ") + Series::abreviatura(s.primera().dosis)
          << n + QStringLiteral(" - Cobertura ") + Series::abreviatura(s.ultima().dosis);
    return t;
}

QStringList resumen(const Resultado &r)
{
    int datos = 0, programa = 0;
    for (const Unidad &u : r.unidades) {
        // The comparison adds 0 or 1, so a unit with three faulty series counts once. The same
        // unit may also count in programa.
        datos += u.negativos() > 0;
        programa += u.altos() > 0;
    }
    QStringList l{QStringLiteral("%1 unidades en operación; %2 con dosis que no cuadran (una "
                                 "dosis posterior mayor que una anterior); %3 con abandono "
                                 "mayor que 10 %")
                      .arg(r.unidades.size())
                      .arg(datos)
                      .arg(programa)};
    if (r.metas != EstadoMetas::ConMetas)
        l << sinMetas();
    return l;
}

} // namespace

QString tablaTexto(const Resultado &r, bool csv)
{
    const bool metas = r.metas == EstadoMetas::ConMetas;
    // Keeps the months that scale the annual target between 1 and 12, so the share of the year is
    // never zero. With a target of 120, 45 doses up to June are 45 / 60, or 75 %.
    const int meses = std::clamp(r.opciones.hasta, 1, 12);
    QStringList titulos{QStringLiteral("CLUES"),  QStringLiteral("Unidad"),
                        QStringLiteral("Serie"),  QStringLiteral("Primera"),
                        QStringLiteral("Última"), QStringLiteral("Abandono")};
    if (metas)
        titulos << QStringLiteral("Cobertura primera") << QStringLiteral("Cobertura última");
    titulos << QStringLiteral("Problema");
    QList<QStringList> celdas{titulos};
    // The series and a unit's indicators are paired by index alone, so u.series must hold one
    // entry per series in this same order.
    const QList<Series::Serie> &series = Series::biologicos();
    const auto agrega = [&](const Unidad &u) {
        for (int i = 0; i < int(series.size()); ++i) {
            const Indicador &x = u.series.at(i);
            bool alguna = false;
            // All the doses are looked at, not just the first and last shown: 0, 3, 0 still gets
            // its line.
            for (double d : x.dosis)
                alguna = alguna || d != 0;
            if (!alguna) // a series with no dose says nothing
                continue;
            QStringList l{u.clues,
                          u.nombre,
                          series.at(i).nombre(),
                          numero(x.primera()),
                          numero(x.ultima()),
                          porcentaje(x.abandono())};
            if (metas)
                l << porcentaje(x.coberturaPrimera(meses)) << porcentaje(x.coberturaUltima(meses));
            l << problema(series.at(i), x);
            celdas << l;
        }
    };
    for (const Unidad &u : r.unidades)
        agrega(u);
    agrega(r.total);

    QString s;
    // The CSV starts directly with its headings; the summary would break its columns.
    if (!csv)
        s = resumen(r).join(u'\n') + QStringLiteral("\n\n");
    const qsizetype columnas = titulos.size();
    // Picks the columns of figures, leaving out the three leading texts and the closing problem: 3
    // to 7 of nine with targets, 3 to 5 of seven without.
    return s + Reportes::tablaDeTexto(celdas, csv, [columnas](qsizetype i) {
               return i >= 3 && i < columnas - 1;
           });
}

QString encabezadoXls(const QString &jurisdiccion, const QString &anio, const QString &mes,
                      const QDateTime &hecho)
{
    // One arg call with all four texts fills the places in a single pass, so a "%2" inside a
    // jurisdiction's name stays as it is.
    return QStringLiteral("Calidad de Datos - Jurisdicción: %1 - Año: %2 - Hasta: %3 - "
                          "Elaborado el %4")
        .arg(jurisdiccion, anio, mes, hecho.toString(QStringLiteral("dd/MM/yyyy HH:mm")));
}

// The unit rows come from `lista` but the total and the summary from `r`, so a shortened list
// still ends with the figures of the whole result.
void guardaXls(const QString &ruta, const Resultado &r, const QList<Unidad> &lista,
               const QString &encabezado)
{
    const bool metas = r.metas == EstadoMetas::ConMetas;
    const int meses = std::clamp(r.opciones.hasta, 1, 12);
    const QList<Series::Serie> &series = Series::biologicos();
    QStringList titulos{QStringLiteral("CLUES"),
                        QStringLiteral("Unidad"),
                        QStringLiteral("Municipio"),
                        QStringLiteral("Meses con captura"),
                        QStringLiteral("Dosis que no cuadran"),
                        QStringLiteral("Abandono mayor que 10 %"),
                        QStringLiteral("Problemas")};
    for (const Series::Serie &s : series)
        titulos << titulosSerie(s, metas);
    const auto libro = virko::Libro::nuevo(ruta, QStringLiteral("Calidad"), titulos, encabezado);
    const auto agrega = [&](const Unidad &u) {
        QList<QVariant> f{u.clues,
                          u.nombre,
                          u.municipio,
                          u.meses,
                          u.negativos(),
                          u.altos(),
                          QString(problemas(u)).replace(u'\n', QStringLiteral("; "))};
        // No series is skipped here, unlike in tablaTexto: each row needs a cell under every
        // heading.
        for (int i = 0; i < int(series.size()); ++i) {
            const Indicador &x = u.series.at(i);
            const auto pct = [](std::optional<double> p) {
                // Rounded to one decimal but kept as a number (12.34 becomes 12.3); the dash is
                // text, so a missing percentage isn't taken for 0.
                return p ? QVariant(std::round(*p * 10) / 10) : QVariant(QStringLiteral("—"));
            };
            f << x.primera() << x.ultima() << pct(x.abandono());
            if (metas && series.at(i).metaUltima != Series::Meta::Ninguna)
                f << pct(x.coberturaPrimera(meses)) << pct(x.coberturaUltima(meses));
        }
        libro->agregaFila(f);
    };
    for (const Unidad &u : lista)
        agrega(u);
    agrega(r.total);
    libro->agregaFila(QList<QVariant>());
    for (const QString &l : resumen(r))
        libro->agregaFila(QList<QVariant>{l});
    if (!libro->termina())
        throw Fallo::archivo(libro->error());
}

} // namespace Calidad
