/*
 * Repaints once a second and draws the whole face from the current time on each paint, so no hand
 * position is stored between paints.
 */
#include "ui/kit/ureloj.h"

#include "core/platform/reloj.h"

#include <QPainter>
#include <QTimer>

TDTAnalogClock::TDTAnalogClock(QWidget *parent) : QWidget(parent)
{
    auto *tic = new QTimer(this);
    connect(tic, &QTimer::timeout, this, qOverload<>(&QWidget::update));
    tic->start(1000);
}

void TDTAnalogClock::paintEvent(QPaintEvent *)
{
    const QTime hora = Reloj::ahora().time();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const int lado = qMin(width(), height());
    p.translate(width() / 2.0, height() / 2.0);
    // From here the shorter side measures 200 units with the origin at the centre, so the face
    // scales with the widget.
    p.scale(lado / 200.0, lado / 200.0);

    p.setPen(QPen(QColor(60, 60, 60), 4));
    p.setBrush(QColor(250, 250, 245));
    p.drawEllipse(QPointF(0, 0), 94, 94);
    for (int i = 0; i < 60; ++i) {
        p.setPen(QPen(QColor(60, 60, 60), i % 5 == 0 ? 4 : 1.5));
        p.drawLine(QPointF(0, -86), QPointF(0, i % 5 == 0 ? -74 : -81));
        // 60 turns of 6 degrees add up to 360, so the hands start from an unrotated painter.
        p.rotate(6);
    }
    auto manecilla = [&p](double angulo, double largo, double ancho, const QColor &color) {
        p.save();
        p.rotate(angulo);
        p.setPen(QPen(color, ancho, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(0, 10), QPointF(0, -largo));
        p.restore();
    };
    // At 3:30 the hour hand stands at 30 * 3.5 = 105 degrees.
    manecilla(30.0 * (hora.hour() % 12 + hora.minute() / 60.0), 48, 7, QColor(30, 30, 30));
    manecilla(6.0 * (hora.minute() + hora.second() / 60.0), 70, 5, QColor(30, 30, 30));
    manecilla(6.0 * hora.second(), 78, 2, QColor(98, 17, 50));
    p.setBrush(QColor(98, 17, 50));
    p.setPen(Qt::NoPen);
    p.drawEllipse(QPointF(0, 0), 5, 5);
}
