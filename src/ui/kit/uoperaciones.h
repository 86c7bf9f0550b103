#pragma once
// Shared operations of the toolkit that work on a window's controls. They run
// no SQL: a window passes them what the catalogue returned.

#include <QComboBox>
#include <functional>
#include <QList>
#include <QString>
#include <QStringList>

class QWidget;
class QObject;

// Appends the items to the combo's items (items already there stay); each
// item keeps its key (Qt::UserRole), which for a plain list is the text
// itself. A box with no selection keeps none.
void LlenaCombo(const QStringList &textos, QComboBox *combo, const QStringList &claves = {});

// The same for a list of catalogue entries, anything with `nombre` (shown)
// and `clave` (kept).
template <typename Elemento> void LlenaCombo(const QList<Elemento> &elementos, QComboBox *combo)
{
    QStringList textos, claves;
    for (const Elemento &e : elementos) {
        textos << e.nombre;
        claves << e.clave;
    }
    LlenaCombo(textos, combo, claves);
}

// The key of the item the box shows: the item whose text is the box's text
// (an editable box's typed text included); "" when no item has that text.
QString claveElegida(const QComboBox *combo);

// Asks where to save a file the user names (through the messages seam),
// gives it its extension (conExtension, when given), refuses the
// application's own files and what is not a regular file, and asks before
// replacing one ("¿Desea reemplazarlo?", No by default). The absolute path,
// or "" when nothing is to be written.
QString eligeDestino(const QString &titulo, const QString &sugerido, const QString &filtro,
                     const std::function<QString(const QString &)> &conExtension = {});

// Empties every edit box and unselects every combo box of the window
// (combo items stay).
void LimpiaControles(QWidget *ventana);

// The control's text, or "0" when it is empty (spaces count as text).
QString TextoOCero(QWidget *control);

// Text of an edit box or a combo box.
QString textoDe(const QWidget *control);
