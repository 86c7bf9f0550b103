// Start-up to the main window, offscreen: the application's own start-up
// (Aplicacion, ejecutaAplicacion: settings checked, database attached,
// modules created, TFrmPrincipal shown) until the main window has painted
// and the events behind that paint are processed; against a bare QMainWindow
// that attaches the same database file and runs one query first.
//
// Each start is a fresh child process (this program run again): loading the
// libraries, the Qt platform, fonts and the embedded Firebird engine happens
// once per process, so starts repeated in one process would leave out most
// of what the user waits for. The time runs from just before the child is
// started to the moment it reports its window ready (CLOCK_MONOTONIC, shared
// by every process); the whole process, teardown included, is printed too.
// The two kinds alternate; one untimed start of each first. The database is
// the tests' (their small catalogues), built once, closed before any child.
// The application's child sets its own engine lock folder, as at a clerk's
// desk; the bare one is handed the folder ready.
//
// With --servidor the same database is served by a private Firebird server
// on a loopback port, and three starts alternate: the application signing
// in with a clerk's account (its password in a password store, so nothing
// waits for typing; the role found at the attach), the same application
// signed in as SYSDBA with virko.ini's password (the way before accounts),
// and a bare QMainWindow that attaches the served database as the account
// with its role and runs one query. One attach's time is printed beside
// them: signing in must add no more than that.
//
// bench_arranque [--veces N] [--servidor]

#include "apoyobanco.h"
#include "ui/app/uarranque.h"
#include "basedeprueba.h"
#include "servidorprueba.h"
#include "core/platform/almacenclaves.h"
#include "core/platform/configuracion.h"
#include "core/model/esquema.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QMainWindow>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <cstring>
#include <ctime>

using namespace Banco;

namespace
{

qint64 ahoraNs()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return qint64(t.tv_sec) * 1000000000 + t.tv_nsec;
}

// Watches the first paint of a main window; once the events of that round
// are processed, prints the moments and quits the event loop.
class Vigia : public QObject
{
public:
    explicit Vigia(qint64 inicio) : m_inicio(inicio) {}

protected:
    bool eventFilter(QObject *o, QEvent *e) override
    {
        if (!m_visto && e->type() == QEvent::Paint && o->isWidgetType() &&
            qobject_cast<QMainWindow *>(static_cast<QWidget *>(o)->window())) {
            m_visto = true;
            QTimer::singleShot(0, this, [this] {
                std::printf("main %lld\nlista %lld\n", static_cast<long long>(m_inicio),
                            static_cast<long long>(ahoraNs()));
                std::fflush(stdout);
                QCoreApplication::quit();
            });
        }
        return false;
    }

private:
    qint64 m_inicio;
    bool m_visto = false;
};

int hijoAplicacion(int argc, char **argv, const QString &carpeta, qint64 inicio)
{
    Aplicacion app(argc, argv);
    fijaRutaAplicacion(carpeta);
    Vigia vigia(inicio);
    app.installEventFilter(&vigia);
    return ejecutaAplicacion(app);
}

const QString kCuenta = QStringLiteral("ANA");
const char kVariableClave[] = "VIRKO_BANCO_CLAVE";   // the account's password, for the children
const char kVariablePuerto[] = "VIRKO_BANCO_PUERTO"; // the server's port

// The application signing in with the account: its password in the store,
// as on a PC where the clerk ticked "Recordar la contraseña en este equipo".
int hijoCuenta(int argc, char **argv, const QString &carpeta, qint64 inicio)
{
    Aplicacion app(argc, argv);
    fijaRutaAplicacion(carpeta);
    static AlmacenClavesMemoria almacen;
    QString motivo;
    almacen.guarda(AlmacenClaves::claveDe(kCuenta, ServidorPrueba::host(),
                                          qEnvironmentVariableIntValue(kVariablePuerto),
                                          ServidorPrueba::alias()),
                   qEnvironmentVariable(kVariableClave), &motivo);
    instalaAlmacenClaves(&almacen);
    Vigia vigia(inicio);
    app.installEventFilter(&vigia);
    return ejecutaAplicacion(app);
}

