#include "ui/kit/ufoco.h"

#include <QAbstractButton>
#include <QApplication>
#include <QPainter>
#include <QStyleOption>

namespace
{

// A ring of the selection's colour with a white one inside: seen on light
// panels and on the dark title bands alike.
void pintaMarca(QPainter *pintor, const QRect &rect, const QPalette &paleta)
{
    pintor->save();
    pintor->setRenderHint(QPainter::Antialiasing, false);
    pintor->setBrush(Qt::NoBrush);
    const QRect r = rect.adjusted(0, 0, -1, -1);
    pintor->setPen(QPen(paleta.color(QPalette::Active, QPalette::Highlight), 2));
    pintor->drawRect(r.adjusted(1, 1, 0, 0));
    pintor->setPen(QPen(Qt::white, 1));
    pintor->drawRect(r.adjusted(2, 2, -2, -2));
    pintor->restore();
}

} // namespace

EstiloFoco::EstiloFoco() : QProxyStyle() {}

void EstiloFoco::drawPrimitive(PrimitiveElement elemento, const QStyleOption *opcion,
                               QPainter *pintor, const QWidget *widget) const
{
    // The style draws this one only after Tab: a button marks it always.
    if (elemento == PE_FrameFocusRect && qobject_cast<const QAbstractButton *>(widget))
        pintaMarca(pintor, opcion->rect, opcion->palette);
    else
        QProxyStyle::drawPrimitive(elemento, opcion, pintor, widget);
}

void EstiloFoco::drawControl(ControlElement elemento, const QStyleOption *opcion, QPainter *pintor,
                             const QWidget *widget) const
{
    QProxyStyle::drawControl(elemento, opcion, pintor, widget);
    // Push buttons, check boxes and radio buttons, whose own mark (if any)
    // is a shade of the frame.
    SubElement donde;
    switch (elemento) {
    case CE_PushButton:
        donde = SE_PushButtonFocusRect;
        break;
    case CE_CheckBox:
        donde = SE_CheckBoxFocusRect;
        break;
    case CE_RadioButton:
        donde = SE_RadioButtonFocusRect;
        break;
    default:
        return;
    }
    if ((opcion->state & State_HasFocus) && qobject_cast<const QAbstractButton *>(widget))
        pintaMarca(pintor, subElementRect(donde, opcion, widget), opcion->palette);
}

void instalaEstiloFoco()
{
    QApplication::setStyle(new EstiloFoco);
}
