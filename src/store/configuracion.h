#pragma once
// Application folder and settings. The settings live in one .ini beside the
// executables ("virko.ini"), shared by the window application and the
// console tool.

#include <QString>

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

// Empty when the settings file can be read and both constants are well
// formed; otherwise the Spanish message that explains what is wrong.
QString validaInstalacion();

// Default hosts offered by the connection settings window.
QString hostRed();
QString hostWeb();

// Writes section TIPOCONEXION, key Servidor, keeping every other line of the
// file as it is. Throws ErrorBD when the file can't be read or written.
void guardaServidor(const QString &servidor);

} // namespace Configuracion
