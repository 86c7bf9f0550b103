#pragma once
// Application folder and settings. The settings live in one .ini beside the
// executables ("virko.ini"), shared by the window application and the
// console tool.

#include <QString>
#include <QStringList>

// The application's folder with its trailing separator; "Datos", "Envios"
// and "Fbdb" hang from it.
QString RutaAplicacion();
void fijaRutaAplicacion(const QString &carpeta);

namespace Rutas
{
QString datos();         // RutaAplicacion + "Datos/"
QString envios();        // RutaAplicacion + "Envios/"
QString fbdb();          // RutaAplicacion + "Fbdb/"
QString baseDatos();     // RutaAplicacion + "Datos/VIRKO24.FDB"
QString configuracion(); // RutaAplicacion + "virko.ini"
// Creates "Envios" when it is missing; throws ErrorBD when it can't.
QString aseguraEnvios();
} // namespace Rutas

namespace Configuracion
{

struct Credenciales {
    QString usuario;
    QString contrasena;
};

// Every value comes from virko.ini; a missing file or key gives the default.
// A file that exists but can't be read throws ErrorBD from every getter:
// another state's defaults must never stand in for the installation's own.

// Database user and password. The password is never logged nor shown.
Credenciales credenciales();

// Installation constants put into catalogue statements.
QString claveEntidad(); // two digits
QString prefijoClues(); // two letters, upper case

// The years every year selector offers, in the order they show them: the
// comma-separated four-digit years of INSTALACION/Anios, "2024" alone when
// the key is absent. Throws ErrorBD for a value that is not such a list.
QStringList anios();

// Empty when the settings file can be read and the constants (entity key,
// CLUES prefix, years) are well formed; otherwise the Spanish message that explains what is wrong.
QString validaInstalacion();

// Default hosts offered by the connection settings window.
QString hostRed();
QString hostWeb();

// Writes section TIPOCONEXION, key Servidor, keeping every other line of the
// file as it is. Throws ErrorBD when the file can't be read or written.
void guardaServidor(const QString &servidor);

} // namespace Configuracion
