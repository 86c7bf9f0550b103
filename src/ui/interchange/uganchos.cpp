/*
 * Puts the import job's questions to the user through mensajes() and hands back the answer as it
 * came, and runs the backup through RespaldoPrevio with m_ventana as its window.
 */
#include "ui/interchange/uganchos.h"

#include "core/interchange/importacsv.h"
#include "ui/kit/umensajes.h"
#include "ui/respaldos/urespaldoprevio.h"

bool GanchosVentana::fueraDeTemporada(const QStringList &claves, const QStringList &meses)
{
    // The national system may take them, but only if the user means it.
    return mensajes().preguntaQueBorra(ImportaCsv::preguntaTemporada(claves.size(), meses));
}

void GanchosVentana::corre(const std::function<void(const Respaldos::Progreso &)> &respaldo)
{
    RespaldoPrevio::conDialogo(m_ventana, respaldo);
}

bool GanchosVentana::respaldoViejo(const QString &pregunta)
{
    return mensajes().preguntaQueBorra(pregunta);
}

// The failure's own message goes into the question, so the user knows the cause before choosing.
bool GanchosVentana::sinRespaldo(const Fallo &e)
{
    return mensajes().pregunta(
        QStringLiteral("No se pudo respaldar la base de datos antes de importar:\n\n%1\n\n"
                       "¿Importar de todos modos, sin respaldo?")
            .arg(e.mensaje()));
}
