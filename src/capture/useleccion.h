#pragma once
// The unit-month selectors shared by the two capture windows: jurisdiction,
// CLUES, month and year, and what is looked up from them.

#include <QIcon>
#include <QString>

class QComboBox;
class QPushButton;
class QWidget;
class TCbB;

namespace Seleccion {

// True when the box shows one of its items. An editable box whose typed
// text names no item (or another item than the one chosen) has no choice.
bool eligio(const QComboBox *combo);

// Empties the CLUES box and fills it with the operating units of the chosen
// jurisdiction; returns the jurisdiction key (2 characters at most).
QString llenaClues(QComboBox *jurisdiccion, QComboBox *clues);

// Month key of the chosen month name, 2 characters at most.
QString claveMes(QComboBox *mes);

struct Unidad {
    bool existe = false; // false when the CLUES is no longer in the catalogue
    QString nombre;
    QString municipio;
    QString js;  // 2 characters at most
    QString mpo; // 3 characters at most
};
Unidad datosUnidad(const QString &clues);

// Said when a listed CLUES has left the catalogue since the list was filled.
QString cluesInexistente();

// The magnifier of the picture that loads a stored unit-month.
QIcon iconoBusca();

// An upper-case selector showing the given number of lines; editable ones
// complete what is typed against their items.
TCbB *creaSelector(const QString &nombre, int lineas, bool editable, QWidget *padre);
// The picture that loads a stored unit-month; a button, so the keyboard
// reaches it too.
QPushButton *creaBotonBusca(const QString &nombre, QWidget *padre);

} // namespace Seleccion
