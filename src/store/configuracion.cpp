#include "store/configuracion.h"

#include "store/errorbd.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSettings>

namespace {
QString &ruta()
{
    static QString r;
    return r;
}

QString valor(const QString &clave, const QString &porDefecto = {})
{
    QSettings ini(Rutas::configuracion(), QSettings::IniFormat);
    return ini.value(clave, porDefecto).toString();
}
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

QString Rutas::datos() { return RutaAplicacion() + QStringLiteral("Datos/"); }
QString Rutas::envios() { return RutaAplicacion() + QStringLiteral("Envios/"); }
QString Rutas::fbdb() { return RutaAplicacion() + QStringLiteral("Fbdb/"); }
QString Rutas::baseDatos() { return datos() + QStringLiteral("VIRKO24.FDB"); }
QString Rutas::configuracion() { return RutaAplicacion() + QStringLiteral("virko.ini"); }

QString Rutas::aseguraEnvios()
{
    const QString carpeta = envios();
    if (!QDir().mkpath(carpeta))
        throw ErrorBD(QStringLiteral("No se pudo crear la carpeta \"%1\".")
                          .arg(QDir::toNativeSeparators(carpeta)));
    return carpeta;
}

Configuracion::Credenciales Configuracion::credenciales()
{
    return {valor(QStringLiteral("BASEDATOS/Usuario"), QStringLiteral("SYSDBA")),
            valor(QStringLiteral("BASEDATOS/Contrasena"))};
}

QString Configuracion::claveEntidad()
{
    return valor(QStringLiteral("INSTALACION/ClaveEntidad"), QStringLiteral("12")).trimmed();
}

QString Configuracion::prefijoClues()
{
    return valor(QStringLiteral("INSTALACION/PrefijoClues"), QStringLiteral("GR")).trimmed().toUpper();
}

QString Configuracion::validaInstalacion()
{
    // Both values end up inside statement text, so anything but two digits
    // and two letters is refused before the first statement runs.
    static const QRegularExpression dosDigitos(QStringLiteral("^[0-9]{2}$"));
    static const QRegularExpression dosLetras(QStringLiteral("^[A-Z]{2}$"));
    if (!dosDigitos.match(claveEntidad()).hasMatch())
        return QStringLiteral("La clave de entidad de la instalación (ClaveEntidad = \"%1\") no es "
                              "válida: deben ser dos dígitos. Corrija el archivo %2.")
            .arg(claveEntidad(), QDir::toNativeSeparators(Rutas::configuracion()));
    if (!dosLetras.match(prefijoClues()).hasMatch())
        return QStringLiteral("El prefijo de CLUES de la instalación (PrefijoClues = \"%1\") no es "
                              "válido: deben ser dos letras. Corrija el archivo %2.")
            .arg(prefijoClues(), QDir::toNativeSeparators(Rutas::configuracion()));
    return {};
}

QString Configuracion::hostRed()
{
    return valor(QStringLiteral("TIPOCONEXION/HostRed"), QStringLiteral("192.168.1.10"));
}

QString Configuracion::hostWeb()
{
    return valor(QStringLiteral("TIPOCONEXION/HostWeb"), QStringLiteral("virko.saludgro.example"));
}

void Configuracion::guardaServidor(const QString &servidor)
{
    const QString archivo = Rutas::configuracion();
    QSettings ini(archivo, QSettings::IniFormat);
    ini.setValue(QStringLiteral("TIPOCONEXION/Servidor"), servidor);
    ini.sync();
    if (ini.status() != QSettings::NoError)
        throw ErrorBD(QStringLiteral("No se pudo escribir el archivo de configuración \"%1\".")
                          .arg(QDir::toNativeSeparators(archivo)));
    // The file holds the database password: keep it to its owner.
    QFile::setPermissions(archivo, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}
