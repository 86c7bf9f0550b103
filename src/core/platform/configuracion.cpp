/*
 * Works out where the application keeps its files, then reads and saves the settings found there.
 * The data paths and the settings path are built from one remembered folder, so a caller that
 * wants another folder must set it before the first setting is read. Reads open the settings file
 * again on each call and cache nothing; saves load it for writing, change keys on that copy and
 * call guarda() last. Values that decide the connection or the statement text let a Fallo reach
 * the caller, while window conveniences catch it and fall back to a default or an empty text.
 */
#include "core/platform/configuracion.h"

#include "core/platform/fallo.h"
#include "core/platform/ini.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <variant>

namespace
{
// The one shared copy of the folder, handed out by reference so that fijaRutaAplicacion() can
// assign it and RutaAplicacion() read it. Empty means not chosen yet. Being a local static, it is
// ready on first use, whatever the start-up order.
QString &ruta()
{
    static QString r;
    return r;
}

// Read anew each time, as the file may change while the application runs.
// A missing file or key gives the default; an unreadable file throws.
QString valor(const QString &seccion, const QString &clave, const QString &porDefecto = {})
{
    // The default replaces only an absent key; a key that is there keeps its own value. Callers
    // that tolerate surrounding spaces trim the result themselves.
    return ArchivoIni::lee(Rutas::configuracion()).valor(seccion, clave).value_or(porDefecto);
}

const QString kBaseDatos = QStringLiteral("BASEDATOS");
const QString kInstalacion = QStringLiteral("INSTALACION");
const QString kTipoConexion = QStringLiteral("TIPOCONEXION");
const QString kVentanas = QStringLiteral("VENTANAS");
// A key inside VENTANAS, unlike the four section names above.
const QString kGraficaHistoria = QStringLiteral("GraficaHistoria");
} // namespace

QString RutaAplicacion()
{
    // The default is chosen once and then kept, so a later change of XDG_DATA_HOME has no effect.
    // Rutas::instalada() and Rutas::datosUsuario() must not call RutaAplicacion(), or this first
    // call would recurse.
    if (ruta().isEmpty())
        fijaRutaAplicacion(Rutas::instalada() ? Rutas::datosUsuario()
                                              : QCoreApplication::applicationDirPath());
    return ruta();
}

void fijaRutaAplicacion(const QString &carpeta)
{
    // Made absolute so that a later change of working directory can't move the data. cleanPath()
    // drops a trailing separator except for the root, hence the check before adding one: "/srv/x/"
    // and "/srv/x" both end as "/srv/x/", and "/" stays "/".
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
    // mkpath() also succeeds when the folder already exists, so this can be called before each
    // use.
    if (!QDir().mkpath(carpeta))
        throw Fallo::archivo(QStringLiteral("No se pudo crear la carpeta \"%1\".")
                                   .arg(QDir::toNativeSeparators(carpeta)));
    return carpeta;
}

QString Rutas::compartida()
{
    // /usr/bin/virko finds /usr/share/virko; an unpacked or relocated tree
    // finds its own, so nothing depends on the prefix.
    const QDir dir(QCoreApplication::applicationDirPath() + QStringLiteral("/../share/virko"));
    // The template file is the marker, not the folder: a share/virko without virko.ini still
    // counts as a build tree. instalada(), and through it the default application folder, depends
    // on this test.
    if (!dir.exists(QStringLiteral("virko.ini")))
        return {};
    return QDir::cleanPath(dir.absolutePath()) + QLatin1Char('/');
}

bool Rutas::instalada()
{
    return !compartida().isEmpty();
}

QString Rutas::datosUsuario()
{
    QString base = qEnvironmentVariable("XDG_DATA_HOME");
    // A relative value is invalid and is ignored, as the XDG rules say.
    if (base.isEmpty() || QDir::isRelativePath(base))
        base = QDir::homePath() + QStringLiteral("/.local/share");
    return QDir::cleanPath(base + QStringLiteral("/virko")) + QLatin1Char('/');
}

Configuracion::Credenciales Configuracion::credenciales()
{
    // The user has a default but the password has none, so an absent password comes back empty.
    return {valor(kBaseDatos, QStringLiteral("Usuario"), QStringLiteral("SYSDBA")),
            valor(kBaseDatos, QStringLiteral("Contrasena"))};
}

QString Configuracion::claveEntidad()
{
    return valor(kInstalacion, QStringLiteral("ClaveEntidad"), QStringLiteral("12")).trimmed();
}

QString Configuracion::prefijoClues()
{
    // Upper-cased here, so "gr" in the file passes the capitals-only check in validaInstalacion().
    return valor(kInstalacion, QStringLiteral("PrefijoClues"), QStringLiteral("GR"))
        .trimmed()
        .toUpper();
}

