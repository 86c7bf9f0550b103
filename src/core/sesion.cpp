#include "core/sesion.h"

#include "core/actualizaesquema.h"
#include "core/carpetadatos.h"
#include "core/model/catalogos.h"
#include "core/firebird/conexion.h"
#include "core/platform/configuracion.h"
#include "core/platform/fallo.h"
#include "core/firebird/firebird.h"
#include "core/model/indices.h"
#include "core/model/revisaesquema.h"
#include "core/model/modulotablas.h"

namespace
{
bool remota()
{
    try {
        return Configuracion::destino().remota();
    } catch (const Fallo &) {
        return false; // the connection opened with what it read
    }
}
} // namespace

Sesion::Sesion(const QString &rutaAplicacion)
{
    if (!rutaAplicacion.isEmpty())
        fijaRutaAplicacion(rutaAplicacion);
    else
        RutaAplicacion(); // the executable's folder, or the user's data folder
    try {
        CarpetaDatos::prepara(); // an installed program's first start
    } catch (const Fallo &e) {
        m_falla = Falla::Instalacion;
        m_error = e.mensaje();
        return;
    }
    // The installation constants go into statement text: bad ones are
    // refused before the database file is even opened.
    if (const QString problema = Configuracion::validaInstalacion(); !problema.isEmpty()) {
        m_falla = Falla::Instalacion;
        m_error = problema;
        return;
    }
    try {
        // An unsafe lock folder stops every open: the driver is not even loaded.
        Firebird::prepara();
    } catch (const Fallo &e) {
        m_falla = Falla::Conexion;
        m_error = m_causa = e.mensaje();
        return;
    }
    m_conexion = std::make_unique<TDMcx>(RutaAplicacion());
    DMcx = m_conexion.get();
    if (!m_conexion->abierta()) {
        m_falla = Falla::Conexion;
        m_error = m_conexion->error();
        m_causa = m_conexion->causa();
        m_claveRechazada = m_conexion->claveRechazada();
        cierra();
        return;
    }
    // Tables whose columns are not the dictionary's would store counts
    // under the wrong codes, or fail half-way through a write.
    try {
        m_error = Esquema::revisaTablas(m_conexion->Zcx());
    } catch (const Fallo &e) {
        m_error = e.mensaje();
    }
    // A database of an earlier version gets the change history, after a
    // verified backup.
    if (m_error.isEmpty())
        m_error = ActualizaEsquema::aplica(m_conexion->Zcx(), ::remota()).error;
    if (!m_error.isEmpty()) {
        m_falla = Falla::Instalacion;
        cierra();
        return;
    }
    // A database built before the month indexes gets them now, once.
    Esquema::aseguraIndices(m_conexion->Zcx());
    m_catalogos = std::make_unique<TMDcat>(m_conexion->Zcx());
    MDcat = m_catalogos.get();
    m_tablas = std::make_unique<TMDtbl>(m_conexion->Zcx());
    MDtbl = m_tablas.get();
}

Sesion::~Sesion()
{
    cierra();
}

void Sesion::cierra()
{
    m_tablas.reset();
    m_catalogos.reset();
    m_conexion.reset();
    MDtbl = nullptr;
    MDcat = nullptr;
    DMcx = nullptr;
}

AlmacenUnidades &Sesion::almacen() const
{
    if (!m_tablas)
        throw Fallo(QStringLiteral("La conexión a la base de datos no está abierta."), -902);
    return m_tablas->almacen();
}

TMDcat &Sesion::catalogos() const
{
    if (!m_catalogos)
        throw Fallo(QStringLiteral("La conexión a la base de datos no está abierta."), -902);
    return *m_catalogos;
}

QSqlDatabase Sesion::db() const
{
    return m_conexion ? m_conexion->Zcx() : QSqlDatabase();
}

bool Sesion::remota() const
{
    return m_conexion && !m_conexion->servidor().isEmpty();
}

QString Sesion::usuario() const
{
    return remota() ? m_conexion->usuario() : QString();
}

Cuenta::Permiso Sesion::permiso() const
{
    return remota() ? m_conexion->permiso() : Cuenta::Permiso::Administrador;
}

bool Sesion::administradorEnRed() const
{
    return remota() && Cuenta::esAdministrador(m_conexion->usuario());
}
