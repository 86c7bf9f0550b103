/*
 * Validates a database and sorts the outcome into clean, warnings, errors or could not run. For a
 * local file, valida() takes a copy under a lock, hands it to the helper program or, without one,
 * to enHijo(), then deletes it; a remote database goes straight to enHijo(). Both runners append
 * the report to the same list and set a flag that tells a validation that ended from one that
 * never began. cuenta() and clasifica() then read that list, and the flag decides whether an error
 * text means damage or no answer.
 */
#include "core/respaldos/validacion.h"

#include "core/firebird/servicios.h"
#include "core/platform/archivos.h"
#include "core/platform/fallo.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>

#include <optional>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace Validacion
{

namespace
{
const QRegularExpression &numero()
{
    // Neither part of the name may cross a colon, so each count pairs with its own label: "Number
    // of record level errors : 3" captures "errors" and "3".
    static const QRegularExpression r(
        QStringLiteral("Number of [^:]*?\\b(errors|warnings)\\s*:\\s*(\\d+)"));
    return r;
}
} // namespace

// Adds to the totals and never resets them, so the caller must start them at zero and a second
// pass over the same lines doubles them.
void cuenta(const QStringList &lineas, qint64 *errores, qint64 *avisos)
{
    // One line may hold several counts, since the helper's summary arrives as a single entry,
    // hence the global match.
    for (const QString &l : lineas)
        for (auto it = numero().globalMatch(l); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            (m.captured(1) == QStringLiteral("errors") ? *errores : *avisos) +=
                m.captured(2).toLongLong();
        }
}

namespace
{

QString motivo(const Fallo &e, const QString &base)
{
    // A cause that Fallo can already put in words wins; the status codes are consulted only when
    // it has none, and the engine's own message is appended to the prefix they select.
    QString causa = e.causa(base);
    if (!causa.isEmpty())
        return causa;
    if (ServiciosFb::tiene(e, ServiciosFb::kConsistencia))
        causa = QStringLiteral("Firebird encontró la base de datos dañada: ");
    else if (ServiciosFb::tiene(e, ServiciosFb::kErrorES))
        causa = QStringLiteral("No se pudo leer la base de datos completa (el archivo está "
                               "incompleto o dañado): ");
    else if (e.tipo() == Fallo::Tipo::NoEsBase)
        causa = QStringLiteral("El archivo no es una base de datos de Firebird o está dañado: ");
    else
        causa = QStringLiteral("La validación de Firebird encontró errores: ");
    return causa + e.mensaje();
}

// The validation in a child process that reports through a pipe: "L" lines
// of the service's output, then "E" and the error or "B" when it ended.
// Returns the error ("" when it ended); *bien tells a damaged file ("E")
// from one the validation could not start.
QString enHijo(const ServiciosFb::Acceso &acceso, const QString &base, const QString &mostrada,
               QStringList *lineas, bool *termino)
{
    *termino = false;
#ifdef Q_OS_UNIX
    int tubo[2];
    if (::pipe(tubo) != 0)
        return QStringLiteral("No se pudo iniciar la revisión: %1.").arg(Archivos::causa(errno));
    // The child works on its own copy of memory, so lines it added to *lineas would never reach
    // the parent; the pipe carries them instead.
    const pid_t hijo = ::fork();
    if (hijo == 0) {
        ::close(tubo[0]);
        // The report is held until the validation ends. If the engine brings the child down first,
        // nothing is sent and the parent finds neither "B" nor "E".
        QByteArray informe;
        try {
            ServiciosFb::valida(acceso, base, [&informe](const QString &l) {
                if (!l.isEmpty())
                    informe += "L" + l.toUtf8() + '\n';
            });
            informe += "B\n";
        } catch (const Fallo &e) {
            // What the check found comes as the service's error status: its
            // summary is the report, not a failure of the validation.
            QString texto = e.mensaje();
            if (texto.contains(QStringLiteral("Summary of validation errors"))) {
                // The code at the end has to go: clasifica() takes leftover text for damage, so
                // "(SQLCODE -901)" after mere warnings would turn them into errors.
                static const QRegularExpression codigo(QStringLiteral("\\s*\\(SQLCODE -?\\d+\\)\\s*$"));
                texto.remove(codigo);
                for (const QString &l : texto.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
                    informe += "L" + l.toUtf8() + '\n';
                informe += "B\n";
            } else {
                // The protocol has one record per line, so an error of several lines is flattened;
                // otherwise its second line would be dropped or read as another record.
                informe += "E" + motivo(e, mostrada).toUtf8().replace('\n', ' ') + '\n';
            }
        }
        // A pipe may accept only part of a large report per call, so writing resumes from what was
        // already taken.
        for (qsizetype hecho = 0; hecho < informe.size();) {
            const ssize_t n =
                ::write(tubo[1], informe.constData() + hecho, size_t(informe.size() - hecho));
            if (n <= 0)
                break;
            hecho += n;
        }
        ::close(tubo[1]);
        // Its engine goes down in order (its files leave the lock folder);
        // the rest of the process, a copy of the parent, is not torn down.
        try {
            ServiciosFb::apagaMotor();
        } catch (...) {
        }
        ::_exit(0);
    }
    ::close(tubo[1]);
    // *termino is still false here, so valida() reports that the check could not run rather than a
    // damaged file.
    if (hijo < 0) {
        ::close(tubo[0]);
        return QStringLiteral("No se pudo iniciar la revisión: %1.").arg(Archivos::causa(errno));
    }
    QByteArray leido;
    char bloque[4096];
    // The pipe is drained before waiting for the child: a report larger than the pipe's buffer
    // would block the child in write while the parent waited for it to exit. The end of file
    // arrives only because the parent has closed its own writing end.
    for (;;) {
        const ssize_t n = ::read(tubo[0], bloque, sizeof bloque);
        if (n > 0)
            leido.append(bloque, n);
        else if (n == 0 || errno != EINTR)
            break;
    }
    ::close(tubo[0]);
    int estado = 0;
    while (::waitpid(hijo, &estado, 0) < 0 && errno == EINTR) {
    }
    QString error;
    bool bien = false;
    for (const QByteArray &l : leido.split('\n')) {
        if (l.startsWith('L'))
            *lineas << QString::fromUtf8(l.mid(1));
        else if (l.startsWith('E'))
            error = QString::fromUtf8(l.mid(1));
        else if (l == "B")
            bien = true;
    }
    *termino = true;
    // Neither an ending nor an error came through, so the exit status is the only evidence; a
    // signal is taken as the engine falling over damaged pages.
    if (!bien && error.isEmpty())
        error = WIFSIGNALED(estado)
                    ? QStringLiteral("Firebird se detuvo al revisar la base de datos (señal %1): "
                                     "el archivo está dañado.")
                          .arg(WTERMSIG(estado))
                    : QStringLiteral("La revisión terminó sin dar un resultado.");
    return bien ? QString() : error;
#else
    // Without fork the validation runs inside this process, and an exception becomes the returned
    // error.
    try {
        ServiciosFb::valida(acceso, base, [lineas](const QString &l) {
            if (!l.isEmpty())
                *lineas << l;
        });
        *termino = true;
        return {};
    } catch (const Fallo &e) {
        *termino = true;
        return motivo(e, mostrada);
    }
#endif
}

// The same in virko-valida, beside the executable: a child forked from a
// process whose engine already runs would inherit its locks and hang.
// Nothing when the helper is not there.
std::optional<QString> enAyudante(const ServiciosFb::Acceso &acceso, const QString &base,
                                  const QString &mostrada, QStringList *lineas, bool *termino)
{
    const QString ayudante = QCoreApplication::applicationDirPath() + QStringLiteral("/virko-valida");
    // Returning nothing differs from returning "": nothing sends valida() to enHijo(), while ""
    // means the helper finished without an error.
    if (!QFileInfo(ayudante).isExecutable())
        return std::nullopt;
    *termino = false;
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.start(ayudante, {base, acceso.usuario});
    if (!p.waitForStarted(30000))
        return QStringLiteral("No se pudo iniciar la revisión (%1).").arg(p.errorString());
    // No time limit, as a large database can take long; QProcess keeps buffering the output
    // meanwhile, so the helper does not block on a full pipe.
    p.waitForFinished(-1);
    const QByteArray leido = p.readAllStandardOutput();
    QString error;
    QByteArray codigos;
    bool bien = false;
    for (const QByteArray &l : leido.split('\n')) {
        if (l.startsWith('L'))
            *lineas << QString::fromUtf8(l.mid(1));
        else if (l.startsWith('E'))
            error = QString::fromUtf8(l.mid(1));
        else if (l.startsWith('C'))
            codigos = l.mid(1);
        else if (l == "B")
            bien = true;
    }
    *termino = true;
    if (bien)
        return QString();
    if (!error.isEmpty()) {
        // A summary of findings is a report and not a failure, so it joins the lines and
        // clasifica() judges it by its counts.
        if (error.contains(QStringLiteral("Summary of validation errors"))) {
            static const QRegularExpression codigo(QStringLiteral("\\s*\\(SQLCODE -?\\d+\\)\\s*$"));
            error.remove(codigo);
            *lineas << error;
            return QString();
        }
        // The "C" line holds flags by position and the first one set wins: "010" selects the
        // incomplete-file text, "110" the damaged-database one.
        const QString prefijo =
            codigos.startsWith('1')   ? QStringLiteral("Firebird encontró la base de datos dañada: ")
            : codigos.mid(1, 1) == "1" ? QStringLiteral("No se pudo leer la base de datos completa "
                                                       "(el archivo está incompleto o dañado): ")
            : codigos.mid(2, 1) == "1" ? QStringLiteral("El archivo no es una base de datos de "
                                                       "Firebird o está dañado: ")
                                      : QStringLiteral("La validación de Firebird encontró "
                                                       "errores: ");
        return prefijo + error;
    }
    (void)mostrada;
    return p.exitStatus() == QProcess::CrashExit
               ? QStringLiteral("Firebird se detuvo al revisar la base de datos: el archivo está "
                                "dañado.")
               : QStringLiteral("La revisión terminó sin dar un resultado.");
}

// A copy of the database taken while no engine has it open (the engine
// holds an exclusive lock on every file it has open). "" and the reason in
// *error when it could not be taken.
QString copia(const QString &base, QString *error)
{
    const QString mostrada = QDir::toNativeSeparators(base);
#ifdef Q_OS_UNIX
    const int fd = ::open(QFile::encodeName(base).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        *error = QStringLiteral("No se pudo abrir la base de datos \"%1\": %2.")
                     .arg(mostrada, Archivos::causa(errno));
        return {};
    }
    // The attempt does not wait: if another process holds the file, it fails at once with a
    // message. The lock is kept until the copy ends, so that no engine can open the file and
    // change it halfway through.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        *error = QStringLiteral("La base de datos \"%1\" está abierta por otro programa o por "
                                "otra copia de VIRKO: ciérrelos para revisarla.")
                     .arg(mostrada);
        return {};
    }
#endif
    Archivos::limpiaTemporales(base);
    const QString temporal = Archivos::nombreTemporal(base);
    const bool copiada = QFile::copy(base, temporal);
#ifdef Q_OS_UNIX
    ::flock(fd, LOCK_UN);
    ::close(fd);
#endif
    if (!copiada) {
        // A copy that failed midway may leave a partial file behind.
        QFile::remove(temporal);
        *error = QStringLiteral("No se pudo copiar la base de datos \"%1\" para revisarla (¿hay "
                                "espacio en el disco?).")
                     .arg(mostrada);
        return {};
    }
    // The caller now owns the copy and must delete it.
    return temporal;
}

} // namespace