namespace
{
// The list of years, or the message that says why the value is not one.
std::variant<QStringList, QString> leeAnios()
{
    // Read without valor() because an absent key and an empty one differ here: absent gives 2024,
    // while empty splits into one blank part and is refused.
    const std::optional<QString> texto =
        ArchivoIni::lee(Rutas::configuracion()).valor(kInstalacion, QStringLiteral("Anios"));
    if (!texto)
        return QStringList{QStringLiteral("2024")};
    static const QRegularExpression cuatroDigitos(QStringLiteral("^[0-9]{4}$"));
    QStringList anios;
    for (const QString &parte : texto->split(QLatin1Char(','))) {
        const QString anio = parte.trimmed();
        // Spaces around a year are accepted, so "2025, 2024" gives two years in that order.
        // "2025,2025" fails on the repeat and "2025," on the blank last part; one bad part rejects
        // the whole list.
        if (!cuatroDigitos.match(anio).hasMatch() || anios.contains(anio))
            return QStringLiteral("La lista de años de la instalación (Anios = \"%1\") no es "
                                  "válida: deben ser años de cuatro dígitos separados por comas, "
                                  "sin repetir, por ejemplo 2025,2024. Corrija el archivo %2.")
                .arg(recortaParaMensaje(*texto), QDir::toNativeSeparators(Rutas::configuracion()));
        anios << anio;
    }
    return anios;
}
} // namespace

QStringList Configuracion::anios()
{
    auto r = leeAnios();
    // Turns the message into a Fallo of the format class; validaInstalacion() returns the same
    // text without throwing.
    if (auto *mensaje = std::get_if<QString>(&r))
        throw Fallo::formato(*mensaje);
    return std::get<QStringList>(std::move(r));
}

