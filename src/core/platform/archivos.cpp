/*
 * Replaces files whole: new content goes to a hidden temporary beside the target, is flushed and
 * then takes the target's name, so a failure before that step leaves the old file as it was. An
 * Escritura expects abre or abrePorNombre, then the writing, then confirma; if it is destroyed
 * unconfirmed, the temporary is removed. On Unix a lock marks a temporary as live, which lets
 * limpiaTemporales tell it from one left by a dead writer. revisaDestino is a separate check for
 * callers, and the only one here that refuses the application's own files.
 */
#include "core/platform/archivos.h"

#include "core/platform/configuracion.h"
#include "core/platform/fallo.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <cstring>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#else
#include <QSaveFile>
#include <windows.h>
#endif

namespace
{

// A temporary untouched for this long, and not locked, belongs to a writer
// that died. The lock alone would do; the age also covers the instant
// between a writer creating its temporary and locking it.
constexpr qint64 kSegundosTemporalViejo = 10;
// Room for "." + name + ".virko-XXXXXX" within a 255-byte file name.
constexpr qsizetype kMaxBytesNombre = 255 - 14;
// Shared by the code that makes temporary names and the code that recognises them. It is part of
// the 14 bytes reserved above: 1 for the dot, 7 for ".virko-" and these 6.
constexpr int kLetrasAzar = 6;

QString mostrada(const QString &ruta)
{
    return QDir::toNativeSeparators(QFileInfo(ruta).absoluteFilePath());
}

#ifdef Q_OS_WIN
constexpr Qt::CaseSensitivity kMayusculas = Qt::CaseInsensitive;
#else
constexpr Qt::CaseSensitivity kMayusculas = Qt::CaseSensitive;
#endif

// The real path of a file, links followed; for one that is not there, the
// real path of its folder and its name.
QString canonica(const QString &ruta)
{
    const QFileInfo fi(ruta);
    const QString c = fi.canonicalFilePath();
    if (!c.isEmpty())
        return c;
    // canonicalFilePath is empty for a file that does not exist, so its folder is resolved
    // instead: if /a links to /b, a new /a/x becomes /b/x. If the folder is missing too, the
    // cleaned absolute path has to do.
    const QString carpeta = QFileInfo(fi.absolutePath()).canonicalFilePath();
    return carpeta.isEmpty() ? QDir::cleanPath(fi.absoluteFilePath())
                             : carpeta + QLatin1Char('/') + fi.fileName();
}

bool mismo(const QString &a, const QString &b)
{
    return !a.isEmpty() && a.compare(b, kMayusculas) == 0;
}

bool dentroDe(const QString &ruta, const QString &carpeta)
{
    // Only the folder is resolved here, so ruta must already be canonical. The added slash keeps
    // siblings out: /app/Fbdb2/x does not start with /app/Fbdb/.
    const QString c = canonica(carpeta);
    return !c.isEmpty() && ruta.startsWith(c + QLatin1Char('/'), kMayusculas);
}

// What an own file of the application is, or an empty text.
QString propio(const QString &ruta)
{
    // Names are appended to each base directly, so a base must end in a slash; applicationDirPath
    // has none and gets one. The ruta parameter must come in canonical form, because mismo
    // compares plain text.
    QStringList bases{RutaAplicacion()};
    if (QCoreApplication::instance())
        bases << QCoreApplication::applicationDirPath() + QLatin1Char('/');
    const QFileInfo fi(ruta);
    for (const QString &base : bases) {
        // Matches .fdb files directly in Datos whether or not they exist yet, so a new file can't
        // be put among the databases either.
        if (fi.suffix().compare(QStringLiteral("fdb"), Qt::CaseInsensitive) == 0 &&
            mismo(canonica(fi.absolutePath()), canonica(base + QStringLiteral("Datos"))))
            return QStringLiteral("una base de datos de la aplicación");
        if (mismo(ruta, canonica(base + QStringLiteral("virko.ini"))))
            return QStringLiteral("el archivo de configuración de la aplicación");
        if (dentroDe(ruta, base + QStringLiteral("Fbdb")))
            return QStringLiteral("un archivo de la biblioteca de Firebird de la aplicación");
        for (const char *programa : {"virko", "virko-cli", "virko-creabd"}) {
            const QString nombre = base + QLatin1String(programa);
            if (mismo(ruta, canonica(nombre)) ||
                mismo(ruta, canonica(nombre + QStringLiteral(".exe"))))
                return QStringLiteral("un programa de la aplicación");
        }
    }
    // Covers the running program under a name that is not in the list above.
    if (QCoreApplication::instance() &&
        mismo(ruta, canonica(QCoreApplication::applicationFilePath())))
        return QStringLiteral("un programa de la aplicación");
    if (mismo(ruta, canonica(Rutas::baseDatos())))
        return QStringLiteral("una base de datos de la aplicación");
    return {};
}

// The file name part of the temporaries, cut so that the whole name fits.
QString nombreCorto(const QString &nombre)
{
    QString n = nombre;
    // The limit is in encoded bytes, not characters. In UTF-8, a name of 121 "é" takes 242 bytes,
    // over the limit of 241, so one letter is dropped and 240 bytes remain.
    while (QFile::encodeName(n).size() > kMaxBytesNombre) {
        n.chop(1);
        // Removing the second half of a surrogate pair leaves a lone first half, which is no valid
        // character, so it goes too.
        if (!n.isEmpty() && n.back().isHighSurrogate())
            n.chop(1);
    }
    return n;
}

// Accepts the same alphabet the temporary names are drawn from. An empty text passes, so the
// caller has to check the length itself.
bool letrasAzar(QStringView s)
{
    for (const QChar c : s)
        if (!((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9')))
            return false;
    return true;
}

#ifdef Q_OS_UNIX
// The texts are predicates, written to follow "El destino" or a quoted path in the messages.
QString clase(mode_t modo)
{
    if (S_ISDIR(modo))
        return QStringLiteral("es una carpeta");
    if (S_ISCHR(modo) || S_ISBLK(modo))
        return QStringLiteral("es un dispositivo");
    if (S_ISFIFO(modo))
        return QStringLiteral("es una tubería (FIFO)");
    if (S_ISSOCK(modo))
        return QStringLiteral("es un socket");
    return QStringLiteral("no es un archivo común");
}

// The kind of a non-regular entry at the path (links not followed), or an
// empty text when there is nothing, a regular file or a link. A failure
// other than "not there" sets numeroError.
QString noComun(const QString &ruta, int &numeroError)
{
    numeroError = 0;
    struct stat st {
    };
    if (::lstat(QFile::encodeName(ruta).constData(), &st) != 0) {
        if (errno != ENOENT)
            numeroError = errno;
        return {};
    }
    // A link is accepted because the later rename replaces the link itself, not the file it leads
    // to.
    return S_ISREG(st.st_mode) || S_ISLNK(st.st_mode) ? QString() : clase(st.st_mode);
}

// Writes straight to a descriptor and keeps the system's error number, which
// QFile turns into untranslated text. Small writes are gathered.
class DispositivoFd : public QIODevice
{
public:
    // Opened and closed by Escritura, not by this class; -1 means that there is no descriptor to
    // close.
    int fd = -1;
    int numeroError = 0;

    // Must be called before the descriptor is flushed or closed, since close() does not send the
    // gathered bytes. They are dropped even after a failure, when part of them may already be
    // written and a retry would repeat that part.
    bool vacia()
    {
        const bool bien = escribeTodo(m_pendiente.constData(), m_pendiente.size());
        m_pendiente.clear();
        return bien;
    }

protected:
    qint64 readData(char *, qint64) override { return -1; }
    qint64 writeData(const char *datos, qint64 n) override
    {
        if (numeroError)
            return -1;
        // With 200 KiB pending, a write of 50 KiB stays in memory; a further 10 KiB would pass the
        // 256 KiB limit, so the 250 go out first and the 10 follow directly, which keeps the
        // order. Success therefore means accepted, and a disk error may show only at a later write
        // or in confirma.
        if (m_pendiente.size() + n <= kTamPendiente) {
            m_pendiente.append(datos, n);
            return n;
        }
        if (!vacia() || !escribeTodo(datos, n))
            return -1;
        return n;
    }

private:
    static constexpr qsizetype kTamPendiente = 256 * 1024;

    bool escribeTodo(const char *p, qint64 n)
    {
        // One call may take fewer bytes than it was given, so the loop goes on from where it
        // stopped. Requests are capped at 1 GiB each, and an interrupted call is repeated with the
        // same bytes.
        while (n > 0) {
            const ssize_t r = ::write(fd, p, size_t(std::min<qint64>(n, qint64(1) << 30)));
            if (r < 0) {
                if (errno == EINTR)
                    continue;
                numeroError = errno;
                setErrorString(Archivos::causa(numeroError));
                return false;
            }
            p += r;
            n -= r;
        }
        return true;
    }

    QByteArray m_pendiente;
};
#endif

} // namespace

QString Archivos::causa(int numeroError)
{
    switch (numeroError) {
    case ENOSPC:
        return QStringLiteral("No hay espacio en el disco");
#ifdef EDQUOT
    // Guarded because not every platform defines this error number.
    case EDQUOT:
        return QStringLiteral("Se agotó la cuota de disco del usuario");
#endif
    case EACCES:
    case EPERM:
        return QStringLiteral("Permiso denegado");
    case EROFS:
        return QStringLiteral("El disco es de solo lectura");
    case EIO:
        return QStringLiteral("Error de lectura o escritura en el disco");
    case ENOENT:
        return QStringLiteral("No existe la carpeta o el archivo");
    case ENOTDIR:
        return QStringLiteral("Una parte de la ruta no es una carpeta");
    case EISDIR:
        return QStringLiteral("Es una carpeta, no un archivo");
    case EFBIG:
        return QStringLiteral("El archivo supera el tamaño máximo permitido");
    case ENAMETOOLONG:
        return QStringLiteral("El nombre del archivo es demasiado largo");
    case EMFILE:
    case ENFILE:
        return QStringLiteral("Hay demasiados archivos abiertos");
    case EBUSY:
    case ETXTBSY:
        return QStringLiteral("El archivo está en uso");
    case ELOOP:
        return QStringLiteral("Demasiados enlaces simbólicos en la ruta");
    case ENOMEM:
        return QStringLiteral("No hay memoria suficiente");
    case EEXIST:
        return QStringLiteral("El archivo ya existe");
    case ENXIO:
    case ENODEV:
        return QStringLiteral("El dispositivo no está disponible");
    // Any other number still gives a usable message: the number itself and the C library's text
    // for it.
    default:
        return QStringLiteral("Error del sistema %1 (%2)")
            .arg(numeroError)
            .arg(QString::fromLocal8Bit(std::strerror(numeroError)));
    }
}

Archivos::Revision Archivos::revisaDestino(const QString &ruta)
{
    Revision r;
    // Tested first and on the canonical path, so a link that leads to one of the application's
    // files is refused as well.
    const QString que = propio(canonica(ruta));
    if (!que.isEmpty()) {
        r.destino = Destino::Rechazado;
        r.motivo = QStringLiteral("No se puede escribir en \"%1\": es %2. Elija otro nombre.")
                       .arg(mostrada(ruta), que);
        return r;
    }
#ifdef Q_OS_UNIX
    const QByteArray nativa = QFile::encodeName(ruta);
    struct stat st {
    };
    // stat follows links, so a link to a folder is refused as a folder here, while noComun looks
    // at the link itself. When neither call finds anything, destino keeps its initial value.
    if (::stat(nativa.constData(), &st) == 0) {
        if (S_ISREG(st.st_mode)) {
            r.destino = Destino::Existe;
        } else {
            r.destino = Destino::Rechazado;
            r.motivo = QStringLiteral("No se puede escribir en \"%1\": %2, no un archivo.")
                           .arg(mostrada(ruta), clase(st.st_mode));
        }
    } else if (::lstat(nativa.constData(), &st) == 0) {
        r.destino = Destino::Existe; // a link to nothing: the link would be replaced
    }
#else
    const QFileInfo fi(ruta);
    if (fi.exists() && !fi.isFile()) {
        r.destino = Destino::Rechazado;
        r.motivo =
            QStringLiteral("No se puede escribir en \"%1\": no es un archivo.").arg(mostrada(ruta));
    } else if (fi.exists() || fi.isSymLink()) {
        r.destino = Destino::Existe;
    }
#endif
    return r;
}

QString Archivos::prefijoTemporal(const QString &ruta)
{
    // For /a/datos.txt the result is "/a/.datos.txt.virko-". The temporary shares the target's
    // folder because a rename can't cross file systems.
    const QFileInfo fi(ruta);
    return fi.absolutePath() + QStringLiteral("/.") + nombreCorto(fi.fileName()) +
           QStringLiteral(".virko-");
}

int Archivos::limpiaTemporales(const QString &ruta)
{
    int quitados = 0;
#ifdef Q_OS_UNIX
    const QFileInfo prefijo(prefijoTemporal(ruta));
    const QString inicio = prefijo.fileName();
    const qint64 limite = QDateTime::currentSecsSinceEpoch() - kSegundosTemporalViejo;
    // Hidden entries must be asked for, since the temporaries start with a dot.
    QDirIterator it(prefijo.absolutePath(), QDir::Files | QDir::Hidden | QDir::System);
    while (it.hasNext()) {
        it.next();
        const QString nombre = it.fileName();
        // The name must be the prefix plus exactly six letters or digits: for datos.txt,
        // ".datos.txt.virko-aB3xY9" passes and ".datos.txt.virko-aB3xY9.bak" is left alone.
        if (nombre.size() != inicio.size() + kLetrasAzar || !nombre.startsWith(inicio) ||
            !letrasAzar(QStringView(nombre).right(kLetrasAzar)))
            continue;
        const QByteArray camino = QFile::encodeName(it.filePath());
        struct stat st {
        };
        // Files of other users, and those modified within the last ten seconds, are left alone.
        if (::lstat(camino.constData(), &st) != 0 || !S_ISREG(st.st_mode) ||
            st.st_uid != ::geteuid() || st.st_mtime > limite)
            continue;
        // The entry may have changed since lstat: O_NOFOLLOW refuses a link, and O_NONBLOCK keeps
        // the open from waiting on a pipe.
        const int fd = ::open(camino.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            continue;
        // An equal inode and device show that the opened file is the one examined above. The lock
        // is tried without waiting, and the name is removed while it is held.
        struct stat abierto {
        };
        // A live writer holds the lock on its temporary until it renames it.
        if (::fstat(fd, &abierto) == 0 && abierto.st_ino == st.st_ino &&
            abierto.st_dev == st.st_dev && ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
            ::unlink(camino.constData()) == 0)
            ++quitados;
        ::close(fd);
    }
#else
    Q_UNUSED(ruta);
#endif
    return quitados;
}

#ifdef Q_OS_UNIX

// State of one write. A non-empty temporal names a file this object must remove unless confirmado
// is set, so temporal may only hold the name of a file created here.
struct Archivos::Escritura::Datos {
    QString ruta;
    QString temporal;
    DispositivoFd dispositivo;
    QString error;
    bool confirmado = false;
    bool porNombre = false; // another writer fills the temporary through its own descriptor

    bool falla(const QString &texto)
    {
        error = texto;
        return false;
    }
    bool fallaSistema(int numero) { return falla(causa(numero)); }
};

Archivos::Escritura::Escritura(const QString &ruta) : d(new Datos)
{
    // Made absolute at once, so a later change of the working directory does not move the target.
    d->ruta = QFileInfo(ruta).absoluteFilePath();
}

Archivos::Escritura::~Escritura()
{
    if (!d->confirmado)
        cancela();
}

bool Archivos::Escritura::abre()
{
    d->error.clear();
    if (QFileInfo(d->ruta).fileName().isEmpty())
        return d->falla(QStringLiteral("Falta el nombre del archivo"));
    int numero = 0;
    const QString tipo = noComun(d->ruta, numero);
    if (!tipo.isEmpty())
        return d->falla(QStringLiteral("El destino %1, no un archivo").arg(tipo));
    // An empty tipo alone does not mean that the path is fine: it may also be that it could not be
    // examined.
    if (numero)
        return d->fallaSistema(numero);

    // Leftovers of earlier writers to this same target go first; how many were removed does not
    // matter here.
    limpiaTemporales(d->ruta);

    // The kernel applies the user's umask to a new file's mode; an existing
    // file keeps its own.
    static const char letras[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    const QString prefijo = prefijoTemporal(d->ruta);
    int fd = -1;
    // O_EXCL makes the open fail when the name is taken, so two writers never share a temporary.
    // Only that failure leads to another try, up to 100; any other ends the call.
    for (int intento = 0; fd < 0 && intento < 100; ++intento) {
        QString azar;
        // sizeof counts the closing zero: 62 letters and digits make 63, less one is 62, and
        // bounded(62) gives an index from 0 to 61.
        for (int i = 0; i < kLetrasAzar; ++i)
            azar +=
                QLatin1Char(letras[QRandomGenerator::global()->bounded(int(sizeof letras) - 1)]);
        d->temporal = prefijo + azar;
        fd = ::open(QFile::encodeName(d->temporal).constData(),
                    O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST) {
            // Saved first, because later calls may change errno.
            const int e = errno;
            d->temporal.clear();
            return d->fallaSistema(e);
        }
    }
    if (fd < 0) {
        // The last name tried belongs to someone else's file; if it were kept, cancela would
        // delete that file.
        d->temporal.clear();
        return d->fallaSistema(EEXIST);
    }
    ::flock(fd, LOCK_EX | LOCK_NB); // marks it as in use; see limpiaTemporales
    struct stat st {
    };
    // An existing target passes its mode on to the file that will replace it. The mask 07777 keeps
    // the permission, setuid, setgid and sticky bits and drops the file type.
    if (::stat(QFile::encodeName(d->ruta).constData(), &st) == 0 && S_ISREG(st.st_mode))
        ::fchmod(fd, st.st_mode & 07777);
    d->dispositivo.fd = fd;
    d->dispositivo.numeroError = 0;
    // Unbuffered, so that QIODevice holds back no bytes of its own and vacia really sends
    // everything pending.
    d->dispositivo.open(QIODevice::WriteOnly | QIODevice::Unbuffered);
    return true;
}

// The caller passes rutaTemporal to the other writer, and may call confirma only once that writer
// has finished.
bool Archivos::Escritura::abrePorNombre()
{
    // The temporary is created and locked as for any write; the other
    // writer opens the same file again, truncating it.
    d->porNombre = abre();
    return d->porNombre;
}

QString Archivos::Escritura::rutaTemporal() const
{
    return d->temporal;
}

QIODevice &Archivos::Escritura::dispositivo()
{
    return d->dispositivo;
}

bool Archivos::Escritura::escribe(const QByteArray &datos)
{
    if (d->dispositivo.write(datos) == datos.size())
        return true;
    // Without a system error number, the device's own text is the only reason available.
    return d->falla(d->dispositivo.numeroError ? causa(d->dispositivo.numeroError)
                                               : d->dispositivo.errorString());
}

bool Archivos::Escritura::confirma()
{
    // The order below matters: pending bytes are sent and flushed before the rename. Renaming
    // first could leave the target's name on incomplete data after a crash.
    DispositivoFd &f = d->dispositivo;
    if (f.fd < 0)
        return d->falla(QStringLiteral("El archivo no está abierto"));
    // A given text wins over the number. The number is passed by value, so the system calls in
    // cancela can't alter the reported cause.
    const auto fallaYCancela = [this](int numero, const QString &texto = {}) {
        d->error = texto.isEmpty() ? causa(numero) : texto;
        cancela();
        return false;
    };
    if (f.numeroError || !f.vacia())
        return fallaYCancela(f.numeroError);
    // Some file systems report a full disk only when the data reach it. A
    // writer by name may have replaced the file instead of truncating it:
    // what is flushed is what the name holds.
    int sincroniza = f.fd;
    if (d->porNombre) {
        sincroniza =
            ::open(QFile::encodeName(d->temporal).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        if (sincroniza < 0)
            return fallaYCancela(errno);
    }
    // EINVAL says that this file can't be synchronised, which is not counted as a failed write.
    // errno is copied on the next line, before close can overwrite it.
    const bool sincronizado = ::fsync(sincroniza) == 0 || errno == EINVAL;
    const int numeroSincronia = errno;
    if (sincroniza != f.fd)
        ::close(sincroniza);
    if (!sincronizado)
        return fallaYCancela(numeroSincronia);
    const int fd = f.fd;
    // Forgotten before it is closed: otherwise, after a failed close, cancela would close the same
    // number again, and by then it could belong to another file.
    f.fd = -1;
    f.close();
    if (::close(fd) != 0 && errno != EINTR) {
        const int e = errno;
        return fallaYCancela(e);
    }
    // The target may have changed since abre(): a rename never replaces a
    // folder, a device or a pipe.
    int numero = 0;
    const QString tipo = noComun(d->ruta, numero);
    if (!tipo.isEmpty())
        return fallaYCancela(0, QStringLiteral("El destino %1, no un archivo").arg(tipo));
    if (::rename(QFile::encodeName(d->temporal).constData(),
                 QFile::encodeName(d->ruta).constData()) != 0)
        return fallaYCancela(errno);
    // The target is replaced from here on, so a failure to flush the folder no longer changes the
    // result.
    d->confirmado = true;
    // The rename itself reaches the disk with the folder.
    const int carpeta = ::open(QFile::encodeName(QFileInfo(d->ruta).absolutePath()).constData(),
                               O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (carpeta >= 0) {
        ::fsync(carpeta);
        ::close(carpeta);
    }
    return true;
}

void Archivos::Escritura::cancela()
{
    // May run more than once: the descriptor and the name are both reset, so a second call finds
    // nothing to close or remove. The error text is kept for the caller.
    DispositivoFd &f = d->dispositivo;
    if (f.fd >= 0) {
        ::close(f.fd);
        f.fd = -1;
    }
    f.close();
    if (!d->temporal.isEmpty() && !d->confirmado)
        ::unlink(QFile::encodeName(d->temporal).constData());
    d->temporal.clear();
}

#else // not Unix: Qt's own atomic file, without the descriptor-level checks

// A write uses one of two ways: abre fills archivo, abrePorNombre fills temporal. confirma picks
// the way by whether temporal is empty.
struct Archivos::Escritura::Datos {
    QString ruta;
    std::unique_ptr<QSaveFile> archivo;
    QString temporal; // abrePorNombre: the file the other writer fills
    QString error;
    bool confirmado = false;
};

Archivos::Escritura::Escritura(const QString &ruta) : d(new Datos)
{
    d->ruta = QFileInfo(ruta).absoluteFilePath();
}

Archivos::Escritura::~Escritura()
{
    if (!d->confirmado)
        cancela();
}

bool Archivos::Escritura::abre()
{
    const QFileInfo fi(d->ruta);
    if (fi.exists() && !fi.isFile()) {
        d->error = QStringLiteral("El destino no es un archivo");
        return false;
    }
    d->archivo = std::make_unique<QSaveFile>(d->ruta);
    // With the fallback off, a folder where no temporary can be created gives an error instead of
    // a direct overwrite, which could stop halfway and lose the old content.
    d->archivo->setDirectWriteFallback(false);
    if (!d->archivo->open(QIODevice::WriteOnly)) {
        d->error = d->archivo->errorString();
        return false;
    }
    return true;
}

bool Archivos::Escritura::abrePorNombre()
{
    const QFileInfo fi(d->ruta);
    if (fi.exists() && !fi.isFile()) {
        d->error = QStringLiteral("El destino no es un archivo");
        return false;
    }
    d->temporal = nombreTemporal(d->ruta);
    QFile vacio(d->temporal);
    // NewOnly fails if someone took the name after it was chosen. The name is then cleared, so
    // that cancela does not remove a file that is not ours.
    if (!vacio.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        d->error = vacio.errorString();
        d->temporal.clear();
        return false;
    }
    return true;
}

QString Archivos::Escritura::rutaTemporal() const
{
    return d->temporal;
}

QIODevice &Archivos::Escritura::dispositivo()
{
    // Needs a successful abre; after abrePorNombre there is no QSaveFile to return.
    return *d->archivo;
}

bool Archivos::Escritura::escribe(const QByteArray &datos)
{
    if (d->archivo->write(datos) == datos.size())
        return true;
    d->error = d->archivo->errorString();
    return false;
}

bool Archivos::Escritura::confirma()
{
    if (!d->temporal.isEmpty()) {
        if (!reemplaza(d->temporal, d->ruta, &d->error)) {
            cancela();
            return false;
        }
        // The temporary has become the target, so there is nothing left under this name to remove.
        d->temporal.clear();
        d->confirmado = true;
        return true;
    }
    if (!d->archivo || !d->archivo->commit()) {
        d->error = d->archivo ? d->archivo->errorString() : QString();
        return false;
    }
    d->confirmado = true;
    return true;
}

void Archivos::Escritura::cancela()
{
    if (d->archivo)
        d->archivo->cancelWriting();
    d->archivo.reset();
    if (!d->temporal.isEmpty())
        QFile::remove(d->temporal);
    d->temporal.clear();
}

#endif

QString Archivos::nombreTemporal(const QString &ruta)
{
    static const char letras[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    const QString prefijo = prefijoTemporal(ruta);
    QString nombre;
    // exists() follows links and is false for a link to nothing, hence the second test. The name
    // is only found free, not reserved, so whoever creates the file must still ask for a new one.
    do {
        QString azar;
        for (int i = 0; i < kLetrasAzar; ++i)
            azar +=
                QLatin1Char(letras[QRandomGenerator::global()->bounded(int(sizeof letras) - 1)]);
        nombre = prefijo + azar;
    } while (QFileInfo::exists(nombre) || QFileInfo(nombre).isSymLink());
    return nombre;
}

// Puts a finished temporary in the target's place. On failure the temporary stays where it is and
// its removal is up to the caller; error may be null.
bool Archivos::reemplaza(const QString &temporal, const QString &ruta, QString *error)
{
    const auto falla = [error](const QString &texto) {
        if (error)
            *error = texto;
        return false;
    };
#ifdef Q_OS_UNIX
    const QByteArray desde = QFile::encodeName(temporal);
    const QByteArray hacia = QFile::encodeName(QFileInfo(ruta).absoluteFilePath());
    const int fd = ::open(desde.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return falla(causa(errno));
    // Flushing through a new descriptor also covers data written through another one, since fsync
    // works on the file.
    const bool sincronizado = ::fsync(fd) == 0 || errno == EINVAL;
    const int numero = errno;
    ::close(fd);
    if (!sincronizado)
        return falla(causa(numero));
    int otro = 0;
    // A target that can't be examined is not refused here, as otro is not consulted; the rename
    // then decides.
    const QString tipo = noComun(ruta, otro);
    if (!tipo.isEmpty())
        return falla(QStringLiteral("El destino %1, no un archivo").arg(tipo));
    if (::rename(desde.constData(), hacia.constData()) != 0)
        return falla(causa(errno));
    const int carpeta = ::open(QFile::encodeName(QFileInfo(ruta).absolutePath()).constData(),
                               O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // Done as far as possible: the target is already replaced, so a failure here is not reported.
    if (carpeta >= 0) {
        ::fsync(carpeta);
        ::close(carpeta);
    }
    return true;
#else
    const QFileInfo destino(ruta);
    if (destino.exists() && !destino.isFile())
        return falla(QStringLiteral("El destino no es un archivo"));
    // MoveFileEx replaces the target in one step and waits for the disk.
    if (!MoveFileExW(reinterpret_cast<const wchar_t *>(QDir::toNativeSeparators(temporal).utf16()),
                     reinterpret_cast<const wchar_t *>(QDir::toNativeSeparators(ruta).utf16()),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return falla(QStringLiteral("Error del sistema %1").arg(GetLastError()));
    return true;
#endif
}

QString Archivos::Escritura::error() const
{
    return d->error;
}

void Archivos::escribe(const QString &ruta, const QByteArray &datos,
                       std::optional<QFileDevice::Permissions> permisos)
{
    // When either throw below leaves the function, the destructor of e removes the temporary and
    // the old target stays.
    Escritura e(ruta);
    if (!e.abre())
        throw Fallo::archivo(QStringLiteral("No se pudo crear el archivo \"%1\": %2")
                                   .arg(mostrada(ruta), e.error()));
    // On Unix the permissions are set while the temporary is still empty, so the data never sit
    // there under the mode abre gave it; the rename keeps them.
    if (permisos)
        QFile::setPermissions(e.rutaTemporal(), *permisos);
    // A failed escribe skips confirma, so partial content never reaches the target.
    if (!e.escribe(datos) || !e.confirma())
        throw Fallo::archivo(QStringLiteral("No se pudo escribir el archivo \"%1\": %2")
                                   .arg(mostrada(ruta), e.error()));
}
