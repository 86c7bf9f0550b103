/*
 * Remembers the four selector choices that the typed counts belong to and decides whether they may
 * be left behind. Loading, saving or clearing resets the change mark and takes a new snapshot; a
 * later change of selector is compared with that snapshot, and refusing to discard puts it back on
 * screen.
 */
#include "ui/capture/ucambios.h"

#include "core/model/filas.h"
#include "ui/kit/umensajes.h"
#include "ui/kit/uoperaciones.h"

#include <QComboBox>

namespace
{
std::array<QComboBox *, 4> cuatro(const ControlesCaptura::Selectores &s)
{
    return {s.juris, s.clues, s.meses, s.anio};
}
} // namespace

CambiosSinGuardar::CambiosSinGuardar(const ControlesCaptura::Selectores &s) : m_s(s)
{
    recuerda();
}

void CambiosSinGuardar::limpia()
{
    m_hay = false;
    recuerda();
}

void CambiosSinGuardar::recuerda()
{
    const auto c = cuatro(m_s);
    for (size_t i = 0; i < c.size(); ++i)
        m_eleccion[i] = {c[i]->currentIndex(), c[i]->currentText()};
    // The jurisdiction is not asked for, as it is not part of the key.
    const bool completa = ControlesCaptura::eligio(m_s.clues) &&
                          ControlesCaptura::eligio(m_s.meses) && ControlesCaptura::eligio(m_s.anio);
    m_idUnidad =
        completa ? Filas::idUnidad(m_s.clues->currentText(), ControlesCaptura::claveMes(m_s.meses),
                                   m_s.anio->currentText())
                 : QString();
}

QString CambiosSinGuardar::pregunta(const QString &idUnidad)
{
    return idUnidad.isEmpty()
               ? QStringLiteral("Hay conteos sin guardar. ¿Desea descartarlos?")
               : QStringLiteral("Hay conteos sin guardar de %1. ¿Desea descartarlos?")
                     .arg(idUnidad);
}

bool CambiosSinGuardar::dejaSalir()
{
    return !m_hay || mensajes().preguntaQueBorra(pregunta(m_idUnidad));
}

CambiosSinGuardar::Cambio CambiosSinGuardar::cambiaSeleccion()
{
    // Only a choice made before can be left: picking a selector that had
    // none yet completes the unit-month the counts were typed for.
    const auto c = cuatro(m_s);
    bool sale = false;
    for (size_t i = 0; i < c.size(); ++i)
        sale =
            sale || (m_eleccion[i].indice >= 0 && (c[i]->currentIndex() != m_eleccion[i].indice ||
                                                   c[i]->currentText() != m_eleccion[i].texto));
    // Even with nothing to lose the snapshot moves on, so the next comparison starts from this
    // choice.
    if (!m_hay || !sale) {
        recuerda();
        return Cambio::Sigue;
    }
    // The mark and snapshot stay untouched here; the caller's clearing resets them through
    // limpia().
    if (mensajes().preguntaQueBorra(pregunta(m_idUnidad)))
        return Cambio::Descarta;
    restaura();
    return Cambio::Queda;
}

void CambiosSinGuardar::restaura()
{
    const auto c = cuatro(m_s);
    for (size_t i = 0; i < c.size(); ++i) {
        // The index goes first because setting it rewrites the text; text typed outside the list
        // is put back afterwards.
        c[i]->setCurrentIndex(m_eleccion[i].indice);
        if (c[i]->isEditable() && c[i]->currentText() != m_eleccion[i].texto)
            c[i]->setEditText(m_eleccion[i].texto);
    }
}
