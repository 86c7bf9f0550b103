#pragma once
// Shared operations of the toolkit that work on a window's controls.

#include <QString>

class QComboBox;
class QWidget;
class QObject;

// Appends the first column of every row to the combo's items (items already
// there stay). A box with no selection keeps none.
void LlenaCombo(const QString &sentencia, QComboBox *combo);

// Named field of the first row, with :paramtmp bound to the control's text.
QString BuscaCampo(QWidget *control, const QString &sentencia, const QString &campo);

// Empties every edit box and unselects every combo box of the window
// (combo items stay).
void LimpiaControles(QWidget *ventana);

// The control's text, or "0" when it is empty (spaces count as text).
QString TextoOCero(QWidget *control);

// Text of an edit box or a combo box.
QString textoDe(const QWidget *control);
