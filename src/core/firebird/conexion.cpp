#include "core/firebird/conexion.h"

#include "core/platform/configuracion.h"
#include "core/platform/fallo.h"
#include "core/firebird/clientefb.h"
#include "core/firebird/cuenta.h"
#include "core/firebird/estadofb.h"
#include "core/firebird/firebird.h"
#include "core/firebird/unionfb.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSqlDriver>
#include <QSqlError>
#include <QThread>

#include <atomic>

#include <ibase.h>

#ifdef Q_OS_UNIX
#include <cerrno>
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
// The application's connection, the one that heals, and its driver: the SQL
// helpers compare a query's driver with it, also from other threads.
TDMcx *s_sana = nullptr;
std::atomic<const QSqlDriver *> s_driver{nullptr};

constexpr qint64 kPerdida = 335544741; // isc_lost_db_connection
} // namespace

namespace
{
constexpr qint64 kRechazada = 335544421; // isc_connect_reject

// A failed attach to a server, in the user's words: isc_connect_reject
// comes both from a server that did not answer in time and from something
// at that port that doesn't speak Firebird's protocol; the time it took
// tells them apart.
QString motivoRemoto(const Fallo &e, const QString &host, int puerto, const QString &ruta,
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

// Why an open through the driver failed, from the engine's own numbers: the
// driver keeps only the SQLCODE, so the attach is repeated through the
// client library, except after a silent server's full wait (whose numbers
// are known) so as not to wait for it twice.
QString motivoApertura(const QString &texto, const QString &ruta, const UnionFb::Parametros &p,
                       qint64 milisegundos)
{
    try {
        const int espera = p.espera > 0 ? p.espera : 180;
        const Fallo e = p.remota() && milisegundos + 500 >= qint64(espera) * 1000
                              ? Fallo(texto, -902, {kRechazada})
                              : Firebird::diagnosticaApertura(UnionFb::nombre(ruta, p), p.usuario,
                                                              p.contrasena, p.espera);
        return p.remota() ? motivoRemoto(e, p.host, p.puerto, ruta, milisegundos, espera)
                          : e.causa(ruta);
    } catch (const Fallo &) {
        return {}; // no client library to ask: the driver's text stands
    }
}

// An open of a server's database through the client library first: its
// failure carries the engine's numbers (the driver keeps only the SQLCODE),
// so a server that is silent or speaks another protocol is called once and
// waited for once. "" when the attach works.
// The same attach learns what the account may do, so that the driver's
// attach takes its role (VIRKO_ENCARGADO before VIRKO_CAPTURA); an account
// with neither is refused here, with the reason.
QString pruebaRemota(const QString &ruta, UnionFb::Parametros &p, TDMcx::Apertura *apertura)
{
    QElapsedTimer reloj;
    reloj.start();
    isc_db_handle h = 0;
    try {
        h = UnionFb::une(ruta, p);
        Cuenta::Permiso permiso = Cuenta::Permiso::Administrador;
        if (p.buscaRol)
            permiso = UnionFb::permisoDe(h);
        UnionFb::separa(h);
        if (apertura)
            apertura->permiso = permiso;
        if (permiso == Cuenta::Permiso::Ninguno)
            return QStringLiteral("La cuenta %1 no tiene permisos en la base \"%2\" del servidor "
                                  "%3 (no tiene el rol %4 ni %5). Pida a la persona encargada del "
                                  "servidor que le dé uno.")
                .arg(Cuenta::normaliza(p.usuario), ruta, p.host, Cuenta::rolCaptura(),
                     Cuenta::rolEncargado());
        if (p.buscaRol)
            p.rol = Cuenta::rol(permiso);
        if (p.conCuenta)
            Cuenta::recuerdaPermiso(permiso);
        return {};
    } catch (const Fallo &e) {
        UnionFb::separa(h);
        if (apertura)
            apertura->tipo = e.tipo();
        if (p.conCuenta && e.tipo() == Fallo::Tipo::Contrasena)
            return QStringLiteral("El servidor %1 rechazó el usuario o la contraseña.").arg(p.host);
        const QString motivo =
            motivoRemoto(e, p.host, p.puerto, ruta, reloj.elapsed(), p.espera > 0 ? p.espera : 180);
        return motivo.isEmpty() ? e.mensaje() : motivo;
    }
}
} // namespace

QString TDMcx::motivoServidor(const Fallo &e, const QString &host, int puerto,
                              const QString &ruta, qint64 milisegundos, int espera)
{
    return motivoRemoto(e, host, puerto, ruta, milisegundos, espera > 0 ? espera : 180);
}

QString TDMcx::servidorSinRespuesta(const QString &host, int puerto, const QString &ruta,
                                   const QString &usuario, const QString &contrasena, int espera)
{
    if (!alcanzable(host, puerto, espera * 1000))
        return motivoRemoto(Fallo(QString(), -902, {kRechazada}), host, puerto, ruta,
                            qint64(espera) * 1000, espera);
    QElapsedTimer reloj;
    reloj.start();
    const Fallo e = Firebird::diagnosticaApertura(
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
                                const QString &host, QString *causa, int puerto,
                                const Cuenta::Ingreso *como, Apertura *apertura)
{
    const auto falla = [&](const QString &texto, const QString &motivo) {
        if (error)
            *error = texto;
        if (causa)
            *causa = motivo;
    };
    UnionFb::Parametros p;
    try {
        // An unsafe lock folder or an unreadable settings file stops every
        // open: the driver is not even loaded.
        Firebird::prepara();
        p = como && !host.isEmpty() ? UnionFb::conCuenta(*como, host, puerto)
                                    : UnionFb::deConfiguracion(host, puerto);
    } catch (const Fallo &e) {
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
    if (!host.isEmpty() && !alcanzable(host, puerto, qMin(3000, p.espera * 1000))) {
        const QString motivo =
            Fallo(QString(), -902, {335544721}).causaRemota(host, puerto, ruta);
        falla(motivo, motivo);
        return db;
    }
    if (apertura)
        apertura->usuario = p.usuario;
    if (!host.isEmpty()) {
        if (const QString motivo = pruebaRemota(ruta, p, apertura); !motivo.isEmpty()) {
            falla(motivo, motivo);
            return db;
        }
    }
    UnionFb::preparaDriver(db, ruta, p);
    QElapsedTimer reloj;
    reloj.start();
    if (db.open())
        return db;
    const qint64 tardo = reloj.elapsed();
    const QString texto = db.lastError().text();
    const QString motivo = motivoApertura(texto, ruta, p, tardo);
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
    if (!s_sana)
        s_sana = this;
    abre();
}

void TDMcx::abre()
{
    Configuracion::Destino destino;
    try {
        destino = Configuracion::destino();
    } catch (const Fallo &e) {
        m_error = m_causa = e.mensaje();
        m_abierta = false;
        return;
    }
    m_servidor = destino.servidor;
    Apertura a;
    const QSqlDatabase db =
        destino.remota() ? abreArchivo(kConexion, destino.rutaBD, &m_error, destino.servidor,
                                       &m_causa, destino.puerto, nullptr, &a)
                         : abreArchivo(kConexion, Rutas::baseDatos(), &m_error, {}, &m_causa);
    m_usuario = a.usuario;
    m_permiso = a.permiso;
    m_claveRechazada = a.tipo == Fallo::Tipo::Contrasena;
    m_abierta = db.isOpen();
    if (m_abierta) {
        m_error.clear();
        m_causa.clear();
    }
    if (s_sana == this)
        s_driver = Zcx().driver();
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
    UnionFb::Parametros p;
    try {
        p = UnionFb::deConfiguracion(m_servidor, db.port());
    } catch (const Fallo &e) {
        m_error = m_causa = e.mensaje();
        m_abierta = false;
        return false;
    }
    if (!m_servidor.isEmpty() &&
        !alcanzable(db.hostName(), db.port(), qMin(3000, p.espera * 1000))) {
        m_causa = m_error = Fallo(QString(), -902, {335544721})
                                .causaRemota(db.hostName(), db.port(), db.databaseName());
        m_abierta = false;
        return false;
    }
    if (!m_servidor.isEmpty()) {
        Apertura a;
        if (const QString motivo = pruebaRemota(db.databaseName(), p, &a); !motivo.isEmpty()) {
            m_causa = m_error = motivo;
            m_abierta = false;
            return false;
        }
        m_permiso = a.permiso;
    }
    QElapsedTimer reloj;
    reloj.start();
    m_abierta = db.open();
    if (m_abierta) {
        m_error.clear();
        m_causa.clear();
        m_perdida = false;
    } else {
        m_error = db.lastError().text();
        m_causa = motivoApertura(m_error, db.databaseName(), p, reloj.elapsed());
    }
    return m_abierta;
}

void TDMcx::asegura()
{
    if (!m_perdida)
        return;
    if (!reconecta()) {
        m_perdida = true;
        const Fallo aviso = avisoPerdida(m_causa.isEmpty() ? m_error : m_causa);
        throw Fallo(aviso.mensaje(), -902, {335544721});
    }
    m_perdida = false;
}

Fallo TDMcx::avisoPerdida(const QString &causa) const
{
    QString texto =
        QStringLiteral("Se perdió la conexión con el servidor %1; se intentará de nuevo")
            .arg(m_servidor);
    if (!causa.isEmpty())
        texto += QStringLiteral("\n\n") + causa;
    return Fallo(texto, -902, {kPerdida});
}

TDMcx *TDMcx::sana()
{
    return s_sana;
}

void TDMcx::antesDeSentencia(const QSqlDriver *driver)
{
    if (!driver || driver != s_driver.load() || !s_sana || !s_sana->m_perdida ||
        QThread::currentThread() != s_sana->thread())
        return;
    s_sana->asegura();
}

bool TDMcx::perdidaEn(const QSqlDriver *driver)
{
    if (!driver || driver != s_driver.load() || !s_sana || s_sana->m_servidor.isEmpty() ||
        QThread::currentThread() != s_sana->thread())
        return false;
    if (s_sana->m_perdida)
        return true;
    // The driver keeps only the SQLCODE of a failed statement: a question to
    // the attachment itself tells a server gone from a statement's own error.
    const QVariant v = driver->handle();
    if (!v.isValid() || v.metaType() != QMetaType::fromType<isc_db_handle>())
        return false;
    isc_db_handle h = *static_cast<const isc_db_handle *>(v.constData());
    if (!h)
        return false;
    try {
        const ClienteFb::Api &a = ClienteFb::api();
        const char pregunta[] = {isc_info_attachment_id, isc_info_end};
        char respuesta[32] = {};
        ISC_STATUS_ARRAY st{};
        a.infoBase(st, &h, short(sizeof pregunta), pregunta, short(sizeof respuesta), respuesta);
        if (!ClienteFb::fallo(st))
            return false;
    } catch (const Fallo &) {
        return false;
    }
    s_sana->m_perdida = true;
    return true;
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
    if (s_sana == this) {
        s_sana = nullptr;
        s_driver = nullptr;
    }
    if (DMcx == this)
        DMcx = nullptr;
}

QSqlDatabase TDMcx::Zcx() const
{
    return QSqlDatabase::database(kConexion, false);
}
