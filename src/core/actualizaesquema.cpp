/*
 * Checks a database for the change history and, when a local one lacks it, makes a backup, then
 * adds the history and runs the role statements. The check and backup share one catch and the
 * change has another, so a Fallo comes back as text in the result instead of leaving the function.
 * A remote database gets no further than the check.
 */
#include "core/actualizaesquema.h"

#include "core/model/esquema.h"
#include "core/model/historial.h"
#include "core/platform/fallo.h"
#include "core/respaldos/respaldos.h"

#include <QDir>
#include <QSqlQuery>

ActualizaEsquema::Resultado ActualizaEsquema::aplica(QSqlDatabase db, bool remota)
{
    Resultado r;
    try {
        // The result keeps its defaults here: agregado false with an empty error means the history
        // was already there.
        if (Historial::tieneHistorial(db))
            return r;
        if (remota) {
            r.error = QStringLiteral(
                "La base de datos del servidor es de una versión anterior y aún no tiene el "
                "historial de cambios; no se abre para capturar. En el equipo del servidor, "
                "deténgalo y abra la base una vez con virko-cli (por ejemplo \"virko-cli "
                "historial\") para agregárselo tras un respaldo verificado.");
            return r;
        }
        r.respaldo = Respaldos::respalda(Respaldos::origenLocal(), Respaldos::ajustes())
                         .respaldo.ruta;
    } catch (const Fallo &e) {
        r.error = QStringLiteral("La base de datos es de una versión anterior y le falta el "
                                 "historial de cambios, que se agrega después de un respaldo "
                                 "verificado; el respaldo no se pudo hacer: %1 La base no se "
                                 "abre sin él.")
                      .arg(e.mensaje());
        return r;
    }
    try {
        Historial::agrega(db);
        // The roles of an office's accounts get their grants on the new tables.
        for (const QString &s : Esquema::roles()) {
            // exec reports a refusal by its return value, not by throwing, so one failed statement
            // neither reaches the catch nor stops the rest.
            QSqlQuery q(db);
            q.exec(s); // a database without the roles' rights keeps its own
        }
        // Set only once agrega has returned; if it throws, agregado stays false while respaldo
        // still holds the backup's path.
        r.agregado = true;
    } catch (const Fallo &e) {
        r.error = QStringLiteral("No se pudo agregar el historial de cambios a la base de datos "
                                 "(se hizo antes el respaldo %1): %2")
                      .arg(QDir::toNativeSeparators(r.respaldo), e.mensaje());
    }
    return r;
}
