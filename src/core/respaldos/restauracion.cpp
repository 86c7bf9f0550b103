/*
 * Restores a backup into a temporary database, checks it against the record kept beside the
 * backup, and swaps it for the live file by a rename. The Restauracion constructor reads the
 * record, compares the file's size and digest, has Copia restore and read the rows, and compares
 * them with the record. cambios() may then compare the copy with a current database and store the
 * result, which aplica() later writes into the restored database's history. Until the rename in
 * aplica() succeeds, the copy belongs to Copia, which deletes it, and the database keeps its file.
 */
#include "core/respaldos/restauracion.h"

#include "core/platform/archivos.h"
#include "core/platform/configuracion.h"
#include "core/platform/ini.h"
#include "core/platform/reloj.h"
#include "core/firebird/conexion.h"
#include "core/model/historial.h"
#include "core/model/tabla.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QThread>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace Respaldos
{

namespace
{

// The section for what concerns the whole backup; the counts and digests of rows go in one section
// per table, under the table's name.
const QString kVerificacion = QStringLiteral("VERIFICACION");
constexpr int kCadaFilas = 2000;

QString mostrada(const QString &ruta)
{
    return QDir::toNativeSeparators(ruta);
}

// Fills in only the user and password; the other fields keep their defaults.
ServiciosFb::Acceso accesoLocal()
{
    const Configuracion::Credenciales c = Configuracion::credenciales();
    ServiciosFb::Acceso a;
    a.usuario = c.usuario;
    a.contrasena = c.contrasena;
    return a;
}

#ifdef Q_OS_UNIX
// Works on a folder too, where it makes a new or renamed entry last through a power cut. It is
// best effort: a path that can't be opened is skipped, and the result of fsync is not looked at.
void sincroniza(const QString &ruta)
{
    const int fd = ::open(QFile::encodeName(ruta).constData(), O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}
#endif

// The digest is computed only when the row counts agree.
bool igual(const Verificacion::Tabla &registro, const Huellas::Tabla &copia)
{
    return registro.filas == copia.filas.size() && registro.huella == Huellas::resumen(copia.filas);
}

} // namespace

// The text promises that the database was not modified, so it fits only failures before aplica()
// renames. Both values go in through one arg() call, so a "%1" inside a path is not taken for a
// placeholder.
QString danado(const QString &respaldo, const QString &motivo)
{
    return QStringLiteral("El respaldo \"%1\" está dañado: %2. No se restaura; la base de datos "
                          "no se modificó.")
        .arg(mostrada(respaldo), motivo);
}

// "a.fbk" gives "a.verificacion"; a name with another ending, ".FBK" included, keeps it: "a.bak"
// gives "a.bak.verificacion".
QString rutaVerificacion(const QString &respaldo)
{
    QString r = respaldo;
    if (r.endsWith(QStringLiteral(".fbk")))
        r.chop(4);
    return r + QStringLiteral(".verificacion");
}

std::optional<Verificacion> leeVerificacion(const QString &respaldo)
{
    const QString ruta = rutaVerificacion(respaldo);
    if (!QFileInfo(ruta).isFile())
        return std::nullopt;
    try {
        const ArchivoIni ini = ArchivoIni::lee(ruta);
        // An absent key reads as empty text, which fails the number, date and length checks below,
        // so a record lacking a required value is refused as a whole.
        const auto texto = [&ini](const QString &seccion, const QString &clave) {
            return ini.valor(seccion, clave).value_or(QString());
        };
        Verificacion v;
        v.fecha = QDateTime::fromString(texto(kVerificacion, QStringLiteral("Fecha")), Qt::ISODate);
        bool ok = false;
        v.bytes = texto(kVerificacion, QStringLiteral("Bytes")).toLongLong(&ok);
        v.sha256 = QByteArray::fromHex(texto(kVerificacion, QStringLiteral("Sha256")).toLatin1());
        // Not required: a record without it, or with text that is no number, gives 0.
        v.cambiadasDurante = texto(kVerificacion, QStringLiteral("CambiadasDurante")).toLongLong();
        v.base = texto(kVerificacion, QStringLiteral("Base"));
        v.danado = texto(kVerificacion, QStringLiteral("Danado"));
        bool okB = false, okI = false;
        v.biologicos.filas =
            texto(Tabla::biologicos().nombre(), QStringLiteral("Filas")).toLongLong(&okB);
        v.biologicos.huella = QByteArray::fromHex(
            texto(Tabla::biologicos().nombre(), QStringLiteral("Huella")).toLatin1());
        v.influenza.filas =
            texto(Tabla::influenza().nombre(), QStringLiteral("Filas")).toLongLong(&okI);
        v.influenza.huella = QByteArray::fromHex(
            texto(Tabla::influenza().nombre(), QStringLiteral("Huella")).toLatin1());
        // A SHA-256 digest is 32 bytes, 64 hex digits in the file, so a shortened one is refused
        // here. Base, Danado and CambiadasDurante are not checked.
        if (!ok || !okB || !okI || !v.fecha.isValid() || v.sha256.size() != 32 ||
            v.biologicos.huella.size() != 32 || v.influenza.huella.size() != 32)
            return std::nullopt;
        return v;
    } catch (const Fallo &) {
        return std::nullopt;
    }
}

void escribeVerificacion(const QString &respaldo, const Verificacion &v)
{
    ArchivoIni ini = ArchivoIni::lee(rutaVerificacion(respaldo), ArchivoIni::Para::Escribir);
    ini.fija(kVerificacion, QStringLiteral("Respaldo"), QFileInfo(respaldo).fileName());
    ini.fija(kVerificacion, QStringLiteral("Fecha"), v.fecha.toString(Qt::ISODate));
    ini.fija(kVerificacion, QStringLiteral("Bytes"), QString::number(v.bytes));
    ini.fija(kVerificacion, QStringLiteral("Sha256"), QString::fromLatin1(v.sha256.toHex()));
    ini.fija(kVerificacion, QStringLiteral("CambiadasDurante"),
             QString::number(v.cambiadasDurante));
    // Base and Danado are written only when they have a value; leeVerificacion() reads an absent
    // one as empty.
    if (!v.base.isEmpty())
        ini.fija(kVerificacion, QStringLiteral("Base"), v.base);
    if (!v.danado.isEmpty())
        ini.fija(kVerificacion, QStringLiteral("Danado"), v.danado);
    for (const auto &[nombre, t] : {std::pair{Tabla::biologicos().nombre(), v.biologicos},
                                    std::pair{Tabla::influenza().nombre(), v.influenza}}) {
        ini.fija(nombre, QStringLiteral("Filas"), QString::number(t.filas));
        ini.fija(nombre, QStringLiteral("Huella"), QString::fromLatin1(t.huella.toHex()));
    }
    ini.guarda();
    // The record says what the backup holds: the database's permissions.
    if (QFileInfo::exists(Rutas::baseDatos()))
        QFile::setPermissions(rutaVerificacion(respaldo), QFile::permissions(Rutas::baseDatos()));
}

// Reads the whole record and writes it again with the reason added. A backup without a readable
// record has nowhere to keep the mark, so nothing is written for it.
void marcaDanado(const QString &respaldo, const QString &motivo)
{
    std::optional<Verificacion> v = leeVerificacion(respaldo);
    if (!v)
        return;
    v->danado = motivo;
    try {
        escribeVerificacion(respaldo, *v);
    } catch (const Fallo &) {
        // Refused all the same; the list shows it as it was.
    }
}

// The file is fed to the hash from the open device, so a large backup need not fit in memory. A
// failed open and a failed read both end in the same Fallo.
QByteArray sha256(const QString &ruta)
{
    QFile f(ruta);
    QCryptographicHash h(QCryptographicHash::Sha256);
    if (!f.open(QIODevice::ReadOnly) || !h.addData(&f))
        throw Fallo::archivo(QStringLiteral("No se pudo leer el respaldo \"%1\": %2")
                                   .arg(mostrada(ruta), f.errorString()));
    return h.result();
}

// First restores, then opens the result and reads both tables. C++ runs no destructor for an
// object whose constructor throws, so each handler here has to delete the temporary file itself.
Copia::Copia(const QString &respaldo, const ServiciosFb::Acceso &acceso, const Progreso &progreso,
             qint64 filasEsperadas, bool paraLeer)
{
    const QString base = Rutas::baseDatos();
    // Temporaries of the database's own name: a copy that a killed process
    // left is removed here, by the next one.
    Archivos::limpiaTemporales(base);
    QDir().mkpath(Rutas::datos());
    m_ruta = Archivos::nombreTemporal(base);

    // hechas adds up the tables already finished; enTabla is the latest running count of the table
    // being restored.
    qint64 hechas = 0, enTabla = 0;
    // The copy holds what the database holds: its permissions, from the
    // first line the service writes (it creates the file itself).
    bool conPermisos = !QFileInfo::exists(base) || acceso.remoto();
    const auto linea = [&](const QString &texto) {
        // Tried again on each line until it succeeds, since the file doesn't exist before the
        // service creates it. The flag starts true, and nothing is done, when there is no database
        // to take permissions from or the server is remote.
        if (!conPermisos && QFileInfo::exists(m_ruta))
            conPermisos = QFile::setPermissions(m_ruta, QFile::permissions(base));
        static const QRegularExpression registros(QStringLiteral("(\\d+) records restored"));
        const QRegularExpressionMatch m = registros.match(texto);
        if (m.hasMatch()) {
            const qint64 n = m.captured(1).toLongLong();
            // The count starts over with each table, so a drop means that a new one began. With
            // 2000, 4000, 4500 and then 2000, the drop adds 4500 to hechas and the progress is
            // 6500. A next table whose first count is not lower goes unnoticed, which affects the
            // progress only.
            if (n < enTabla)
                hechas += enTabla;
            enTabla = n;
        }
        // The expected total covers the unit-month tables while the service's lines may count
        // others, so the figure is capped at it. A total of 0 means unknown, and the plain count
        // is passed.
        if (progreso)
            progreso(
                {Paso::Restaurando,
                 filasEsperadas > 0 ? qMin(hechas + enTabla, filasEsperadas) : hechas + enTabla,
                 filasEsperadas});
    };
    try {
        // The last argument asks for the indexes: a copy that may become the database needs them,
        // one made with paraLeer does without.
        ServiciosFb::restaura(acceso, respaldo, m_ruta, kCadaFilas, linea, !paraLeer);
    } catch (const ServiciosFb::Error &e) {
        QFile::remove(m_ruta);
        m_ruta.clear();
        // A full disk says nothing about the backup, so it is told apart before any other error of
        // the service is reported as damage.
        if (e.sistema() == ENOSPC)
            throw Fallo::archivo(
                QStringLiteral("No hay espacio en el disco de la carpeta \"%1\" para restaurar el "
                               "respaldo (hace falta más o menos lo que ocupa la base de datos).")
                    .arg(mostrada(Rutas::datos())));
        throw Fallo::formato(danado(respaldo, e.mensaje()));
    } catch (...) {
        QFile::remove(m_ruta);
        m_ruta.clear();
        throw;
    }
    try {
        Huellas::Conexion copia(m_ruta, acceso);
        // A backup that ends too soon restores without an error and leaves
        // the database in single-user maintenance.
        if (copia.modoCierre() != 0)
            throw Fallo::formato(
                danado(respaldo, QStringLiteral("está incompleto (termina antes de tiempo)")));
        Huellas::Instantanea lectura(copia);
        // Makes the callback for one table, offset by the rows read before it: after 300 rows of
        // the first table, row 10 of the second is reported as 310.
        const auto tic = [&progreso, filasEsperadas](qint64 base) {
            return [&progreso, base, filasEsperadas](qsizetype n) {
                if (progreso)
                    progreso({Paso::Comparando, base + n, filasEsperadas});
            };
        };
        m_biologicos = lectura.lee(Tabla::biologicos().nombre(), tic(0));
        m_influenza = lectura.lee(Tabla::influenza().nombre(), tic(m_biologicos.filas.size()));
        // Restored without its primary key, the copy shows a key twice where
        // the key would have refused the backup.
        for (const Huellas::Tabla *t : {&m_biologicos, &m_influenza})
            if (!t->repetidas.isEmpty())
                throw Fallo::formato(
                    danado(respaldo, QStringLiteral("tiene unidades-mes repetidas (%1)")
                                         .arg(QString::fromUtf8(t->repetidas.first()))));
    } catch (const Fallo &e) {
        // The snapshot and the connection were locals of the try block, so they are already gone
        // when the file is removed.
        QFile::remove(m_ruta);
        m_ruta.clear();
        // A Fallo of this class already carries the text of danado(); wrapping it again would nest
        // one message in another. Other failures to read the copy are reported as damage of the
        // backup.
        if (e.clase() == Fallo::Clase::Formato)
            throw;
        throw Fallo::formato(danado(respaldo, e.mensaje()));
    }
}

Copia::~Copia()
{
    if (!m_ruta.isEmpty())
        QFile::remove(m_ruta);
}

// The cheap checks come first: existence, record, damage mark, size, then the digest of the whole
// file, and only then the restore, which needs time and disk space.
Restauracion::Restauracion(const QString &respaldo, const Progreso &progreso, bool sinVerificar)
    : m_respaldo(respaldo)
{
    // Held to the end of the constructor. aplica() takes another turn of its own, so other work of
    // this process may run between the two.
    const Turno esperado(progreso);
    if (!QFileInfo(respaldo).isFile())
        throw Fallo::archivo(noExiste(respaldo));
    const std::optional<Verificacion> v = leeVerificacion(respaldo);
    m_verificado = v.has_value();
    if (!v && !sinVerificar)
        throw Fallo::formato(danado(
            respaldo, QStringLiteral("no tiene su registro de verificación (%1) o no se puede "
                                     "leer; solo virko-cli restaura --sin-verificar restaura un "
                                     "respaldo sin verificar")
                          .arg(QFileInfo(rutaVerificacion(respaldo)).fileName())));
    // sinVerificar doesn't help here: it excuses a missing record, not one that is marked as
    // damaged.
    if (v && !v->danado.isEmpty())
        throw Fallo::formato(danado(respaldo, v->danado));
    // Not a refusal: the caller can ask otraBase() and decide. The paths are made absolute but
    // links are not resolved, so the same file reached through a link counts as another database.
    if (v && !v->base.isEmpty() &&
        QFileInfo(v->base).absoluteFilePath() != QFileInfo(Rutas::baseDatos()).absoluteFilePath())
        m_otraBase = v->base;
    // Marks the record and returns the exception for the caller to throw, so a later attempt is
    // refused by the mark, before any hashing.
    const auto condena = [&respaldo](const QString &motivo) {
        marcaDanado(respaldo, motivo);
        return Fallo::formato(danado(respaldo, motivo));
    };
    // A different size settles it without reading the file; the digest is computed only when the
    // sizes match.
    if (v && (QFileInfo(respaldo).size() != v->bytes || sha256(respaldo) != v->sha256))
        throw condena(QStringLiteral("su contenido cambió desde que se verificó el %1")
                          .arg(v->fecha.toString(QStringLiteral("dd/MM/yyyy HH:mm"))));
    // Restored with its indexes, since paraLeer stays false: this copy may become the database.
    // Without a record the number of rows is unknown and 0 is passed.
    m_copia = std::make_unique<Copia>(respaldo, accesoLocal(), progreso,
                                      v ? v->biologicos.filas + v->influenza.filas : 0);
    if (v && (!igual(v->biologicos, m_copia->biologicos()) ||
              !igual(v->influenza, m_copia->influenza())))
        throw condena(QStringLiteral("sus filas no son las que tenía cuando se verificó"));
}

Restauracion::~Restauracion() = default;

Cambios Restauracion::cambios(const Origen &origen, const Progreso &progreso) const
{
    Huellas::Conexion actual(origen.base, origen.acceso);
    Huellas::Instantanea lectura(actual);
    // The copy's rows stand in for the current ones, which aren't counted beforehand, so the
    // progress can end short of this total or pass it.
    const qint64 total = m_copia->biologicos().filas.size() + m_copia->influenza().filas.size();
    const auto tic = [&progreso, total](qint64 base) {
        return [&progreso, base, total](qsizetype n) {
            if (progreso)
                progreso({Paso::Leyendo, base + n, total});
        };
    };
    const Huellas::Tabla b = lectura.lee(Tabla::biologicos().nombre(), tic(0));
    const Huellas::Tabla i = lectura.lee(Tabla::influenza().nombre(), tic(b.filas.size()));
    // The current rows go first and the copy's second, so the differences are what the restore
    // would do. They are kept for aplica(), which doesn't compare again: changes made to the
    // database after this call are not in them.
    m_cambios = Cambios{Huellas::difiere(b, m_copia->biologicos()),
                        Huellas::difiere(i, m_copia->influenza())};
    return *m_cambios;
}

namespace
{

// The restored database gets a batch of its history naming the backup and
// the unit-months the restore brought back, lost or changed (as cambios()
// found them). Its counts before are not read: attaching the replaced file
// would change it, and it is kept whole, with its own history.
void anotaEnHistorial(const QString &base, const QString &respaldo,
                      const std::optional<Cambios> &cambios)
{
    // Stays empty when cambios() was not called; the history then names the backup but no
    // unit-months.
    QList<Historial::Restaurada> r;
    if (cambios)
        for (const auto &[t, d] : {std::pair{&::Tabla::biologicos(), &cambios->biologicos},
                                   std::pair{&::Tabla::influenza(), &cambios->influenza}})
            r << Historial::Restaurada{t->nombre(), d->agregadas, d->quitadas, d->cambiadas};
    const QString nombre = QStringLiteral("historial-restauracion");
    QString error;
    try {
        {
            // The handle lives in a block of its own because removeDatabase() must run when no
            // QSqlDatabase of that connection is left.
            QSqlDatabase db = TDMcx::abreArchivo(nombre, base, &error);
            if (!db.isOpen())
                throw Fallo(error);
            Historial::anotaRestauracion(db, respaldo, r);
            db.close();
        }
        QSqlDatabase::removeDatabase(nombre);
    } catch (const Fallo &e) {
        {
            // Passing false gets the connection without trying to open it again, just to close it
            // if the failure left it open.
            QSqlDatabase db = QSqlDatabase::database(nombre, false);
            if (db.isOpen())
                db.close();
        }
        QSqlDatabase::removeDatabase(nombre);
        // The file is already in place by now, so whoever catches this must not take the database
        // for unchanged.
        throw Fallo(QStringLiteral("El respaldo se restauró, pero no se pudo anotar la "
                                     "restauración en el historial de cambios: ") +
                      e.mensaje());
    }
}

} // namespace

// The order matters: lock the current file, keep it under a second name, flush everything to disk,
// rename the copy over it, and only then let go. Each failure before the rename leaves the
// database under its own name.
QString Restauracion::aplica(const QString &base)
{
    const Turno esperado;
    const QString datos = QFileInfo(base).absolutePath();
    const QString enUso =
        QStringLiteral("La base de datos \"%1\" está abierta por otro programa o por otra copia "
                       "de VIRKO: ciérrelos para restaurar. No se modificó nada.")
            .arg(mostrada(base));
#ifdef Q_OS_UNIX
    const QByteArray nombreBase = QFile::encodeName(base);
    // The descriptor, and the lock taken on it, stay with this file and not with its path: after
    // the rename they still belong to the replaced database.
    const int fd = ::open(nombreBase.constData(), O_RDWR | O_CLOEXEC);
    if (fd < 0)
        throw Fallo::archivo(QStringLiteral("No se pudo abrir la base de datos \"%1\": %2.")
                                   .arg(mostrada(base), Archivos::causa(errno)));
    // The engine holds an exclusive lock on every database file it has
    // open, whatever its lock folder; ours lets go of a file a little after
    // its last detach.
    bool libre = false;
    // Up to 50 attempts 100 ms apart, about five seconds; LOCK_NB makes each one return at once.
    for (int intento = 0; intento < 50 && !libre; ++intento) {
        libre = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
        if (!libre)
            QThread::msleep(100);
    }
    if (!libre) {
        ::close(fd);
        throw Fallo(enUso, -902, {335544344, 335545107});
    }
    // While we hold the lock no engine opens the file; the restored copy
    // takes its name in one rename, so the path always names a whole
    // database, the old one or the restored one.
    const QString momento = Reloj::ahora().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString antes =
        QDir(datos).filePath(QStringLiteral("VIRKO24-antes-de-restaurar-%1.FDB").arg(momento));
    // The time has a resolution of one second, so a second restore within it gets "-2" before the
    // extension, a third "-3"; a file kept earlier is not overwritten.
    for (int n = 2; QFileInfo::exists(antes); ++n)
        antes = QDir(datos).filePath(
            QStringLiteral("VIRKO24-antes-de-restaurar-%1-%2.FDB").arg(momento).arg(n));
    const QByteArray nombreAntes = QFile::encodeName(antes);
    // Releases the lock and returns the Fallo for the failing step to throw. The callers save
    // errno first, since the calls made in between may change it. Use it only while the database
    // is still in place, as its text says.
    const auto falla = [&](const QString &paso, int numero) {
        ::flock(fd, LOCK_UN);
        ::close(fd);
        return Fallo::archivo(QStringLiteral("No se pudo %1: %2. La base de datos no se "
                                               "modificó.")
                                    .arg(paso, Archivos::causa(numero)));
    };
    // A hard link is a second name for the same data: it takes no time or space, and the old
    // database stays reachable through it once the rename takes its first name.
    if (::link(nombreBase.constData(), nombreAntes.constData()) != 0) {
        // A disk without hard links (a shared folder): a copy instead.
        const int e = errno;
        if (e != EPERM && e != EOPNOTSUPP && e != EXDEV)
            throw falla(
                QStringLiteral("guardar la base de datos actual como \"%1\"").arg(mostrada(antes)),
                e);
        // QFile::copy gives no errno to rely on, so EIO is passed as a general cause.
        if (!QFile::copy(base, antes))
            throw falla(
                QStringLiteral("copiar la base de datos actual a \"%1\"").arg(mostrada(antes)),
                EIO);
        sincroniza(antes);
    }
    // The restored file takes the replaced one's permissions.
    struct stat modo {
    };
    // The mask drops the file type and keeps the permission bits: 0100640 becomes 0640.
    if (::fstat(fd, &modo) == 0)
        ::chmod(QFile::encodeName(m_copia->ruta()).constData(), modo.st_mode & 07777);
    // The copy's data must be on disk before the database's name points to it, or a power cut
    // could leave that name on a file only partly written.
    sincroniza(m_copia->ruta());
    sincroniza(datos);
    if (::rename(QFile::encodeName(m_copia->ruta()).constData(), nombreBase.constData()) != 0) {
        const int e = errno;
        // Takes away only the extra link or copy; the database still has its own name.
        QFile::remove(antes);
        throw falla(QStringLiteral("poner el respaldo en lugar de la base de datos"), e);
    }
    // The file is now the database, so the copy gives up its path; this object has nothing left
    // for a second aplica().
    m_copia->suelta();
    sincroniza(datos);
    ::flock(fd, LOCK_UN);
    ::close(fd);
    // Works on the restored file. If it throws, the restore stands and the replaced file stays
    // under its new name.
    anotaEnHistorial(base, m_respaldo, m_cambios);
    return antes;
#else
    Q_UNUSED(enUso);
    throw Fallo(QStringLiteral("Restaurar no está disponible en este sistema."));
#endif
}

} // namespace Respaldos
