#pragma once
// The capture of a unit-month, the same for routine vaccines and influenza,
// as both capture windows and the deletion window drive it: the lists to
// choose it from, the load of its stored row, the save of a new one and of a
// correction (with the warning of the doses that no longer agree), the
// history of its counts for the flags and the picture, the list of a
// jurisdiction's month and the deletion of a row. Everything goes through
// the session's store and catalogue; nothing is shown here.

#include "core/model/avisocaptura.h"
#include "core/model/capturaunidad.h"
#include "core/model/catalogos.h"
#include "core/model/filas.h"
#include "core/model/habitual.h"
#include "core/model/tabla.h"

#include <QSqlQuery>
#include <QString>

#include <optional>

class AlmacenUnidades;
class TMDcat;

class FlujoCaptura
{
public:
    FlujoCaptura(AlmacenUnidades &almacen, TMDcat &catalogos, const Tabla &tabla);
    FlujoCaptura(const FlujoCaptura &) = delete;
    FlujoCaptura &operator=(const FlujoCaptura &) = delete;

    const Tabla &tabla() const { return m_tabla; }

    // Choosing: the installation's jurisdictions, the months, the operating
    // units of a jurisdiction and what the catalogue holds of one.
    QList<Jurisdiccion> jurisdicciones();
    QList<Mes> meses();
    QStringList clues(const QString &claveJurisdiccion);
    UnidadCatalogo unidad(const QString &clues);

    // The stored row of a unit-month, read fresh, with its version; nothing
    // when there is none. Throws Fallo: tipo() ConexionPerdida or
    // SinServidor when the server went away (the connection opens again
    // before the next command).
    std::optional<Filas::Guardada> carga(const QString &idUnidad);

    // The checks of a save before it writes (ConteoNoValido, SinDatos).
    CapturaUnidad::Respuesta revisa(const CapturaUnidad::Datos &datos) const;
    // A new row: the checks, then the insert, which tells a unit-month
    // already stored (Duplicada) without reading it first. A correction
    // writes over the row loaded in datos.version. When written, the answer
    // carries the warning of the year's (routine vaccines) or season's
    // (influenza) doses, from the history held when it is that unit-month's.
    CapturaUnidad::Respuesta guarda(const CapturaUnidad::Datos &datos);
    CapturaUnidad::Respuesta modifica(const CapturaUnidad::Datos &datos);

    // The history of a unit-month's counts over the months before it, read
    // once per unit-month and held; an empty one while no unit-month is
    // chosen (any key empty) or when it can't be read (a warning, never a
    // failure).
    const Habitual::Historia &historia(const QString &clues, const QString &claveMes,
                                       const QString &anio);
    // The history held when it is that unit-month's; none otherwise.
    const Habitual::Historia *historiaDe(const QString &clues, const QString &claveMes,
                                         const QString &anio) const;

    // The rows of one jurisdiction, month and year with their versions
    // (VERSION_FILA), left open for a model to show; and the deletion of
    // one of them while it is still the version listed. Throw Fallo.
    QSqlQuery lista(const QString &js, const QString &mes, const QString &annio);
    AlmacenUnidades::Resultado borra(const QString &idUnidad, qint64 versionListada);

private:
    Habitual::Historia lee(const QString &clues, const QString &claveMes,
                           const QString &anio) const;
    CapturaUnidad::Respuesta conAviso(CapturaUnidad::Respuesta r, const CapturaUnidad::Datos &d);

    AlmacenUnidades &m_almacen;
    TMDcat &m_catalogos;
    const Tabla m_tabla;
    CapturaUnidad m_captura;
    QString m_clave; // unit-month of the history held ("" while none)
    Habitual::Historia m_historia;
};
