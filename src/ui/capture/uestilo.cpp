/*
 * Gives the title band its red exit button and the command buttons their blue gradient, through
 * fixed style sheets.
 */
#include "ui/capture/uestilo.h"

#include "ui/kit/ubanda.h"

#include <QPushButton>
#include <QToolButton>

namespace Estilo
{

QToolButton *rotulaBanda(QLabel *banda)
{
    // The leading :: names the global helper, not this one-argument function. With focus, a 2px
    // border and 0px 5px padding add up to the 2px 7px of the plain state, so the button keeps its
    // size.
    return ::rotulaBanda(
        banda,
        {QStringLiteral("BCBtnSalir"),
         QStringLiteral("Salir"),
         15,
         6,
         QStringLiteral("QToolButton { color: white; background: #c62828; border-radius: 3px;"
                        " font-weight: bold; padding: 2px 7px; }"
                        "QToolButton:focus { border: 2px solid #ffd040; padding: 0px 5px; }"),
         {}});
}

void pintaDegradado(QPushButton *boton)
{
    // The pressed rule changes the background alone, so a focused button keeps its yellow edge
    // while held down.
    boton->setStyleSheet(
        QStringLiteral("QPushButton { color: white; font-weight: bold; border: 1px solid #1b3f73;"
                       " border-radius: 4px; background: qlineargradient(x1:0, y1:0, x2:0, y2:1,"
                       " stop:0 #5b8fd6, stop:1 #1f4f99); }"
                       "QPushButton:focus { border: 2px solid #ffd040; }"
                       "QPushButton:pressed { background: #1b3f73; }"));
}

} // namespace Estilo
