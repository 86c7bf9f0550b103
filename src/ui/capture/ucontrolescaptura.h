#pragma once
// The controls shared by the capture windows and the words they say: the
// unit-month selectors (jurisdiction, CLUES, month and year) and the panel
// that holds them, the load button, what the chosen unit shows, and the
// window's text for each answer of the capture workflow (FlujoCaptura),
// which does every read and write.

#include "core/model/capturaunidad.h"
#include "core/model/catalogos.h"
#include "core/model/filas.h"

#include <QIcon>
#include <QString>

#include <functional>
#include <optional>

class Fallo;
class FlujoCaptura;

class QComboBox;
class QLabel;
class QPushButton;
class QWidget;
class TCbB;

namespace ControlesCaptura
{

// True when the box shows one of its items. An editable box whose typed
// text names no item (or another item than the one chosen) has no choice.
bool eligio(const QComboBox *combo);

// Empties the CLUES box and fills it with the operating units of the chosen
// jurisdiction; returns the jurisdiction key (2 characters at most).
QString llenaClues(FlujoCaptura &flujo, QComboBox *jurisdiccion, QComboBox *clues);

// Month key of the chosen month name, 2 characters at most.
QString claveMes(QComboBox *mes);

// The chosen unit as the catalogue holds it.
using Unidad = UnidadCatalogo;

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

// What differs between the windows' selector panels: the object names some
// of their controls were given, the year's caption and the jurisdiction's width.
struct NombresPanel {
    QString etiquetaClues;
    QString etiquetaMes;
    QString etiquetaAnio;
    QString botonBusca;
    QString textoAnio;
    int anchoJuris = 0;
};

// The window's members that receive the controls of its selector panel.
struct Controles {
    QLabel *&etiquetaJuris;
    TCbB *&juris;
    QLabel *&etiquetaClues;
    TCbB *&clues;
    QLabel *&etiquetaMes;
    TCbB *&meses;
    QLabel *&etiquetaAnio;
    TCbB *&anio;
    QPushButton *&busca;
    QLabel *&nombreUnidad;
    QLabel *&municipio;
};

// Fills the panel: one row of captioned selectors and the load button, and
// below it the chosen unit's name and municipality. The year list holds 2024.
void creaPanel(QWidget *panel, const NombresPanel &nombres, const Controles &c);

// The four selectors of a unit-month, in the order they are checked.
struct Selectores {
    QComboBox *juris;
    QComboBox *clues;
    QComboBox *meses;
    QComboBox *anio;
};

// The notice for the first selector without a choice ("" when all four have
// one); a missing month is told with faltaMes.
QString falta(const Selectores &s, const QString &faltaMes);

// Shows the name and municipality of the chosen CLUES. When it has left the
// catalogue the choice is undone, the labels show the given texts, and the
// unit returned does not exist (its keys are empty).
Unidad muestraUnidad(FlujoCaptura &flujo, QComboBox *clues, QLabel *nombre, QLabel *municipio,
                     const QString &sinNombre, const QString &sinMunicipio);

// While the CLUES typed in its box is not the one chosen, the labels show
// the given texts; typed back, they show the chosen unit again.
void muestraEscrita(const QComboBox *clues, const Unidad &u, QLabel *nombre, QLabel *municipio,
                    const QString &sinNombre, const QString &sinMunicipio);

// A loaded row keeps its unit-month: the selectors go off and on together.
void habilita(const Selectores &s, bool si);

// What a capture window hands to the core: the chosen unit-month (its month
// key given) with the counts as typed and the version of the row loaded.
CapturaUnidad::Datos datos(const Selectores &s, const QString &mes, const Unidad &u,
                           const QStringList &conteos, qint64 version);

// A window's own words for a save or correction that did not go through;
// another clerk's work and a lost server are told alike by every window.
// Each text starts empty, so a window names only those it can get.
struct Rechazos {
    QString sinDatos = {};   // every count is zero
    QString duplicada = {};  // the unit-month is already stored
    QString borrada = {};    // the row loaded is gone
    QString error = {};      // any other failure of the database
    bool conMensaje = false; // the database's own message follows `error`
};
// The notice of an answer; "" for Hecho and for ConteoNoValido, whose count
// the window names itself.
QString rechazo(const CapturaUnidad::Respuesta &r, const Rechazos &textos);

// Said when the row changed or went away since it was loaded; nothing was
// written and what was typed stays on screen.
QString modificadaPorOtro();
// Said when another clerk is saving the same unit-month right now.
QString ocupada();
// What the clerk is told about a failed write or load: another clerk's
// conflicting change, a lost server, a server that can't be reached. ""
// for other errors (the window has its own message for them).
QString explica(const Fallo &e);

// The workflow's load for a window: the row (or nothing) in `guardada`, or
// false after `avisa` got explica()'s words for the error; an error it has
// no words for goes on to the general handling.
bool leeOExplica(FlujoCaptura &flujo, const QString &idUnidad,
                 std::optional<Filas::Guardada> &guardada,
                 const std::function<void(const QString &)> &avisa);

} // namespace ControlesCaptura
