/*
 * Groups several writes to the store's tables into one transaction that is kept whole or undone
 * whole. The constructor opens the transaction and ties it to a numbered history batch; the
 * writing methods then prepare their values and run a statement through escribe(), which hands
 * them the open transaction. The statements belong to the store and are reached by reference, so
 * the store must outlive the batch. confirma() or deshace() ends the batch, and any write after
 * that throws.
 */
#include "core/model/almacenunidades.h"

#include "core/model/almacensentencias.h"
#include "core/platform/fallo.h"

#include <stdexcept>

using AlmacenInterno::valores;
using AlmacenInterno::valoresActualiza;

AlmacenUnidades::Lote::Lote(AlmacenUnidades &almacen, const Historial::Origen &origen)
    : m_almacen(almacen)
{
    m_almacen.asegura();
    try {
        // Numbered before the transaction, so that its report can name it.
        m_numero = Historial::nuevoLote(m_almacen.m_db);
        // If abreLote() throws, the destructor of the batch does not run, but this member is
        // already built and is destroyed with the others, which ends the transaction.
        m_transaccion = std::make_unique<TransaccionEspera>(m_almacen.m_db, m_almacen.m_espera);
        Historial::abreLote(m_almacen.sentencia(Historial::sentenciaContexto()), *m_transaccion,
                            origen, m_numero);
    } catch (const Fallo &e) {
        m_almacen.falla(e);
        throw;
    }
}

AlmacenUnidades::Lote::~Lote() = default; // undone unless confirmed

// Every statement of an open batch passes through here. A Fallo is reported to the store through
// falla() and rethrown, so the caller still has to stop; other exceptions, such as
// std::invalid_argument, go by without that report.
template <typename F> auto AlmacenUnidades::Lote::escribe(F &&trabajo)
{
    if (!m_transaccion)
        throw Fallo(QStringLiteral("La transacción ya terminó."));
    try {
        return trabajo(*m_transaccion);
    } catch (const Fallo &e) {
        m_almacen.falla(e);
        throw;
    }
}

void AlmacenUnidades::Lote::inserta(const Tabla &tabla, const Filas::Fila &fila)
{
    // Built before escribe(), so a row with the wrong number of counts throws before anything is
    // executed.
    const QStringList v = valores(tabla, fila);
    Sentencias &s = m_almacen.de(tabla);
    escribe([&](TransaccionEspera &t) { return s.inserta.ejecuta(t, v); });
}

int AlmacenUnidades::Lote::actualiza(const Tabla &tabla, const Filas::Fila &fila)
{
    // Same values as an insert, but with the key moved from first to last, where the update's
    // WHERE takes it.
    const QStringList v = valoresActualiza(tabla, fila);
    Sentencias &s = m_almacen.de(tabla);
    return escribe([&](TransaccionEspera &t) { return s.actualiza.ejecuta(t, v); });
}

int AlmacenUnidades::Lote::borra(const Tabla &tabla, const QString &idUnidad)
{
    const QStringList v{idUnidad};
    Sentencias &s = m_almacen.de(tabla);
    return escribe([&](TransaccionEspera &t) { return s.borra.ejecuta(t, v); });
}

// Tries the update first and inserts only when it touched no row. Returns 1 for a row replaced and
// 0 for a row inserted.
int AlmacenUnidades::Lote::reemplaza(const Tabla &tabla, const Filas::Fila &fila)
{
    const QStringList v = valores(tabla, fila);
    Sentencias &s = m_almacen.de(tabla);
    // Changed in place, so the history sees each count's old and new value.
    const QStringList cambio = valoresActualiza(tabla, fila);
    return escribe([&](TransaccionEspera &t) {
        if (s.reemplazo.ejecuta(t, cambio) > 0)
            return 1;
        s.inserta.ejecuta(t, v);
        return 0;
    });
}

