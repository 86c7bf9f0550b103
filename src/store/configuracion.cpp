#include "store/configuracion.h"

#include "store/errorbd.h"
#include "store/ini.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace
{
QString &ruta()
{
    static QString r;
    return r;
}

// Read anew each time, as the file may change while the application runs.
// A missing file or key gives the default; an unreadable file throws.
QString valor(const QString &seccion, const QString &clave, const QString &porDefecto = {})
{
    return ArchivoIni::lee(Rutas::configuracion()).valor(seccion, clave).value_or(porDefecto);
}

const QString kBaseDatos = QStringLiteral("BASEDATOS");
const QString kInstalacion = QStringLiteral("INSTALACION");
const QString kTipoConexion = QStringLiteral("TIPOCONEXION");
} // namespace

QString RutaAplicacion()
{
    if (ruta().isEmpty())
        fijaRutaAplicacion(QCoreApplication::applicationDirPath());
    return ruta();
}

void fijaRutaAplicacion(const QString &carpeta)
{
    QString r = QDir::cleanPath(QFileInfo(carpeta).absoluteFilePath());
    if (!r.endsWith(QLatin1Char('/')))
        r += QLatin1Char('/');
    ruta() = r;
}

QString Rutas::datos()
{
    return RutaAplicacion() + QStringLiteral("Datos/");
}
QString Rutas::envios()
{
    return RutaAplicacion() + QStringLiteral("Envios/");
}
QString Rutas::fbdb()
{
    return RutaAplicacion() + QStringLiteral("Fbdb/");
}
QString Rutas::baseDatos()
{
    return datos() + QStringLiteral("VIRKO24.FDB");
}
QString Rutas::configuracion()
{
    return RutaAplicacion() + QStringLiteral("virko.ini");
}

QString Rutas::aseguraEnvios()
{
    const QString carpeta = envios();
    if (!QDir().mkpath(carpeta))
        throw ErrorBD::archivo(QStringLiteral("No se pudo crear la carpeta \"%1\".")
                                   .arg(QDir::toNativeSeparators(carpeta)));
    return carpeta;
}

Configuracion::Credenciales Configuracion::credenciales()
{
    return {valor(kBaseDatos, QStringLiteral("Usuario"), QStringLiteral("SYSDBA")),
            valor(kBaseDatos, QStringLiteral("Contrasena"))};
}

QString Configuracion::claveEntidad()
{
    return valor(kInstalacion, QStringLiteral("ClaveEntidad"), QStringLiteral("12")).trimmed();
}

QString Configuracion::prefijoClues()
{
    return valor(kInstalacion, QStringLiteral("PrefijoClues"), QStringLiteral("GR"))
        .trimmed()
        .toUpper();
}

QString Configuracion::validaInstalacion()
{
    // Both values end up inside statement text, so anything but two digits
    // and two letters is refused before the first statement runs.
    static const QRegularExpression dosDigitos(QStringLiteral("^[0-9]{2}$"));
    static const QRegularExpression dosLetras(QStringLiteral("^[A-Z]{2}$"));
    QString clave;
    QString prefijo;
    try {
        clave = claveEntidad();
        prefijo = prefijoClues();
    } catch (const ErrorBD &e) {
        return e.mensaje();
    }
    if (!dosDigitos.match(clave).hasMatch())
        return QStringLiteral("La clave de entidad de la instalación (ClaveEntidad = \"%1\") no es "
                              "válida: deben ser dos dígitos. Corrija el archivo %2.")
            .arg(recortaParaMensaje(clave), QDir::toNativeSeparators(Rutas::configuracion()));
    if (!dosLetras.match(prefijo).hasMatch())
        return QStringLiteral("El prefijo de CLUES de la instalación (PrefijoClues = \"%1\") no es "
                              "válido: deben ser dos letras. Corrija el archivo %2.")
            .arg(recortaParaMensaje(prefijo), QDir::toNativeSeparators(Rutas::configuracion()));
    return {};
}

// The hosts only fill the connection settings window; they are not worth a
// second message when the file has become unreadable after start-up (the
// save that follows reports it).
static QString host(const QString &clave, const QString &porDefecto)
{
    try {
        return valor(kTipoConexion, clave, porDefecto);
    } catch (const ErrorBD &) {
        return porDefecto;
    }
}

QString Configuracion::hostRed()
{
    return host(QStringLiteral("HostRed"), QStringLiteral("192.168.1.10"));
}

QString Configuracion::hostWeb()
{
    return host(QStringLiteral("HostWeb"), QStringLiteral("virko.saludgro.example"));
}

void Configuracion::guardaServidor(const QString &servidor)
{
    // The write keeps every other line, so it starts by reading them.
    ArchivoIni ini = ArchivoIni::lee(Rutas::configuracion(), ArchivoIni::Para::Escribir);
    ini.fija(kTipoConexion, QStringLiteral("Servidor"), servidor);
    ini.guarda();
}
