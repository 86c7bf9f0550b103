/*
 * Decides at start whether the session may open the database after an interrupted write.
 * TrabajoEnCurso::revisa gives the state: nothing pending and a clean database both let the start
 * go on, while a damaged one goes on only if its backup is restored here. Every other way out
 * returns false.
 */
#include "ui/respaldos/utrabajointerrumpido.h"

#include "ui/kit/umensajes.h"
#include "core/platform/configuracion.h"
#include "core/platform/fallo.h"
#include "core/respaldos/restauracion.h"
#include "core/respaldos/trabajoencurso.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>

namespace TrabajoInterrumpido
{

bool alIniciar()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const TrabajoEnCurso::Arranque a = TrabajoEnCurso::revisa();
    QApplication::restoreOverrideCursor();
    switch (a.estado) {
    case TrabajoEnCurso::Estado::Ninguno:
        return true;
    case TrabajoEnCurso::Estado::Limpia:
        mensajes().informa(a.mensaje);
        return true;
    case TrabajoEnCurso::Estado::Danada:
        break;
    }
    // Without a backup file on disk there is nothing to offer, so the user gets the message and
    // the application ends.
    if (a.respaldo.isEmpty() || !QFileInfo(a.respaldo).isFile()) {
        mensajes().error(a.mensaje);
        return false;
    }
    if (!mensajes().preguntaQueBorra(
            a.mensaje + QStringLiteral("\n\n¿Restaurar ahora el respaldo \"%1\"?")
                            .arg(QDir::toNativeSeparators(a.respaldo)))) {
        mensajes().informa(QStringLiteral("No se abrió la base de datos, que está dañada. Para "
                                          "repararla, abra VIRKO de nuevo y elija restaurar, o "
                                          "use virko-cli restaura \"%1\".")
                               .arg(QDir::toNativeSeparators(a.respaldo)));
        return false;
    }
    try {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        // Restores the cursor on leaving the block; when something throws, that happens before the
        // catch body runs, so the error box appears with the normal cursor.
        struct Cursor {
            ~Cursor() { QApplication::restoreOverrideCursor(); }
        } cursor;
        // Built before the new mark: if the backup can't be prepared, the exception leaves before
        // that mark is made and before the database file is replaced.
        Respaldos::Restauracion restauracion(a.respaldo);
        TrabajoEnCurso::Marca marca(QStringLiteral("restaura"), a.respaldo, a.respaldo);
        const QString antes = restauracion.aplica(Rutas::baseDatos());
        marca.termina();
        mensajes().informa(QStringLiteral("Se restauró el respaldo \"%1\". La base de datos dañada "
                                          "quedó en \"%2\".")
                               .arg(QDir::toNativeSeparators(a.respaldo),
                                    QDir::toNativeSeparators(antes)));
        return true;
    } catch (const Fallo &e) {
        mensajes().error(QStringLiteral("No se pudo restaurar el respaldo; la base de datos sigue "
                                        "dañada y no se abrió.\n\n") +
                         e.mensaje());
        return false;
    }
}

} // namespace TrabajoInterrumpido
