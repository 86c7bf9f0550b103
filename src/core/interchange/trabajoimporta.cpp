/*
 * Runs one CSV import from check to commit and returns how it ended. Control passes through
 * revisa(), the question about months outside the season, the backup and escribe(), and each stage
 * before the write can end the job with its own Fin. The Revision travels with it by move: an
 * early end hands it to the result, otherwise escribe() takes it.
 */
#include "core/interchange/trabajoimporta.h"

#include "core/model/almacenunidades.h"

#include <QFileInfo>
#include "core/respaldos/trabajoencurso.h"

namespace ImportaCsv
{

Trabajo importa(AlmacenUnidades &almacen, const Archivo &archivo, const Opciones &opciones,
                Intercambio::Ganchos &ganchos, const Progreso &progreso)
{
    const QSqlDatabase db = almacen.db();
    Trabajo t;
    Intercambio::Ganchos::revisaCuenta(db);
    Revision r = revisa(db, archivo, progreso);
    if (opciones.revisado)
        opciones.revisado(r);
    // Moves both r and t out, so it can only serve as the return of importa(). The driver still
    // gets what the check found.
    const auto nada = [&](Fin fin) {
        t.fin = fin;
        t.resultado.revision = std::move(r);
        t.resultado.simulacro = opciones.simulacro;
        return std::move(t);
    };
    if (!r.bien())
        return nada(Fin::Rechazado);
    if (!r.fueraDeTemporada.isEmpty() &&
        !ganchos.fueraDeTemporada(r.fueraDeTemporada, r.mesesFueraDeTemporada))
        return nada(Fin::Cancelado);
    const qsizetype lineas = r.registros;
    const auto empieza = [&] {
        if (progreso)
            progreso({Etapa::Escritura, 0, lineas, nullptr, 0});
    };
    if (opciones.simulacro) {
        empieza();
        t.resultado = escribe(almacen, archivo, std::move(r), true, progreso);
        t.fin = Fin::Escrito;
        return t;
    }
    // The file is sound and will replace unit-months: a backup first.
    if (opciones.respaldo) {
        const std::optional<QString> hecho = ganchos.respalda(db);
        if (!hecho)
            return nada(Fin::SinRespaldo);
        t.respaldo = *hecho;
    }
    // Until the commit, a start after a killed process knows what was at stake.
    TrabajoEnCurso::Marca marca(QStringLiteral("importa"), opciones.ruta, t.respaldo);
    empieza();
    t.resultado = escribe(almacen, archivo, std::move(r), false, progreso,
                          QFileInfo(opciones.ruta).fileName());
    // The table name comes from the returned result, because r was moved into escribe(). A throw
    // from escribe() skips both confirmations.
    if (opciones.asienta)
        marca.confirmaYAsienta(db, {t.resultado.revision.tabla->nombre()});
    else
        marca.confirma();
    t.fin = Fin::Escrito;
    return t;
}

} // namespace ImportaCsv