QString Configuracion::validaInstalacion()
{
    // Both values end up inside statement text, so anything but two digits
    // and two letters is refused before the first statement runs.
    static const QRegularExpression dosDigitos(QStringLiteral("^[0-9]{2}$"));
    static const QRegularExpression dosLetras(QStringLiteral("^[A-Z]{2}$"));
    QString clave;
    QString prefijo;
    std::variant<QStringList, QString> anios;
    // All three reads stay inside the try, since an unreadable file can make any of them throw.
    // The checks below then run in order and only the first problem is reported.
    try {
        clave = claveEntidad();
        prefijo = prefijoClues();
        anios = leeAnios();
    } catch (const Fallo &e) {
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
    if (auto *mensaje = std::get_if<QString>(&anios))
        return *mensaje;
    return {};
}

// The hosts only fill the connection settings window; they are not worth a
// second message when the file has become unreadable after start-up (the
// save that follows reports it).
static QString host(const QString &clave, const QString &porDefecto)
{
    try {
        return valor(kTipoConexion, clave, porDefecto);
    } catch (const Fallo &) {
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

static int entero(const QString &clave, int porDefecto, int minimo, int maximo)
{
    // Read with no default, so an absent key and a blank one both take porDefecto. Other text must
    // be a whole number within both limits, which are included: for the port, 65535 passes, while
    // 70000 and "3050x" throw.
    const QString texto = valor(kTipoConexion, clave).trimmed();
    if (texto.isEmpty())
        return porDefecto;
    bool ok = false;
    const int n = texto.toInt(&ok);
    if (!ok || n < minimo || n > maximo)
        throw Fallo(
            QStringLiteral("El valor de TIPOCONEXION/%1 (\"%2\") no es válido: debe ser un "
                           "número de %3 a %4. Corrija el archivo %5.")
                .arg(clave, recortaParaMensaje(texto))
                .arg(minimo)
                .arg(maximo)
                .arg(QDir::toNativeSeparators(Rutas::configuracion())));
    return n;
}

int Configuracion::puerto()
{
    return entero(QStringLiteral("Puerto"), 3050, 1, 65535);
}

QString Configuracion::rutaRed()
{
    // The alias that scripts/servidor and the office's service serve.
    return host(QStringLiteral("RutaRed"), QStringLiteral("virko"));
}

QString Configuracion::rutaWeb()
{
    return host(QStringLiteral("RutaWeb"), QStringLiteral("C:\\Norvela\\ORBEL.FDB"));
}

Configuracion::Destino Configuracion::destino()
{
    Destino d;
    d.servidor = valor(kTipoConexion, QStringLiteral("Servidor")).trimmed();
    // A local database stops here, before the port and the wait are read, so a bad number in
    // either can't block it. The remaining fields keep the struct's defaults.
    if (!d.remota())
        return d;
    d.puerto = puerto();
    d.rutaBD = valor(kTipoConexion, QStringLiteral("RutaBD")).trimmed();
    // A blank path counts as absent, which the default of valor() alone would not cover.
    if (d.rutaBD.isEmpty())
        d.rutaBD = QStringLiteral("C:\\Norvela\\VIRKOVac.FDB");
    const QString compresion =
        valor(kTipoConexion, QStringLiteral("WireCompression")).trimmed().toLower();
    // Lower-cased first, so "SI" and "True" also switch compression on; other text, or no key,
    // leaves it off. The accented form needs QStringLiteral because QLatin1String would read its
    // UTF-8 bytes as two separate characters.
    d.compresion = compresion == QLatin1String("1") || compresion == QLatin1String("true") ||
                   compresion == QLatin1String("si") || compresion == QStringLiteral("sí");
    d.espera = esperaConexion();
    return d;
}

int Configuracion::esperaConexion()
{
    // Takes the default from the struct itself, so the 10 seconds are written in one place.
    return entero(QStringLiteral("EsperaConexion"), Destino{}.espera, 1, 300);
}

int Configuracion::esperaBloqueo()
{
    return entero(QStringLiteral("EsperaBloqueo"), 5, 1, 60);
}

void Configuracion::guardaDestino(const QString &servidor, int puerto, const QString &rutaBD,
                                  const QString &usuario)
{
    // The keys are changed on one copy and saved together, so server, port and path go out in a
    // single save. The port must already lie between 1 and 65535, since puerto() throws on
    // anything else at the next read.
    ArchivoIni ini = ArchivoIni::lee(Rutas::configuracion(), ArchivoIni::Para::Escribir);
    ini.fija(kTipoConexion, QStringLiteral("Servidor"), servidor);
    ini.fija(kTipoConexion, QStringLiteral("Puerto"), QString::number(puerto));
    ini.fija(kTipoConexion, QStringLiteral("RutaBD"), rutaBD);
    // An empty name leaves the remembered one in place rather than blanking it.
    if (!usuario.isEmpty())
        ini.fija(kTipoConexion, QStringLiteral("Usuario"), usuario);
    ini.guarda();
}

QString Configuracion::usuarioServidor()
{
    try {
        const ArchivoIni ini = ArchivoIni::lee(Rutas::configuracion());
        // Both lookups use the same loaded copy, so they can't see two states of the file. A
        // present but empty name falls through to BASEDATOS, and there is no SYSDBA default as in
        // credenciales().
        if (const auto u = ini.valor(kTipoConexion, QStringLiteral("Usuario")); u && !u->isEmpty())
            return *u;
        return ini.valor(kBaseDatos, QStringLiteral("Usuario")).value_or(QString());
    } catch (const Fallo &) {
        return {};
    }
}

QString Configuracion::usuarioRecordado()
{
    try {
        return valor(kTipoConexion, QStringLiteral("Usuario")).trimmed();
    } catch (const Fallo &) {
        return {};
    }
}

void Configuracion::guardaUsuarioServidor(const QString &usuario)
{
    ArchivoIni ini = ArchivoIni::lee(Rutas::configuracion(), ArchivoIni::Para::Escribir);
    ini.fija(kTipoConexion, QStringLiteral("Usuario"), usuario);
    ini.guarda();
}

QString Configuracion::contrasenaEnArchivo()
{
    return valor(kBaseDatos, QStringLiteral("Contrasena"));
}

void Configuracion::quitaContrasena()
{
    ArchivoIni ini = ArchivoIni::lee(Rutas::configuracion(), ArchivoIni::Para::Escribir);
    // Saves only when quita() reports true, so the file isn't rewritten for nothing.
    if (ini.quita(kBaseDatos, QStringLiteral("Contrasena")))
        ini.guarda();
}

bool Configuracion::muestraHistoria()
{
    try {
        // Only an exact "0" hides the history; other text shows it.
        return valor(kVentanas, kGraficaHistoria, QStringLiteral("1")) != QStringLiteral("0");
    } catch (const Fallo &) {
        return true;
    }
}

void Configuracion::guardaMuestraHistoria(bool si)
{
    ArchivoIni ini = ArchivoIni::lee(Rutas::configuracion(), ArchivoIni::Para::Escribir);
    ini.fija(kVentanas, kGraficaHistoria, si ? QStringLiteral("1") : QStringLiteral("0"));
    ini.guarda();
}

QString Configuracion::recuerdoVentana(const QString &clave)
{
    try {
        return valor(kVentanas, clave);
    } catch (const Fallo &) {
        return {};
    }
}

void Configuracion::guardaRecuerdoVentana(const QString &clave, const QString &valor)
{
    // The parameter hides the function valor() in this body. The load is inside the try as well:
    // if it throws, nothing is set or saved.
    try {
        ArchivoIni ini = ArchivoIni::lee(Rutas::configuracion(), ArchivoIni::Para::Escribir);
        ini.fija(kVentanas, clave, valor);
        ini.guarda();
    } catch (const Fallo &) {
    }
}

void Configuracion::guardaServidor(const QString &servidor)
{
    // The write keeps every other line, so it starts by reading them.
    ArchivoIni ini = ArchivoIni::lee(Rutas::configuracion(), ArchivoIni::Para::Escribir);
    // Port, path and user stay as stored. An empty server makes destino() return the local
    // database at its next call.
    ini.fija(kTipoConexion, QStringLiteral("Servidor"), servidor);
    ini.guarda();
}
