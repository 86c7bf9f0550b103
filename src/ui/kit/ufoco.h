#pragma once
// The focus mark of the buttons. The platform's style shows its own only
// after Tab (and a flat button none at all), but here Enter and the mouse
// move the focus too: a clerk must always see which button Space presses.

#include <QProxyStyle>

class EstiloFoco : public QProxyStyle
{
    Q_OBJECT
public:
    // Draws over the application's style (the platform's own).
    EstiloFoco();

    void drawPrimitive(PrimitiveElement elemento, const QStyleOption *opcion, QPainter *pintor,
                       const QWidget *widget) const override;
    void drawControl(ControlElement elemento, const QStyleOption *opcion, QPainter *pintor,
                     const QWidget *widget) const override;
};

// Makes EstiloFoco the application's style.
void instalaEstiloFoco();
