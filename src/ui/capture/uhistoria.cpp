#include "ui/capture/uhistoria.h"

#include "ui/kit/ugrafica.h"
#include "core/model/meses.h"
#include "core/platform/configuracion.h"
#include "core/platform/fallo.h"

#include <QCategoryAxis>
#include <QChart>
#include <QCheckBox>
#include <QGraphicsScene>
#include <QLegend>
#include <QLineSeries>
#include <QPen>
#include <QScatterSeries>
#include <QVBoxLayout>
#include <QValueAxis>

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
constexpr int kPuntos = Habitual::kMesesHistoria + 1;
// With 13 months, at most 7 stretches are apart from each other.
constexpr int kTramos = (kPuntos + 1) / 2;
const QColor kLinea(40, 90, 160);
const QColor kEsteMes(214, 96, 30);
const QColor kHabitual(200, 40, 40);
} // namespace

HistoriaConteo::HistoriaConteo(QWidget *padre) : QWidget(padre)
{
    setObjectName(QStringLiteral("HistoriaConteo"));
    ChkHistoria = new QCheckBox(QStringLiteral("Ver historia del conteo"), this);
    ChkHistoria->setObjectName(QStringLiteral("ChkHistoria"));
    ChkHistoria->setChecked(Configuracion::muestraHistoria());
    GrfHistoria = new TGrafica(QStringLiteral("historia.png"), this);
    GrfHistoria->setObjectName(QStringLiteral("GrfHistoria"));
    GrfHistoria->setMinimumSize(300, 220);
    // Hidden, the picture keeps its room: the grid beside it keeps its
    // column widths and the check box its place.
    QSizePolicy forma = GrfHistoria->sizePolicy();
    forma.setRetainSizeWhenHidden(true);
    GrfHistoria->setSizePolicy(forma);
    GrfHistoria->setVisible(ChkHistoria->isChecked());

    // Each change of the picture moves and replaces its labels and points:
    // the scene keeps no index of them (a search tree rebuilt on every
    // move) and the view repaints itself whole instead of working out the
    // region of each item that moved.
    GrfHistoria->scene()->setItemIndexMethod(QGraphicsScene::NoIndex);
    GrfHistoria->setViewportUpdateMode(QGraphicsView::FullViewportUpdate);
    QChart *c = GrfHistoria->chart();
    c->legend()->hide();
    // The theme paints the background as a gradient from white to white:
    // the same picture in one colour, without working out the gradient on
    // every pixel of each repaint.
    if (const QGradient *g = c->backgroundBrush().gradient()) {
        const QGradientStops paradas = g->stops();
        const bool liso = std::all_of(paradas.begin(), paradas.end(), [&](const auto &p) {
            return p.second == paradas.first().second;
        });
        if (!paradas.isEmpty() && liso)
            c->setBackgroundBrush(paradas.first().second);
    }
    EjeMeses = new QCategoryAxis;
    EjeMeses->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    QFont chica = EjeMeses->labelsFont();
    chica.setPointSizeF(chica.pointSizeF() * 0.8);
    EjeMeses->setLabelsFont(chica);
    EjeMeses->setTitleFont(chica);
    EjeMeses->setRange(-0.5, kPuntos - 0.5);
    EjeValores = new QValueAxis;
    EjeValores->setLabelFormat(QStringLiteral("%.0f"));
    EjeValores->setRange(0, 1);
    c->addAxis(EjeMeses, Qt::AlignBottom);
    c->addAxis(EjeValores, Qt::AlignLeft);
    const auto agrega = [&](QXYSeries *s) {
        c->addSeries(s);
        s->attachAxis(EjeMeses);
        s->attachAxis(EjeValores);
    };
    for (int i = 0; i < kTramos; ++i) {
        auto *t = new QLineSeries;
        t->setColor(kLinea);
        Tramos << t;
        agrega(t);
    }
    Meses = new QScatterSeries;
    Meses->setColor(kLinea);
    Meses->setBorderColor(kLinea);
    Meses->setMarkerSize(7);
    agrega(Meses);
    LineaHabitual = new QLineSeries;
    QPen raya(kHabitual);
    raya.setStyle(Qt::DashLine);
    raya.setWidth(2);
    LineaHabitual->setPen(raya);
    agrega(LineaHabitual);
    EsteMes = new QScatterSeries;
    EsteMes->setColor(kEsteMes);
    EsteMes->setBorderColor(Qt::black);
    EsteMes->setMarkerSize(12);
    agrega(EsteMes);

    auto *columna = new QVBoxLayout(this);
    columna->setContentsMargins(4, 4, 4, 4);
    columna->addWidget(ChkHistoria);
    columna->addWidget(GrfHistoria, 1);
    connect(ChkHistoria, &QCheckBox::toggled, this, [this](bool si) {
        GrfHistoria->setVisible(si);
        // Remembered when the file can be written; the choice holds anyway.
        try {
            Configuracion::guardaMuestraHistoria(si);
        } catch (const Fallo &) {
        }
    });
}

