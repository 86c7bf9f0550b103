// Several clerks on one server: the cost of going through a Firebird server
// on the loopback address instead of opening the file in-process.
//  - saving one unit-month of 229 counts (the capture window's write:
//    prepared once, a transaction with a lock wait, committed), median of
//    200 saves, embedded against loopback;
//  - the SINBA file of a 2,000-unit jurisdiction-month, median of several
//    runs, loopback against embedded (target: at most 1.3 times);
//  - bytes on the wire per save and per SINBA file, with and without
//    WireCompression, counted by a relay between the client and the server;
//  - the same saves and SINBA file signed in as a clerk's account with its
//    role (VIRKO_CAPTURA) against SYSDBA, measured before and after it
//    and saves of the two alternating one by one on two connections open
//    at once (target: within 1.1 times).
// The server is a private one started with scripts/servidor on a free
// loopback port.
//
// bench_red [--unidades N] [--guardados N] [--veces N]

#include "apoyobanco.h"

#include "core/firebird/conexion.h"
#include "core/firebird/cuenta.h"
#include "core/model/almacenunidades.h"
#include "core/model/diccionario.h"
#include "core/model/esquema.h"
#include "core/model/filas.h"
#include "core/model/tabla.h"
#include "core/platform/configuracion.h"
#include "core/platform/fallo.h"
#include "core/reports/sinba.h"
#include "core/sesion.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <memory>
#include <thread>
#include <vector>

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace
{
using Banco::clues;
using Banco::escribe;
using Banco::mediana;

// Builds one count, as text, for each count column of Tabla::biologicos(). The numbers come from
// the caller's generator, so the same seed and the same order of calls give the same data.
QStringList conteosAzar(QRandomGenerator &azar)
{
    QStringList r;
    for (int i = 0; i < Tabla::biologicos().conteos().size(); ++i) {
        // x runs from 0 to 99. With x = 59 the count is "0"; with x = 60 a second draw gives 0 to
        // 4999, so the number of draws per count varies and later values depend on earlier ones.
        const quint32 x = azar.bounded(100u);
        r << QString::number(x < 60 ? 0 : azar.bounded(5000u));
    }
    return r;
}

// Makes a 2024 row whose key comes from the unit's CLUES, the month and the year, so the same unit
// and month give the same key with new counts. Each call moves the generator on by one row's worth
// of draws.
Filas::Fila fila(int unidad, const QString &mes, QRandomGenerator &azar)
{
    // The values are matched to the members of Filas::Fila by position, so they must follow the
    // order in which that struct declares them.
    Filas::Fila f{Filas::idUnidad(clues(unidad), mes, QStringLiteral("2024")),
                  clues(unidad),
                  QStringLiteral("01"),
                  QStringLiteral("001"),
                  mes,
                  QStringLiteral("2024"),
                  conteosAzar(azar),
                  QStringLiteral("A"),
                  QDateTime::currentDateTime()};
    return f;
}

// March 2024 for every unit, in one transaction of the project's writer.
void cargaFilas(int n)
{
    // A fixed seed loads the same counts on each run of the benchmark.
    QRandomGenerator azar(2024);
    AlmacenUnidades g(DMcx->Zcx(), 5);
    for (int i = 0; i < n; ++i)
        if (g.inserta(Tabla::biologicos(), fila(i, QStringLiteral("03"), azar)) != AlmacenUnidades::Resultado::Hecho)
            throw Fallo(QStringLiteral("fila no guardada"));
}

// Lets the kernel choose a port by binding to port 0 and then asking which one was given. The
// socket is closed before returning so that the server can bind that port itself.
int puertoLibre()
{
    const int s = socket(AF_INET, SOCK_STREAM, 0);
    // Zero initialisation leaves sin_port at 0, which is what asks for a free port.
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(s, reinterpret_cast<sockaddr *>(&a), sizeof a);
    // getsockname reads this as the room available and writes back the length used, so it must be
    // set before the call.
    socklen_t largo = sizeof a;
    getsockname(s, reinterpret_cast<sockaddr *>(&a), &largo);
    ::close(s);
    return ntohs(a.sin_port);
}

// A loopback relay that counts the bytes each way.
class Relevo
{
public:
    // Atomic because the copying threads add to them while the measuring thread reads and clears
    // them. The first counts client to server, the second server to client.
    std::atomic<long long> enviados{0}, recibidos{0};

    // Binds and listens before the accepting thread starts, so puerto() is valid and clients can
    // connect as soon as the constructor returns. The destination is a port on the loopback
    // address.
    Relevo(int destino) : m_destino(destino)
    {
        m_escucha = socket(AF_INET, SOCK_STREAM, 0);
        int uno = 1;
        setsockopt(m_escucha, SOL_SOCKET, SO_REUSEADDR, &uno, sizeof uno);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(m_escucha, reinterpret_cast<sockaddr *>(&a), sizeof a);
        socklen_t largo = sizeof a;
        getsockname(m_escucha, reinterpret_cast<sockaddr *>(&a), &largo);
        m_puerto = ntohs(a.sin_port);
        listen(m_escucha, 8);
        // Started last, once the listening socket that the thread uses is ready.
        m_hilo = std::thread([this] { acepta(); });
    }
    // Stops the threads in order: raise the flag, wake the accepting thread, join it, then join
    // the copying threads. The accepting thread must end first because it is the one that adds to
    // m_pares.
    ~Relevo()
    {
        m_fin = true;
        // Wakes the thread blocked in accept(); on Linux, closing the descriptor alone does not
        // interrupt a call already waiting on it.
        shutdown(m_escucha, SHUT_RDWR);
        ::close(m_escucha);
        m_hilo.join();
        // An idle copying thread sees m_fin when its poll() times out, so joining it takes up to
        // about 200 ms.
        for (auto &h : m_pares)
            h.join();
    }
    int puerto() const { return m_puerto; }
    // Meant to be called between operations, from the thread that runs them, so that the next
    // readings hold just the traffic that follows.
    void cero()
    {
        enviados = 0;
        recibidos = 0;
    }

private:
    // Pairs each accepted client with a connection of its own to the server and hands both sockets
    // to a new thread, so several client connections can be open at once.
    void acepta()
    {
        while (!m_fin) {
            const int cliente = accept(m_escucha, nullptr, nullptr);
            // This is also the normal way out: after the destructor's shutdown, accept() fails and
            // the thread ends.
            if (cliente < 0)
                return;
            const int servidor = socket(AF_INET, SOCK_STREAM, 0);
            sockaddr_in a{};
            a.sin_family = AF_INET;
            a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            a.sin_port = htons(static_cast<quint16>(m_destino));
            if (::connect(servidor, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0) {
                ::close(cliente);
                ::close(servidor);
                // A refused connection drops that client alone; the relay goes on accepting
                // others.
                continue;
            }
            // The descriptors are captured by value because these locals end with each turn of the
            // loop, while the thread goes on using them.
            m_pares.emplace_back([this, cliente, servidor] { copia(cliente, servidor); });
        }
    }
    // Carries both directions of one connection in a single thread. Index 0 is the client and 1
    // the server, so 1 - i is the opposite end. When either side closes or fails on reading, both
    // sockets are closed, which passes the disconnection on.
    void copia(int cliente, int servidor)
    {
        char buf[65536];
        pollfd p[2] = {{cliente, POLLIN, 0}, {servidor, POLLIN, 0}};
        while (!m_fin) {
            // The 200 ms limit lets the loop look at m_fin again when no data is moving.
            if (poll(p, 2, 200) <= 0)
                continue;
            for (int i = 0; i < 2; ++i) {
                // Hang-ups and errors go on to read() as well: it first delivers the bytes still
                // pending, then returns 0 or -1, which ends the pair.
                if (!(p[i].revents & (POLLIN | POLLHUP | POLLERR)))
                    continue;
                const ssize_t n = read(p[i].fd, buf, sizeof buf);
                if (n <= 0) {
                    ::close(cliente);
                    ::close(servidor);
                    return;
                }
                (i == 0 ? enviados : recibidos) += n;
                // write() may accept part of the data. If 1000 bytes were read and the first call
                // takes 600, the second sends 400 from buf + 600. The bytes were counted once,
                // when read, so partial writes do not alter the totals.
                for (ssize_t hecho = 0; hecho < n;) {
                    const ssize_t w = write(p[1 - i].fd, buf + hecho, n - hecho);
                    if (w <= 0)
                        return;
                    hecho += w;
                }
            }
        }
    }

    // Kept in host byte order; acepta() converts it when it connects.
    int m_destino;
    int m_escucha = -1;
    int m_puerto = 0;
    std::atomic<bool> m_fin{false};
    std::thread m_hilo;
    // Filled by the accepting thread and read by the destructor once that thread has been joined,
    // so it needs no lock.
    std::vector<std::thread> m_pares;
};

// The byte counts stay at zero in a measurement made without a relay; main() fills them in from a
// separate run through one.
struct Medida {
    double guardado = 0;                 // ms, median
    double sinba = 0;                    // ms, median
    long long bytesGuardado[2] = {0, 0}; // sent, received per save
    long long bytesSinba[2] = {0, 0};
};

// These keys match the rows written by cargaFilas(): jurisdiction 01, March 2024. The saves being
// timed use other months, so they leave the expected number of units in the file unchanged.
Sinba::Opciones opciones()
{
    Sinba::Opciones o;
    o.claveJurisdiccion = QStringLiteral("01");
    o.jurisdiccion = QStringLiteral("BANCO");
    o.claveMes = QStringLiteral("03");
    o.mes = QStringLiteral("MARZO");
    o.anio = QStringLiteral("2024");
    return o;
}

// Saves `guardados` new unit-months of May (then deletes them again, not
// timed), and generates the SINBA file `veces` times.
Medida mide(const QString &carpeta, const QString &mes, int unidades, int guardados, int veces,
            Relevo *relevo)
{
    // Opens with the configuration in force at this moment, so configura() must run before the
    // call. Connecting is not part of the times. The saved rows stay in the table, which is why
    // main() gives each call a month of its own.
    const Sesion sesion(carpeta);
    if (!sesion.abierta())
        throw Fallo(sesion.error());
    Medida m;
    QRandomGenerator azar(7);
    AlmacenUnidades g(DMcx->Zcx());
    QList<double> tiempos;
    QElapsedTimer t;
    // One untimed save prepares the statement, as a window's first one.
    if (g.inserta(Tabla::biologicos(), fila(unidades - 1, mes, azar)) != AlmacenUnidades::Resultado::Hecho)
        throw Fallo(QStringLiteral("no se guardó"));
    // Cleared after the connection and the first save, so neither enters the average bytes per
    // save.
    if (relevo)
        relevo->cero();
    for (int i = 0; i < guardados; ++i) {
        // The remainder keeps off the last unit, already used by the untimed save: with 2,000
        // units, i = 1998 gives unit 1998 and i = 1999 goes back to unit 0. The row is built
        // before the clock restarts, so making the random counts is not timed.
        const Filas::Fila f = fila(i % (unidades - 1), mes, azar);
        t.restart();
        if (g.inserta(Tabla::biologicos(), f) != AlmacenUnidades::Resultado::Hecho)
            throw Fallo(QStringLiteral("no se guardó"));
        tiempos << t.nsecsElapsed() / 1e6;
    }
    if (relevo) {
        // An integer average over the timed saves; the fraction is dropped.
        m.bytesGuardado[0] = relevo->enviados / guardados;
        m.bytesGuardado[1] = relevo->recibidos / guardados;
    }
    m.guardado = mediana(tiempos);
    tiempos.clear();
    Sinba::genera(DMcx->Zcx(), opciones()); // warms the cache
    for (int i = 0; i < veces; ++i) {
        // Cleared before each file, so the bytes kept are those of one file, the last one
        // generated, and not a sum over the runs.
        if (relevo)
            relevo->cero();
        t.restart();
        const Sinba::Resultado r = Sinba::genera(DMcx->Zcx(), opciones());
        tiempos << t.nsecsElapsed() / 1e6;
        // A file with another number of units would make its time meaningless, so the benchmark
        // stops. The check comes after the clock is read.
        if (r.unidades != unidades)
            throw Fallo(QStringLiteral("unidades inesperadas en SINBA"));
        if (relevo) {
            m.bytesSinba[0] = relevo->enviados;
            m.bytesSinba[1] = relevo->recibidos;
        }
    }
    m.sinba = mediana(tiempos);
    return m;
}

// Runs scripts/servidor with one order, "inicia" or "detiene", and returns its exit code; the
// caller takes 0 as success. It waits up to 60 seconds.
int servidor(const QString &orden, int puerto, const QString &base, const QString &carpeta,
             const QString &contrasena)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The password goes through the environment and not among the arguments, which process
    // listings show.
    env.insert(QStringLiteral("VIRKO_SERVIDOR_CONTRASENA"), contrasena);
    p.setProcessEnvironment(env);
    // The script's messages go straight to this program's own output and error streams.
    p.setProcessChannelMode(QProcess::ForwardedChannels);
    p.start(QStringLiteral(VIRKO_RAIZ "/scripts/servidor"),
            {QStringLiteral("--puerto"), QString::number(puerto), QStringLiteral("--base"), base,
             QStringLiteral("--carpeta"), carpeta, orden});
    p.waitForFinished(60000);
    return p.exitCode();
}

// The account's saves and SYSDBA's, one after the other on two connections
// open at once, so that both see the same moment of a shared machine:
// medians of each, in ms.
std::pair<double, double> alternando(const QString &carpeta, int unidades, int guardados,
                                     const Cuenta::Ingreso &cuenta, int puerto)
{
    const Sesion sesion(carpeta); // SYSDBA, with virko.ini's password
    if (!sesion.abierta())
        throw Fallo(sesion.error());
    QString error;
    // Declared outside the block because the result must outlive the second connection, which has
    // to be gone before removeDatabase().
    std::pair<double, double> r;
    {
        // A second connection with its own name, straight to the server's port and signed in with
        // the given account, while the session's connection stays open.
        QSqlDatabase otra = TDMcx::abreArchivo(QStringLiteral("cuenta"), QStringLiteral("virko"),
                                               &error, QStringLiteral("127.0.0.1"), nullptr,
                                               puerto, &cuenta);
        if (!otra.isOpen())
            throw Fallo(QStringLiteral("la cuenta no entró: ") + error);
        AlmacenUnidades deSysdba(DMcx->Zcx());
        AlmacenUnidades deCuenta(otra);
        QRandomGenerator azar(11);
        QList<double> tiemposSysdba, tiemposCuenta;
        QElapsedTimer t;
        // Saves one row through the given writer; a null list means the save is not timed. Both
        // writers draw from the same generator, and the row is ready before the clock restarts.
        const auto guarda = [&](AlmacenUnidades &g, const QString &mes, int i,
                                QList<double> *tiempos) {
            const Filas::Fila f = fila(i % (unidades - 1), mes, azar);
            t.restart();
            if (const auto r = g.inserta(Tabla::biologicos(), f);
                r != AlmacenUnidades::Resultado::Hecho)
                throw Fallo(QStringLiteral("no se guardó (%1)").arg(int(r)));
            if (tiempos)
                *tiempos << t.nsecsElapsed() / 1e6;
        };
        // Untimed first saves prepare the statements.
        guarda(deSysdba, QStringLiteral("12"), unidades - 2, nullptr);
        // Different months keep the two users' keys apart. Unit unidades - 2 is left for these
        // first saves: with 2,000 units they take 1998, and the loop below ends at 1997 at most,
        // so no key repeats.
        guarda(deCuenta, QStringLiteral("04"), unidades - 2, nullptr);
        // Each goes first every other time: the second of a pair follows a
        // commit that has just written its pages.
        for (int i = 0; i < qMin(guardados, unidades - 2); ++i) {
            if (i % 2 == 0) {
                guarda(deSysdba, QStringLiteral("12"), i, &tiemposSysdba);
                guarda(deCuenta, QStringLiteral("04"), i, &tiemposCuenta);
            } else {
                guarda(deCuenta, QStringLiteral("04"), i, &tiemposCuenta);
                guarda(deSysdba, QStringLiteral("12"), i, &tiemposSysdba);
            }
        }
        // The account comes first and SYSDBA second, the order in which main() unpacks the pair.
        r = {mediana(tiemposCuenta), mediana(tiemposSysdba)};
        otra.close();
    }
    // Qt requires that no QSqlDatabase copy or query still uses the connection when it is removed.
    // Closing the block first destroys otra and the writer built on it.
    QSqlDatabase::removeDatabase(QStringLiteral("cuenta"));
    return r;
}

// A clerk's account on the server (scripts/servidor usuario alta), its
// password in an owner-only file that is removed at once.
int altaCuenta(int puerto, const QString &base, const QString &carpeta, const QString &contrasena,
               const QString &nombre, const QString &claveCuenta)
{
    // The name is the folder's path with a suffix, so the file sits beside the server's folder and
    // not inside it.
    const QString archivo = carpeta + QStringLiteral("-cuenta");
    {
        QFile f(archivo);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 1;
        // Permissions are narrowed while the file is still empty, before the password is written.
        // The end of the block then closes the file, so its contents are flushed before the script
        // reads it.
        f.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        f.write(claveCuenta.toUtf8() + '\n');
    }
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("VIRKO_SERVIDOR_CONTRASENA"), contrasena);
    // Keeps the script from inheriting a Firebird directory set for this process.
    env.remove(QStringLiteral("FIREBIRD"));
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(VIRKO_RAIZ "/scripts/servidor"),
            {QStringLiteral("--puerto"), QString::number(puerto), QStringLiteral("--base"), base,
             QStringLiteral("--carpeta"), carpeta, QStringLiteral("--contrasena-usuario-archivo"),
             archivo, QStringLiteral("usuario"), QStringLiteral("alta"), nombre});
    p.waitForFinished(60000);
    // Done whatever the script's exit code, once the wait is over.
    QFile::remove(archivo);
    return p.exitCode();
}

