#include "core/model/almacenunidades.h"

#include "core/firebird/escrituraespera.h"
#include "core/firebird/sql.h"
#include "core/platform/configuracion.h"
#include "core/platform/errorbd.h"

#include <stdexcept>

namespace
{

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
    return QStringLiteral("UPDATE ") + tabla.nombre() + QStringLiteral(" SET ") +
           asignaciones.join(QStringLiteral(", ")) + QStringLiteral(" WHERE ID_UNIDAD = ?") +
           (conVersion ? QStringLiteral(" AND RDB$RECORD_VERSION = ?") : QString());
}

QString borrado(const Tabla &tabla, bool conVersion)
{
    return QStringLiteral("DELETE FROM ") + tabla.nombre() + QStringLiteral(" WHERE ID_UNIDAD = ?") +
           (conVersion ? QStringLiteral(" AND RDB$RECORD_VERSION = ?") : QString());
}

// The values of the insert, in the table's written order. FECMOD goes as
// its text to the millisecond, which the engine stores exactly.
QStringList valores(const Tabla &tabla, const Filas::Fila &fila)
{
    // A short list would silently write NULLs into the missing columns.
    if (fila.conteos.size() != tabla.conteos().size())
        throw std::invalid_argument("número de conteos distinto al del conjunto");
    QStringList v{fila.idUnidad, fila.clues, fila.js, fila.mpo, fila.mes, fila.annio};
    v += fila.conteos;
    v << fila.modificado
      << (fila.fecmod.isValid() ? fila.fecmod.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"))
                                : QString());
    return v;
}

QStringList valoresActualiza(const Tabla &tabla, const Filas::Fila &fila)
{
    QStringList v = valores(tabla, fila).mid(1);
    v << fila.idUnidad;
    return v;
}

} // namespace

struct AlmacenUnidades::Sentencias {
    explicit Sentencias(const Tabla &t)
        : escritas(t.escritas()), inserta(insercion(t)), actualiza(actualizacion(t, false)),
          actualizaVersion(actualizacion(t, true)), borra(borrado(t, false)),
          borraVersion(borrado(t, true))
    {
    }
    void olvida()
    {
        for (SentenciaEspera *s : {&inserta, &actualiza, &actualizaVersion, &borra, &borraVersion})
            s->olvida();
    }
    QStringList escritas; // the columns the statements name
    SentenciaEspera inserta;
    SentenciaEspera actualiza;
    SentenciaEspera actualizaVersion;
    SentenciaEspera borra;
    SentenciaEspera borraVersion;
};

AlmacenUnidades::AlmacenUnidades(QSqlDatabase db, int segundosEspera, Enlace enlace)
    : m_db(std::move(db)),
      m_espera(segundosEspera > 0 ? segundosEspera : Configuracion::esperaBloqueo()),
      m_enlace(std::move(enlace))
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

void AlmacenUnidades::olvida()
{
    for (auto &[nombre, s] : m_sentencias)
        s->olvida();
    for (auto &[texto, s] : m_otras)
        s->olvida();
}

void AlmacenUnidades::asegura()
{
    if (m_enlace.asegura)
        m_enlace.asegura();
}

void AlmacenUnidades::falla(const ErrorBD &e)
{
    if (e.tipo() != ErrorBD::Tipo::ConexionPerdida)
        return;
    // The handles died with the attachment: the statements are prepared
    // again after the connection opens again.
    olvida();
    if (m_enlace.perdida)
        m_enlace.perdida();
}

std::optional<Filas::Guardada> AlmacenUnidades::carga(const Tabla &tabla, const QString &idUnidad)
{
    asegura();
    QSqlQuery q(m_db);
    q.setForwardOnly(true);
    return Filas::leeGuardada(q, tabla, idUnidad);
}

QSqlQuery AlmacenUnidades::lista(const Tabla &tabla, const QString &js, const QString &mes,
                                 const QString &annio)
{
    asegura();
    return Filas::abreListaVersion(m_db, tabla, js, mes, annio);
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
        const Resultado r = trabajo(t);
        if (r == Resultado::Hecho)
            t.confirma();
        return r;
    } catch (const ErrorBD &e) {
        falla(e);
        throw;
    }
}

AlmacenUnidades::Resultado AlmacenUnidades::inserta(const Tabla &tabla, const Filas::Fila &fila)
{
    const QStringList v = valores(tabla, fila);
    Sentencias &s = de(tabla);
    try {
        return escribe([&](TransaccionEspera &t) {
            s.inserta.ejecuta(t, v);
            return Resultado::Hecho;
        });
    } catch (const ErrorBD &e) {
        if (e.tipo() != ErrorBD::Tipo::Duplicado)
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
    v << QString::number(versionCargada);
    Sentencias &s = de(tabla);
    const Resultado r = escribe([&](TransaccionEspera &t) {
        return s.actualizaVersion.ejecuta(t, v) == 1 ? Resultado::Hecho
                                                     : Resultado::ModificadaPorOtro;
    });
    if (r == Resultado::ModificadaPorOtro && !existe(tabla, fila.idUnidad))
        return Resultado::Borrada;
    return r;
}

AlmacenUnidades::Resultado AlmacenUnidades::borra(const Tabla &tabla, const QString &idUnidad,
                                                  qint64 versionCargada)
{
    const QStringList v{idUnidad, QString::number(versionCargada)};
    Sentencias &s = de(tabla);
    const Resultado r = escribe([&](TransaccionEspera &t) {
        return s.borraVersion.ejecuta(t, v) == 1 ? Resultado::Hecho : Resultado::ModificadaPorOtro;
    });
    if (r == Resultado::ModificadaPorOtro && !existe(tabla, idUnidad))
        return Resultado::Borrada;
    return r;
}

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
