#include "core/firebird/conexion.h"

#include "core/platform/configuracion.h"
#include "core/platform/errorbd.h"
#include "core/firebird/estadofb.h"
#include "core/firebird/firebird.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>

#include <ibase.h>

#include <atomic>
#include <vector>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <dlfcn.h>
#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

const QString TDMcx::kConexion = QStringLiteral("virko");

TDMcx *DMcx = nullptr;

namespace
{
// Set from the settings before each open to a server; read by the attach
// below. Local opens ignore both.
std::atomic<bool> g_compresion{false};
std::atomic<int> g_espera{Configuracion::Destino{}.espera};

// The status codes of this thread's last attach through the driver: the
// driver keeps only the SQLCODE, and attaching again to learn them would
// wait for a silent server a second time.
struct UltimaUnion {
    bool vista = false;
    QList<qint64> gds;
};
thread_local UltimaUnion t_union;

constexpr qint64 kRechazada = 335544421; // isc_connect_reject

// A failed attach to a server, in the user's words: isc_connect_reject
// comes both from a server that did not answer in time and from something
// at that port that doesn't speak Firebird's protocol; the time it took
// tells them apart.
QString motivoRemoto(const ErrorBD &e, const QString &host, int puerto, const QString &ruta,
                     qint64 milisegundos, int espera)
{
    if (e.gds().contains(kRechazada)) {
        if (milisegundos + 500 >= qint64(espera) * 1000)
            return QStringLiteral("El servidor de base de datos en %1:%2 no contestó en %3 "
                                  "segundos. Revise que en esa dirección y puerto esté el "
                                  "servidor Firebird de VIRKO y que la red funcione "
                                  "(TIPOCONEXION/EsperaConexion en virko.ini fija cuánto se "
                                  "espera).")
                .arg(host)
                .arg(puerto)
                .arg(espera);
        return QStringLiteral("En %1:%2 contesta un programa, pero no es un servidor Firebird. "
                              "Revise TIPOCONEXION/Servidor y TIPOCONEXION/Puerto en virko.ini.")
            .arg(host)
            .arg(puerto);
    }
    return e.causaRemota(host, puerto, ruta);
}
} // namespace

#ifdef Q_OS_UNIX
// Qt's driver builds the attach parameters itself and passes no extra ones,
// so compression of the traffic (a client-side choice of Firebird's) is
// asked for here: the executable exports this function, the driver's call
// binds to it, and it hands the call on to the client library with the
// "WireCompression=true" configuration item added. Opens of a local file
// ignore the item.
extern "C" __attribute__((visibility("default"))) ISC_STATUS ISC_EXPORT
isc_attach_database(ISC_STATUS *estado, short largoNombre, const ISC_SCHAR *nombre,
                    isc_db_handle *base, short largoDpb, const ISC_SCHAR *dpb)
{
    using Fn = ISC_STATUS (*)(ISC_STATUS *, short, const ISC_SCHAR *, isc_db_handle *, short,
                              const ISC_SCHAR *);
    static Fn real = nullptr;
    if (!real) {
        // The driver is a plugin whose client library is not in the global
        // scope: asked by its name, it gives its own function.
        const QString local = Firebird::bibliotecaLocal();
        void *biblioteca =
            dlopen(local.isEmpty() ? "libfbclient.so.2" : QFile::encodeName(local).constData(),
                   RTLD_NOW | RTLD_NOLOAD);
        if (!biblioteca)
            biblioteca = dlopen("libfbclient.so.2", RTLD_NOW);
        if (biblioteca)
            real = reinterpret_cast<Fn>(dlsym(biblioteca, "isc_attach_database"));
    }
    if (!real) {
        estado[0] = isc_arg_gds;
        estado[1] = isc_unavailable;
        estado[2] = isc_arg_end;
        return estado[1];
    }
    std::vector<char> nuevo;
    if (largoDpb > 0) {
        nuevo.assign(dpb, dpb + largoDpb);
    } else {
        nuevo.push_back(static_cast<char>(isc_dpb_version1));
    }
    if (g_compresion.load()) {
        static const char kItem[] = "WireCompression=true";
        nuevo.push_back(static_cast<char>(isc_dpb_config));
        nuevo.push_back(static_cast<char>(sizeof kItem - 1));
        nuevo.insert(nuevo.end(), kItem, kItem + sizeof kItem - 1);
    }
    // Without it a server that takes the call and says nothing holds the
    // open for Firebird's 180 seconds.
    const quint32 espera = quint32(g_espera.load());
    nuevo.push_back(static_cast<char>(isc_dpb_connect_timeout));
    nuevo.push_back(4);
    for (int i = 0; i < 4; ++i)
        nuevo.push_back(static_cast<char>((espera >> (8 * i)) & 0xFF));
    const ISC_STATUS r =
        real(estado, largoNombre, nombre, base, static_cast<short>(nuevo.size()), nuevo.data());
    t_union.vista = true;
    t_union.gds = r ? EstadoFb::codigos(estado) : QList<qint64>();
    return r;
}
#endif