AlmacenUnidades::Lote::Columnas AlmacenUnidades::Lote::columnas(const Tabla &tabla,
                                                                const QStringList &columnas)
{
    // The key must come first because the update leaves that position out of its SET list and
    // incorpora() moves its value to the end. For ID_UNIDAD, MES, JS the update reads "SET MES =
    // ?, JS = ? WHERE ID_UNIDAD = ?", while the insert names all three in the given order.
    if (columnas.isEmpty() || columnas.first() != Tabla::llave())
        throw std::invalid_argument("columnas de la incorporación sin la llave primero");
    QStringList asignaciones;
    for (const QString &c : columnas.mid(1))
        asignaciones << c + QStringLiteral(" = ?");
    Columnas r;
    r.actualiza = &m_almacen.sentencia(QStringLiteral("UPDATE ") + tabla.nombre() +
                                       QStringLiteral(" SET ") +
                                       asignaciones.join(QStringLiteral(", ")) +
                                       QStringLiteral(" WHERE ID_UNIDAD = ?"));
    r.inserta = &m_almacen.sentencia(
        QStringLiteral("INSERT INTO ") + tabla.nombre() + QStringLiteral(" (") +
        columnas.join(QStringLiteral(", ")) + QStringLiteral(") VALUES (") +
        QStringList(columnas.size(), QStringLiteral("?")).join(QStringLiteral(", ")) +
        QLatin1Char(')'));
    r.cuantas = columnas.size();
    return r;
}

bool AlmacenUnidades::Lote::incorpora(const Columnas &columnas, const QStringList &valores)
{
    // Rejects a default-made Columnas and a row whose length differs from the prepared column
    // list.
    if (!columnas.actualiza || valores.size() != columnas.cuantas)
        throw std::invalid_argument("valores distintos a las columnas de la incorporación");
    // Rotates the key to the end for the update: {U1, 3, 07} becomes {3, 07, U1}. The insert below
    // binds the list as received.
    QStringList v = valores.mid(1);
    v << valores.first();
    return escribe([&](TransaccionEspera &t) {
        if (columnas.actualiza->ejecuta(t, v) > 0)
            return true;
        columnas.inserta->ejecuta(t, valores);
        return false;
    });
}

void AlmacenUnidades::Lote::confirma()
{
    escribe([](TransaccionEspera &t) {
        t.confirma();
        return 0;
    });
    // Reached only when the commit succeeded; after a failed one the transaction stays held until
    // deshace() or the destructor drops it.
    m_transaccion.reset();
}

void AlmacenUnidades::Lote::deshace()
{
    m_transaccion.reset();
}

// Puts earlier counts back only if the row still holds the expected ones. The comparison is part
// of the UPDATE itself, so no change can slip in between a check and the write. False means that
// no row matched both the key and every expected count.
bool AlmacenUnidades::Lote::devuelve(const Tabla &tabla, const QString &idUnidad,
                                     const QStringList &columnas, const QStringList &esperados,
                                     const QStringList &anteriores, const QDateTime &fecmod)
{
    if (columnas.isEmpty() || esperados.size() != columnas.size() ||
        anteriores.size() != columnas.size())
        throw std::invalid_argument("valores distintos a las columnas que se devuelven");
    // Only the table's own count columns reach the statement's text.
    const QStringList conteos = tabla.columnasConteo();
    QStringList asignaciones, condiciones;
    for (const QString &c : columnas) {
        if (!conteos.contains(c))
            throw Fallo(QStringLiteral("La tabla %1 no tiene el conteo %2.").arg(tabla.nombre(), c));
        asignaciones << c + QStringLiteral(" = ?");
        // Unlike "=", this also matches when both sides are NULL.
        condiciones << c + QStringLiteral(" IS NOT DISTINCT FROM ?");
    }
    SentenciaEspera &s = m_almacen.sentencia(
        QStringLiteral("UPDATE ") + tabla.nombre() + QStringLiteral(" SET ") +
        asignaciones.join(QStringLiteral(", ")) +
        QStringLiteral(", MODIFICADO = ?, FECMOD = ? WHERE ID_UNIDAD = ? AND ") +
        condiciones.join(QStringLiteral(" AND ")));
    QStringList v = anteriores;
    v << QStringLiteral("S") << fecmod.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"))
      << idUnidad;
    // Bound in the order of the markers: new counts, MODIFICADO, FECMOD, key, expected counts.
    v += esperados;
    return escribe([&](TransaccionEspera &t) { return s.ejecuta(t, v) == 1; });
}

int AlmacenUnidades::Lote::borraVersion(const Tabla &tabla, const QString &idUnidad,
                                        qint64 version)
{
    const QStringList v{idUnidad, QString::number(version)};
    Sentencias &s = m_almacen.de(tabla);
    return escribe([&](TransaccionEspera &t) { return s.borraVersion.ejecuta(t, v); });
}
