#include "core/firebird/carpetabloqueos.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QThread>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace CarpetaBloqueos
{

QString marca()
{
    return QStringLiteral("virko-en-uso");
}

bool delMotor(const QString &nombre)
{
    static const QRegularExpression patron(QStringLiteral("^fb[0-9]*_[A-Za-z0-9_]+$"));
    return patron.match(nombre).hasMatch();
}

int ocupa(const QString &carpeta)
{
    int quitados = 0;
#ifdef Q_OS_UNIX
    static bool hecho = false;
    if (hecho || carpeta.isEmpty())
        return 0;
    hecho = true;
    const QByteArray ruta = QFile::encodeName(carpeta);
    const int dir = ::open(ruta.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0)
        return 0; // the engine will say what is wrong with it
    // Starts pass one at a time: the lock on the folder itself. A start
    // that waits too long goes on without cleaning anything.
    bool turno = false;
    for (int i = 0; i < 100 && !turno; ++i) {
        turno = ::flock(dir, LOCK_EX | LOCK_NB) == 0;
        if (!turno)
            QThread::msleep(50);
    }
    // Kept open for the life of the process; not inherited by programs it
    // starts.
    static int marcador = -1;
    marcador = ::openat(dir, QFile::encodeName(marca()).constData(),
                        O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (marcador >= 0 && turno && ::flock(marcador, LOCK_EX | LOCK_NB) == 0) {
        // No live process of the application. A live engine of another
        // program holds a lock on its files for as long as it runs (its
        // trace file list names files that must then stay): the files are
        // removed only when none is held, that is, when they are all what
        // dead processes left.
        // The kernel may still be letting go of a process that was killed a
        // moment ago: its locks outlive the wait for it by some tens of
        // milliseconds. A held lock is looked at again for up to a second
        // before the files are taken to belong to a live engine.
        for (int intento = 0; intento < 20; ++intento) {
            if (intento > 0)
                QThread::msleep(50);
            QList<int> abiertos;
            QList<QByteArray> nombres;
            bool enUso = false;
            const QStringList lista =
                QDir(carpeta).entryList(QDir::Files | QDir::Hidden | QDir::System);
            for (const QString &nombre : lista) {
                if (!delMotor(nombre))
                    continue;
                const QByteArray n = QFile::encodeName(nombre);
                const int fd =
                    ::openat(dir, n.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
                if (fd < 0)
                    continue;
                struct stat st {
                };
                if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
                    ::close(fd);
                    continue;
                }
                abiertos << fd;
                nombres << n;
                if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
                    enUso = true;
                    break;
                }
            }
            if (!enUso)
                for (const QByteArray &n : std::as_const(nombres))
                    if (::unlinkat(dir, n.constData(), 0) == 0)
                        ++quitados;
            for (const int fd : std::as_const(abiertos))
                ::close(fd);
            if (!enUso)
                break;
        }
    }
    // Shared from now on. A start that did not get the folder's lock waits
    // here, a little, for the one that is cleaning.
    if (marcador >= 0)
        for (int i = 0; i < 100 && ::flock(marcador, LOCK_SH | LOCK_NB) != 0; ++i)
            QThread::msleep(50);
    if (turno)
        ::flock(dir, LOCK_UN);
    ::close(dir);
#else
    Q_UNUSED(carpeta);
#endif
    return quitados;
}

} // namespace CarpetaBloqueos
