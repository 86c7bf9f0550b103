#pragma once
// The counts on screen of a capture window and the unit-month they were
// typed for: whether they changed since they were loaded, saved or cleared
// (a typed change sets it, nothing guesses it from the screen), and the
// question before they are left behind: "No" (the default) keeps them.

#include "ui/capture/ucontrolescaptura.h"

#include <QString>

#include <array>

class CambiosSinGuardar
{
public:
    explicit CambiosSinGuardar(const ControlesCaptura::Selectores &s);

    void marca() { m_hay = true; }
    bool hay() const { return m_hay; }
    // Loaded, saved or cleared: nothing left to lose; the selection on
    // screen is the one the counts belong to.
    void limpia();
    // The selection on screen is the one the counts belong to.
    void recuerda();

    // Before the counts are replaced or the window closes: true to go on.
    // Asks only when there are changes.
    bool dejaSalir();

    // What a change of selector made by the clerk leads to.
    enum class Cambio {
        Sigue,    // nothing to lose, or a first choice: the counts stay
        Descarta, // answered "Sí": the caller clears the counts
        Queda     // answered "No": the selection is back as it was
    };
    Cambio cambiaSeleccion();

    // "Hay conteos sin guardar de <ID_UNIDAD>. ¿Desea descartarlos?"; without
    // the key when it is empty.
    static QString pregunta(const QString &idUnidad);

private:
    struct Eleccion {
        int indice = -1;
        QString texto;
    };
    void restaura();

    ControlesCaptura::Selectores m_s;
    std::array<Eleccion, 4> m_eleccion;
    QString m_idUnidad; // of the remembered selection; "" while it is incomplete
    bool m_hay = false;
};
