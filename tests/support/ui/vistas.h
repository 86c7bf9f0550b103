#pragma once
// Looking at windows as a user would, headless: captions that do not fit
// their control, and (when VIRKO_CAPTURAS names a folder) a PNG of the window.

#include <QStringList>

class QWidget;

// Texts of visible labels and buttons of the window that are wider than the
// room their control gives them; of a word-wrapped label, higher.
QStringList textosRecortados(QWidget *ventana);

// Saves the window to $VIRKO_CAPTURAS/<nombre>.png when the variable is set.
void guardaCaptura(QWidget *ventana, const QString &nombre);
