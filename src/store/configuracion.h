#pragma once
// Application folder and settings. The settings live in one .ini beside the
// executables ("virko.ini"), shared by the window application and the
// console tool.

#include <QString>

// The application's folder with its trailing separator; "Datos", "Envios"
// and "Fbdb" hang from it.
QString RutaAplicacion();
void fijaRutaAplicacion(const QString &carpeta);

namespace Rutas {
QString datos();          // RutaAplicacion + "Datos/"
QString envios();         // RutaAplicacion + "Envios/"
QString fbdb();           // RutaAplicacion + "Fbdb/"
QString baseDatos();      // RutaAplicacion + "Datos/VIRKO24.FDB"
QString configuracion();  // RutaAplicacion + "virko.ini"
// Creates "Envios" when it is missing; throws ErrorBD when it can't.
QString aseguraEnvios();
} // namespace Rutas

namespace Configuracion {

struct Credenciales {
    QString usuario;
    QString contrasena;
};

// Database user and password. The password is never logged nor shown.
Credenciales credenciales();

// Installation constants put into catalogue statements.
QString claveEntidad();  // two digits
QString prefijoClues();  // two letters, upper case

// Empty when both constants are well formed; otherwise the Spanish message
// that explains which one is wrong.
QString validaInstalacion();

// Default hosts offered by the connection settings window.
QString hostRed();
QString hostWeb();

// Writes section TIPOCONEXION, key Servidor, keeping every other entry.
// Throws ErrorBD when the file can't be written.
void guardaServidor(const QString &servidor);

} // namespace Configuracion
