#include "core/firebird/raizcliente.h"

#include "core/firebird/firebird.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QRegularExpression>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace
{

struct Estado {
    bool hecho = false;
    QString problema;
    QString carpeta;
    QString sistema;
    QMap<QString, QString> entradas;
    qint64 ultimaHora = 0;
};

Estado &estado()
{
    static Estado e;
    return e;
}

// A child process (virko-cli started by a window, a test's tools) finds the
// system's root in this variable, not in FIREBIRD, which names its parent's.
const char kSistema[] = "VIRKO_FIREBIRD_SISTEMA";

#ifdef Q_OS_UNIX
// The root folder the client library would use on its own: the one given at
// launch, the folder of the application's own copy, or Debian's folder
// beside the system's library (<libdir>/firebird/3.0).
QString raizSistema()
{
    if (const QString dada = qEnvironmentVariable(kSistema); !dada.isEmpty())
        return dada;
    if (const QString dada = qEnvironmentVariable("FIREBIRD"); !dada.isEmpty())
        return dada;
    QStringList candidatas;
    if (const QString local = Firebird::bibliotecaLocal(); !local.isEmpty())
        candidatas << QFileInfo(local).absolutePath();
    if (void *b = dlopen("libfbclient.so.2", RTLD_NOW | RTLD_NOLOAD)) {
        Dl_info info{};
        if (void *f = dlsym(b, "isc_attach_database"); f && dladdr(f, &info) && info.dli_fname)
            candidatas << QFileInfo(
                              QFileInfo(QFile::decodeName(info.dli_fname)).canonicalFilePath())
                                  .absolutePath() +
                              QStringLiteral("/firebird/3.0");
        dlclose(b);
    }
    candidatas << QStringLiteral("/usr/lib/x86_64-linux-gnu/firebird/3.0")
               << QStringLiteral("/opt/firebird");
    for (const QString &c : candidatas)
        if (QFileInfo::exists(c + QStringLiteral("/firebird.conf")))
            return c;
    return {};
}

const char *const kEnlaces[] = {"firebird.msg", "plugins.conf", "fbtrace.conf", "intl",
                                "plugins",      "lib",          "UDF"};

// The folder goes with the process that made it (plain calls: this runs
// after Qt's own objects are gone); one left by a killed process is removed
// by the next one that starts.
void borraAlSalir()
{
    const QByteArray carpeta = QFile::encodeName(estado().carpeta);
    if (carpeta.isEmpty())
        return;
    for (const char *nombre : kEnlaces)
        ::unlink(QByteArray(carpeta + '/' + nombre).constData());
    for (const char *nombre : {"firebird.conf", "databases.conf", "databases.conf.nuevo"})
        ::unlink(QByteArray(carpeta + '/' + nombre).constData());
    ::rmdir(carpeta.constData());
}

// Folders left by processes that have ended.
void limpiaViejas(const QString &base)
{
    const QStringList nombres =
        QDir(base).entryList({QStringLiteral("cliente-*")}, QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &n : nombres) {
        bool ok = false;
        const qint64 pid = n.mid(8).toLongLong(&ok);
        if (ok && pid > 0 && pid != getpid() && kill(pid_t(pid), 0) != 0 && errno == ESRCH)
            QDir(base + QLatin1Char('/') + n).removeRecursively();
    }
}

// Written beside and renamed over, so the client never reads half a file;
// not synced to the disk: the folder lives only as long as the process.
bool escribe(const QString &ruta, const QByteArray &texto)
{
    const QString temporal = ruta + QStringLiteral(".nuevo");
    QFile f(temporal);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(texto) != texto.size())
        return false;
    f.close();
    return ::rename(QFile::encodeName(temporal).constData(), QFile::encodeName(ruta).constData()) ==
           0;
}

// The client notices a changed databases.conf by its modification time in
// seconds: two writes within one second must still differ.
void avanzaHora(const QString &ruta)
{
    Estado &e = estado();
    const qint64 ahora = qint64(time(nullptr));
    e.ultimaHora = qMax(ahora, e.ultimaHora + 1);
    timespec tiempos[2];
    tiempos[0].tv_sec = tiempos[1].tv_sec = time_t(e.ultimaHora);
    tiempos[0].tv_nsec = tiempos[1].tv_nsec = 0;
    utimensat(AT_FDCWD, QFile::encodeName(ruta).constData(), tiempos, 0);
}

