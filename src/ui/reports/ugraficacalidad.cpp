/*
 * Draws the running totals of the first and last dose of one series, shades the space between them
 * and adds a target line when there are targets. The constructor creates the series and axes once,
 * and pon() computes the totals through Calidad::acumulado() and replaces the points, the scale,
 * the title and the suggested file name. The shaded area has its own two edge lines, which must
 * get the same points as the visible ones.
 */
#include "ui/reports/ugraficacalidad.h"

#include "core/model/meses.h"
#include "ui/kit/ugrafica.h"

#include <QAreaSeries>
#include <QCategoryAxis>
#include <QChart>
#include <QLegend>
#include <QLegendMarker>
#include <QLineSeries>
#include <QPen>
#include <QRegularExpression>
#include <QVBoxLayout>
#include <QValueAxis>

namespace
{
const QColor kPrimera(40, 90, 160);
const QColor kUltima(70, 140, 70);
const QColor kMeta(150, 150, 150);
// The fourth number is the opacity, 70 of 255, so the grid stays visible through the shading.
const QColor kAbandono(214, 96, 96, 70);
} // namespace

GraficaCalidad::GraficaCalidad(QWidget *padre) : QWidget(padre)
{
    setObjectName(QStringLiteral("GraficaCalidad"));
    GrfMonitoreo = new TGrafica(QStringLiteral("calidad.png"), this);
    GrfMonitoreo->setObjectName(QStringLiteral("GrfMonitoreo"));
    QChart *c = GrfMonitoreo->chart();

    // The series and axes live as long as the chart; a new unit or series
    // only replaces their points.
    m_arriba = new QLineSeries(this);
    // The edges are never added to the chart, which therefore does not own them; the widget as
    // parent deletes them.
    m_abajo = new QLineSeries(this);
    Abandono = new QAreaSeries(m_arriba, m_abajo);
    Abandono->setName(QStringLiteral("Abandono"));
    Abandono->setColor(kAbandono);
    Abandono->setBorderColor(Qt::transparent);
    LineaPrimera = new QLineSeries;
    LineaUltima = new QLineSeries;
    LineaMeta = new QLineSeries;
    LineaPrimera->setPointsVisible(true);
    LineaUltima->setPointsVisible(true);
    LineaPrimera->setPen(QPen(kPrimera, 2.5));
    LineaUltima->setPen(QPen(kUltima, 2.5));
    LineaMeta->setPen(QPen(kMeta, 1.5, Qt::DashLine));
    LineaMeta->setName(QStringLiteral("Meta a la fecha"));
    // The area is added first so that the lines are drawn over it.
    for (QAbstractSeries *s :
         std::initializer_list<QAbstractSeries *>{Abandono, LineaMeta, LineaPrimera, LineaUltima})
        c->addSeries(s);
    m_ejeMeses = new QCategoryAxis;
    m_ejeMeses->setLabelsPosition(QCategoryAxis::AxisLabelsPositionCenter);
    m_ejeMeses->setStartValue(0.5);
    // Month m covers m - 0.5 to m + 0.5, so a point at x = 3 falls in the middle of March. All
    // twelve months stay on the axis whatever the last month drawn.
    for (int m = 1; m <= 12; ++m)
        m_ejeMeses->append(Mes::deNumero(m).abreviatura(), m + 0.5);
    m_ejeMeses->setRange(0.5, 12.5);
    m_ejeDosis = new QValueAxis;
    m_ejeDosis->setLabelFormat(QStringLiteral("%d"));
    c->addAxis(m_ejeMeses, Qt::AlignBottom);
    c->addAxis(m_ejeDosis, Qt::AlignLeft);
    // Runs after the series and both axes are in the chart, as attachAxis() requires.
    for (QAbstractSeries *s : c->series()) {
        s->attachAxis(m_ejeMeses);
        s->attachAxis(m_ejeDosis);
    }
    auto *l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(GrfMonitoreo);
}

void GraficaCalidad::pon(const Calidad::Unidad &u, int serie, int hasta, const QString &quien,
                         const QString &anio)
{
    const QList<Series::Serie> &series = Series::biologicos();
    // An index outside the list leaves the previous picture untouched.
    if (serie < 0 || serie >= int(series.size()))
        return;
    const Series::Serie &s = series.at(serie);
    const Calidad::Acumulado a = Calidad::acumulado(u, serie, hasta);
    QList<QPointF> p, l, m;
    double tope = 1;
    // The length of primera drives the loop, so ultima must have at least as many months. Index 0
    // is January, drawn at x = 1.
    for (int i = 0; i < int(a.primera.size()); ++i) {
        p << QPointF(i + 1, a.primera.at(i));
        l << QPointF(i + 1, a.ultima.at(i));
        tope = std::max({tope, a.primera.at(i), a.ultima.at(i)});
    }
    // The target has its own loop because it may be empty; it also counts for the height of the
    // axis.
    for (int i = 0; i < int(a.meta.size()); ++i) {
        m << QPointF(i + 1, a.meta.at(i));
        tope = std::max(tope, a.meta.at(i));
    }
    LineaPrimera->setName(
        QStringLiteral("%1 acumulada").arg(Series::abreviatura(s.primera().dosis)));
    LineaUltima->setName(QStringLiteral("%1 acumulada").arg(Series::abreviatura(s.ultima().dosis)));
    LineaPrimera->replace(p);
    LineaUltima->replace(l);
    m_arriba->replace(p);
    m_abajo->replace(l);
    LineaMeta->replace(m);
    // An empty line would still keep its legend entry, so the entry is hidden with it.
    for (QLegendMarker *mk : GrfMonitoreo->chart()->legend()->markers(LineaMeta))
        mk->setVisible(!m.isEmpty());
    // Round numbers on the axis, with room above the highest point.
    m_ejeDosis->setTickCount(6);
    // A highest point of 40 asks for 42 before rounding. One of 3 would ask for 3.15 and gets 5,
    // so that six ticks fall on whole numbers, which the "%d" labels need.
    m_ejeDosis->setRange(0, std::max(5.0, tope * 1.05));
    m_ejeDosis->applyNiceNumbers();
    GrfMonitoreo->chart()->setTitle(
        QStringLiteral("%1 — %2 — %3, enero a %4")
            .arg(quien, s.nombre(), anio,
                 Mes::deNumero(std::clamp(hasta, 1, 12)).nombre.toLower()));
    QString sugerido = QStringLiteral("Calidad-%1-%2-%3.png").arg(quien, s.corto(), anio);
    // Unit and series names may hold characters that file names do not accept; "A/B" becomes
    // "A-B".
    sugerido.replace(QRegularExpression(QStringLiteral("[\\\\/:*?\"<>|→]")), QStringLiteral("-"));
    GrfMonitoreo->setSugerido(sugerido);
}
