#pragma once
// The coloured band that stands in for a window's title bar, with the
// window's close button at its right; dragging it moves the window.

#include <QSize>
#include <QString>

class QLabel;
class QLayout;
class QToolButton;
class QWidget;

// How a window's band shows its close button.
struct Banda {
    QString nombreBoton; // object name of the button
    QString ayuda;       // its tooltip
    int pixeles = 15;    // size of the band's bold font
    int margen = 4;      // room right of the button
    QString estilo;      // style sheet of the button; "" for the system's look
    QSize tamano;        // fixed size of the button; invalid for its own
};

// Gives the band its bold font and puts the close button ("✕") at its right.
// Dragging the band moves its window (arrastraVentana).
QToolButton *rotulaBanda(QLabel *banda, const Banda &forma);

// Lets a band move its window as a title bar does: the windows without a
// border have no other way to be moved aside. The window manager moves it
// where there is one; otherwise the window follows the mouse.
void arrastraVentana(QWidget *banda);

// A band of the window's dark blue, 34 pixels high, named PnlTitulo, with
// its text indented by 10 pixels and the close button in the given form.
QLabel *creaPanelTitulo(QWidget *ventana, const QString &texto, const Banda &forma,
                        QToolButton **salir);

// The window's whole area: the title panel on top of the content, edge to edge.
void colocaBajoTitulo(QWidget *ventana, QLabel *titulo, QLayout *contenido);
