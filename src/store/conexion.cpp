#include "store/conexion.h"

#include "store/configuracion.h"
#include "store/firebird.h"

#include <QFileInfo>
#include <QSqlError>

const QString TDMcx::kConexion = QStringLiteral("virko");

TDMcx *DMcx = nullptr;

QSqlDatabase TDMcx::abreArchivo(const QString &nombreConexion, const QString &ruta,
                                QString *error, const QString &host)
{
    Firebird::prepara();
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QIBASE"), nombreConexion);
    // An attach never creates a file, but a clearer message for the usual case
    // (and no engine start-up for nothing).
    if (host.isEmpty() && !QFileInfo(ruta).isFile()) {
        if (error)
            *error = QStringLiteral("No existe el archivo de base de datos \"%1\".").arg(ruta);
        return db;
    }
    const auto cred = Configuracion::credenciales();
    db.setDatabaseName(ruta);
    if (!host.isEmpty()) {
        db.setHostName(host);
        db.setPort(3050);
    }
    db.setUserName(cred.usuario);
    db.setPassword(cred.contrasena);
    if (!db.open() && error)
        *error = db.lastError().text();
    return db;
}

TDMcx::TDMcx(const QString &rutaAplicacion, QObject *parent) : QObject(parent)
{
    if (!rutaAplicacion.isEmpty())
        fijaRutaAplicacion(rutaAplicacion);
    else
        RutaAplicacion(); // the executable's folder
    const QSqlDatabase db = abreArchivo(kConexion, Rutas::baseDatos(), &m_error);
    m_abierta = db.isOpen();
    if (m_abierta)
        m_error.clear();
}

TDMcx::~TDMcx()
{
    {
        QSqlDatabase db = QSqlDatabase::database(kConexion, false);
        if (db.isOpen())
            db.close();
    }
    QSqlDatabase::removeDatabase(kConexion);
    if (DMcx == this)
        DMcx = nullptr;
}

QSqlDatabase TDMcx::Zcx() const
{
    return QSqlDatabase::database(kConexion, false);
}
