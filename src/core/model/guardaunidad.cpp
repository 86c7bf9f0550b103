/*
 * Runs an insert, an update or a delete in a transaction of its own and turns the outcome into a
 * Resultado. Each public write prepares its values as text and hands a lambda to escribe, which
 * opens the transaction, commits it and deals with a lost connection. When a versioned write
 * matches no row, or an insert is refused as a duplicate, existe makes a separate read to find out
 * why.
 */
#include "core/model/guardaunidad.h"

#include "core/firebird/conexion.h"
#include "core/platform/configuracion.h"
#include "core/platform/errorbd.h"
#include "core/firebird/escrituraespera.h"
#include "core/firebird/sql.h"

// A wait of 0 or less takes the configured one. The three statement texts are built from the table
// here, so an object serves a single table.
GuardaUnidad::GuardaUnidad(QSqlDatabase db, const Tabla &tabla, int segundosEspera)
    : m_db(std::move(db)), m_tabla(tabla),
      m_espera(segundosEspera > 0 ? segundosEspera : Configuracion::esperaBloqueo()),
      m_inserta(std::make_unique<SentenciaEspera>(Filas::sentenciaInsertaPosicional(tabla))),
      m_actualiza(std::make_unique<SentenciaEspera>(Filas::sentenciaActualizaVersion(tabla))),
      m_borra(std::make_unique<SentenciaEspera>(Filas::sentenciaBorraVersion(tabla)))
{
}

GuardaUnidad::~GuardaUnidad()
{
    // Statements of an attachment that has gone are forgotten, not freed.
    if (!m_db.isOpen()) {
        m_inserta->olvida();
        m_actualiza->olvida();
        m_borra->olvida();
    }
}

template <typename F> GuardaUnidad::Resultado GuardaUnidad::escribe(F &&trabajo)
{
    TDMcx::antesDeSentencia(m_db.driver());
    try {
        TransaccionEspera t(m_db, m_espera);
        const Resultado r = trabajo(t);
        // Any result other than Hecho means that no row matched, so the transaction ends without a
        // commit.
        if (r == Resultado::Hecho)
            t.confirma();
        return r;
    } catch (const ErrorBD &e) {
        if (e.tipo() == ErrorBD::Tipo::ConexionPerdida) {
            // The handles died with the attachment: the statements are
            // prepared again after the connection opens again.
            m_inserta->olvida();
            m_actualiza->olvida();
            m_borra->olvida();
            // The loss is reported with the connection's own notice when it confirms it; otherwise
            // the original error goes on to the caller.
            if (TDMcx::perdidaEn(m_db.driver()))
                throw TDMcx::sana()->avisoPerdida();
        }
        throw;
    }
}

GuardaUnidad::Resultado GuardaUnidad::inserta(const Filas::Fila &fila)
{
    const QStringList valores = Filas::valoresInserta(m_tabla, fila);
    try {
        return escribe([&](TransaccionEspera &t) {
            m_inserta->ejecuta(t, valores);
            return Resultado::Hecho;
        });
    } catch (const ErrorBD &e) {
        // By now escribe has left its transaction, so the read below runs outside the failed
        // insert.
        if (e.tipo() != ErrorBD::Tipo::Duplicado)
            throw;
    }
    // A key held by another clerk's open transaction gives the same error
    // after the wait as a stored one: a read, which never waits, tells them
    // apart (it sees only committed rows).
    return existe(fila.idUnidad) ? Resultado::Duplicada : Resultado::Ocupada;
}

bool GuardaUnidad::existe(const QString &idUnidad)
{
    return Sql::cuentaFilas(m_db,
                            QStringLiteral("FROM ") + m_tabla.nombre() +
                                QStringLiteral(" WHERE ID_UNIDAD = :ID_UNIDAD"),
                            {{QStringLiteral("ID_UNIDAD"), idUnidad}}) > 0;
}

GuardaUnidad::Resultado GuardaUnidad::actualiza(const Filas::Fila &fila, qint64 versionCargada)
{
    const QStringList valores = Filas::valoresActualiza(m_tabla, fila, versionCargada);
    const Resultado r = escribe([&](TransaccionEspera &t) {
        // The row count is the version check. If version 40 was loaded and another save has made
        // it 41, no row matches and the count is 0.
        return m_actualiza->ejecuta(t, valores) == 1 ? Resultado::Hecho
                                                     : Resultado::ModificadaPorOtro;
    });
    // No match has two causes, a newer version or a deleted row; looking for the key alone tells
    // them apart.
    if (r == Resultado::ModificadaPorOtro && !existe(fila.idUnidad))
        return Resultado::Borrada;
    return r;
}

GuardaUnidad::Resultado GuardaUnidad::borra(const QString &idUnidad, qint64 versionCargada)
{
    // The values are bound by position: the key first, then the version.
    const QStringList valores{idUnidad, QString::number(versionCargada)};
    const Resultado r = escribe([&](TransaccionEspera &t) {
        return m_borra->ejecuta(t, valores) == 1 ? Resultado::Hecho : Resultado::ModificadaPorOtro;
    });
    if (r == Resultado::ModificadaPorOtro && !existe(idUnidad))
        return Resultado::Borrada;
    return r;
}
