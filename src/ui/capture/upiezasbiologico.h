#pragma once
// Widgets of "Captura de Biológico" of its own kinds.

#include <QFrame>
#include <QLabel>
#include <QStyledItemDelegate>

#include <functional>

class FiltroNumeros;

namespace PiezasBiologico
{

// The in-cell editor of the counts: digits only (the grid's filter), Enter
// commits and calls `alEnter`; a tinted count keeps its tint when selected.
QStyledItemDelegate *delegadoConteo(FiltroNumeros *filtro, std::function<void()> alEnter,
                                    QObject *padre);
// A word-wrapped label for a panel of fixed height: one line high, as wide
// as its longest word, never asking its height for a width.
QLabel *etiquetaEnPanelFijo(QWidget *padre);
// A grey panel of a fixed height.
QFrame *panelGris(QWidget *padre, const QString &nombre, int alto);

} // namespace PiezasBiologico
