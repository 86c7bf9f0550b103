#include "core/respaldos/respaldos.h"

#include "core/platform/archivos.h"
#include "core/platform/configuracion.h"
#include "core/respaldos/huellas.h"
#include "core/platform/reloj.h"
#include "core/respaldos/restauracion.h"
#include "core/model/tabla.h"

#include <QCoreApplication>
#include <QDir>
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

Resultado respalda(const Origen &origen, const Ajustes &ajustes, const Progreso &progreso)
{
    Turno esperado(progreso);
    const QString carpeta = ajustes.carpeta;
    if (const QString problema = revisaCarpeta(carpeta); !problema.isEmpty())
        throw ErrorBD::archivo(problema);
    limpia(carpeta);

    // Never over an older backup, even with a clock that stands still.
    QDateTime momento = Reloj::ahora();
    momento.setTime(QTime(momento.time().hour(), momento.time().minute(), momento.time().second()));
    QString final = QDir(carpeta).filePath(nombre(momento));
    while (QFileInfo::exists(final) || QFileInfo::exists(rutaVerificacion(final))) {
        momento = momento.addSecs(1);
        final = QDir(carpeta).filePath(nombre(momento));
    }
    const QString temporal = Archivos::nombreTemporal(final);

    // The rows as they were before the backup's own snapshot began: their
    // keys and record versions, read while the backup runs.
    Huellas::Conexion fuente(origen.base, origen.acceso);
    auto antes = std::make_unique<Huellas::Instantanea>(fuente);
    Huellas::Tabla antesB, antesI;
    Paralelo lecturaAntes([&] {
        antesB = antes->versiones(Tabla::biologicos().nombre());
        antesI = antes->versiones(Tabla::influenza().nombre());
    });

    // How far the backup is, against the rows of the last verified one.
    qint64 total = 0;
    if (const std::optional<Respaldo> previo = ultimoVerificado(carpeta))
        total = qMax<qint64>(0, previo->biologicos) + qMax<qint64>(0, previo->influenza);
    qint64 hechas = 0, enTabla = 0;
    // The service creates the file itself: it takes the database's
    // permissions from the first line the service writes.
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
        throw ErrorBD::archivo(tipoError(e, carpeta, origen.base));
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
    total = filas(antesB, antesI);
    // The backup holds everything the database holds: no one reads it who
    // can't read the database (the engine made it with its own mode).
    if (!origen.acceso.remoto())
        QFile::setPermissions(temporal, QFile::permissions(origen.base));

    // The rows as they were once it ended, with their digests: those with
    // the same record version in both reads are exactly what the backup
    // holds. The snapshot begins now; it is read, and the file's digest
    // taken, in a thread of its own while the copy is restored.
    // Rows whose version the last verified backup of this same database saw
    // keep the digest it read; only the others are read again.
    if (progreso)
        progreso({Paso::Leyendo, 0, total});
    auto despues = std::make_unique<Huellas::Instantanea>(fuente);
    const QString rutaMemoria = QDir(carpeta).filePath(kMemoria);
    const QString creada = fuente.creada();
    std::optional<Huellas::Memoria> memoria = Huellas::leeMemoria(rutaMemoria);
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

    // The backup keeps its temporary name until it is verified: a killed
    // process leaves no unverified file under a backup's name.
    const auto descarta = [&temporal](const QString &motivo) {
        QFile::remove(temporal);
        return ErrorBD::archivo(
            QStringLiteral("El respaldo no pasó la verificación y se borró: %1\nLos respaldos "
                           "anteriores se conservan.")
                .arg(motivo));
    };
    Verificacion v;
    {
        std::unique_ptr<Copia> copia;
        const Configuracion::Credenciales c = Configuracion::credenciales();
        ServiciosFb::Acceso local;
        local.usuario = c.usuario;
        local.contrasena = c.contrasena;
        try {
            copia = std::make_unique<Copia>(temporal, local, progreso, total, true);
        } catch (const ErrorBD &e) {
            // A copy that could not be restored whole condemns the backup;
            // a full disk in "Datos" says nothing about it.
            if (e.clase() == ErrorBD::Clase::Formato)
                throw descarta(e.mensaje());
            QFile::remove(temporal);
            throw ErrorBD::archivo(
                QStringLiteral("No se pudo verificar el respaldo, que se borró: %1\nLos respaldos "
                               "anteriores se conservan.")
                    .arg(e.mensaje()));
        }
        lecturaDespues.termina();
        Huellas::Comparacion b = Huellas::compara(despuesB, antesB, copia->biologicos());
        Huellas::Comparacion i = Huellas::compara(despuesI, antesI, copia->influenza());
        if ((!b.bien() || !i.bien()) && memoria) {
            // Before a backup is condemned, the database is read whole.
            memoria.reset();
            despuesB = despues->lee(Tabla::biologicos().nombre());
            despuesI = despues->lee(Tabla::influenza().nombre());
            b = Huellas::compara(despuesB, antesB, copia->biologicos());
            i = Huellas::compara(despuesI, antesI, copia->influenza());
        }
        despues.reset();
        for (const auto &[nombreTabla, c] : {std::pair{Tabla::biologicos().nombre(), b},
                                             std::pair{Tabla::influenza().nombre(), i}})
            if (!c.bien())
                throw descarta(
                    QStringLiteral("en %1 la copia restaurada tiene %2 filas de menos, %3 de más y "
                                   "%4 distintas de la base de datos (por ejemplo %5).")
                        .arg(nombreTabla)
                        .arg(c.faltan)
                        .arg(c.sobran)
                        .arg(c.distintas)
                        .arg(c.ejemplos.join(QStringLiteral(", "))));
        v.fecha = Reloj::ahora();
        v.bytes = QFileInfo(temporal).size();
        v.base = origen.acceso.remoto() ? QString() : origen.base;
        v.sha256 = sha;
        v.biologicos = {copia->biologicos().filas.size(),
                        Huellas::resumen(copia->biologicos().filas)};
        v.influenza = {copia->influenza().filas.size(), Huellas::resumen(copia->influenza().filas)};
        v.cambiadasDurante = b.cambiadasDurante + i.cambiadasDurante;
    }
    // The record first: a record without its backup is removed by the next
    // backup, a backup without its record would be damage.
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
        throw ErrorBD::archivo(
            QStringLiteral("No se pudo guardar el respaldo \"%1\": %2. Los respaldos anteriores "
                           "se conservan.")
                .arg(mostrada(final), error));
    }
    try {
        Huellas::guardaMemoria(rutaMemoria, {origen.base, creada, despuesB, despuesI});
        if (!origen.acceso.remoto())
            QFile::setPermissions(rutaMemoria, QFile::permissions(origen.base));
    } catch (const ErrorBD &) {
        // The next backup reads the whole database again.
    }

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

} // namespace Respaldos
