/*
 * Runs the incorporation of a transfer file and returns how it ended. One Incorporacion does the
 * work in a fixed order: its checks, the rows of each chosen table, then termina(). Leaving before
 * termina(), by an early return or an exception, undoes the incorporation when the object goes.
 */
#include "core/interchange/trabajoincorpora.h"

#include "core/respaldos/trabajoencurso.h"

namespace Incorpora
{

Trabajo incorpora(AlmacenUnidades &almacen, QSqlDatabase archivo, const OpcionesTrabajo &opciones,
                  Intercambio::Ganchos &ganchos, const Progreso &progreso)
{
    Trabajo t;
    const QSqlDatabase destino = almacen.db();
    Intercambio::Ganchos::revisaCuenta(destino);
    Incorporacion incorporacion(almacen, archivo, opciones.simulacro, progreso);
    // The file is checked whole before the backup: a file that will not be
    // written costs no backup.
    try {
        incorporacion.revisa(opciones.biologicos, opciones.influenza);
    } catch (const Fallo &e) {
        // Only a format fault or a missing table is a verdict on the file and becomes Rechazado.
        // Any other Fallo, such as one from the connection, goes on to the caller.
        if (e.clase() != Fallo::Clase::Formato && e.tipo() != Fallo::Tipo::TablaInexistente)
            throw;
        t.rechazo = e;
        t.fin = Fin::Rechazado;
        return t;
    }
    const FueraDeTemporada &fuera = incorporacion.fueraDeTemporada();
    if (!fuera.claves.isEmpty() && !ganchos.fueraDeTemporada(fuera.claves, fuera.meses)) {
        t.fin = Fin::Cancelado;
        return t;
    }
    // Declared outside the block so that it lives past termina(). It stays empty in a trial run,
    // which is how the end knows there is nothing to confirm.
    std::optional<TrabajoEnCurso::Marca> marca;
    if (!opciones.simulacro) {
        // The file will replace unit-months: a backup first.
        if (opciones.respaldo) {
            const std::optional<QString> hecho = ganchos.respalda(destino);
            if (!hecho) {
                t.fin = Fin::SinRespaldo;
                return t;
            }
            t.respaldo = *hecho;
        }
        // Until the commit, a start after a killed process knows what was at stake.
        marca.emplace(QStringLiteral("incorpora"), opciones.ruta, t.respaldo);
    }
    if (opciones.biologicos)
        t.resultado.biologicos = incorporacion.incorpora(Tabla::biologicosTmp());
    if (opciones.influenza)
        t.resultado.influenza = incorporacion.incorpora(Tabla::influenzaTmp());
    incorporacion.termina();
    if (marca) {
        if (opciones.asienta)
            marca->confirmaYAsienta(destino,
                                    {Tabla::biologicos().nombre(), Tabla::influenza().nombre()});
        else
            marca->confirma();
    }
    // Read after termina(), since lote() is 0 until the commit.
    t.resultado.fueraDeTemporada = incorporacion.fueraDeTemporada();
    t.resultado.deOtraEntidad = incorporacion.deOtraEntidad();
    t.resultado.lote = incorporacion.lote();
    t.fin = Fin::Escrito;
    return t;
}

} // namespace Incorpora