// As SYSDBA with virko.ini's password (the parent writes it anew each time:
// the start moves it out of the file); nothing is kept.
int hijoSysdba(int argc, char **argv, const QString &carpeta, qint64 inicio)
{
    Aplicacion app(argc, argv);
    fijaRutaAplicacion(carpeta);
    static SinAlmacenClaves ninguno;
    instalaAlmacenClaves(&ninguno);
    Vigia vigia(inicio);
    app.installEventFilter(&vigia);
    return ejecutaAplicacion(app);
}

int hijoBase(int argc, char **argv, const QString &carpeta, qint64 inicio, bool red = false)
{
    QApplication app(argc, argv);
    int codigo = 1;
    {
        QSqlDatabase db =
            QSqlDatabase::addDatabase(QStringLiteral("QIBASE"), QStringLiteral("base"));
        db.setDatabaseName(carpeta + QStringLiteral("/Datos/VIRKO24.FDB"));
        db.setUserName(QStringLiteral("SYSDBA"));
        if (red) {
            db.setHostName(ServidorPrueba::host());
            db.setPort(qEnvironmentVariableIntValue(kVariablePuerto));
            db.setDatabaseName(ServidorPrueba::alias());
            db.setUserName(kCuenta);
            db.setPassword(qEnvironmentVariable(kVariableClave));
            db.setConnectOptions(QStringLiteral("ISC_DPB_SQL_ROLE_NAME=VIRKO_CAPTURA"));
        }
        if (!db.open()) {
            std::fprintf(stderr, "no se abrió la base\n");
            return 1;
        }
        {
            QSqlQuery q(db);
            if (!q.exec(QStringLiteral("SELECT COUNT(*) FROM CATMESES")) || !q.next()) {
                std::fprintf(stderr, "la consulta falló\n");
                return 1;
            }
        }
        QMainWindow ventana;
        ventana.resize(1000, 600); // as the application's
        Vigia vigia(inicio);
        app.installEventFilter(&vigia);
        ventana.show();
        codigo = app.exec();
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("base"));
    return codigo;
}

struct Arranque {
    double ventana = 0; // ms from the start of the process to its window ready
    double desdeMain = 0;
    double proceso = 0; // ms to the end of the process
};

Arranque arranca(const QString &tipo, const QString &carpeta, const QProcessEnvironment &entorno)
{
    QProcess p;
    p.setProcessEnvironment(entorno);
    p.setProcessChannelMode(QProcess::SeparateChannels);
    const qint64 t0 = ahoraNs();
    p.start(QCoreApplication::applicationFilePath(),
            {QStringLiteral("--hijo"), tipo, QStringLiteral("--carpeta"), carpeta});
    if (!p.waitForFinished(60000)) {
        p.kill();
        p.waitForFinished();
        throw Fallo(QStringLiteral("el arranque \"%1\" no terminó en un minuto").arg(tipo));
    }
    const qint64 t1 = ahoraNs();
    qint64 main = 0, lista = 0;
    for (const QByteArray &linea : p.readAllStandardOutput().split('\n')) {
        if (linea.startsWith("main "))
            main = linea.mid(5).toLongLong();
        else if (linea.startsWith("lista "))
            lista = linea.mid(6).toLongLong();
    }
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0 || !main || !lista)
        throw Fallo(QStringLiteral("el arranque \"%1\" falló (código %2): %3")
                          .arg(tipo)
                          .arg(p.exitCode())
                          .arg(QString::fromLocal8Bit(p.readAllStandardError())));
    return {double(lista - t0) / 1e6, double(lista - main) / 1e6, double(t1 - t0) / 1e6};
}

