/*
 * Builds the SQL of each table from its column list, keeps the prepared statements by table name
 * or by text, and runs each write of a window in its own transaction. A write goes through
 * escribe(), which checks the connection, opens the transaction, sets the history context, runs
 * the work and commits only on Hecho. A write that touched no row, or hit a duplicate key, is
 * explained afterwards by existe(), once that transaction has ended. When the connection is lost,
 * falla() drops the prepared handles so that the next use prepares them again.
 */
#include "core/model/almacenunidades.h"
#include "core/model/almacensentencias.h"

#include "core/firebird/conexion.h"
#include "core/firebird/escrituraespera.h"
#include "core/firebird/sql.h"
#include "core/platform/configuracion.h"
#include "core/platform/fallo.h"

#include <stdexcept>

using AlmacenInterno::valores;
using AlmacenInterno::valoresActualiza;

namespace
{

// One placeholder per written column, in the order of escritas(), so the values must be bound in
// that order: columns A, B and C give "(A, B, C) VALUES (?, ?, ?)".
QString insercion(const Tabla &tabla)
{
    const QStringList &cols = tabla.escritas();
    return QStringLiteral("INSERT INTO ") + tabla.nombre() + QStringLiteral(" (") +
           cols.join(QStringLiteral(", ")) + QStringLiteral(") VALUES (") +
           QStringList(cols.size(), QStringLiteral("?")).join(QStringLiteral(", ")) +
           QLatin1Char(')');
}

// Every written column but ID_UNIDAD, then ID_UNIDAD (and the version).
QString actualizacion(const Tabla &tabla, bool conVersion)
{
    QStringList asignaciones;
    for (const QString &c : tabla.escritas().mid(1))
        asignaciones << c + QStringLiteral(" = ?");
    // The key and then the version are the last placeholders, so a bound list has to end with them
    // in that order.
    return QStringLiteral("UPDATE ") + tabla.nombre() + QStringLiteral(" SET ") +
           asignaciones.join(QStringLiteral(", ")) + QStringLiteral(" WHERE ID_UNIDAD = ?") +
           (conVersion ? QStringLiteral(" AND RDB$RECORD_VERSION = ?") : QString());
}

// Overwrites a whole row whatever its version. Count columns that the description does not write
// are set to '0', or their old counts would survive under the new row: with A and B written and
// counts A, B and C, the SET part is "A = ?, B = ?, C = '0'".
QString reemplazo(const Tabla &tabla)
{
    QStringList asignaciones;
    for (const QString &c : tabla.escritas().mid(1))
        asignaciones << c + QStringLiteral(" = ?");
    for (const QString &c : tabla.columnasConteo())
        if (!tabla.escritas().contains(c))
            asignaciones << c + QStringLiteral(" = '0'");
    return QStringLiteral("UPDATE ") + tabla.nombre() + QStringLiteral(" SET ") +
           asignaciones.join(QStringLiteral(", ")) + QStringLiteral(" WHERE ID_UNIDAD = ?");
}

// With the version in the condition, a row that changed since it was loaded simply doesn't match
// and 0 rows are deleted.
QString borrado(const Tabla &tabla, bool conVersion)
{
    return QStringLiteral("DELETE FROM ") + tabla.nombre() + QStringLiteral(" WHERE ID_UNIDAD = ?") +
           (conVersion ? QStringLiteral(" AND RDB$RECORD_VERSION = ?") : QString());
}

} // namespace

// The written columns are kept so that de() can tell whether the statements still fit a
// description. The "::" is needed because the member reemplazo hides the function of that name
// here.
AlmacenUnidades::Sentencias::Sentencias(const Tabla &t)
    : escritas(t.escritas()), inserta(insercion(t)), actualiza(actualizacion(t, false)),
      actualizaVersion(actualizacion(t, true)), borra(borrado(t, false)),
      borraVersion(borrado(t, true)), reemplazo(::reemplazo(t))
{
}

AlmacenUnidades::AlmacenUnidades(QSqlDatabase db, int segundosEspera)
    : m_db(std::move(db)),
      m_espera(segundosEspera > 0 ? segundosEspera : Configuracion::esperaBloqueo())
{
}

AlmacenUnidades::~AlmacenUnidades()
{
    // Statements of an attachment that has gone are forgotten, not freed.
    if (!m_db.isOpen())
        olvida();
}

AlmacenUnidades::Sentencias &AlmacenUnidades::de(const Tabla &tabla)
{
    // A description of the same table may write other columns.
    auto &s = m_sentencias[tabla.nombre()];
    // Replacing the entry destroys the statements it held, so a reference returned earlier for
    // this table name must not be used after a call with other columns.
    if (!s || s->escritas != tabla.escritas())
        s = std::make_unique<Sentencias>(tabla);
    return *s;
}

SentenciaEspera &AlmacenUnidades::sentencia(const QString &texto)
{
    auto &s = m_otras[texto];
    if (!s)
        s = std::make_unique<SentenciaEspera>(texto);
    return *s;
}

