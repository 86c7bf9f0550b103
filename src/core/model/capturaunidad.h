#pragma once
// The save of a unit-month typed in a capture window and the correction of
// a loaded one, the same for both tables: which counts can be stored, the
// MODIFICADO mark of each write and the store's answer. Nothing is shown
// here; the window turns the answer into its own message and decides what
// stays on screen.

#include "core/model/filas.h"
#include "core/model/almacenunidades.h"
#include "core/model/tabla.h"
#include "core/platform/fallo.h"

#include <QString>
#include <QStringList>

#include <optional>

class CapturaUnidad
{
public:
    // What the window has on screen.
    struct Datos {
        QString clues;
        QString js; // of the unit in the catalogue
        QString mpo;
        QString mes; // month key
        QString annio;
        QStringList conteos; // as typed, in the table's count order
        qint64 version = 0;  // of the row loaded for a correction

        QString idUnidad() const;
    };

    enum class Resultado {
        Hecho,
        ConteoNoValido,    // Respuesta::conteo says which; nothing was written
        SinDatos,          // a new routine-vaccine row whose counts are all zero
        Duplicada,         // the unit-month is already stored
        Ocupada,           // another clerk is saving it right now
        ModificadaPorOtro, // the row changed since it was loaded
        Borrada,           // the row loaded is gone
        Error              // the database failed: Respuesta::error
    };

    struct Respuesta {
        Resultado resultado = Resultado::Hecho;
        int conteo = -1; // position in count order (from 0) of the count refused
        std::optional<Fallo> error = {};
        // A save done: the doses that no longer agree (FlujoCaptura), "" when
        // they do.
        QString aviso = {};
    };

    // MODIFICADO of a new row ("A" routine vaccines, "N" influenza) and of a
    // corrected one ("S").
    static QString marcaNueva(const Tabla &tabla);
    static QString marcaCorreccion();

    // The count as the table stores it, or nothing when it can't be stored.
    // Routine vaccines: a whole number 0..2147483647 in its shortest form.
    // Influenza: as typed (the SINBA file carries it so), when it is
    // conteoInfluenzaValido. Empty is "0" in both.
    static std::optional<QString> conteoGuardado(const Tabla &tabla, const QString &tecleado);
    // Digits with at most one "." between digits ("12", "1.5"; not "1.",
    // ".5", "1.2.3" nor " ").
    static bool conteoInfluenzaValido(const QString &texto);
    // Whether counts hold no data: each one empty or zero ("0", "000", "0.0").
    static bool sinDatos(const QStringList &conteos);

    // Writes through the store (which waits for another clerk's row as long
    // as its settings say). Nothing is read or prepared before the first
    // write.
    CapturaUnidad(AlmacenUnidades &almacen, const Tabla &tabla);
    CapturaUnidad(const CapturaUnidad &) = delete;
    CapturaUnidad &operator=(const CapturaUnidad &) = delete;

    // The checks of guarda() before it writes (ConteoNoValido, SinDatos);
    // Hecho when they pass.
    Respuesta revisa(const Datos &datos) const;
    // A new row, stamped now. Database errors come back as Error, except
    // those that are not the database's (a wrong number of counts throws).
    Respuesta guarda(const Datos &datos);
    // Writes the counts over the row loaded in datos.version, stamped now;
    // a correction may leave every count at zero.
    Respuesta modifica(const Datos &datos);

private:
    // The counts as stored, or the refusal of the first that can't be.
    std::optional<QStringList> guardables(const QStringList &tecleados, Respuesta &r) const;
    // The same for a new row, which must hold some data.
    std::optional<QStringList> nuevos(const Datos &datos, Respuesta &r) const;
    Filas::Fila fila(const Datos &datos, const QStringList &conteos,
                     const QString &modificado) const;
    Respuesta deGuarda(AlmacenUnidades::Resultado r) const;

    AlmacenUnidades &m_almacen;
    const Tabla m_tabla;
};
