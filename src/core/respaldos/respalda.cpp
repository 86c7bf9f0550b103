// Making one backup, a step at a time, each doing one thing: the folder is
// made ready, the backup is named, the services backup writes it under a
// temporary name while the rows as they were are read, it is verified
// against a copy restored apart, it takes its name with its record, what
// was read is kept for the next backup, and the folder is rotated.

#include "core/respaldos/respaldos.h"

#include "core/model/tabla.h"
#include "core/platform/archivos.h"
#include "core/platform/configuracion.h"
#include "core/platform/reloj.h"
#include "core/respaldos/historialrespaldo.h"
#include "core/respaldos/huellas.h"
#include "core/respaldos/restauracion.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <thread>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace Respaldos
{

namespace
{

// What the last verified backup read of the database (Huellas::Memoria).
const QString kMemoria = QStringLiteral(".VIRKO24.huellas");
// Rows between two progress lines of the backup and restore services.
constexpr int kCadaFilas = 2000;

QString mostrada(const QString &ruta)
{
    return QDir::toNativeSeparators(ruta);
}

// "" when the folder can hold a new backup; otherwise why not, in Spanish.
QString revisaCarpeta(const QString &carpeta)
{
    const QFileInfo info(carpeta);
    // An unplugged disk: its mount point's folder is not there, and nothing
    // is created in its place on the local disk.
    if (!info.exists() && !QFileInfo::exists(info.absolutePath()))
        return QStringLiteral("El disco o la carpeta de respaldos no está: conéctelo o cambie "
                              "RESPALDOS/Carpeta");
    if (info.exists() && !info.isDir())
        return QStringLiteral("La carpeta de respaldos \"%1\" no es una carpeta: es un archivo. "
                              "Cambie RESPALDOS/Carpeta en %2 o quite ese archivo.")
            .arg(mostrada(carpeta), mostrada(Rutas::configuracion()));
#ifdef Q_OS_UNIX
    if (!info.exists() && !QDir().mkpath(carpeta)) {
        // mkpath hides the reason: ask the system for the deepest missing part.
        QString parte = carpeta;
        while (!QFileInfo::exists(QFileInfo(parte).absolutePath()))
            parte = QFileInfo(parte).absolutePath();
        const int e = ::mkdir(QFile::encodeName(parte).constData(), 0777) == 0 ? 0 : errno;
        return QStringLiteral("No se pudo crear la carpeta de respaldos \"%1\": %2.")
            .arg(mostrada(carpeta), Archivos::causa(e));
    }
    // Writing is what counts: the owner's bits say nothing about root, a
    // read-only disk or a shared folder.
    const QByteArray prueba = QFile::encodeName(
        carpeta + QStringLiteral("/.virko-prueba-%1").arg(QCoreApplication::applicationPid()));
    const int fd = ::open(prueba.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0 && errno != EEXIST)
        return QStringLiteral("No se puede escribir en la carpeta de respaldos \"%1\": %2. "
                              "Los respaldos anteriores se conservan.")
            .arg(mostrada(carpeta), Archivos::causa(errno));
    if (fd >= 0) {
        ::close(fd);
        ::unlink(prueba.constData());
    }
#else
    if (!QDir().mkpath(carpeta))
        return QStringLiteral("No se pudo crear la carpeta de respaldos \"%1\".")
            .arg(mostrada(carpeta));
#endif
    return {};
}

// Temporaries of backups whose writer died, and records without a backup.
void limpia(const QString &carpeta)
{
    QDir dir(carpeta);
    const QStringList nombres = dir.entryList(QDir::Files | QDir::Hidden);
    for (const QString &n : nombres) {
        if (n.startsWith(QStringLiteral(".VIRKO24-")) && n.contains(QStringLiteral(".fbk.virko-")))
            Archivos::limpiaTemporales(
                dir.filePath(n.mid(1, n.indexOf(QStringLiteral(".virko-")) - 1)));
        else if (n.startsWith(QStringLiteral("VIRKO24-")) &&
                 n.endsWith(QStringLiteral(".verificacion"))) {
            const QString respaldo =
                n.chopped(int(sizeof ".verificacion") - 1) + QStringLiteral(".fbk");
            if (!QFileInfo::exists(dir.filePath(respaldo)))
                dir.remove(n);
        }
    }
}

QString tipoError(const ServiciosFb::Error &e, const QString &carpeta, const QString &base)
{
    if (ServiciosFb::tiene(e, ServiciosFb::kSinEspacio) || e.sistema() == ENOSPC) {
        const qint64 tamano = QFileInfo(base).size();
        return QStringLiteral("No hay espacio en el disco de la carpeta de respaldos \"%1\" para "
                              "el respaldo%2. Libere espacio o elija otra carpeta "
                              "(RESPALDOS/Carpeta); los respaldos anteriores se conservan.")
            .arg(mostrada(carpeta),
                 tamano > 0 ? QStringLiteral(" (la base de datos ocupa %1 MB)")
                                  .arg(QString::number(double(tamano) / 1048576.0, 'f', 1))
                            : QString());
    }
    if (ServiciosFb::tiene(e, ServiciosFb::kNoAbreRespaldo)) {
        const QString carpetaMal = revisaCarpeta(carpeta);
        if (!carpetaMal.isEmpty())
            return carpetaMal;
        return QStringLiteral("No se pudo crear el archivo del respaldo en la carpeta \"%1\"%2. "
                              "Los respaldos anteriores se conservan.")
            .arg(mostrada(carpeta),
                 e.sistema() ? QStringLiteral(": ") + Archivos::causa(e.sistema()) : QString());
    }
    return QStringLiteral("No se pudo respaldar la base de datos: %1\nLos respaldos anteriores "
                          "se conservan.")
        .arg(e.mensaje());
}

// Work of a thread of its own, waited for by termina() (which throws what
// it threw) or by the destructor.
class Paralelo
{
public:
    explicit Paralelo(std::function<void()> trabajo)
        : m_hilo([this, trabajo = std::move(trabajo)] {
              try {
                  trabajo();
              } catch (...) {
                  m_error = std::current_exception();
              }
          })
    {
    }
    ~Paralelo()
    {
        if (m_hilo.joinable())
            m_hilo.join();
    }
    Paralelo(const Paralelo &) = delete;
    Paralelo &operator=(const Paralelo &) = delete;
    void termina()
    {
        if (m_hilo.joinable())
            m_hilo.join();
        if (m_error)
            std::rethrow_exception(std::exchange(m_error, nullptr));
    }

private:
    std::exception_ptr m_error;
    std::thread m_hilo;
};

// Rows of both tables in a read, for the progress of the next step.
qint64 filas(const Huellas::Tabla &a, const Huellas::Tabla &b)
{
    return a.versiones.size() + b.versiones.size();
}

} // namespace

namespace
{

// The folder can take a new backup (made when missing) and holds nothing a
// killed backup left.
void preparaCarpeta(const QString &carpeta)
{
    if (const QString problema = revisaCarpeta(carpeta); !problema.isEmpty())
        throw Fallo::archivo(problema);
    limpia(carpeta);
}

// The name of a backup made now, never over an older backup, even with a
// clock that stands still.
QString nombreLibre(const QString &carpeta)
{
    QDateTime momento = Reloj::ahora();
    momento.setTime(QTime(momento.time().hour(), momento.time().minute(), momento.time().second()));
    QString final = QDir(carpeta).filePath(nombre(momento));
    while (QFileInfo::exists(final) || QFileInfo::exists(rutaVerificacion(final))) {
        momento = momento.addSecs(1);
        final = QDir(carpeta).filePath(nombre(momento));
    }
    return final;
}

// The rows of both tables as one read saw them.
struct Lectura {
    Huellas::Tabla biologicos;
    Huellas::Tabla influenza;
    HistorialRespaldo::Antes historial;
};

// The services backup into `temporal`, with its progress against the rows of
// the last verified backup, and the database's permissions from its first
// line. Meanwhile the rows as they were before the backup's own snapshot
// began (their keys and record versions) are read. The temporary file goes
// when this fails.
Lectura respaldaConServicio(Huellas::Conexion &fuente, const Origen &origen, const QString &carpeta,
                            const QString &temporal, const Progreso &progreso)
{
    Lectura r;
    if (!origen.acceso.remoto())
        r.historial = HistorialRespaldo::lee(origen.base);
    auto antes = std::make_unique<Huellas::Instantanea>(fuente);
    Paralelo lecturaAntes([&] {
        r.biologicos = antes->versiones(Tabla::biologicos().nombre());
        r.influenza = antes->versiones(Tabla::influenza().nombre());
    });

    qint64 total = 0;
    if (const std::optional<Respaldo> previo = ultimoVerificado(carpeta))
        total = qMax<qint64>(0, previo->biologicos) + qMax<qint64>(0, previo->influenza);
    qint64 hechas = 0, enTabla = 0;
    // The engine writes over a file that exists and keeps its mode: made
    // empty with the database's permissions first, the backup is never
    // readable by more people than the database, not even while it grows.
    if (!origen.acceso.remoto()) {
        QFile vacio(temporal);
        if (vacio.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            vacio.setPermissions(QFile::permissions(origen.base));
            vacio.close();
        }
    }
    // Should it not have been made here, the service creates the file itself:
    // it then takes the database's permissions from the first line the
    // service writes.
    bool conPermisos = origen.acceso.remoto();
    const auto lineaRespaldo = [&](const QString &linea) {
        if (!conPermisos && QFileInfo::exists(temporal))
            conPermisos = QFile::setPermissions(temporal, QFile::permissions(origen.base));
        // "gbak:N records written": the count starts again with each table.
        static const QRegularExpression registros(QStringLiteral("(\\d+) records written"));
        const QRegularExpressionMatch m = registros.match(linea);
        if (m.hasMatch()) {
            const qint64 n = m.captured(1).toLongLong();
            if (n < enTabla)
                hechas += enTabla;
            enTabla = n;
        }
        if (progreso)
            progreso({Paso::Respaldando, total > 0 ? qMin(hechas + enTabla, total) : 0, total});
    };
    try {
        ServiciosFb::respalda(origen.acceso, origen.base, temporal, kCadaFilas, lineaRespaldo);
    } catch (const ServiciosFb::Error &e) {
        QFile::remove(temporal);
        throw Fallo::archivo(tipoError(e, carpeta, origen.base));
    } catch (...) {
        QFile::remove(temporal);
        throw;
    }
    try {
        lecturaAntes.termina();
    } catch (...) {
        QFile::remove(temporal);
        throw;
    }
    antes.reset();
    // The backup holds everything the database holds: no one reads it who
    // can't read the database (the engine made it with its own mode).
    if (!origen.acceso.remoto())
        QFile::setPermissions(temporal, QFile::permissions(origen.base));
    return r;
}

// What the verification found: the backup's record, and what was read of
// the database for the next backup.
struct Verificado {
    Verificacion verificacion;
    Huellas::Memoria memoria;
};

// Verifies the backup in `temporal`: the rows as they were once it ended,
// with their digests (those with the same record version as in `antes` are
// exactly what the backup holds), against the copy restored to a temporary
// database. The snapshot begins now; it is read, and the file's digest
// taken, in a thread of its own while the copy is restored. Rows whose
// version the last verified backup of this same database saw keep the
// digest it read; only the others are read again. A backup that fails is
// removed: it keeps its temporary name until verified, so a killed process
// leaves no unverified file under a backup's name.
Verificado verifica(Huellas::Conexion &fuente, const Origen &origen, const QString &carpeta,
                    const QString &temporal, const Lectura &antes, const Progreso &progreso)
{
    const qint64 total = filas(antes.biologicos, antes.influenza);
    if (progreso)
        progreso({Paso::Leyendo, 0, total});
    auto despues = std::make_unique<Huellas::Instantanea>(fuente);
    const QString creada = fuente.creada();
    std::optional<Huellas::Memoria> memoria = Huellas::leeMemoria(QDir(carpeta).filePath(kMemoria));
    if (memoria && (memoria->base != origen.base || memoria->creada != creada))
        memoria.reset();
    Huellas::Tabla despuesB, despuesI;
    QByteArray sha;
    Paralelo lecturaDespues([&] {
        despuesB = Huellas::completa(*despues, Tabla::biologicos().nombre(),
                                     despues->versiones(Tabla::biologicos().nombre()),
                                     memoria ? &memoria->biologicos : nullptr);
        despuesI = Huellas::completa(*despues, Tabla::influenza().nombre(),
                                     despues->versiones(Tabla::influenza().nombre()),
                                     memoria ? &memoria->influenza : nullptr);
        sha = sha256(temporal);
    });

    const auto descarta = [&temporal](const QString &motivo) {
        QFile::remove(temporal);
        return Fallo::archivo(
            QStringLiteral("El respaldo no pasó la verificación y se borró: %1\nLos respaldos "
                           "anteriores se conservan.")
                .arg(motivo));
    };
    Verificado r;
    std::unique_ptr<Copia> copia;
    const Configuracion::Credenciales c = Configuracion::credenciales();
    ServiciosFb::Acceso local;
    local.usuario = c.usuario;
    local.contrasena = c.contrasena;
    try {
        copia = std::make_unique<Copia>(temporal, local, progreso, total, true);
    } catch (const Fallo &e) {
        // A copy that could not be restored whole condemns the backup;
        // a full disk in "Datos" says nothing about it.
        if (e.clase() == Fallo::Clase::Formato)
            throw descarta(e.mensaje());
        QFile::remove(temporal);
        throw Fallo::archivo(
            QStringLiteral("No se pudo verificar el respaldo, que se borró: %1\nLos respaldos "
                           "anteriores se conservan.")
                .arg(e.mensaje()));
    }
    lecturaDespues.termina();
    Huellas::Comparacion b = Huellas::compara(despuesB, antes.biologicos, copia->biologicos());
    Huellas::Comparacion i = Huellas::compara(despuesI, antes.influenza, copia->influenza());
    if ((!b.bien() || !i.bien()) && memoria) {
        // Before a backup is condemned, the database is read whole.
        memoria.reset();
        despuesB = despues->lee(Tabla::biologicos().nombre());
        despuesI = despues->lee(Tabla::influenza().nombre());
        b = Huellas::compara(despuesB, antes.biologicos, copia->biologicos());
        i = Huellas::compara(despuesI, antes.influenza, copia->influenza());
    }
    despues.reset();
    if (const QString falta = HistorialRespaldo::revisa(copia->ruta(), antes.historial);
        !falta.isEmpty())
        throw descarta(falta);
    for (const auto &[nombreTabla, c] :
         {std::pair{Tabla::biologicos().nombre(), b}, std::pair{Tabla::influenza().nombre(), i}})
        if (!c.bien())
            throw descarta(
                QStringLiteral("en %1 la copia restaurada tiene %2 filas de menos, %3 de más y "
                               "%4 distintas de la base de datos (por ejemplo %5).")
                    .arg(nombreTabla)
                    .arg(c.faltan)
                    .arg(c.sobran)
                    .arg(c.distintas)
                    .arg(c.ejemplos.join(QStringLiteral(", "))));
    Verificacion &v = r.verificacion;
    v.fecha = Reloj::ahora();
    v.bytes = QFileInfo(temporal).size();
    v.base = origen.acceso.remoto() ? QString() : origen.base;
    v.sha256 = sha;
    v.biologicos = {copia->biologicos().filas.size(), Huellas::resumen(copia->biologicos().filas)};
    v.influenza = {copia->influenza().filas.size(), Huellas::resumen(copia->influenza().filas)};
    v.cambiadasDurante = b.cambiadasDurante + i.cambiadasDurante;
    r.memoria = {origen.base, creada, std::move(despuesB), std::move(despuesI)};
    return r;
}

// The verified backup takes its name: its record first (a record without
// its backup is removed by the next backup, a backup without its record
// would be damage), then the rename.
void nombra(const QString &temporal, const QString &final, const Verificacion &v)
{
    try {
        escribeVerificacion(final, v);
    } catch (...) {
        QFile::remove(temporal);
        throw;
    }
    QString error;
    if (!Archivos::reemplaza(temporal, final, &error)) {
        QFile::remove(temporal);
        QFile::remove(rutaVerificacion(final));
        throw Fallo::archivo(
            QStringLiteral("No se pudo guardar el respaldo \"%1\": %2. Los respaldos anteriores "
                           "se conservan.")
                .arg(mostrada(final), error));
    }
}

// What was read of the database, kept for the next backup's verification.
void recuerda(const QString &carpeta, const Origen &origen, const Huellas::Memoria &memoria)
{
    const QString rutaMemoria = QDir(carpeta).filePath(kMemoria);
    try {
        Huellas::guardaMemoria(rutaMemoria, memoria,
                               origen.acceso.remoto()
                                   ? std::nullopt
                                   : std::optional(QFile::permissions(origen.base)));
    } catch (const Fallo &) {
        // The next backup reads the whole database again.
    }
}

// The folder's older backups that the rotation retires, the new one kept.
Resultado rota(const QString &carpeta, const Ajustes &ajustes, const QString &final)
{
    Resultado r;
    const QList<Respaldo> todos = lista(carpeta);
    for (const Respaldo &x : todos)
        if (x.ruta == final)
            r.respaldo = x;
    for (const QString &viejo : aRetirar(todos, ajustes, Reloj::ahora())) {
        if (viejo == final)
            continue;
        QFile::remove(rutaVerificacion(viejo));
        if (QFile::remove(viejo))
            r.retirados << viejo;
    }
    return r;
}

} // namespace

Resultado respalda(const Origen &origen, const Ajustes &ajustes, const Progreso &progreso)
{
    Turno esperado(progreso);
    const QString carpeta = ajustes.carpeta;
    preparaCarpeta(carpeta);
    const QString final = nombreLibre(carpeta);
    const QString temporal = Archivos::nombreTemporal(final);
    Huellas::Conexion fuente(origen.base, origen.acceso);
    const Lectura antes = respaldaConServicio(fuente, origen, carpeta, temporal, progreso);
    const Verificado verificado = verifica(fuente, origen, carpeta, temporal, antes, progreso);
    nombra(temporal, final, verificado.verificacion);
    recuerda(carpeta, origen, verificado.memoria);
    return rota(carpeta, ajustes, final);
}

} // namespace Respaldos