bool HistoriaConteo::visible() const
{
    return ChkHistoria->isChecked();
}

void HistoriaConteo::ponMeses(const QString &claveMes, const QString &anio)
{
    const QString clave = claveMes + QLatin1Char('|') + anio;
    if (clave == m_meses)
        return;
    m_meses = clave;
    for (const QString &l : EjeMeses->categoriesLabels())
        EjeMeses->remove(l);
    EjeMeses->setTitleText(QString());
    const int mes = claveMes.trimmed().toInt();
    const int a = anio.trimmed().toInt();
    if (mes < 1 || mes > 12)
        return;
    const int objetivo = Habitual::indiceMes(a, mes);
    // Three letters every third month (more do not fit); the years go in
    // the axis title.
    EjeMeses->setStartValue(-0.5);
    for (int x = 0; x < kPuntos; x += 3) {
        const int i = objetivo - (kPuntos - 1 - x);
        // The axis wants distinct labels: the month of a year before gets
        // an invisible mark.
        QString etiqueta = Mes::deNumero(i % 12 + 1).abreviatura();
        if (x == 0)
            etiqueta += QChar(0x200B);
        EjeMeses->append(etiqueta, x);
    }
    const int desde = objetivo - (kPuntos - 1);
    EjeMeses->setTitleText(QStringLiteral("%1 %2 a %3 %4")
                               .arg(Mes::deNumero(desde % 12 + 1).abreviatura())
                               .arg(desde / 12)
                               .arg(Mes::deNumero(mes).abreviatura())
                               .arg(a));
}

void HistoriaConteo::pon(const QString &titulo, const QString &claveMes, const QString &anio,
                         const Habitual::Serie &serie)
{
    ponMeses(claveMes, anio);
    if (GrfHistoria->chart()->title() != titulo)
        GrfHistoria->chart()->setTitle(titulo);
    GrfHistoria->setSugerido(QStringLiteral("historia-") + titulo.section(QLatin1Char(' '), 0, 0) +
                             QStringLiteral(".png"));
    QList<QList<QPointF>> tramos;
    QList<QPointF> puntos;
    double mayor = 0;
    bool corta = true;
    for (int x = 0; x < kPuntos; ++x) {
        const float y = serie.valores[x];
        if (std::isnan(y)) {
            corta = true;
            continue;
        }
        if (corta)
            tramos.append(QList<QPointF>());
        corta = false;
        tramos.last() << QPointF(x, y);
        if (x < kPuntos - 1)
            puntos << QPointF(x, y);
        mayor = std::max(mayor, double(y));
    }
    // Only what changed is redrawn: a load or a keystroke usually moves
    // this month's point alone.
    const auto pone = [](QXYSeries *s, const QList<QPointF> &p) {
        if (s->points() != p)
            s->replace(p);
    };
    for (int i = 0; i < kTramos; ++i)
        pone(Tramos.at(i), i < tramos.size() ? tramos.at(i) : QList<QPointF>());
    pone(Meses, puntos);
    const float actual = serie.valores[kPuntos - 1];
    pone(EsteMes, std::isnan(actual) ? QList<QPointF>()
                                     : QList<QPointF>{QPointF(kPuntos - 1, actual)});
    if (serie.hayHabitual()) {
        pone(LineaHabitual,
             {QPointF(-0.5, serie.habitual), QPointF(kPuntos - 0.5, serie.habitual)});
        mayor = std::max(mayor, double(serie.habitual));
    } else {
        pone(LineaHabitual, {});
    }
    // A little room above the highest point, in whole steps: counts are
    // whole numbers, and so are the axis labels.
    int tope = mayor <= 0 ? 1 : int(std::ceil(mayor * 1.1));
    int marcas = tope + 1;
    if (tope > 4) {
        tope = (tope + 3) / 4 * 4;
        marcas = 5;
    }
    // A new range lays the axis labels out at once; with fewer marks they
    // are set first, so that only the marks that stay get new labels.
    if (marcas < EjeValores->tickCount())
        EjeValores->setTickCount(marcas);
    if (EjeValores->max() != tope)
        EjeValores->setRange(0, tope);
    if (EjeValores->tickCount() != marcas)
        EjeValores->setTickCount(marcas);
}

void HistoriaConteo::limpia()
{
    Habitual::Serie vacia;
    vacia.valores.fill(std::numeric_limits<float>::quiet_NaN());
    vacia.habitual = std::numeric_limits<float>::quiet_NaN();
    pon(QStringLiteral("Elija la unidad, el mes y el año"), QString(), QString(), vacia);
}