Resultado valida(const Respaldos::Origen &origen)
{
    // The state starts as NoSeSupo, so each early return below reports a validation that did not
    // run.
    Resultado r;
    const QString mostrada =
        origen.acceso.remoto() ? origen.base : QDir::toNativeSeparators(origen.base);
    QString revisada = origen.base;
    // In embedded mode a copy is validated; messages name the file itself.
    if (!origen.acceso.remoto()) {
        revisada = copia(origen.base, &r.error);
        if (revisada.isEmpty())
            return r;
    }
    bool termino = false;
    std::optional<QString> ayudado;
    if (!origen.acceso.remoto())
        ayudado = enAyudante(origen.acceso, revisada, mostrada, &r.lineas, &termino);
    QString error = ayudado ? *ayudado
                            : enHijo(origen.acceso, revisada, mostrada, &r.lineas, &termino);
    if (revisada != origen.base) {
        QFile::remove(revisada);
        // The engine names the temporary copy in its messages; the user should see the path of the
        // real database.
        error.replace(revisada, mostrada);
        for (QString &l : r.lineas)
            l.replace(revisada, mostrada);
    }
    // Counted here too, so that a validation that ended in an error still carries whatever counts
    // its lines gave.
    cuenta(r.lineas, &r.errores, &r.avisos);
    if (!termino) {
        r.error = error;
        return r;
    }
    if (!error.isEmpty()) {
        r.estado = Estado::Errores;
        r.error = error;
        return r;
    }
    // clasifica() counts the same lines again; without this reset 3 errors would be reported as 6.
    r.errores = r.avisos = 0;
    r.estado = clasifica(r.lineas, &r.errores, &r.avisos);
    return r;
}

Estado clasifica(const QStringList &lineas, qint64 *errores, qint64 *avisos)
{
    cuenta(lineas, errores, avisos);
    if (*errores > 0)
        return Estado::Errores;
    // A line the report does not count is taken for an error: it is not a
    // warning the file can be trusted with.
    for (QString l : lineas) {
        // What remains after removing counts, title and dashes decides: "Number of index page
        // warnings : 2" leaves nothing, while a line such as "Page 812 is an orphan" survives and
        // makes the result Errores.
        l.remove(numero()).remove(QStringLiteral("Summary of validation errors"));
        l.remove(QLatin1Char('-'));
        if (!l.trimmed().isEmpty())
            return Estado::Errores;
    }
    return *avisos > 0 ? Estado::Avisos : Estado::Limpia;
}

} // namespace Validacion
