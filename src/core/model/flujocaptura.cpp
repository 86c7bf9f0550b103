/*
 * Passes the requests of a capture on to the catalogue, the store or the save logic, with the
 * table fixed at construction, and adds a warning to a save that was written. One history is held
 * together with the key of its unit-month: historia fills it, and historiaDe and conAviso use it
 * while the key matches. Saving a different unit-month reads a history for that save and leaves
 * the held one as it was.
 */
#include "core/model/flujocaptura.h"

#include "core/model/almacenunidades.h"
#include "core/platform/fallo.h"

namespace
{
// The separators make the result non-empty even for empty parts, which leaves "" free to mean that
// no history is held.
QString claveDe(const QString &clues, const QString &claveMes, const QString &anio)
{
    return clues + QLatin1Char('|') + claveMes + QLatin1Char('|') + anio;
}
} // namespace

// The store and the catalogue are kept by reference and must outlive this object; the table is
// copied.
FlujoCaptura::FlujoCaptura(AlmacenUnidades &almacen, TMDcat &catalogos, const Tabla &tabla)
    : m_almacen(almacen), m_catalogos(catalogos), m_tabla(tabla), m_captura(almacen, tabla)
{
}

QList<Jurisdiccion> FlujoCaptura::jurisdicciones()
{
    return m_catalogos.jurisdicciones();
}

QList<Mes> FlujoCaptura::meses()
{
    return m_catalogos.meses();
}

QStringList FlujoCaptura::clues(const QString &claveJurisdiccion)
{
    return m_catalogos.cluesCaptura(claveJurisdiccion);
}

UnidadCatalogo FlujoCaptura::unidad(const QString &clues)
{
    return m_catalogos.unidad(clues);
}

std::optional<Filas::Guardada> FlujoCaptura::carga(const QString &idUnidad)
{
    return m_almacen.carga(m_tabla, idUnidad);
}

CapturaUnidad::Respuesta FlujoCaptura::revisa(const CapturaUnidad::Datos &datos) const
{
    return m_captura.revisa(datos);
}

CapturaUnidad::Respuesta FlujoCaptura::guarda(const CapturaUnidad::Datos &datos)
{
    return conAviso(m_captura.guarda(datos), datos);
}

CapturaUnidad::Respuesta FlujoCaptura::modifica(const CapturaUnidad::Datos &datos)
{
    return conAviso(m_captura.modifica(datos), datos);
}

CapturaUnidad::Respuesta FlujoCaptura::conAviso(CapturaUnidad::Respuesta r,
                                                const CapturaUnidad::Datos &d)
{
    // A refused save goes back as it came, without the cost of reading a history.
    if (r.resultado != CapturaUnidad::Resultado::Hecho)
        return r;
    // The history of the months before does not hold the month saved: the
    // one held stays good after the save.
    const Habitual::Historia *h = historiaDe(d.clues, d.mes, d.annio);
    // Read into a local, so the reference that historia() gave out keeps its contents through the
    // save.
    const Habitual::Historia leida = h ? Habitual::Historia{} : lee(d.clues, d.mes, d.annio);
    r.aviso = AvisoCaptura::aviso(h ? *h : leida, d.mes,
                                  m_tabla == Tabla::influenza() ? AvisoCaptura::Periodo::Temporada
                                                                : AvisoCaptura::Periodo::Anio,
                                  d.conteos);
    return r;
}

const Habitual::Historia &FlujoCaptura::historia(const QString &clues, const QString &claveMes,
                                                 const QString &anio)
{
    if (clues.isEmpty() || claveMes.isEmpty() || anio.isEmpty()) {
        // Key and history are cleared together; a key left behind would let historiaDe offer an
        // empty history as that of a real unit-month.
        m_clave.clear();
        m_historia = {};
        return m_historia;
    }
    const QString clave = claveDe(clues, claveMes, anio);
    if (clave != m_clave) {
        // A failed read comes back empty and is held under the new key too, so the same unit-month
        // is not read again until another selection replaces it.
        m_historia = lee(clues, claveMes, anio);
        m_clave = clave;
    }
    return m_historia;
}

Habitual::Historia FlujoCaptura::lee(const QString &clues, const QString &claveMes,
                                     const QString &anio) const
{
    // A warning, never a failure: a history that can't be read flags nothing.
    try {
        return Habitual::historiaUnidad(m_almacen.db(), m_tabla, clues, claveMes, anio);
    } catch (const Fallo &) {
        return {};
    }
}

const Habitual::Historia *FlujoCaptura::historiaDe(const QString &clues, const QString &claveMes,
                                                   const QString &anio) const
{
    // The pointer is to the member itself: a later call of historia() for another unit-month
    // changes what it points to.
    return !m_clave.isEmpty() && m_clave == claveDe(clues, claveMes, anio) ? &m_historia : nullptr;
}

QSqlQuery FlujoCaptura::lista(const QString &js, const QString &mes, const QString &annio)
{
    return m_almacen.lista(m_tabla, js, mes, annio);
}

AlmacenUnidades::Resultado FlujoCaptura::borra(const QString &idUnidad, qint64 versionListada)
{
    return m_almacen.borra(m_tabla, idUnidad, versionListada);
}
