/*
 * Builds a throwaway database in a temporary folder and keeps a session open on it. The
 * constructor ends with that session open; cierra and abre drop and remake only the session, so
 * the data stays on disk in between. The statement helpers run on the session's connection and so
 * need it open.
 */
#include "basedeprueba.h"

#include "core/platform/configuracion.h"
#include "core/platform/fallo.h"
#include "core/model/esquema.h"
#include "core/sesion.h"
#include "core/firebird/sql.h"

#include <QDir>
#include <QFile>
#include <QSqlQuery>
#include <QSqlRecord>

QString BaseDePrueba::catalogos()
{
    return QStringLiteral(VIRKO_CATALOGOS_PRUEBA);
}

BaseDePrueba::BaseDePrueba(const QString &ini)
{
    if (!m_dir.isValid())
        throw Fallo(QStringLiteral("No se pudo crear la carpeta temporal"));
    // Comes before the Rutas calls, whose paths lie under this folder.
    fijaRutaAplicacion(m_dir.path());
    if (!ini.isEmpty()) {
        QFile f(Rutas::configuracion());
        f.open(QIODevice::WriteOnly);
        f.write(ini.toUtf8());
    }
    Esquema::construye(Rutas::baseDatos(), catalogos());
    abre();
}

// Defaulted here because unique_ptr needs Sesion complete to delete it. m_sesion is declared after
// m_dir, so the session ends before its folder is removed.
BaseDePrueba::~BaseDePrueba() = default;

void BaseDePrueba::abre()
{
    m_sesion = std::make_unique<Sesion>(m_dir.path());
    if (!m_sesion->abierta()) {
        // Copied out before reset destroys the session.
        const QString error = m_sesion->error();
        m_sesion.reset();
        throw Fallo(error);
    }
}

void BaseDePrueba::cierra()
{
    m_sesion.reset();
}

QString BaseDePrueba::carpeta() const
{
    return RutaAplicacion();
}

QSqlDatabase BaseDePrueba::db() const
{
    // When closed this gives an invalid connection, where almacen and catalogosSesion throw.
    return m_sesion ? m_sesion->db() : QSqlDatabase();
}

AlmacenUnidades &BaseDePrueba::almacen() const
{
    if (!m_sesion)
        throw Fallo(QStringLiteral("La sesión de la prueba está cerrada."));
    return m_sesion->almacen();
}

TMDcat &BaseDePrueba::catalogosSesion() const
{
    if (!m_sesion)
        throw Fallo(QStringLiteral("La sesión de la prueba está cerrada."));
    return m_sesion->catalogos();
}

void BaseDePrueba::ejecuta(const QString &sentencia) const
{
    QSqlQuery q(db());
    Sql::ejecuta(q, sentencia);
}

QVariant BaseDePrueba::valor(const QString &sentencia) const
{
    QSqlQuery q(db());
    Sql::ejecuta(q, sentencia);
    return q.next() ? q.value(0) : QVariant();
}

QStringList BaseDePrueba::filas(const QString &sentencia) const
{
    QSqlQuery q(db());
    Sql::ejecuta(q, sentencia);
    QStringList r;
    while (q.next()) {
        QStringList campos;
        // NULL and empty text both become an empty field: 1, NULL, 3 gives "1||3".
        for (int i = 0; i < q.record().count(); ++i)
            campos << q.value(i).toString();
        r << campos.join(QLatin1Char('|'));
    }
    return r;
}