QString TDMcx::servidorSinRespuesta(const QString &host, int puerto, const QString &ruta,
                                   const QString &usuario, const QString &contrasena, int espera)
{
    if (!alcanzable(host, puerto, espera * 1000))
        return motivoRemoto(ErrorBD(QString(), -902, {kRechazada}), host, puerto, ruta,
                            qint64(espera) * 1000, espera);
    QElapsedTimer reloj;
    reloj.start();
    const ErrorBD e = Firebird::diagnosticaApertura(
        QStringLiteral("%1/%2:%3").arg(host).arg(puerto).arg(ruta), usuario, contrasena, espera);
    if (!e.gds().contains(kRechazada))
        return {};
    return motivoRemoto(e, host, puerto, ruta, reloj.elapsed(), espera);
}

bool TDMcx::alcanzable(const QString &host, int puerto, int milisegundos)
{
#ifdef Q_OS_UNIX
    addrinfo pista{};
    pista.ai_family = AF_UNSPEC;
    pista.ai_socktype = SOCK_STREAM;
    addrinfo *lista = nullptr;
    if (getaddrinfo(host.toUtf8().constData(), QByteArray::number(puerto).constData(), &pista,
                    &lista) != 0)
        return false;
    bool ok = false;
    for (addrinfo *a = lista; a && !ok; a = a->ai_next) {
        const int s =
            socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol);
        if (s < 0)
            continue;
        if (::connect(s, a->ai_addr, a->ai_addrlen) == 0) {
            ok = true;
        } else if (errno == EINPROGRESS) {
            pollfd p{s, POLLOUT, 0};
            if (poll(&p, 1, milisegundos) == 1) {
                int error = 0;
                socklen_t largo = sizeof error;
                ok = getsockopt(s, SOL_SOCKET, SO_ERROR, &error, &largo) == 0 && error == 0;
            }
        }
        ::close(s);
    }
    freeaddrinfo(lista);
    return ok;
#else
    Q_UNUSED(host);
    Q_UNUSED(puerto);
    Q_UNUSED(milisegundos);
    return true;
#endif
}

