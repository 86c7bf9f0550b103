/*
 * Gets the Firebird client library ready for the process and creates new database files through
 * its C interface. prepara sets the lock folder first and then tries the library in the
 * application's own folder, because the engine must find both settled when it starts. The path of
 * a library loaded that way is kept in local(), which creaArchivo reads to use the same copy. An
 * empty path means the system's library is looked up by name.
 */
#include "store/firebird.h"

#include "store/configuracion.h"
#include "store/errorbd.h"

#include <QDir>
#include <QFileInfo>
#include <QLibrary>

#include <ibase.h>

#ifdef Q_OS_UNIX
#include <dlfcn.h>
#include <unistd.h>
#endif

namespace {

QString &local()
{
    static QString r;
    return r;
}

QString nombreBiblioteca()
{
#ifdef Q_OS_WIN
    return QStringLiteral("fbclient.dll");
#else
    return QStringLiteral("libfbclient.so.2");
#endif
}

void preparaBloqueos()
{
    // A value already in the environment wins over the folder made below.
    if (!qEnvironmentVariableIsEmpty("FIREBIRD_LOCK"))
        return;
#ifdef Q_OS_UNIX
    // The user id in the name gives each user a separate folder; uid 1000 ends in "-1000".
    const QString carpeta =
        QDir::tempPath() + QStringLiteral("/virko-firebird-%1").arg(static_cast<qulonglong>(getuid()));
    QDir().mkpath(carpeta);
    QFile::setPermissions(carpeta, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                       QFileDevice::ExeOwner);
    qputenv("FIREBIRD_LOCK", QFile::encodeName(carpeta));
#endif
}

// local() is set after a successful load, so a file that exists but cannot be loaded leaves the
// system library in use.
void cargaBibliotecaLocal()
{
    const QString candidata = Rutas::fbdb() + nombreBiblioteca();
    if (!QFileInfo::exists(candidata))
        return;
#ifdef Q_OS_UNIX
    // Loaded globally before the driver, so the driver binds to this copy.
    if (dlopen(QFile::encodeName(candidata).constData(), RTLD_NOW | RTLD_GLOBAL))
        local() = candidata;
#else
    QLibrary biblioteca(candidata);
    if (biblioteca.load())
        local() = candidata;
#endif
}

using ExecuteImmediate = ISC_STATUS (*)(ISC_STATUS *, isc_db_handle *, isc_tr_handle *,
                                        unsigned short, const ISC_SCHAR *, unsigned short,
                                        const XSQLDA *);
using DetachDatabase = ISC_STATUS (*)(ISC_STATUS *, isc_db_handle *);
using Interprete = ISC_LONG (*)(ISC_SCHAR *, unsigned int, const ISC_STATUS **);
using SqlCode = ISC_LONG (*)(const ISC_STATUS *);

// Doubles inner quotes to form an SQL literal: O'Neil becomes 'O''Neil'.
QString comillas(const QString &texto)
{
    QString r = texto;
    r.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + r + QLatin1Char('\'');
}

} // namespace

void Firebird::prepara()
{
    static bool hecho = false;
    if (hecho)
        return;
    hecho = true;
    preparaBloqueos();
    cargaBibliotecaLocal();
}

QString Firebird::bibliotecaLocal()
{
    return local();
}

void Firebird::creaArchivo(const QString &ruta, const QString &usuario, const QString &contrasena)
{
    // Must come before local() is read below, since prepara fills it.
    prepara();
    QLibrary cliente(local().isEmpty() ? nombreBiblioteca() : local());
    if (!cliente.load())
        throw ErrorBD(QStringLiteral("No se encontró la biblioteca cliente de Firebird: %1")
                          .arg(cliente.errorString()));
    auto ejecuta = reinterpret_cast<ExecuteImmediate>(cliente.resolve("isc_dsql_execute_immediate"));
    auto separa = reinterpret_cast<DetachDatabase>(cliente.resolve("isc_detach_database"));
    auto interpreta = reinterpret_cast<Interprete>(cliente.resolve("fb_interpret"));
    auto sqlcode = reinterpret_cast<SqlCode>(cliente.resolve("isc_sqlcode"));
    if (!ejecuta || !separa || !interpreta || !sqlcode)
        throw ErrorBD(QStringLiteral("La biblioteca cliente de Firebird está incompleta."));

    // CREATE DATABASE takes no parameters, so the values go in as literals. The single arg() call
    // with three values replaces them in one pass, leaving a "%2" inside a path or password
    // untouched.
    const QByteArray sentencia =
        QStringLiteral("CREATE DATABASE %1 USER %2 PASSWORD %3 PAGE_SIZE 8192 "
                       "DEFAULT CHARACTER SET UTF8")
            .arg(comillas(QDir::toNativeSeparators(ruta)), comillas(usuario), comillas(contrasena))
            .toUtf8();
    ISC_STATUS_ARRAY estado = {};
    isc_db_handle bd = 0;
    isc_tr_handle tr = 0;
    if (ejecuta(estado, &bd, &tr, 0, sentencia.constData(), SQL_DIALECT_V6, nullptr)) {
        const int codigo = static_cast<int>(sqlcode(estado));
        QString texto;
        char linea[512];
        const ISC_STATUS *p = estado;
        // fb_interpret moves p along the status vector and returns 0 when no message is left.
        while (interpreta(linea, sizeof linea, &p) > 0) {
            if (!texto.isEmpty())
                texto += QLatin1Char(' ');
            texto += QString::fromLocal8Bit(linea);
        }
        throw ErrorBD(QStringLiteral("No se pudo crear la base de datos \"%1\": %2")
                          .arg(QDir::toNativeSeparators(ruta), texto),
                      codigo);
    }
    // CREATE DATABASE leaves bd attached to the new file, and just the file is wanted here.
    separa(estado, &bd);
}
