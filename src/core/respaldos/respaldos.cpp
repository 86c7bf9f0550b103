/*
 * Reads the backup settings, turns a folder's file names and verification records into a list, and
 * works out which backups the rotation may drop. lista feeds ultimoVerificado, and through it
 * alDia; aRetirar works on a list it is given and only returns paths, so removing the files is
 * left to its caller. Settings and folder are read anew on each call. What the process shares is
 * the turn, a flag that Turno takes when built and gives back when destroyed.
 */
#include "core/respaldos/respaldos.h"

#include "core/platform/configuracion.h"
#include "core/platform/ini.h"
#include "core/respaldos/restauracion.h"

#include <QDir>
#include <QFileInfo>
#include <QMap>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <condition_variable>
#include <mutex>

namespace Respaldos
{

namespace
{

const QString kSeccion = QStringLiteral("RESPALDOS");

// Whether a backup or restore of this process holds the turn. Not a plain
// mutex: a restore takes the turn in a worker thread and the window that
// asked for it lets it go.
struct Turnos {
    // Guards ocupado and is held just while the flag is looked at or changed, not for the length
    // of a backup.
    std::mutex m;
    std::condition_variable libre;
    bool ocupado = false;
};
Turnos &turnos()
{
    static Turnos t;
    return t;
}

int entero(const ArchivoIni &ini, const QString &clave, int porDefecto, int minimo, int maximo)
{
    const QString texto = ini.valor(kSeccion, clave).value_or(QString()).trimmed();
    // A missing key and a blank one both give the default, which is not checked against the
    // limits.
    if (texto.isEmpty())
        return porDefecto;
    bool ok = false;
    const int n = texto.toInt(&ok);
    // toInt also clears ok when the number overflows an int, so 99999999999 is refused like "abc".
    // Both limits are valid values: with 1 to 3650, 0 throws and 3650 passes.
    if (!ok || n < minimo || n > maximo)
        throw Fallo::formato(
            QStringLiteral("El valor de RESPALDOS/%1 (\"%2\") no es válido: debe ser un número de "
                           "%3 a %4. Corrija el archivo %5.")
                .arg(clave, recortaParaMensaje(texto))
                .arg(minimo)
                .arg(maximo)
                .arg(QDir::toNativeSeparators(Rutas::configuracion())));
    return n;
}

const QRegularExpression &patron()
{
    // Anchored at both ends, so the .verificacion records and renamed copies don't match. Only the
    // number of digits is checked here; lista drops those that form no real date.
    static const QRegularExpression r(QStringLiteral("^VIRKO24-(\\d{8})-(\\d{6})\\.fbk$"));
    return r;
}

QString mostrada(const QString &ruta)
{
    return QDir::toNativeSeparators(ruta);
}

} // namespace

QString textoFecha(const QDateTime &momento)
{
    return momento.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"));
}

QString noExiste(const QString &respaldo)
{
    // A folder, a named pipe or a device is there, but is no backup file.
    if (QFileInfo::exists(respaldo))
        return QStringLiteral("No es un archivo común: \"%1\" no puede ser un respaldo.")
            .arg(mostrada(respaldo));
    return QStringLiteral("No existe el respaldo \"%1\".").arg(mostrada(respaldo));
}

Ajustes ajustes()
{
    const ArchivoIni ini = ArchivoIni::lee(Rutas::configuracion());
    Ajustes a;
    QString carpeta = ini.valor(kSeccion, QStringLiteral("Carpeta")).value_or(QString()).trimmed();
    if (carpeta.isEmpty())
        carpeta = QStringLiteral("Respaldos");
    // absoluteFilePath leaves an absolute path as it is and hangs a relative one from the
    // application's folder, whatever the current directory.
    a.carpeta = QDir::cleanPath(QDir(RutaAplicacion()).absoluteFilePath(carpeta));
    a.diarios = entero(ini, QStringLiteral("Diarios"), 14, 1, 3650);
    // Zero is allowed here and turns the monthly keepers off, while Diarios needs at least 1, so
    // the newest day counted always keeps its backups.
    a.mensuales = entero(ini, QStringLiteral("Mensuales"), 12, 0, 1200);
    return a;
}

Origen origenLocal()
{
    const Configuracion::Credenciales c = Configuracion::credenciales();
    Origen o;
    o.base = Rutas::baseDatos();
    o.acceso.usuario = c.usuario;
    o.acceso.contrasena = c.contrasena;
    return o;
}

QString nombre(const QDateTime &momento)
{
    // Must stay in step with patron() and the format lista parses, or new backups would vanish
    // from the list.
    return QStringLiteral("VIRKO24-") + momento.toString(QStringLiteral("yyyyMMdd-HHmmss")) +
           QStringLiteral(".fbk");
}

QList<Respaldo> lista(const QString &carpeta)
{
    QList<Respaldo> r;
    QDir dir(carpeta);
    const QStringList nombres = dir.entryList(QDir::Files, QDir::Name | QDir::Reversed);
    for (const QString &n : nombres) {
        const QRegularExpressionMatch m = patron().match(n);
        if (!m.hasMatch())
            continue;
        Respaldo x;
        x.fecha =
            QDateTime::fromString(m.captured(1) + m.captured(2), QStringLiteral("yyyyMMddHHmmss"));
        // Eight digits can still be no date, such as 20250230.
        if (!x.fecha.isValid())
            continue;
        x.ruta = dir.filePath(n);
        x.bytes = QFileInfo(x.ruta).size();
        // Without a record the backup stays SinVerificar, with its row counts at -1.
        if (const std::optional<Verificacion> v = leeVerificacion(x.ruta)) {
            // Only the size is compared; the file's contents are not read here.
            x.estado = v->bytes == x.bytes && v->danado.isEmpty() ? Respaldo::Estado::Verificado
                                                                  : Respaldo::Estado::Danado;
            // Both paths are made absolute first, so two spellings of one file don't look like two
            // databases. A record that names no base counts as this installation's.
            if (!v->base.isEmpty() && QFileInfo(v->base).absoluteFilePath() !=
                                          QFileInfo(Rutas::baseDatos()).absoluteFilePath())
                x.otraBase = v->base;
            x.verificado = v->fecha;
            x.biologicos = v->biologicos.filas;
            x.influenza = v->influenza.filas;
            x.cambiadasDurante = v->cambiadasDurante;
        }
        r << x;
    }
    std::stable_sort(r.begin(), r.end(),
                     [](const Respaldo &a, const Respaldo &b) { return a.fecha > b.fecha; });
    return r;
}

std::optional<Respaldo> ultimoVerificado(const QString &carpeta)
{
    for (const Respaldo &r : lista(carpeta))
        if (r.estado == Respaldo::Estado::Verificado)
            return r;
    return std::nullopt;
}

bool alDia(const QString &carpeta, const QDateTime &ahora)
{
    const std::optional<Respaldo> r = ultimoVerificado(carpeta);
    // Goes by the date in the name, and exactly seven days old still counts.
    return r && r->fecha >= ahora.addDays(-7);
}

QStringList aRetirar(const QList<Respaldo> &todos, const Ajustes &ajustes, const QDateTime &ahora)
{
    // Only this installation's backups count, by the date their record
    // gives (a name says nothing), and none dated in the future.
    QList<Respaldo> respaldos;
    // A copy on purpose: the date is replaced for this calculation and the caller's list keeps its
    // own.
    for (Respaldo r : todos) {
        if (r.estado == Respaldo::Estado::Verificado && r.verificado.isValid())
            r.fecha = r.verificado;
        if (r.otraBase.isEmpty() && r.fecha <= ahora.addDays(1))
            respaldos << r;
    }
    // Dates taken from records can break the order received, and the loops below rely on the first
    // match being the newest.
    std::stable_sort(respaldos.begin(), respaldos.end(),
                     [](const Respaldo &a, const Respaldo &b) { return a.fecha > b.fecha; });
    QList<QDate> dias;
    QList<int> meses; // year * 100 + month
    for (const Respaldo &r : respaldos) {
        if (!dias.contains(r.fecha.date()))
            dias << r.fecha.date();
        // March 2025 gives 202503; such numbers sort by time across years, as 202501 > 202412.
        const int mes = r.fecha.date().year() * 100 + r.fecha.date().month();
        if (!meses.contains(mes))
            meses << mes;
    }
    std::sort(dias.begin(), dias.end(), std::greater<>());
    std::sort(meses.begin(), meses.end(), std::greater<>());
    // Counts days that have backups, not calendar days: with diarios = 2 and backups on the 10th,
    // 7th and 1st, the 10th and 7th stay.
    dias = dias.mid(0, ajustes.diarios);
    meses = meses.mid(0, ajustes.mensuales);

    QSet<QString> quedan;
    QMap<int, QString> delMes;            // the month's keeper
    for (const Respaldo &r : respaldos) { // newest first
        if (dias.contains(r.fecha.date()))
            quedan.insert(r.ruta);
        const int mes = r.fecha.date().year() * 100 + r.fecha.date().month();
        if (!meses.contains(mes))
            continue;
        const bool verificado = r.estado == Respaldo::Estado::Verificado;
        if (!delMes.contains(mes) && verificado)
            delMes.insert(mes, r.ruta);
    }
    // A month without a verified backup keeps its newest one, a damaged one
    // only when it has nothing else.
    for (const bool danadas : {false, true})
        for (const Respaldo &r : respaldos) {
            const int mes = r.fecha.date().year() * 100 + r.fecha.date().month();
            // With a damaged backup of the 20th and an unverified one of the 5th, the first pass
            // picks the 5th and the second finds the month taken.
            if (meses.contains(mes) && !delMes.contains(mes) &&
                (danadas || r.estado != Respaldo::Estado::Danado))
                delMes.insert(mes, r.ruta);
        }
    for (const QString &ruta : std::as_const(delMes))
        quedan.insert(ruta);
    QStringList fuera;
    for (const Respaldo &r : respaldos)
        if (!quedan.contains(r.ruta))
            fuera << r.ruta;
    return fuera;
}

Turno::Turno(const Progreso &progreso)
{
    Turnos &t = turnos();
    std::unique_lock<std::mutex> candado(t.m);
    // The callback runs with the mutex released, so it can't hold up the thread that ends its
    // turn. The turn may come free meanwhile; the wait below checks the flag again before
    // sleeping.
    if (t.ocupado && progreso) {
        candado.unlock();
        progreso({Paso::Esperando, 0, 0});
        candado.lock();
    }
    // Several waiters may wake at once: one sets the flag and the rest go back to sleep. A thread
    // must not build a second Turno while it holds one, as it would wait for itself.
    t.libre.wait(candado, [&t] { return !t.ocupado; });
    t.ocupado = true;
}

Turno::~Turno()
{
    Turnos &t = turnos();
    {
        const std::lock_guard<std::mutex> candado(t.m);
        t.ocupado = false;
    }
    t.libre.notify_all();
}


} // namespace Respaldos