// The three starts over a loopback server, and one attach alone.
int conServidor(int veces)
{
    try {
        QTemporaryDir dir;
        fijaRutaAplicacion(dir.path());
        Esquema::construye(Rutas::baseDatos(), BaseDePrueba::catalogos());
        ServidorPrueba srv(Rutas::baseDatos());
        const QString clave = QStringLiteral("Banco-cuenta-2024");
        QString salida;
        if (srv.usuario({QStringLiteral("alta"), kCuenta}, clave, &salida) != 0)
            throw Fallo(QStringLiteral("no se creó la cuenta: ") + salida);
        const auto escribeIni = [&](bool sysdba) {
            QFile f(Rutas::configuracion());
            if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
                throw Fallo(QStringLiteral("no se escribió virko.ini"));
            QString ini = QStringLiteral("[TIPOCONEXION]\nServidor=%1\nPuerto=%2\nRutaBD=%3\n")
                              .arg(ServidorPrueba::host())
                              .arg(srv.puerto())
                              .arg(ServidorPrueba::alias());
            ini += sysdba ? QStringLiteral("[BASEDATOS]\nUsuario=SYSDBA\nContrasena=") +
                                srv.contrasena() + QLatin1Char('\n')
                          : QStringLiteral("Usuario=") + kCuenta + QLatin1Char('\n');
            f.write(ini.toUtf8());
        };
        QProcessEnvironment entorno = QProcessEnvironment::systemEnvironment();
        if (!entorno.contains(QStringLiteral("QT_QPA_PLATFORM")))
            entorno.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        entorno.insert(QString::fromLatin1(kVariableClave), clave);
        entorno.insert(QString::fromLatin1(kVariablePuerto), QString::number(srv.puerto()));

        // One attach of the served database as the account, in this process.
        const auto unaUnion = [&] {
            QSqlDatabase db =
                QSqlDatabase::addDatabase(QStringLiteral("QIBASE"), QStringLiteral("union"));
            db.setHostName(ServidorPrueba::host());
            db.setPort(srv.puerto());
            db.setDatabaseName(ServidorPrueba::alias());
            db.setUserName(kCuenta);
            db.setPassword(clave);
            db.setConnectOptions(QStringLiteral("ISC_DPB_SQL_ROLE_NAME=VIRKO_CAPTURA"));
            QElapsedTimer t;
            t.start();
            if (!db.open())
                throw Fallo(QStringLiteral("no se unió al servidor"));
            const double ms = double(t.nsecsElapsed()) / 1e6;
            db.close();
            db = QSqlDatabase();
            QSqlDatabase::removeDatabase(QStringLiteral("union"));
            return ms;
        };
        unaUnion();
        escribeIni(false);
        arranca(QStringLiteral("cuenta"), dir.path(), entorno);
        escribeIni(true);
        arranca(QStringLiteral("sysdba"), dir.path(), entorno);
        arranca(QStringLiteral("base-red"), dir.path(), entorno);
        QList<double> cuenta, sysdba, base, uniones;
        for (int i = 0; i < veces; ++i) {
            escribeIni(false);
            cuenta << arranca(QStringLiteral("cuenta"), dir.path(), entorno).ventana;
            escribeIni(true);
            sysdba << arranca(QStringLiteral("sysdba"), dir.path(), entorno).ventana;
            base << arranca(QStringLiteral("base-red"), dir.path(), entorno).ventana;
            uniones << unaUnion();
        }
        const double c = mediana(cuenta), s = mediana(sysdba), b = mediana(base),
                     u = mediana(uniones);
        std::printf("arranque por un servidor de loopback hasta la ventana principal pintada "
                    "(mediana de %d):\n",
                    veces);
        std::printf("  aplicación, entra con la cuenta %s (rol averiguado): %.1f ms\n",
                    qPrintable(kCuenta), c);
        std::printf("  aplicación, SYSDBA con la contraseña de virko.ini: %.1f ms\n", s);
        std::printf("  base, QMainWindow + unión como la cuenta con su rol + una consulta: %.1f ms\n",
                    b);
        std::printf("  una unión al servidor sola: %.1f ms\n", u);
        std::printf("la cuenta añade %.1f ms sobre SYSDBA (meta: no más que una unión, %.1f ms); "
                    "razón cuenta/base: %.2f\n",
                    c - s, u, c / b);
    } catch (const Fallo &e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.mensaje()));
        return 1;
    }
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    const qint64 inicio = ahoraNs();
    // A child: --hijo aplicacion|base --carpeta DIR, read before any
    // application object exists (Aplicacion must come first).
    if (argc == 5 && std::strcmp(argv[1], "--hijo") == 0 &&
        std::strcmp(argv[3], "--carpeta") == 0) {
        const QString carpeta = QString::fromLocal8Bit(argv[4]);
        if (std::strcmp(argv[2], "aplicacion") == 0)
            return hijoAplicacion(argc, argv, carpeta, inicio);
        if (std::strcmp(argv[2], "base") == 0)
            return hijoBase(argc, argv, carpeta, inicio);
        if (std::strcmp(argv[2], "cuenta") == 0)
            return hijoCuenta(argc, argv, carpeta, inicio);
        if (std::strcmp(argv[2], "sysdba") == 0)
            return hijoSysdba(argc, argv, carpeta, inicio);
        if (std::strcmp(argv[2], "base-red") == 0)
            return hijoBase(argc, argv, carpeta, inicio, true);
        return 2;
    }

    QCoreApplication app(argc, argv);
    QCommandLineParser par;
    par.addOptions({
        {QStringLiteral("veces"), QStringLiteral("Arranques medidos de cada uno."),
         QStringLiteral("n"), QStringLiteral("20")},
        {QStringLiteral("servidor"), QStringLiteral("Sobre un servidor Firebird de loopback.")},
    });
    par.process(app);
    const int veces = std::max(1, par.value(QStringLiteral("veces")).toInt());
    if (par.isSet(QStringLiteral("servidor")))
        return conServidor(veces);

    try {
        QTemporaryDir dir;
        fijaRutaAplicacion(dir.path());
        Esquema::construye(Rutas::baseDatos(), BaseDePrueba::catalogos());

        QProcessEnvironment entorno = QProcessEnvironment::systemEnvironment();
        if (!entorno.contains(QStringLiteral("QT_QPA_PLATFORM")))
            entorno.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        // The lock folder this process was given, for the bare window only.
        QProcessEnvironment entornoBase = entorno;
        entornoBase.insert(QStringLiteral("FIREBIRD_LOCK"), qEnvironmentVariable("FIREBIRD_LOCK"));
        if (qEnvironmentVariableIsEmpty("FIREBIRD_LOCK")) {
            std::fprintf(stderr, "sin carpeta de bloqueos de Firebird\n");
            return 1;
        }
        const bool propia =
            !QProcessEnvironment::systemEnvironment().contains(QStringLiteral("FIREBIRD_LOCK"));
        if (propia)
            entorno.remove(QStringLiteral("FIREBIRD_LOCK"));

        arranca(QStringLiteral("aplicacion"), dir.path(), entorno);
        arranca(QStringLiteral("base"), dir.path(), entornoBase);
        QList<double> aVentana, aMain, aProceso, bVentana, bMain, bProceso, razones;
        for (int i = 0; i < veces; ++i) {
            const Arranque a = arranca(QStringLiteral("aplicacion"), dir.path(), entorno);
            const Arranque b = arranca(QStringLiteral("base"), dir.path(), entornoBase);
            aVentana << a.ventana;
            aMain << a.desdeMain;
            aProceso << a.proceso;
            bVentana << b.ventana;
            bMain << b.desdeMain;
            bProceso << b.proceso;
            razones << a.ventana / b.ventana;
        }
        const double a = mediana(aVentana), b = mediana(bVentana);
        std::printf("arranque hasta la ventana principal pintada, proceso nuevo cada vez (mediana "
                    "de %d):\n",
                    veces);
        std::printf("  aplicación: %.0f ms (desde main %.0f ms; proceso completo %.0f ms)\n", a,
                    mediana(aMain), mediana(aProceso));
        std::printf(
            "  base, QMainWindow + la misma base + una consulta: %.0f ms (desde main %.0f ms; "
            "proceso completo %.0f ms)\n",
            b, mediana(bMain), mediana(bProceso));
        std::printf(
            "razón aplicación/base: %.2f (mediana de las razones por pareja %.2f; meta <= 1.3)\n",
            a / b, mediana(razones));
        std::printf("razón del proceso completo: %.2f\n", mediana(aProceso) / mediana(bProceso));
    } catch (const Fallo &e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.mensaje()));
        return 1;
    }
    return 0;
}
