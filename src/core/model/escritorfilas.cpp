/*
 * Runs INSERT, UPDATE and DELETE for one table through three prepared statements whose texts are
 * built once from the table description. Each public method hands its work to enTransaccion, which
 * decides who commits, and the work reaches the database through prepara, which renews a statement
 * when the transaction generation has moved on. Row counts are read from the query before the
 * commit.
 */
#include "core/model/escritorfilas.h"

#include "core/platform/errorbd.h"
#include "core/firebird/transaccion.h"

#include <QSqlError>

#include <stdexcept>

EscritorFilas::EscritorFilas(QSqlDatabase db, const Tabla &tabla)
    : m_db(std::move(db)), m_tabla(tabla)
{
    m_inserta.texto = Filas::sentenciaInserta(tabla);
    m_actualiza.texto = Filas::sentenciaActualiza(tabla);
    m_borra.texto = Filas::sentenciaBorra(tabla);
}

QSqlQuery &EscritorFilas::prepara(Sentencia &s)
{
    // A statement prepared under a transaction that has ended is prepared
    // again under the current one.
    const quint64 generacion = Transaccion::generacion(m_db.connectionName());
    // lista covers the first use, when the initial generacion of 0 might equal the current number.
    if (!s.lista || s.generacion != generacion) {
        s.q = QSqlQuery(m_db);
        if (!s.q.prepare(s.texto))
            throw ErrorBD(s.q.lastError(), m_tabla.nombre());
        // Recorded only after prepare succeeds, so a failed attempt is tried again on the next
        // call.
        s.generacion = generacion;
        s.lista = true;
    }
    return s.q;
}

void EscritorFilas::ejecuta(Sentencia &s, const Filas::Fila &fila)
{
    QSqlQuery &q = prepara(s);
    const QStringList &codigos = m_tabla.conteos();
    // A short list would silently write NULLs into the missing columns.
    if (fila.conteos.size() != codigos.size())
        throw std::invalid_argument("número de conteos distinto al del conjunto");
    q.bindValue(QStringLiteral(":ID_UNIDAD"), fila.idUnidad);
    q.bindValue(QStringLiteral(":CLUES"), fila.clues);
    q.bindValue(QStringLiteral(":JS"), fila.js);
    q.bindValue(QStringLiteral(":MPO"), fila.mpo);
    q.bindValue(QStringLiteral(":MES"), fila.mes);
    q.bindValue(QStringLiteral(":ANNIO"), fila.annio);
    // The count at index i goes to the code at index i: conteos must follow the table's order,
    // since a swapped list of the right size would be stored under the wrong columns without an
    // error.
    for (qsizetype i = 0; i < codigos.size(); ++i)
        q.bindValue(QLatin1Char(':') + codigos.at(i), fila.conteos.at(i));
    q.bindValue(QStringLiteral(":MODIFICADO"), fila.modificado);
    q.bindValue(QStringLiteral(":FECMOD"), fila.fecmod);
    if (!q.exec())
        throw ErrorBD(q.lastError());
}

template <typename F> auto EscritorFilas::enTransaccion(F &&trabajo)
{
    // Joined work is not committed here; after a failure, whoever opened the transaction decides
    // what happens to earlier writes.
    if (Transaccion::activa(m_db.connectionName()))
        return trabajo();
    Transaccion t(m_db);
    // An exception from trabajo skips confirma, and the guard rolls back as it goes out of scope.
    auto r = trabajo();
    t.confirma();
    return r;
}

void EscritorFilas::inserta(const Filas::Fila &fila)
{
    enTransaccion([&] {
        ejecuta(m_inserta, fila);
        return 0;
    });
}

int EscritorFilas::actualiza(const Filas::Fila &fila)
{
    return enTransaccion([&] {
        ejecuta(m_actualiza, fila);
        return m_actualiza.q.numRowsAffected();
    });
}

int EscritorFilas::borra(const QString &idUnidad)
{
    return enTransaccion([&] {
        QSqlQuery &q = prepara(m_borra);
        q.bindValue(QStringLiteral(":ID_UNIDAD"), idUnidad);
        if (!q.exec())
            throw ErrorBD(q.lastError());
        return q.numRowsAffected();
    });
}

int EscritorFilas::reemplaza(const Filas::Fila &fila)
{
    return enTransaccion([&] {
        QSqlQuery &q = prepara(m_borra);
        q.bindValue(QStringLiteral(":ID_UNIDAD"), fila.idUnidad);
        if (!q.exec())
            throw ErrorBD(q.lastError());
        const int borradas = q.numRowsAffected();
        ejecuta(m_inserta, fila);
        return borradas;
    });
}