QSqlDatabase TDMcx::abreArchivo(const QString &nombreConexion, const QString &ruta, QString *error,
                                const QString &host, QString *causa, int puerto)
{
    const auto falla = [&](const QString &texto, const QString &motivo) {
        if (error)
            *error = texto;
        if (causa)
            *causa = motivo;
    };
    Configuracion::Credenciales cred;
    Configuracion::Destino destino;
    try {
        // An unsafe lock folder or an unreadable settings file stops every
        // open: the driver is not even loaded.
        Firebird::prepara();
        cred = Configuracion::credenciales();
        if (!host.isEmpty())
            destino = Configuracion::destino();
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
    if (!host.isEmpty() && !alcanzable(host, puerto, qMin(3000, destino.espera * 1000))) {
        const QString motivo =
            ErrorBD(QString(), -902, {335544721}).causaRemota(host, puerto, ruta);
        falla(motivo, motivo);
        return db;
    }
    db.setDatabaseName(ruta);
    if (!host.isEmpty()) {
        db.setHostName(host);
        db.setPort(puerto);
        g_compresion = destino.compresion;
        g_espera = destino.espera;
    }
    db.setUserName(cred.usuario);
    db.setPassword(cred.contrasena);
    t_union = {};
    QElapsedTimer reloj;
    reloj.start();
    if (db.open())
        return db;
    const qint64 tardo = reloj.elapsed();
    const QString texto = db.lastError().text();
    QString motivo;
    // The driver keeps only the SQLCODE; the engine's own numbers tell a
    // file held by another program from a damaged one, a wrong password
    // from a server that is not running. The attach above kept them; where
    // it could not, the open is repeated through the client library.
    try {
        const ErrorBD e =
            t_union.vista
                ? ErrorBD(texto, -902, t_union.gds)
                : Firebird::diagnosticaApertura(
                      host.isEmpty() ? ruta
                                     : QStringLiteral("%1/%2:%3").arg(host).arg(puerto).arg(ruta),
                      cred.usuario, cred.contrasena, g_espera);
        motivo =
            host.isEmpty() ? e.causa(ruta) : motivoRemoto(e, host, puerto, ruta, tardo, g_espera);
    } catch (const ErrorBD &) {
        // No client library to ask: the driver's text stands.
    }
    falla(motivo.isEmpty() ? texto : motivo, motivo);
    return db;
}

QSqlDatabase TDMcx::abreCopia(const QString &conexion, const QString &nombreConexion)
{
    QSqlDatabase db = QSqlDatabase::cloneDatabase(conexion, nombreConexion);
    if (db.isValid() && (db.hostName().isEmpty() || alcanzable(db.hostName(), db.port())))
        db.open();
    return db;
}

TDMcx::TDMcx(const QString &rutaAplicacion, QObject *parent) : QObject(parent)
{
    if (!rutaAplicacion.isEmpty())
        fijaRutaAplicacion(rutaAplicacion);
    else
        RutaAplicacion(); // the executable's folder
    abre();
}

void TDMcx::abre()
{
    Configuracion::Destino destino;
    try {
        destino = Configuracion::destino();
    } catch (const ErrorBD &e) {
        m_error = m_causa = e.mensaje();
        m_abierta = false;
        return;
    }
    m_servidor = destino.servidor;
    const QSqlDatabase db =
        destino.remota() ? abreArchivo(kConexion, destino.rutaBD, &m_error, destino.servidor,
                                       &m_causa, destino.puerto)
                         : abreArchivo(kConexion, Rutas::baseDatos(), &m_error, {}, &m_causa);
    m_abierta = db.isOpen();
    if (m_abierta) {
        m_error.clear();
        m_causa.clear();
    }
}

bool TDMcx::reconecta()
{
    {
        QSqlDatabase db = QSqlDatabase::database(kConexion, false);
        if (db.isValid() && db.isOpen()) {
            db.close();
        }
    }
    QSqlDatabase db = QSqlDatabase::database(kConexion, false);
    if (!db.isValid()) {
        abre();
        return m_abierta;
    }
    // The same Qt connection (and the queries made on it) opens again.
    if (!m_servidor.isEmpty() &&
        !alcanzable(db.hostName(), db.port(), qMin(3000, g_espera * 1000))) {
        m_causa = m_error = ErrorBD(QString(), -902, {335544721})
                                .causaRemota(db.hostName(), db.port(), db.databaseName());
        m_abierta = false;
        return false;
    }
    t_union = {};
    QElapsedTimer reloj;
    reloj.start();
    m_abierta = db.open();
    if (m_abierta) {
        m_error.clear();
        m_causa.clear();
        m_perdida = false;
    } else {
        m_error = db.lastError().text();
        m_causa.clear();
        if (t_union.vista && !m_servidor.isEmpty())
            m_causa = motivoRemoto(ErrorBD(m_error, -902, t_union.gds), db.hostName(), db.port(),
                                   db.databaseName(), reloj.elapsed(), g_espera);
    }
    return m_abierta;
}

void TDMcx::asegura()
{
    if (!m_perdida)
        return;
    if (!reconecta())
        throw ErrorBD(m_causa.isEmpty() ? m_error : m_causa, -902, {335544721});
    m_perdida = false;
}

QString TDMcx::tipoConexion() const
{
    return m_servidor.isEmpty() ? QStringLiteral("Tipo de conexión: PC LOCAL")
                                : QStringLiteral("Tipo de conexión: RED ") + m_servidor;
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
