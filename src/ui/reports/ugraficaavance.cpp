/*
 * Draws two charts side by side: stacked bars of captured and missing units for the chosen month,
 * and lines of the percentage captured in each month of the year. The constructor builds the
 * charts, the axes, the bar sets and the biologics line once, and pon() refills them for each
 * result. The influenza lines are the exception: pon() removes and rebuilds them every time,
 * because their number depends on how the season splits the year. Both charts divide by the same
 * number of units, the size of the list in the result.
 */
#include "ui/reports/ugraficaavance.h"

#include "ui/kit/ugrafica.h"
#include "core/model/meses.h"

#include <QBarCategoryAxis>
#include <QBarSet>
#include <QCategoryAxis>
#include <QChart>
#include <QHBoxLayout>
#include <QHorizontalStackedBarSeries>
#include <QLegend>
#include <QLegendMarker>
#include <QLineSeries>
#include <QValueAxis>

namespace
{
const QColor kCapturadas(70, 140, 70);
const QColor kFaltan(214, 96, 96);
const QColor kBiologicos(40, 90, 160);
const QColor kInfluenza(200, 120, 20);

} // namespace

GraficasAvance::GraficasAvance(QWidget *padre) : QWidget(padre)
{
    setObjectName(QStringLiteral("GraficasAvance"));
    GrfMes = new TGrafica(QStringLiteral("avance-mes.png"), this);
    GrfMes->setObjectName(QStringLiteral("GrfMes"));
    GrfAnio = new TGrafica(QStringLiteral("avance-anio.png"), this);
    GrfAnio->setObjectName(QStringLiteral("GrfAnio"));
    for (TGrafica *g : {GrfMes, GrfAnio}) {
        g->setMinimumHeight(200);
        g->setMaximumHeight(220);
    }

    // The series and axes live as long as the pictures; each query only
    // gives them new values.
    QChart *cm = GrfMes->chart();
    Capturadas = new QBarSet(QStringLiteral("Capturadas"));
    Faltan = new QBarSet(QStringLiteral("Faltan"));
    Capturadas->setColor(kCapturadas);
    Faltan->setColor(kFaltan);
    auto *barras = new QHorizontalStackedBarSeries;
    barras->append(Capturadas); // the series owns its sets
    barras->append(Faltan);
    barras->setLabelsVisible(true);
    barras->setLabelsFormat(QStringLiteral("@value"));
    cm->addSeries(barras);
    // A series can be attached to an axis only once both are in the chart, so attachAxis() comes
    // after addSeries() and addAxis().
    EjeTipos = new QBarCategoryAxis;
    m_ejeUnidades = new QValueAxis;
    cm->addAxis(EjeTipos, Qt::AlignLeft);
    cm->addAxis(m_ejeUnidades, Qt::AlignBottom);
    barras->attachAxis(EjeTipos);
    barras->attachAxis(m_ejeUnidades);

    QChart *ca = GrfAnio->chart();
    LineaBiologicos = new QLineSeries;
    LineaBiologicos->setName(QStringLiteral("Biológicos"));
    LineaBiologicos->setColor(kBiologicos);
    LineaBiologicos->setPointsVisible(true);
    ca->addSeries(LineaBiologicos);
    EjeMeses = new QCategoryAxis;
    // Labels sit in the middle of their category, so a month that spans m - 0.5 to m + 0.5 has its
    // name right under the point drawn at x = m.
    EjeMeses->setLabelsPosition(QCategoryAxis::AxisLabelsPositionCenter);
    m_ejePorcentaje = new QValueAxis;
    m_ejePorcentaje->setRange(0, 100);
    // Three ticks over 0 to 100 give the marks 0, 50 and 100.
    m_ejePorcentaje->setTickCount(3);
    m_ejePorcentaje->setLabelFormat(QStringLiteral("%d %%"));
    ca->addAxis(EjeMeses, Qt::AlignBottom);
    ca->addAxis(m_ejePorcentaje, Qt::AlignLeft);
    LineaBiologicos->attachAxis(EjeMeses);
    LineaBiologicos->attachAxis(m_ejePorcentaje);

    auto *fila = new QHBoxLayout(this);
    fila->setContentsMargins(0, 0, 0, 0);
    fila->addWidget(GrfMes, 2);
    fila->addWidget(GrfAnio, 3);
}