// The real file, not Debian's link to it: the client reads an included path
// folder by folder, and the library folder holds over a thousand entries.
QByteArray incluido(const QString &archivo)
{
    const QString real = QFileInfo(archivo).canonicalFilePath();
    return QFile::encodeName(real.isEmpty() ? archivo : real) + '\n';
}

bool escribeBases()
{
    Estado &e = estado();
    QByteArray texto = "include " + incluido(e.sistema + QStringLiteral("/databases.conf"));
    for (auto i = e.entradas.cbegin(); i != e.entradas.cend(); ++i)
        texto += i.key().toUtf8() + "\n{\n" + i.value().toUtf8() + "}\n";
    const QString ruta = e.carpeta + QStringLiteral("/databases.conf");
    if (!escribe(ruta, texto))
        return false;
    avanzaHora(ruta);
    return true;
}

QString construye()
{
    Estado &e = estado();
    e.sistema = raizSistema();
    if (e.sistema.isEmpty())
        return QStringLiteral("no se encontró la carpeta de Firebird del sistema");
    // Inside the lock folder, which is checked to be this user's alone: the
    // client loads the plugins its configuration names.
    const QString base = qEnvironmentVariable("FIREBIRD_LOCK");
    if (base.isEmpty())
        return QStringLiteral("sin carpeta de bloqueos");
    if (const QString problema = Firebird::revisaCarpetaBloqueos(base); !problema.isEmpty())
        return problema;
    limpiaViejas(base);
    const QString carpeta = base + QStringLiteral("/cliente-%1").arg(qint64(getpid()));
    if (QFileInfo::exists(carpeta)) // a dead process's pid, given again
        QDir(carpeta).removeRecursively();
    if (mkdir(QFile::encodeName(carpeta).constData(), 0700) != 0)
        return QStringLiteral("no se pudo crear %1").arg(carpeta);
    for (const char *nombre : kEnlaces) {
        const QString origen = e.sistema + QLatin1Char('/') + QLatin1StringView(nombre);
        if (QFileInfo::exists(origen))
            QFile::link(origen, carpeta + QLatin1Char('/') + QLatin1StringView(nombre));
    }
    if (!escribe(carpeta + QStringLiteral("/firebird.conf"),
                 "include " + incluido(e.sistema + QStringLiteral("/firebird.conf"))))
        return QStringLiteral("no se pudo escribir %1/firebird.conf").arg(carpeta);
    e.carpeta = carpeta;
    if (!escribeBases()) {
        e.carpeta.clear();
        return QStringLiteral("no se pudo escribir %1/databases.conf").arg(carpeta);
    }
    std::atexit(borraAlSalir);
    qputenv(kSistema, QFile::encodeName(e.sistema));
    qputenv("FIREBIRD", QFile::encodeName(carpeta));
    return {};
}
#endif

} // namespace

QString RaizCliente::prepara()
{
    Estado &e = estado();
    if (!e.hecho) {
        e.hecho = true;
#ifdef Q_OS_UNIX
        e.problema = construye();
#else
        e.problema = QStringLiteral("sin carpeta propia en esta plataforma");
#endif
    }
    return e.problema;
}

QString RaizCliente::carpeta()
{
    return estado().carpeta;
}

void RaizCliente::fija(const QString &nombre, bool compresion, int espera)
{
    Estado &e = estado();
    // A name the configuration's syntax would read otherwise keeps the
    // library's defaults.
    if (e.carpeta.isEmpty() || nombre.isEmpty() ||
        nombre.contains(QRegularExpression(QStringLiteral("[\\s{}=#\"]"))))
        return;
    QString valor = QStringLiteral("  WireCompression = %1\n")
                        .arg(compresion ? QStringLiteral("true") : QStringLiteral("false"));
    if (espera > 0)
        valor += QStringLiteral("  ConnectionTimeout = %1\n").arg(espera);
    if (e.entradas.size() == 1 && e.entradas.value(nombre) == valor)
        return;
    // One entry, the database about to be attached: the client refuses a
    // file with two entries of server databases ("Server misconfigured").
    e.entradas.clear();
    e.entradas.insert(nombre, valor);
#ifdef Q_OS_UNIX
    escribeBases();
#endif
}