// The entries stay in both maps and only their handles are dropped, so references already given
// out by de() and sentencia() remain valid.
void AlmacenUnidades::olvida()
{
    for (auto &[nombre, s] : m_sentencias)
        s->olvida();
    for (auto &[texto, s] : m_otras)
        s->olvida();
}

void AlmacenUnidades::asegura()
{
    TDMcx::antesDeSentencia(m_db.driver());
}

void AlmacenUnidades::falla(const Fallo &e)
{
    if (e.tipo() != Fallo::Tipo::ConexionPerdida)
        return;
    // The handles died with the attachment: the statements are prepared
    // again after the connection opens again.
    olvida();
    // When the connection confirms the loss, its notice replaces the failure. Otherwise this
    // returns and the caller throws the original one again.
    if (TDMcx::perdidaEn(m_db.driver()))
        throw TDMcx::sana()->avisoPerdida();
}

std::optional<Filas::Guardada> AlmacenUnidades::carga(const Tabla &tabla, const QString &idUnidad)
{
    asegura();
    QSqlQuery q(m_db);
    // Has to be set before the query runs, which happens inside leeGuardada(). Only one row is
    // read, so no scrolling is needed.
    q.setForwardOnly(true);
    return leeGuardada(q, tabla, idUnidad);
}

QSqlQuery AlmacenUnidades::lista(const Tabla &tabla, const QString &js, const QString &mes,
                                 const QString &annio)
{
    asegura();
    return abreListaVersion(m_db, tabla, js, mes, annio);
}

bool AlmacenUnidades::existe(const Tabla &tabla, const QString &idUnidad)
{
    return Sql::cuentaFilas(m_db,
                            QStringLiteral("FROM ") + tabla.nombre() +
                                QStringLiteral(" WHERE ID_UNIDAD = :ID_UNIDAD"),
                            {{QStringLiteral("ID_UNIDAD"), idUnidad}}) > 0;
}

template <typename F> AlmacenUnidades::Resultado AlmacenUnidades::escribe(F &&trabajo)
{
    asegura();
    try {
        TransaccionEspera t(m_db, m_espera);
        // Runs in the same transaction and before the work, so the context is in place for the
        // changes that follow and is undone with them.
        Historial::abreLote(sentencia(Historial::sentenciaContexto()), t, {Historial::kCaptura, {}});
        const Resultado r = trabajo(t);
        if (r == Resultado::Hecho)
            t.confirma();
        return r;
    } catch (const Fallo &e) {
        // The transaction object was already destroyed on leaving the try block, so its undo comes
        // before the handles are forgotten.
        falla(e);
        throw;
    }
}

AlmacenUnidades::Resultado AlmacenUnidades::inserta(const Tabla &tabla, const Filas::Fila &fila)
{
    // The values and the statements are worked out before the transaction opens, so a failure here
    // leaves nothing to undo.
    const QStringList v = valores(tabla, fila);
    Sentencias &s = de(tabla);
    try {
        return escribe([&](TransaccionEspera &t) {
            s.inserta.ejecuta(t, v);
            return Resultado::Hecho;
        });
    } catch (const Fallo &e) {
        if (e.tipo() != Fallo::Tipo::Duplicado)
            throw;
    }
    // A key held by another clerk's open transaction gives the same error
    // after the wait as a stored one: a read, which never waits, tells them
    // apart (it sees only committed rows).
    return existe(tabla, fila.idUnidad) ? Resultado::Duplicada : Resultado::Ocupada;
}

AlmacenUnidades::Resultado AlmacenUnidades::actualiza(const Tabla &tabla, const Filas::Fila &fila,
                                                      qint64 versionCargada)
{
    QStringList v = valoresActualiza(tabla, fila);
    // Goes last to match the version placeholder. If 500 was loaded and the row is now at 512, the
    // update matches 0 rows and nothing is committed.
    v << QString::number(versionCargada);
    Sentencias &s = de(tabla);
    const Resultado r = escribe([&](TransaccionEspera &t) {
        return s.actualizaVersion.ejecuta(t, v) == 1 ? Resultado::Hecho
                                                     : Resultado::ModificadaPorOtro;
    });
    // Zero rows can mean a changed row or a missing one, and only a second read tells which. If
    // the key was stored again in between, the answer stays ModificadaPorOtro.
    if (r == Resultado::ModificadaPorOtro && !existe(tabla, fila.idUnidad))
        return Resultado::Borrada;
    return r;
}

AlmacenUnidades::Resultado AlmacenUnidades::borra(const Tabla &tabla, const QString &idUnidad,
                                                  qint64 versionCargada)
{
    // Key first, then version, in the order of the placeholders in borrado().
    const QStringList v{idUnidad, QString::number(versionCargada)};
    Sentencias &s = de(tabla);
    const Resultado r = escribe([&](TransaccionEspera &t) {
        return s.borraVersion.ejecuta(t, v) == 1 ? Resultado::Hecho : Resultado::ModificadaPorOtro;
    });
    if (r == Resultado::ModificadaPorOtro && !existe(tabla, idUnidad))
        return Resultado::Borrada;
    return r;
}
