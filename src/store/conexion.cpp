#include "store/conexion.h"

#include "store/configuracion.h"
#include "store/errorbd.h"
#include "store/firebird.h"

#include <QFileInfo>
#include <QSqlError>

const QString TDMcx::kConexion = QStringLiteral("virko");

TDMcx *DMcx = nullptr;

QSqlDatabase TDMcx::abreArchivo(const QString &nombreConexion, const QString &ruta, QString *error,
                                const QString &host, QString *causa)
{
    const auto falla = [&](const QString &texto, const QString &motivo) {
        if (error)
            *error = texto;
        if (causa)
            *causa = motivo;
    };
    Configuracion::Credenciales cred;
    try {
        // An unsafe lock folder or an unreadable settings file stops every
        // open: the driver is not even loaded.
        Firebird::prepara();
        cred = Configuracion::credenciales();
    } catch (const ErrorBD &e) {
        falla(e.mensaje(), e.mensaje());
        return {};
    }
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QIBASE"), nombreConexion);
    // An attach never creates a file, but a clearer message for the usual case
    // (and no engine start-up for nothing).
    if (host.isEmpty() && !QFileInfo(ruta).isFile()) {
        falla(QStringLiteral("No existe el archivo de base de datos \"%1\".").arg(ruta), {});
        return db;
    }
    db.setDatabaseName(ruta);
    if (!host.isEmpty()) {
        db.setHostName(host);
        db.setPort(3050);
    }
    db.setUserName(cred.usuario);
    db.setPassword(cred.contrasena);
    if (db.open())
        return db;
    const QString texto = db.lastError().text();
    QString motivo;
    if (host.isEmpty()) {
        // The driver keeps only the SQLCODE; the engine's own numbers tell a
        // file held by another program from a damaged one.
        try {
            motivo = Firebird::diagnosticaApertura(ruta, cred.usuario, cred.contrasena).causa(ruta);
        } catch (const ErrorBD &) {
            // No client library to ask: the driver's text stands.
        }
    }
    falla(motivo.isEmpty() ? texto : motivo, motivo);
    return db;
}

TDMcx::TDMcx(const QString &rutaAplicacion, QObject *parent) : QObject(parent)
{
    if (!rutaAplicacion.isEmpty())
        fijaRutaAplicacion(rutaAplicacion);
    else
        RutaAplicacion(); // the executable's folder
    const QSqlDatabase db = abreArchivo(kConexion, Rutas::baseDatos(), &m_error, {}, &m_causa);
    m_abierta = db.isOpen();
    if (m_abierta) {
        m_error.clear();
        m_causa.clear();
    }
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