// Rewrites the whole configuration file; sessions opened afterwards go through the server at the
// given port. Passing the relay's port instead of the server's is what routes the traffic through
// the counters.
void configura(const QString &contrasena, int puerto, bool compresion)
{
    // The chained arg() calls replace the lowest marker left in the text, so a password with
    // something like %2 in it would be altered by the next call. The one made in main() is "banco"
    // and digits.
    escribe(Rutas::configuracion(),
            QStringLiteral("[BASEDATOS]\nContrasena=%1\n[TIPOCONEXION]\nServidor=127.0.0.1\n"
                           "Puerto=%2\nRutaBD=virko\nWireCompression=%3\n")
                .arg(contrasena)
                .arg(puerto)
                .arg(compresion ? 1 : 0)
                .toUtf8());
}

} // namespace

// Measures the embedded database first, then starts the server on the same file and repeats the
// work straight, through the relay and as a clerk's account. Each measurement depends on the
// configuration and account set just before it, so the order of these calls matters.
int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCommandLineParser opciones;
    Banco::agregaTamano(opciones);
    opciones.addOption({QStringLiteral("guardados"), QStringLiteral("guardados"),
                        QStringLiteral("N"), QStringLiteral("200")});
    opciones.process(app);
    const auto [unidades, veces] = Banco::tamano(opciones);
    const int guardados = opciones.value(QStringLiteral("guardados")).toInt();
    // Declared outside the try block so that the folder still exists when the server is stopped at
    // the end.
    QTemporaryDir dir;
    const QString srv = dir.filePath(QStringLiteral("srv"));
    const QString contrasena =
        QStringLiteral("banco%1").arg(QRandomGenerator::global()->generate());
    // Stays at 0 until a server is about to be started; the end of main() uses it to decide
    // whether there is one to stop.
    int puerto = 0;
    int codigo = 0;
    try {
        fijaRutaAplicacion(dir.path());
        Banco::escribeCatalogoBanco(dir.path(), unidades);
        Esquema::construye(Rutas::baseDatos(), dir.path());
        {
            // The block closes this session before mide() opens its own.
            const Sesion sesion(dir.path());
            if (!sesion.abierta())
                throw Fallo(sesion.error());
            cargaFilas(unidades);
        }
        // Runs before the first configura(), so the database is still opened in-process. This is
        // the reference for the loopback ratios.
        const Medida local =
            mide(dir.path(), QStringLiteral("05"), unidades, guardados, veces, nullptr);

        // Assigned before the start order, so a start that reports failure is still followed by a
        // stop order.
        puerto = puertoLibre();
        if (servidor(QStringLiteral("inicia"), puerto, Rutas::baseDatos(), srv, contrasena) != 0)
            throw Fallo(QStringLiteral("no arrancó el servidor"));
        // Times straight to the server; bytes through the counting relay,
        // whose copies would otherwise add to the times.
        configura(contrasena, puerto, false);
        Medida red = mide(dir.path(), QStringLiteral("06"), unidades, guardados, veces, nullptr);
        configura(contrasena, puerto, true);
        Medida comprimida =
            mide(dir.path(), QStringLiteral("07"), unidades, guardados, veces, nullptr);
        Relevo relevo(puerto);
        // The byte averages need fewer saves than the medians, so the relay runs use at most 20
        // and a single timed SINBA file.
        const int pocos = qMin(guardados, 20);
        configura(contrasena, relevo.puerto(), false);
        const Medida bytes = mide(dir.path(), QStringLiteral("08"), unidades, pocos, 1, &relevo);
        configura(contrasena, relevo.puerto(), true);
        const Medida bytesComp =
            mide(dir.path(), QStringLiteral("09"), unidades, pocos, 1, &relevo);
        // Joins the two runs of each setting: the times stay those measured straight to the
        // server, and the bytes come from the relay.
        std::copy(bytes.bytesGuardado, bytes.bytesGuardado + 2, red.bytesGuardado);
        std::copy(bytes.bytesSinba, bytes.bytesSinba + 2, red.bytesSinba);
        std::copy(bytesComp.bytesGuardado, bytesComp.bytesGuardado + 2, comprimida.bytesGuardado);
        std::copy(bytesComp.bytesSinba, bytesComp.bytesSinba + 2, comprimida.bytesSinba);

        // A clerk's account with its role against SYSDBA, SYSDBA measured on
        // both sides of it.
        const QString claveCuenta = QStringLiteral("banco-cuenta-%1").arg(puerto);
        if (altaCuenta(puerto, Rutas::baseDatos(), srv, contrasena, QStringLiteral("ANA"),
                       claveCuenta) != 0)
            throw Fallo(QStringLiteral("no se creó la cuenta del banco"));
        // Returns to the server's own port, without compression, so the account is compared under
        // the same conditions as red and red2.
        configura(contrasena, puerto, false);
        // Must precede mide(), whose session then signs in as ANA. The later olvida() returns the
        // next session to SYSDBA.
        Cuenta::fija({QStringLiteral("ANA"), claveCuenta});
        const Medida cuenta =
            mide(dir.path(), QStringLiteral("10"), unidades, guardados, veces, nullptr);
        Cuenta::olvida();
        const Medida red2 =
            mide(dir.path(), QStringLiteral("11"), unidades, guardados, veces, nullptr);
        const auto [alternaCuenta, alternaSysdba] = alternando(
            dir.path(), unidades, guardados, {QStringLiteral("ANA"), claveCuenta}, puerto);
        // Averaging the runs before and after the account's cancels a steady drift of the machine:
        // 4.0 ms before and 5.0 ms after give 4.5 ms, about what SYSDBA would have taken in
        // between.
        const double sysdbaGuardado = (red.guardado + red2.guardado) / 2;
        const double sysdbaSinba = (red.sinba + red2.sinba) / 2;

        std::printf("guardar una unidad-mes de 229 conteos (mediana de %d):\n", guardados);
        // Ratios are over the embedded time, so 1.25 means 25% slower. The targets are just
        // printed; missing one does not change the exit code.
        std::printf("  embebida %.2f ms; servidor en loopback %.2f ms (razón %.2f); "
                    "con WireCompression %.2f ms (razón %.2f)\n",
                    local.guardado, red.guardado, red.guardado / local.guardado,
                    comprimida.guardado, comprimida.guardado / local.guardado);
        std::printf("  bytes por guardado enviados/recibidos: %lld/%lld; con compresión "
                    "%lld/%lld\n",
                    red.bytesGuardado[0], red.bytesGuardado[1], comprimida.bytesGuardado[0],
                    comprimida.bytesGuardado[1]);
        std::printf("archivo SINBA de %d unidades (mediana de %d):\n", unidades, veces);
        std::printf("  embebida %.1f ms; servidor en loopback %.1f ms (razón %.2f, meta <= 1.3); "
                    "con WireCompression %.1f ms (razón %.2f)\n",
                    local.sinba, red.sinba, red.sinba / local.sinba, comprimida.sinba,
                    comprimida.sinba / local.sinba);
        std::printf("  bytes por archivo enviados/recibidos: %lld/%lld; con compresión "
                    "%lld/%lld\n",
                    red.bytesSinba[0], red.bytesSinba[1], comprimida.bytesSinba[0],
                    comprimida.bytesSinba[1]);
        std::printf("con la cuenta ANA y el rol VIRKO_CAPTURA contra SYSDBA (media de sus dos "
                    "medidas, %.2f y %.2f ms):\n",
                    red.guardado, red2.guardado);
        std::printf("  guardar %.2f ms contra %.2f ms (razón %.2f, meta <= 1.1); SINBA %.1f ms "
                    "contra %.1f ms (razón %.2f)\n",
                    cuenta.guardado, sysdbaGuardado, cuenta.guardado / sysdbaGuardado, cuenta.sinba,
                    sysdbaSinba, cuenta.sinba / sysdbaSinba);
        // The figure least affected by drift, since the saves of both users are interleaved and
        // not run in separate blocks.
        std::printf("  guardado por guardado, alternando dos conexiones abiertas a la vez: "
                    "cuenta %.2f ms, SYSDBA %.2f ms (razón %.2f, meta <= 1.1)\n",
                    alternaCuenta, alternaSysdba, alternaCuenta / alternaSysdba);
    } catch (const Fallo &e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.mensaje()));
        // Records the failure without returning, so that the server is still stopped below.
        codigo = 1;
    }
    // Reached after success and after a caught Fallo alike. By now the relay and the sessions,
    // local to the try block, have been destroyed, so none of them is still connected when the
    // server stops.
    if (puerto)
        servidor(QStringLiteral("detiene"), puerto, Rutas::baseDatos(), srv, contrasena);
    return codigo;
}
