/*
 * Records a restored backup in the history, adding the history first if the database lacks it. The
 * batch carries the backup's file name, and the entries for unit-months that came back, were lost
 * or changed are confirmed together in one transaction.
 */
#include "core/model/historial.h"

#include "core/firebird/escrituraespera.h"
#include "core/platform/fallo.h"

#include <QFileInfo>

void Historial::anotaRestauracion(QSqlDatabase db, const QString &respaldo,
                                  const QList<Restaurada> &cambios)
{
    if (!tieneHistorial(db))
        agrega(db); // the replaced file and the backup are both kept
    const qint64 lote = nuevoLote(db);
    TransaccionEspera t(db, 5);
    SentenciaEspera contexto(sentenciaContexto());
    abreLote(contexto, t, {kRestauracion, QFileInfo(respaldo).fileName(), 0}, lote);
    SentenciaEspera entrada(
        QStringLiteral("EXECUTE PROCEDURE P_VIRKO_HISTORIAL ?, ?, ?, ?, NULL"));
    int n = 0;
    for (const Restaurada &r : cambios)
        for (const auto &[que, ids] : {std::pair{kAlta, &r.vuelven}, std::pair{kBorrado, &r.sePierden},
                                       std::pair{kCambio, &r.cambian}})
            for (const QString &id : *ids) {
                // The count is 1 and the list of changes NULL: the entry tells which unit-month
                // differs, not which counts.
                entrada.ejecuta(t, {id, r.tabla, que, QStringLiteral("1")});
                ++n;
            }
    // With at least one entry the procedure has already written the batch's row, and a second one
    // would break the primary key on LOTE.
    if (n == 0) {
        // The batch's own row says the restore happened.
        SentenciaEspera soloLote(QStringLiteral(
            "INSERT INTO TBL_LOTES (LOTE, ORIGEN, DETALLE, USUARIO, EQUIPO) VALUES (?, ?, ?, ?, ?)"));
        soloLote.ejecuta(t, {QString::number(lote), kRestauracion, QFileInfo(respaldo).fileName(),
                             usuarioDelSistema(), equipo()});
    }
    t.confirma();
}