void GraficasAvance::pon(const AvanceCaptura::Resultado &r, AvanceCaptura::Tipo tipo,
                         const QString &juris, const QString &mes, const QString &anio)
{
    // A type other than the two single ones turns both flags on, so both vaccine types are drawn.
    const bool bio = tipo != AvanceCaptura::Tipo::Influenza;
    const bool inf = tipo != AvanceCaptura::Tipo::Biologicos;
    const int total = int(r.unidades.size());
    GrfMes->setSugerido(QStringLiteral("Avance-%1-%2-%3.png").arg(juris, mes, anio));
    GrfAnio->setSugerido(QStringLiteral("Avance-%1-%2.png").arg(juris, anio));

    // The month: a bar per type; influenza has none out of the season.
    Capturadas->remove(0, Capturadas->count());
    // Both sets are emptied before filling. Bars are matched to the names in tipos by position, so
    // each type must add one name, one captured value and one missing value, in the same order.
    Faltan->remove(0, Faltan->count());
    QStringList tipos;
    if (bio) {
        tipos << QStringLiteral("Biológicos");
        *Capturadas << r.capturadasBiologicos();
        *Faltan << total - r.capturadasBiologicos();
    }
    if (inf && r.temporada) {
        tipos << QStringLiteral("Influenza");
        *Capturadas << r.capturadasInfluenza();
        *Faltan << total - r.capturadasInfluenza();
    }
    EjeTipos->clear();
    EjeTipos->append(tipos);
    // Captured plus missing is the total for every bar, so the axis needs no other maximum.
    ponEjeRedondo(m_ejeUnidades, total);
    // A saved picture says whose month it is.
    GrfMes->chart()->setTitle(
        QStringLiteral("%1, %2 %3: %4 unidades en operación").arg(juris, mes, anio).arg(total));

    // The year: the percentage of each month up to the chosen one.
    QChart *ca = GrfAnio->chart();
    // removeSeries() hands the series back to the caller, so it is deleted here. The list is
    // cleared right after so that it keeps no dangling pointers.
    for (QLineSeries *l : std::as_const(LineasInfluenza)) {
        ca->removeSeries(l);
        delete l;
    }
    LineasInfluenza.clear();
    QList<QPointF> puntos;
    QLineSeries *tramo = nullptr;
    for (const AvanceCaptura::MesDelAnio &m : r.anio) {
        puntos << QPointF(m.mes, AvanceCaptura::porcentaje(m.biologicos, total));
        // A month out of the season, or a type without influenza, ends the current piece. The next
        // month in season starts a new one: with a season of January to March and October to
        // December, a full year gives two pieces and no line across the gap.
        if (!m.temporada || !inf) {
            tramo = nullptr;
            continue;
        }
        if (!tramo) {
            tramo = new QLineSeries;
            tramo->setName(QStringLiteral("Influenza"));
            tramo->setColor(kInfluenza);
            tramo->setPointsVisible(true);
            // The piece must be in the chart before its axes can be attached.
            ca->addSeries(tramo);
            tramo->attachAxis(EjeMeses);
            tramo->attachAxis(m_ejePorcentaje);
            LineasInfluenza << tramo;
        }
        tramo->append(m.mes, AvanceCaptura::porcentaje(m.influenza, total));
    }
    LineaBiologicos->replace(puntos);
    LineaBiologicos->setVisible(bio);
    // The old months go first, since the axis ignores a repeated label or one that does not end
    // after the last. categoriesLabels() returns a copy, so removing inside the loop is fine.
    for (const QString &l : EjeMeses->categoriesLabels())
        EjeMeses->remove(l);
    // Without months in the result the axis still shows January.
    const int ultimo = r.anio.isEmpty() ? 1 : r.anio.last().mes;
    EjeMeses->setStartValue(0.5);
    // Each category is given by its upper end: January runs from 0.5 to 1.5, and with March as the
    // last month the axis ends at 3.5.
    for (int m = 1; m <= ultimo; ++m)
        EjeMeses->append(Mes::deNumero(m).abreviatura(), m + 0.5);
    EjeMeses->setRange(0.5, ultimo + 0.5);
    ca->setTitle(QStringLiteral("%1, ENERO a %2 %3: porcentaje capturado por mes")
                     .arg(juris, mes, anio));
    // One legend entry per type, not per piece of the influenza line.
    for (int i = 1; i < LineasInfluenza.size(); ++i)
        for (QLegendMarker *mk : ca->legend()->markers(LineasInfluenza.at(i)))
            mk->setVisible(false);
    for (QLegendMarker *mk : ca->legend()->markers(LineaBiologicos))
        mk->setVisible(bio);
}
