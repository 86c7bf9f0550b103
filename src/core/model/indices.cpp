/*
 * Adds the month indexes a database lacks. It reads the existing names from the catalogue, creates
 * what is missing in separate transactions, and returns what was created, what is still pending
 * and the first reason.
 */
#include "core/model/indices.h"

#include "core/firebird/escrituraespera.h"
#include "core/firebird/sql.h"
#include "core/model/tabla.h"
#include "core/platform/fallo.h"

#include <QSet>
#include <QSqlQuery>

// The name is given twice, alone and inside the statement, and both must agree: aseguraIndices
// looks for the first and the engine creates the second.
QList<Esquema::Indice> Esquema::indicesDelMes()
{
    return {
        {QStringLiteral("IX_BIO_PERIODO"),
         QStringLiteral("CREATE INDEX IX_BIO_PERIODO ON %1 COMPUTED BY %2")
             .arg(Tabla::biologicos().nombre(), Sql::periodo())},
        {QStringLiteral("IX_INF_PERIODO"),
         QStringLiteral("CREATE INDEX IX_INF_PERIODO ON %1 COMPUTED BY %2")
             .arg(Tabla::influenza().nombre(), Sql::periodo())},
    };
}

Esquema::Actualizacion Esquema::aseguraIndices(QSqlDatabase db, int segundos)
{
    Actualizacion r;
    const QList<Indice> indices = indicesDelMes();
    QSet<QString> hay;
    try {
        QSqlQuery q(db);
        q.setForwardOnly(true);
        Sql::ejecuta(q, QStringLiteral("SELECT TRIM(RDB$INDEX_NAME) FROM RDB$INDICES WHERE "
                                       "RDB$INDEX_NAME STARTING WITH 'IX_'"));
        while (Sql::siguiente(q))
            hay.insert(q.value(0).toString());
        Sql::cierra(q); // its transaction ends before the schema changes
    } catch (const Fallo &e) {
        // With the catalogue unreadable nothing is known to exist, so every index is reported
        // pending and none is tried.
        for (const Indice &i : indices)
            r.pendientes << i.nombre;
        r.motivo = e.mensaje();
        return r;
    }
    for (const Indice &i : indices) {
        if (hay.contains(i.nombre))
            continue;
        // Caught inside the loop, so one index that fails doesn't stop the next from being tried.
        try {
            TransaccionEspera t(db, segundos);
            SentenciaEspera s(i.sentencia);
            s.ejecuta(t, {});
            t.confirma();
            r.creados << i.nombre;
        } catch (const Fallo &e) {
            r.pendientes << i.nombre;
            if (r.motivo.isEmpty())
                r.motivo = e.mensaje();
        }
    }
    return r;
}
