// The transfer file as the incorporation reads it: a private copy that the
// engine opens in place of the sender's file, and what it holds.

#include "core/interchange/incorpora.h"

#include "core/interchange/importacsv.h"
#include "core/firebird/conexion.h"
#include "core/platform/configuracion.h"
#include "core/model/diccionario.h"
#include "core/model/almacenunidades.h"
#include "core/model/filas.h"
#include "core/model/meses.h"
#include "core/firebird/firebird.h"
#include "core/firebird/paginasfb.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QMap>
#include <QRegularExpression>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QStorageInfo>
#include <QUuid>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace Incorpora
{

namespace
{

// The private copies live in folders named after the process that made
// them. A process killed in the middle of an incorporation leaves its
// folder behind; the next copy removes those of processes that are gone.
QString prefijoCopias()
{
    return QStringLiteral("virko-envio-");
}

void retiraCopiasHuerfanas()
{
#ifdef Q_OS_UNIX
    const QDir temporal = QDir::temp();
    const auto carpetas = temporal.entryInfoList({prefijoCopias() + QStringLiteral("*-*")},
                                                 QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden);
    for (const QFileInfo &c : carpetas) {
        if (c.isSymLink() || c.ownerId() != ::getuid())
            continue;
        const QString resto = c.fileName().mid(prefijoCopias().size());
        bool ok = false;
        const qint64 pid = resto.section(QLatin1Char('-'), 0, 0).toLongLong(&ok);
        if (!ok || pid <= 0 || pid == ::getpid())
            continue;
        if (::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH)
            continue; // alive (or not ours to ask about)
        QDir(c.absoluteFilePath()).removeRecursively();
    }
#endif
}

} // namespace

bool rutaAceptable(const QString &ruta)
{
    return ruta.size() >= kLargoMinimoRuta;
}

ArchivoEnvio::ArchivoEnvio(const QString &ruta)
    : m_ruta(ruta), m_nombre(QStringLiteral("archivo-envio-") + QUuid::createUuid().toString())
{
}

ArchivoEnvio::~ArchivoEnvio()
{
    cierra(); // before the copy goes with its folder
}

bool ArchivoEnvio::abierto() const
{
    return QSqlDatabase::contains(m_nombre) && QSqlDatabase::database(m_nombre, false).isOpen();
}

void ArchivoEnvio::copia()
{
    const QString mostrada = QDir::toNativeSeparators(m_ruta);
    const auto falla = [&](const QString &motivo) {
        return Fallo::archivo(
            QStringLiteral("No se pudo leer el archivo de envío \"%1\": %2.").arg(mostrada, motivo));
    };
    QFile origen(m_ruta);
    const QFileInfo info(m_ruta);
    if (!info.exists())
        throw Fallo::archivo(QStringLiteral("No existe el archivo \"%1\".").arg(mostrada));
    // A folder, a named pipe or a device is never read (a pipe would hang,
    // /dev/zero never ends).
    if (!info.isFile())
        throw Fallo::archivo(
            QStringLiteral("No es un archivo común: \"%1\" no puede ser un archivo de envío.")
                .arg(mostrada));
#ifdef Q_OS_UNIX
    // Opened without waiting and looked at again: what the name points to
    // may have become a pipe since.
    const int fd = ::open(QFile::encodeName(m_ruta).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        throw falla(QString::fromLocal8Bit(std::strerror(errno)));
    struct stat st {
    };
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        throw Fallo::archivo(
            QStringLiteral("No es un archivo común: \"%1\" no puede ser un archivo de envío.")
                .arg(mostrada));
    }
    if (!origen.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle))
        throw falla(origen.errorString());
#else
    if (!origen.open(QIODevice::ReadOnly))
        throw falla(origen.errorString());
#endif
    // The copy goes to the temporary folder: it must fit there.
    const QStorageInfo disco(QDir::tempPath());
    if (disco.isValid() && disco.bytesAvailable() >= 0 &&
        disco.bytesAvailable() < origen.size() + (64 << 20))
        throw falla(QStringLiteral("mide %1 MB y la carpeta temporal \"%2\" tiene libres %3 MB")
                        .arg(origen.size() >> 20)
                        .arg(QDir::toNativeSeparators(QDir::tempPath()))
                        .arg(disco.bytesAvailable() >> 20));
#ifdef Q_OS_UNIX
    // An engine that has the file attached holds an exclusive lock on it;
    // a copy taken meanwhile could catch pages half written. The shared lock
    // keeps a writer out while the copy is made.
    if (flock(origen.handle(), LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
        constexpr qint64 kErrorES = 335544344, kYaAbierta = 335545107;
        const Fallo enUso(QString(), -902, {kErrorES, kYaAbierta});
        throw Fallo(enUso.causa(m_ruta), -902, enUso.gds());
    }
#endif
    retiraCopiasHuerfanas();
    auto carpeta = std::make_unique<QTemporaryDir>(QDir::temp().filePath(
        prefijoCopias() + QString::number(QCoreApplication::applicationPid()) +
        QStringLiteral("-XXXXXX")));
    if (!carpeta->isValid())
        throw falla(QStringLiteral("no se pudo crear una carpeta temporal (%1)")
                        .arg(carpeta->errorString()));
    // The copy keeps the file's name: the name says the file's jurisdiction.
    const QString nombre = info.fileName().startsWith(QLatin1Char('.'))
                               ? QStringLiteral("envio") + info.fileName()
                               : info.fileName();
    const QString destino = carpeta->filePath(nombre);
    QFile copia(destino);
    if (!copia.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        throw falla(copia.errorString());
    copia.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    QByteArray bloque(1 << 20, Qt::Uninitialized);
    for (;;) {
        const qint64 n = origen.read(bloque.data(), bloque.size());
        if (n < 0)
            throw falla(origen.errorString());
        if (n == 0)
            break;
        if (copia.write(bloque.constData(), n) != n)
            throw falla(copia.errorString());
    }
    if (!copia.flush())
        throw falla(copia.errorString());
    copia.close();
    m_carpeta = std::move(carpeta);
    m_copia = destino;
}

void ArchivoEnvio::abre()
{
    if (abierto())
        return;
    cierra();
    if (m_copia.isEmpty())
        copia();
    {
        // A shadow or secondary file is opened (a shadow even written) by
        // the attach itself, at a path of the file's author: the pages are
        // read for them before the engine sees the file.
        if (PaginasFb::declaraArchivos(m_copia))
            throw Fallo::formato(
                QStringLiteral("El archivo de envío declara archivos adicionales (una sombra, "
                               "archivos secundarios o de diferencias) que Firebird abriría o "
                               "crearía en otras carpetas; por seguridad no se abre: \"%1\".")
                    .arg(QDir::toNativeSeparators(m_ruta)));
        // A file from elsewhere may carry code of its own (triggers on
        // connect, views, computed columns) that would run here with this
        // installation's rights: it is looked at with its triggers off
        // first. The engine's status numbers of a failed attach also tell
        // a file that is no database (or a damaged one) from one held by
        // another program.
        Firebird::CodigoAjeno codigo;
        try {
            const Configuracion::Credenciales cred = Configuracion::credenciales();
            codigo = Firebird::revisaCodigoAjeno(
                m_copia, cred.usuario, cred.contrasena,
                {Tabla::biologicosTmp().nombre(), Tabla::influenzaTmp().nombre()});
        } catch (const Fallo &e) {
            const QString causa = e.causa(m_ruta);
            throw Fallo(causa.isEmpty() ? explicaFalla(e) : causa, e.sqlcode(), e.gds());
        }
        if (codigo.hay())
            throw Fallo::formato(
                QStringLiteral("El archivo \"%1\" trae código propio (disparadores de la base de "
                               "datos, vistas o columnas calculadas en sus tablas de envío); por "
                               "seguridad no se abre.")
                    .arg(QDir::toNativeSeparators(m_ruta)));
    }
    QString error;
    {
        const QSqlDatabase db = TDMcx::abreArchivo(m_nombre, m_copia, &error);
        if (db.isOpen())
            return;
    }
    cierra();
    throw Fallo(explicaFalla(Fallo(error)));
}

void ArchivoEnvio::cierra()
{
    if (!QSqlDatabase::contains(m_nombre))
        return;
    {
        QSqlDatabase db = QSqlDatabase::database(m_nombre, false);
        if (db.isOpen())
            db.close();
    }
    QSqlDatabase::removeDatabase(m_nombre);
}

QSqlDatabase ArchivoEnvio::db()
{
    abre();
    return QSqlDatabase::database(m_nombre, false);
}

int ArchivoEnvio::cuenta(const Tabla &tablaEnvio)
{
    try {
        return Sql::cuentaFilas(db(), QStringLiteral("FROM ") + tablaEnvio.nombre());
    } catch (const Fallo &e) {
        const QString dicho = queDiceElMotor(e);
        if (dicho.isEmpty())
            throw;
        throw Fallo(dicho, e.sqlcode(), e.gds());
    }
}

} // namespace Incorpora
