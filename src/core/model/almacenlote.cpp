#include "core/model/almacenunidades.h"

#include "core/model/almacensentencias.h"
#include "core/platform/errorbd.h"

#include <stdexcept>

using AlmacenInterno::valores;
using AlmacenInterno::valoresActualiza;

AlmacenUnidades::Lote::Lote(AlmacenUnidades &almacen) : m_almacen(almacen)
{
    m_almacen.asegura();
    try {
        m_transaccion = std::make_unique<TransaccionEspera>(m_almacen.m_db, m_almacen.m_espera);
    } catch (const ErrorBD &e) {
        m_almacen.falla(e);
        throw;
    }
}

AlmacenUnidades::Lote::~Lote() = default; // undone unless confirmed

template <typename F> auto AlmacenUnidades::Lote::escribe(F &&trabajo)
{
    if (!m_transaccion)
        throw ErrorBD(QStringLiteral("La transacción ya terminó."));
    try {
        return trabajo(*m_transaccion);
    } catch (const ErrorBD &e) {
        m_almacen.falla(e);
        throw;
    }
}

void AlmacenUnidades::Lote::inserta(const Tabla &tabla, const Filas::Fila &fila)
{
    const QStringList v = valores(tabla, fila);
    Sentencias &s = m_almacen.de(tabla);
    escribe([&](TransaccionEspera &t) { return s.inserta.ejecuta(t, v); });
}

int AlmacenUnidades::Lote::actualiza(const Tabla &tabla, const Filas::Fila &fila)
{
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

int AlmacenUnidades::Lote::reemplaza(const Tabla &tabla, const Filas::Fila &fila)
{
    const QStringList clave{fila.idUnidad};
    const QStringList v = valores(tabla, fila);
    Sentencias &s = m_almacen.de(tabla);
    return escribe([&](TransaccionEspera &t) {
        const int borradas = s.borra.ejecuta(t, clave);
        s.inserta.ejecuta(t, v);
        return borradas;
    });
}

AlmacenUnidades::Lote::Columnas AlmacenUnidades::Lote::columnas(const Tabla &tabla,
                                                                const QStringList &columnas)
{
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
    if (!columnas.actualiza || valores.size() != columnas.cuantas)
        throw std::invalid_argument("valores distintos a las columnas de la incorporación");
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
    m_transaccion.reset();
}

void AlmacenUnidades::Lote::deshace()
{
    m_transaccion.reset();
}
