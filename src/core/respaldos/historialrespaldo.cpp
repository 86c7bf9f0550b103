/*
 * Counts change-history entries in two database files and tells whether the second lacks some of
 * the first's. lee takes the highest ID and the row count before the backup; revisa counts again
 * in the restored copy up to that same ID, so entries added later don't disturb the result.
 */
#include "core/respaldos/historialrespaldo.h"

#include "core/firebird/conexion.h"
#include "core/model/historial.h"
#include "core/platform/fallo.h"

#include <QSqlQuery>
#include <QUuid>

#include <limits>

namespace
{

// Entries up to `hasta` (every one with -1) and the newest one, on a
// connection of its own.
std::pair<qint64, qint64> cuenta(const QString &ruta, qint64 hasta)
{
    const QString nombre = QStringLiteral("historial-respaldo-") + QUuid::createUuid().toString();
    // Stays at -1 and 0 when the file doesn't open or has no history, which makes revisa skip the
    // check. An empty history gives 0 and 0 instead.
    std::pair<qint64, qint64> r{-1, 0};
    {
        // The query and the connection must be destroyed before removeDatabase runs, hence the
        // inner block.
        QString error;
        QSqlDatabase db = TDMcx::abreArchivo(nombre, ruta, &error);
        if (db.isOpen() && Historial::tieneHistorial(db)) {
            QSqlQuery q(db);
            q.setForwardOnly(true);
            q.prepare(QStringLiteral("SELECT COALESCE(MAX(ID), 0), COUNT(*) FROM TBL_HISTORIAL "
                                     "WHERE ID <= ?"));
            q.addBindValue(hasta < 0 ? std::numeric_limits<qint64>::max() : hasta);
            if (q.exec() && q.next())
                r = {q.value(0).toLongLong(), q.value(1).toLongLong()};
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(nombre);
    return r;
}

} // namespace

Respaldos::HistorialRespaldo::Antes Respaldos::HistorialRespaldo::lee(const QString &base)
{
    try {
        const auto [ultima, entradas] = cuenta(base, -1);
        return {ultima, entradas};
    } catch (const Fallo &) {
        return {};
    }
}

QString Respaldos::HistorialRespaldo::revisa(const QString &copia, const Antes &antes)
{
    if (antes.ultima < 0)
        return {};
    const auto [ultima, entradas] = cuenta(copia, antes.ultima);
    // A write still open when they were counted may add an older number.
    if (entradas >= antes.entradas)
        return {};
    // With 120 entries before and 117 in the copy, this reports 3 of 120.
    return QStringLiteral("al historial de cambios de la copia restaurada le faltan %1 de las %2 "
                          "filas que la base de datos tenía antes del respaldo.")
        .arg(antes.entradas - qMax<qint64>(0, entradas))
        .arg(antes.entradas);
}
