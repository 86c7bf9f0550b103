#pragma once
// Application folder and settings. The settings live in one .ini beside the
// executables ("virko.ini"), shared by the window application and the
// console tool.

#include <QString>
#include <QStringList>

// The application's folder with its trailing separator; "Datos", "Envios"
// and "Fbdb" hang from it. Unless one is set, it is the executable's folder
// in a build tree and the user's data folder (Rutas::datosUsuario) when the
// program runs installed.
QString RutaAplicacion();
void fijaRutaAplicacion(const QString &carpeta);

namespace Rutas
{
QString datos();         // RutaAplicacion + "Datos/"
QString envios();        // RutaAplicacion + "Envios/"
QString fbdb();          // RutaAplicacion + "Fbdb/"
QString baseDatos();     // RutaAplicacion + "Datos/VIRKO24.FDB"
QString configuracion(); // RutaAplicacion + "virko.ini"
// Creates "Envios" when it is missing; throws Fallo when it can't.
QString aseguraEnvios();

// The package's read-only folder (the virko.ini template and the sample
// catalogues), found beside the executable's folder as ../share/virko/;
// empty when the program runs from a build tree.
QString compartida();
bool instalada(); // !compartida().isEmpty()
// $XDG_DATA_HOME/virko/ (~/.local/share/virko/ when it is unset or not an
// absolute path): where an installed program keeps its application folder.
QString datosUsuario();
} // namespace Rutas

namespace Configuracion
{

struct Credenciales {
    QString usuario;
    QString contrasena;
};

// Every value comes from virko.ini; a missing file or key gives the default.
// A file that exists but can't be read throws Fallo from every getter:
// another state's defaults must never stand in for the installation's own.

// Database user and password. The password is never logged nor shown.
Credenciales credenciales();

// Installation constants put into catalogue statements.
QString claveEntidad(); // two digits
QString prefijoClues(); // two letters, upper case

// The years every year selector offers, in the order they show them: the
// comma-separated four-digit years of INSTALACION/Anios, "2024" alone when
// the key is absent. Throws Fallo for a value that is not such a list.
QStringList anios();

// Empty when the settings file can be read and the constants (entity key,
// CLUES prefix, years) are well formed; otherwise the Spanish message that explains what is wrong.
QString validaInstalacion();

// Default hosts offered by the connection settings window.
QString hostRed();
QString hostWeb();

// Where the main connection goes. An empty server is the database file of
// this PC, opened in-process; a host is a Firebird server on that PC of the
// network, at the port, with the path or alias the server knows.
struct Destino {
    QString servidor;        // TIPOCONEXION/Servidor
    int puerto = 3050;       // TIPOCONEXION/Puerto
    QString rutaBD;          // TIPOCONEXION/RutaBD (a path on the server PC)
    bool compresion = false; // TIPOCONEXION/WireCompression: compress the traffic
    // TIPOCONEXION/EsperaConexion: seconds an attach waits for the server to
    // answer before it gives up (Firebird's own default is 180).
    int espera = 10;
    bool remota() const { return !servidor.isEmpty(); }
};
// Throws Fallo when the file can't be read, the port is not a number from
// 1 to 65535 or the wait is not one from 1 to 300 seconds.
Destino destino();
// TIPOCONEXION/EsperaConexion alone, read whatever TIPOCONEXION/Servidor
// says (the server PC's own jobs reach its server by another name).
int esperaConexion();

// Seconds a save waits for another clerk's open transaction on the same row
// before it gives up (TIPOCONEXION/EsperaBloqueo, 1 to 60, default 5).
int esperaBloqueo();

// Database paths on the server offered by the connection settings window
// for the network and internet types, and the port for both.
QString rutaRed();
QString rutaWeb();
int puerto();

// Writes section TIPOCONEXION, keys Servidor, Puerto and RutaBD (and
// Usuario, the server account's name, when one is given), keeping every
// other line of the file as it is. Never a password. Throws Fallo.
void guardaDestino(const QString &servidor, int puerto, const QString &rutaBD,
                   const QString &usuario = {});

// The name a clerk signs in to the server with, as last used:
// TIPOCONEXION/Usuario, else BASEDATOS/Usuario when it is there; "" when
// neither is. An unreadable file reads as "" (the session reports it).
QString usuarioServidor();
// TIPOCONEXION/Usuario alone: set on a PC set up for an account.
QString usuarioRecordado();
void guardaUsuarioServidor(const QString &usuario); // throws Fallo
// BASEDATOS/Contrasena as the file holds it ("" when absent), and its
// removal: with a server the password belongs in the desktop's password
// store, never in the file. quitaContrasena throws Fallo.
QString contrasenaEnArchivo();
void quitaContrasena();

// Writes section TIPOCONEXION, key Servidor, keeping every other line of the
// file as it is. Throws Fallo when the file can't be read or written.
void guardaServidor(const QString &servidor);

// VENTANAS/GraficaHistoria: whether the capture windows show the history of
// the count under the cursor ("1", the default) or not ("0"). An unreadable
// file reads as the default here: a picture is no reason to stop a capture.
bool muestraHistoria();
// Remembers the choice; throws Fallo when the file can't be written.
void guardaMuestraHistoria(bool si);

// What a window remembers between runs in section VENTANAS: a key of its
// own (CarpetaImportar, DivisionAvance), empty until the first save. An
// unreadable file reads as empty, and a save that can't be written is
// dropped: a window's memory is no reason to stop a clerk's work.
QString recuerdoVentana(const QString &clave);
void guardaRecuerdoVentana(const QString &clave, const QString &valor);

} // namespace Configuracion
