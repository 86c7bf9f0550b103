/*
 * Keeps one guarded transaction per named connection. Guards record their state in a table shared
 * by the process and keyed by connection name, which the static queries read without needing the
 * guard. Every way of ending a guard goes through termina(), so flag and generation change
 * together.
 */
#include "core/firebird/transaccion.h"

#include "core/platform/fallo.h"

#include <QHash>
#include <QSqlError>

namespace
{
struct Estado {
    bool activa = false;
    quint64 generacion = 0;
};
QHash<QString, Estado> &estados()
{
    static QHash<QString, Estado> e;
    return e;
}
} // namespace

Transaccion::Transaccion(QSqlDatabase db) : m_db(std::move(db))
{
    Estado &e = estados()[m_db.connectionName()];
    // Checked before the database is touched, so a refused second guard leaves the first one's
    // transaction alone.
    if (e.activa)
        throw Fallo(QStringLiteral("Ya hay una transacción abierta en la conexión."));
    if (!m_db.transaction())
        throw Fallo(m_db.lastError(), QStringLiteral("No se pudo iniciar la transacción"));
    e.activa = true;
    // Begin and end both count: a first guard takes the generation from 0 to 1, and its end to 2.
    ++e.generacion;
    m_abierta = true;
}

Transaccion::~Transaccion()
{
    if (!m_abierta)
        return;
    // Nothing to report from a destructor: the error that is leaving the
    // scope is the one the user hears about.
    m_db.rollback();
    termina();
}

void Transaccion::termina()
{
    m_abierta = false;
    Estado &e = estados()[m_db.connectionName()];
    e.activa = false;
    ++e.generacion;
}

void Transaccion::confirma()
{
    if (!m_abierta)
        throw Fallo(QStringLiteral("La transacción ya terminó."));
    if (!m_db.commit()) {
        // Copied first, since the rollback can replace the connection's last error.
        const QSqlError error = m_db.lastError();
        m_db.rollback();
        termina();
        throw Fallo(error, QStringLiteral("No se pudo confirmar la transacción"));
    }
    termina();
}

void Transaccion::deshace()
{
    if (!m_abierta)
        return;
    const bool ok = m_db.rollback();
    // Ended even if the rollback failed, so the destructor won't try again.
    termina();
    if (!ok)
        throw Fallo(m_db.lastError(), QStringLiteral("No se pudo deshacer la transacción"));
}

bool Transaccion::activa(const QString &nombreConexion)
{
    return estados().value(nombreConexion).activa;
}

quint64 Transaccion::generacion(const QString &nombreConexion)
{
    return estados().value(nombreConexion).generacion;
}
