#pragma once
// The look the influenza and unit-deletion windows share: a coloured title
// band with the red exit button, and blue gradient command buttons.

class QLabel;
class QPushButton;
class QToolButton;

namespace Estilo
{

// Makes the band's text bold and puts the exit button (BCBtnSalir, "✕") at
// its right; the band's colours and alignment are the window's own.
QToolButton *rotulaBanda(QLabel *banda);

// The blue gradient of a command button, with a yellow edge while it has
// the focus.
void pintaDegradado(QPushButton *boton);

} // namespace Estilo
