/*
 * Keeps a small marker file while a job writes to the database, so that the next start can tell
 * whether the job was cut off. Marca writes the marker when created; confirma() records that the
 * work was saved, and termina() removes it. revisa() reads a marker left by a process that is gone
 * and validates the local database. It then either removes the marker or turns it into a lasting
 * damage mark, which later starts report without validating again. There is one file, so a Marca
 * remembers the record it replaces and may put it back.
 */
#include "core/respaldos/trabajoencurso.h"

#include "core/firebird/firebird.h"
#include "core/firebird/transaccion.h"
#include "core/platform/archivos.h"
#include "core/platform/configuracion.h"
#include "core/platform/fallo.h"
#include "core/platform/reloj.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <csignal>
#include <unistd.h>
#endif

namespace TrabajoEnCurso
{

namespace
{

// Field 22 of /proc/PID/stat: when the process started, in clock ticks.
QString arranqueDe(qint64 proceso)
{
    // Process numbers are reused, so the start time tells the process of the record from a later
    // one with the same number. Empty where /proc can't be read, which vive() takes as unknown.
    QFile f(QStringLiteral("/proc/%1/stat").arg(proceso));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QByteArray s = f.readAll();
    // The name, field 2, is in parentheses and may hold blanks.
    const qsizetype fin = s.lastIndexOf(')');
    if (fin < 0)
        return {};
    // Skipping the parenthesis and the blank makes field 3 the first of the list, so field 22 is
    // at index 22 - 3 = 19.
    const QList<QByteArray> campos = s.mid(fin + 2).split(' ');
    return campos.size() > 19 ? QString::fromLatin1(campos.at(19)) : QString();
}

QString fecha(const QDateTime &f)
{
    return f.isValid() ? f.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")) : QStringLiteral("?");
}

QString mostrada(const QString &ruta)
{
    return QDir::toNativeSeparators(ruta);
}

// Writes one "key=value" line per field, the form lee() reads. Line breaks in a value become
// blanks, or the rest of the value would be read as another line.
void escribe(const Registro &r)
{
    QByteArray datos;
    const auto linea = [&datos](const char *clave, const QString &valor) {
        QString v = valor;
        v.replace(QLatin1Char('\n'), QLatin1Char(' ')).replace(QLatin1Char('\r'), QLatin1Char(' '));
        datos += clave + QByteArray("=") + v.toUtf8() + '\n';
    };
    linea("Trabajo", r.trabajo);
    linea("Archivo", r.archivo);
    linea("Respaldo", r.respaldo);
    linea("Proceso", QString::number(r.proceso));
    linea("Arranque", r.arranque);
    linea("Inicio", r.inicio.toString(Qt::ISODate));
    // One word holds the state and damage comes first: a record marked danada no longer says
    // whether its work was confirmed.
    linea("Estado", r.danada       ? QStringLiteral("danada")
                    : r.confirmado ? QStringLiteral("confirmado")
                                   : QStringLiteral("en-curso"));
    Archivos::escribe(ruta(), datos);
}

// Prefers the job's own backup while its file exists, then the last verified one in the configured
// folder. Failing both, returns the recorded path as it stands, empty when the job had none.
QString respaldoQueRepara(const Registro &r)
{
    if (!r.respaldo.isEmpty() && QFileInfo(r.respaldo).isFile())
        return r.respaldo;
    try {
        if (const auto ultimo = Respaldos::ultimoVerificado(Respaldos::ajustes().carpeta))
            return ultimo->ruta;
    } catch (const Fallo &) {
    }
    return r.respaldo;
}

QString textoDanada(const Registro &r, const QString &respaldo, const QString &detalle)
{
    QString t =
        r.confirmado
            ? QStringLiteral("La base de datos \"%1\" quedó dañada: %2 (iniciada el %3) se "
                             "guardó, pero el programa se interrumpió mientras Firebird terminaba "
                             "de escribir. No se escribirá nada en la base de datos hasta reparar "
                             "el daño; después de restaurar, vuelva a hacer ese trabajo.")
                  .arg(mostrada(Rutas::baseDatos()), nombreTrabajo(r.trabajo), fecha(r.inicio))
            : QStringLiteral("La base de datos \"%1\" quedó dañada: %2 (iniciada el %3) se "
                             "interrumpió mientras escribía en ella. No se escribirá nada en la "
                             "base de datos hasta reparar el daño.")
                  .arg(mostrada(Rutas::baseDatos()), nombreTrabajo(r.trabajo), fecha(r.inicio));
    if (!detalle.isEmpty())
        t += QLatin1Char('\n') + detalle;
    // An empty path means that there is nothing to offer. Otherwise "%1" appears twice in the
    // text, and arg() fills in both.
    if (respaldo.isEmpty())
        t += QStringLiteral("\nNo hay un respaldo verificado con que repararla: copie sobre ella "
                            "un respaldo que tenga o llame a soporte técnico.");
    else
        t += QStringLiteral("\nRestaure el respaldo verificado \"%1\"%2 (virko-cli restaura "
                            "\"%1\"); nada de lo que se guardó antes de ese trabajo se pierde.")
                 .arg(mostrada(respaldo),
                      respaldo == r.respaldo ? QStringLiteral(", hecho justo antes del trabajo")
                                             : QString());
    return t;
}

} // namespace

// No separator is added, so Rutas::datos() has to end in one.
QString ruta()
{
    return Rutas::datos() + QStringLiteral("VIRKO24.trabajo-en-curso");
}

// A name that isn't known, or the empty one of a record that couldn't be read, gets the general
// phrase.
QString nombreTrabajo(const QString &trabajo)
{
    if (trabajo == QStringLiteral("importa"))
        return QStringLiteral("la importación de un archivo CSV");
    if (trabajo == QStringLiteral("incorpora"))
        return QStringLiteral("la incorporación de un archivo de envío");
    if (trabajo == QStringLiteral("restaura"))
        return QStringLiteral("la restauración de un respaldo");
    return QStringLiteral("un trabajo de VIRKO");
}

// Returns nothing only when there is no file. One that exists but can't be opened gives a blank
// record with process 0, which vive() takes as dead, so revisa() checks the database instead of
// passing over it.
std::optional<Registro> lee()
{
    QFile f(ruta());
    if (!f.exists())
        return std::nullopt;
    Registro r;
    if (!f.open(QIODevice::ReadOnly))
        return r;
    for (const QByteArray &crudo : f.readAll().split('\n')) {
        // Splits at the first "=", so a value may contain more: "Archivo=a=b.csv" gives "a=b.csv".
        // Lines without a key are skipped.
        const qsizetype igual = crudo.indexOf('=');
        if (igual <= 0)
            continue;
        const QByteArray clave = crudo.left(igual);
        const QString valor = QString::fromUtf8(crudo.mid(igual + 1));
        if (clave == "Trabajo")
            r.trabajo = valor;
        else if (clave == "Archivo")
            r.archivo = valor;
        else if (clave == "Respaldo")
            r.respaldo = valor;
        else if (clave == "Proceso")
            r.proceso = valor.toLongLong();
        else if (clave == "Arranque")
            r.arranque = valor;
        else if (clave == "Inicio")
            r.inicio = QDateTime::fromString(valor, Qt::ISODate);
        else if (clave == "Estado") {
            // Any other word leaves both flags false, which means still running.
            r.danada = valor == QStringLiteral("danada");
            r.confirmado = valor == QStringLiteral("confirmado");
        }
    }
    return r;
}

bool vive(const Registro &r)
{
    // Zero and negative numbers make kill() address process groups, so they must not reach it.
    if (r.proceso <= 0)
        return false;
#ifdef Q_OS_UNIX
    // Signal 0 is not delivered, it only tests for the process; EPERM means that it exists but
    // belongs to another user.
    if (::kill(pid_t(r.proceso), 0) != 0 && errno != EPERM)
        return false;
    const QString arranque = arranqueDe(r.proceso);
    // A different start time means that the number was reused. When either time is unknown the
    // process counts as alive, and revisa() leaves the record alone.
    return arranque.isEmpty() || r.arranque.isEmpty() || arranque == r.arranque;
#else
    return false;
#endif
}

void quita()
{
    QFile::remove(ruta());
}

// Removes only a confirmed marker of this very process; one still running, or left by another
// process, stays for revisa().
void baseCerrada()
{
    const std::optional<Registro> r = lee();
    if (r && r->confirmado && r->proceso == QCoreApplication::applicationPid())
        quita();
}

// m_anterior is read in the initializer list, before the body overwrites the same file; read
// later, it would be this job's own record.
Marca::Marca(const QString &trabajo, const QString &archivo, const QString &respaldo)
    : m_anterior(lee())
{
    Registro r;
    r.trabajo = trabajo;
    r.archivo = archivo;
    r.respaldo = respaldo;
    r.proceso = QCoreApplication::applicationPid();
    r.arranque = arranqueDe(r.proceso);
    r.inicio = Reloj::ahora();
    escribe(r);
}

Marca::~Marca()
{
    // Without termina(), an earlier record is put back, so a job that gives up doesn't erase a
    // damage mark. After confirma() the record put back is this job's confirmed one.
    if (m_terminada || !m_anterior) {
        quita();
        return;
    }
    try {
        escribe(*m_anterior);
    } catch (const Fallo &) {
    }
}

void Marca::termina()
{
    // The record found before this job is dropped too, not put back.
    m_terminada = true;
    quita();
}

void Marca::confirma()
{
    std::optional<Registro> r = lee();
    if (!r)
        return;
    r->confirmado = true;
    try {
        escribe(*r);
    } catch (const Fallo &) {
        // Still marked as running: a start validates all the same.
    }
    // Set even if the write failed, so the destructor tries once more to leave the confirmed
    // state.
    m_anterior = r;
}

// To be called once the work is committed. Counting makes the engine go through all the rows of
// each table; if that fails, it returns without termina() and the confirmed marker stays. The
// names go into the statement as they are, so they must be plain table names.
void Marca::confirmaYAsienta(QSqlDatabase db, const QStringList &tablas)
{
    confirma();
    try {
        Transaccion lectura(db);
        for (const QString &t : tablas) {
            QSqlQuery q(db);
            q.setForwardOnly(true);
            if (!q.exec(QStringLiteral("SELECT COUNT(*) FROM %1").arg(t)))
                return;
        }
        lectura.confirma();
    } catch (const Fallo &) {
        return;
    }
    termina();
}

// Returns a default Arranque when there is nothing to do: a remote database, no marker, or a job
// whose process is still alive.
Arranque revisa()
{
    Arranque a;
    try {
        if (Configuracion::destino().remota())
            return a;
    } catch (const Fallo &) {
        // The session reports a settings file it can't read.
    }
    const std::optional<Registro> r = lee();
    if (!r || vive(*r))
        return a;
    try {
        // The validation attaches through the engine of this process.
        Firebird::prepara();
    } catch (const Fallo &) {
        // The session's open reports an unsafe lock folder.
        return a;
    }
    a.registro = *r;
    a.respaldo = respaldoQueRepara(*r);
    if (!QFileInfo(Rutas::baseDatos()).isFile()) {
        // Nothing to validate: the session says the file is missing.
        return a;
    }
    // An earlier start already found the damage, so the message is given again without another
    // validation and without its details.
    if (r->danada) {
        a.estado = Estado::Danada;
        a.mensaje = textoDanada(*r, a.respaldo, {});
        return a;
    }
    a.validacion = Validacion::valida(Respaldos::origenLocal());
    // Warnings are no damage in a file at rest, but after a large write
    // that was killed they are the engine's half-done pages: the next
    // process that clears the dead versions turns them into pointer-page
    // errors (measured). Only a file without them is used again.
    if (a.validacion.estado == Validacion::Estado::Limpia) {
        quita();
        a.estado = Estado::Limpia;
        const QString de = r->archivo.isEmpty()
                               ? QString()
                               : QStringLiteral(", de \"%1\"").arg(mostrada(r->archivo));
        a.mensaje =
            r->confirmado
                ? QStringLiteral("%1 (iniciada el %2%3) terminó y se guardó, pero el programa se "
                                 "interrumpió antes de cerrar la base de datos; la base de datos "
                                 "está bien.")
                      .arg(nombreTrabajo(r->trabajo), fecha(r->inicio), de)
                : QStringLiteral("Se encontró interrumpida %1 (iniciada el %2%3): no escribió "
                                 "nada y la base de datos está bien.")
                      .arg(nombreTrabajo(r->trabajo), fecha(r->inicio), de);
        // The confirmed text begins with the job's phrase, which is in lower case; the other
        // already starts with a capital.
        a.mensaje[0] = a.mensaje[0].toUpper();
        return a;
    }
    // Everything but a clean result is reported as damage, a validation that could not run
    // included.
    a.estado = Estado::Danada;
    QString detalle;
    if (a.validacion.estado == Validacion::Estado::NoSeSupo)
        detalle = QStringLiteral("No se pudo revisar: ") + a.validacion.error;
    else if (a.validacion.errores > 0)
        detalle = QStringLiteral("La validación de Firebird encontró %1 errores.")
                      .arg(a.validacion.errores);
    else if (a.validacion.estado == Validacion::Estado::Avisos)
        detalle = QStringLiteral("La validación de Firebird encontró %1 avisos: páginas que el "
                                 "trabajo dejó a medias, que se vuelven errores en cuanto se "
                                 "sigue escribiendo.")
                      .arg(a.validacion.avisos);
    else
        detalle = a.validacion.error;
    a.mensaje = textoDanada(*r, a.respaldo, detalle);
    // Later starts do not validate again; the validation is also not left
    // undecided for one that could not run.
    if (a.validacion.estado != Validacion::Estado::NoSeSupo) {
        // Marks a copy, so the record returned in the result stays as it was found. If the write
        // fails, the next start validates again.
        Registro marcado = *r;
        marcado.danada = true;
        try {
            escribe(marcado);
        } catch (const Fallo &) {
        }
    }
    return a;
}

} // namespace TrabajoEnCurso
