/*
 * Gives controls a fixed look. One function turns a label into a title band and puts a close
 * button on it, the other paints a push button with a blue gradient. The close button is handed
 * back unconnected, so the caller decides what a click does.
 */
#include "capture/uestilo.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>

namespace Estilo {

QToolButton *rotulaBanda(QLabel *banda)
{
    QFont negrita = banda->font();
    negrita.setBold(true);
    negrita.setPixelSize(15);
    banda->setFont(negrita);
    // The band is the parent, so the button is deleted together with it.
    auto *salir = new QToolButton(banda);
    salir->setObjectName(QStringLiteral("BCBtnSalir"));
    salir->setText(QStringLiteral("✕"));
    salir->setToolTip(QStringLiteral("Salir"));
    salir->setStyleSheet(
        QStringLiteral("QToolButton { color: white; background: #c62828; border-radius: 3px;"
                       " font-weight: bold; padding: 2px 7px; }"));
    // The stretch has to be added before the button: it takes up the free width and pushes the
    // button to the right edge, 6 pixels in.
    auto *fila = new QHBoxLayout(banda);
    fila->setContentsMargins(0, 0, 6, 0);
    fila->addStretch();
    fila->addWidget(salir);
    return salir;
}

void pintaDegradado(QPushButton *boton)
{
    boton->setStyleSheet(
        QStringLiteral("QPushButton { color: white; font-weight: bold; border: 1px solid #1b3f73;"
                       " border-radius: 4px; background: qlineargradient(x1:0, y1:0, x2:0, y2:1,"
                       " stop:0 #5b8fd6, stop:1 #1f4f99); }"
                       "QPushButton:focus { border: 2px solid #ffd040; }"
                       "QPushButton:pressed { background: #1b3f73; }"));
}

} // namespace Estilo
