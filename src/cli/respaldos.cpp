/*
 * Runs the console jobs that back up, restore and check the database, and answers the questions an
 * import raises about its prior backup. A job first settles which database it works on, then hands
 * the work to the core code and prints the outcome. Failures arrive as Fallo exceptions and leave
 * through rechaza() with an exit code: Rechazo for a request that is turned down, Falla for work
 * that did not succeed. alIniciar() decides by the state an earlier job left whether the named job
 * may go on. Where the engine may write to the console, standard output is redirected for that
 * stretch only, so results are printed after it ends.
 */
#include "respaldos.h"

#include "consola.h"
#include "progreso.h"

#include "core/platform/archivos.h"
#include "core/firebird/conexion.h"
#include "core/platform/configuracion.h"
#include "core/platform/fallo.h"
#include "core/firebird/firebird.h"
#include "core/respaldos/respaldos.h"
#include "core/respaldos/restauracion.h"
#include "core/respaldos/trabajoencurso.h"
#include "core/respaldos/validacion.h"
#include "core/platform/senales.h"
#include "core/firebird/servicios.h"

#include <QDir>
#include <QFileInfo>
#include <QTextStream>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace TrabajosRespaldo
{

namespace
{

using Consola::rechaza;
using Consola::salida;

// The error's cause in the user's words when it is one they can act on (the
// database in use by another program).
QString explica(const Fallo &e, const QString &base)
{
    // An empty cause means the error is not one of those the user can act on; its own message is
    // shown then.
    const QString causa = e.causa(base);
    return causa.isEmpty() ? e.mensaje() : causa;
}

// The engine writes gbak's prompts straight to the console when it meets a
// backup that ends too soon ("Done with volume..."); the job says it better.
class SinConsolaDelMotor
{
public:
    // Both buffers are emptied before descriptor 1 is switched, or text written earlier would end
    // up in /dev/null. The switch holds for the whole process while the object lives, so nothing
    // meant for the user may go to standard output in that time; the progress line is on the error
    // output and stays visible. Outside Unix nothing is redirected.
    SinConsolaDelMotor()
    {
        salida().flush();
#ifdef Q_OS_UNIX
        std::fflush(stdout);
        m_guardada = ::dup(STDOUT_FILENO);
        const int nulo = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (nulo >= 0) {
            ::dup2(nulo, STDOUT_FILENO);
            ::close(nulo);
        }
#endif
    }
    ~SinConsolaDelMotor()
    {
#ifdef Q_OS_UNIX
        // Flushed while /dev/null is still in place: what the engine left in the stdio buffer
        // would otherwise appear once the console is back.
        std::fflush(stdout);
        if (m_guardada >= 0) {
            ::dup2(m_guardada, STDOUT_FILENO);
            ::close(m_guardada);
        }
#endif
    }
    // A copy would restore and close the same saved descriptor a second time.
    SinConsolaDelMotor(const SinConsolaDelMotor &) = delete;
    SinConsolaDelMotor &operator=(const SinConsolaDelMotor &) = delete;

private:
    // The duplicate of the original standard output, owned by this object; -1 when there is none
    // to put back.
    int m_guardada = -1;
};

QString mostrada(const QString &ruta)
{
    return QDir::toNativeSeparators(ruta);
}

QString fecha(const QDateTime &f)
{
    return Respaldos::textoFecha(f);
}

QString enRed()
{
    return QStringLiteral(
        "Esta instalación trabaja con un servidor en red (TIPOCONEXION/Servidor en virko.ini): los "
        "respaldos, su restauración y la revisión se hacen en la PC servidora (scripts/servidor "
        "respalda; para restaurar, detenga el servidor y use virko-cli restaura en esa PC).");
}

// The database of the job: this PC's file, or with --servidor the database a
// server of this PC serves.
std::optional<Respaldos::Origen> origen(const Argumentos &a, QString *error)
{
    Respaldos::Origen o = Respaldos::origenLocal();
    const QString servidor = a.valor(QStringLiteral("servidor"));
    if (servidor.isEmpty()) {
        // Without --servidor the job means this PC's file, which is not the one in use when
        // virko.ini points to a server.
        if (Configuracion::destino().remota()) {
            *error = enRed();
            return std::nullopt;
        }
        return o;
    }
    // Starts true because the default port never goes through toInt(). "abc" turns it false; "0"
    // and "70000" parse well and are stopped by the range instead.
    bool ok = true;
    const int puerto =
        a.tiene(QStringLiteral("puerto")) ? a.valor(QStringLiteral("puerto")).toInt(&ok) : 3050;
    if (!ok || puerto < 1 || puerto > 65535) {
        *error = QStringLiteral("El puerto debe ser un número de 1 a 65535 (\"%1\").")
                     .arg(a.valor(QStringLiteral("puerto")));
        return std::nullopt;
    }
    // From here the local origin is redirected to the server: host, port and wait are replaced,
    // and the base becomes the one given with --base or "virko", no longer this PC's path. The
    // other access fields keep what origenLocal() gave them.
    o.acceso.host = servidor;
    o.acceso.puerto = puerto;
    o.acceso.espera = Configuracion::esperaConexion();
    o.base = a.valor(QStringLiteral("base"));
    if (o.base.isEmpty())
        o.base = QStringLiteral("virko");
    // A server checks the password: the one scripts/servidor hands over, or
    // that of virko.ini.
    const QByteArray contrasena = qgetenv("VIRKO_SERVIDOR_CONTRASENA");
    // An unset variable and an empty one look the same here: both keep the password already in the
    // origin.
    if (!contrasena.isEmpty())
        o.acceso.contrasena = QString::fromUtf8(contrasena);
    return o;
}

void listaClaves(const char *titulo, const QStringList &claves)
{
    if (claves.isEmpty())
        return;
    // Long lists are cut to keep the report readable: with 23 keys the first 20 are printed,
    // followed by " y 3 más".
    constexpr int kMostradas = 20;
    salida() << "  " << titulo << ": " << claves.mid(0, kMostradas).join(QStringLiteral(", "));
    if (claves.size() > kMostradas)
        salida() << " y " << claves.size() - kMostradas << " más";
    salida() << Qt::endl;
}

// A server that takes the call and says nothing would hold the services
// manager's attach for minutes: it is found within the wait of virko.ini
// first, and Ctrl+C ends that wait. "" when the server answers.
QString servidorCallado(const Respaldos::Origen &o)
{
    // A local file has no server to wait for, so the caller gets the same empty answer as for one
    // that responds.
    if (!o.acceso.remoto())
        return {};
    // Must stay alive until the call below returns, since it covers Ctrl+C only during that wait;
    // it ends with the function, before any backup or check starts.
    const Senales::GuardiaEspera guardia(
        QStringLiteral("Trabajo interrumpido mientras se conectaba al servidor; no se escribió "
                       "nada.\n")
            .toLocal8Bit(),
        Interrumpido);
    return TDMcx::servidorSinRespuesta(o.acceso.host, o.acceso.puerto, o.base, o.acceso.usuario,
                                       o.acceso.contrasena,
                                       o.acceso.espera);
}

// The counts come first and the keys after, in the same order: back, lost, changed. A dry run uses
// the conditional ("volverían"), because nothing has been replaced; the real run prints this
// report before replacing, too.
void informaCambios(const char *tabla, qsizetype filas, const Huellas::Diferencias &d,
                    bool simulacro)
{
    salida() << tabla << ": " << filas << " filas en el respaldo; unidades-mes que "
             << (simulacro ? "volverían" : "volvieron") << ": " << d.agregadas.size() << ", que "
             << (simulacro ? "se perderían" : "se perdieron") << ": " << d.quitadas.size()
             << ", que " << (simulacro ? "cambiarían" : "cambiaron") << ": " << d.cambiadas.size()
             << Qt::endl;
    listaClaves("vuelven", d.agregadas);
    listaClaves("se pierden", d.quitadas);
    listaClaves("cambian", d.cambiadas);
}

} // namespace

// Backs up the chosen database and reports the file made. The origin, the settings and the
// silent-server test are all settled before the backup starts, so a wrong option or a dead server
// ends the job with nothing written.
int respalda(const Argumentos &a)
{
    QString error;
    Respaldos::Ajustes ajustes;
    std::optional<Respaldos::Origen> o;
    try {
        o = origen(a, &error);
        if (!o)
            return rechaza(error, Rechazo);
        ajustes = Respaldos::ajustes();
    } catch (const Fallo &e) {
        return rechaza(e.mensaje(), Falla);
    }
    if (a.tiene(QStringLiteral("destino"))) {
        if (a.valor(QStringLiteral("destino")).isEmpty())
            return rechaza(QStringLiteral("Falta la carpeta de --destino."), Rechazo);
        // A relative folder is resolved against the working directory; it replaces the one from
        // the settings for this run only.
        ajustes.carpeta = QFileInfo(a.valor(QStringLiteral("destino"))).absoluteFilePath();
    }
    const QString callado = servidorCallado(*o);
    if (!callado.isEmpty())
        return rechaza(callado, Falla);
    // A backup can't be stopped half way: a termination signal waits for its
    // end (the file is then whole, or not there).
    try {
        // The work runs in a lambda called on the spot so that its two locals end with it. The
        // progress line is erased first and standard output comes back second, both before the
        // results are printed. The same happens when respalda() throws, so the message in the
        // catch starts on a clean line.
        const Respaldos::Resultado r = [&] {
            const SinConsolaDelMotor silencio;
            LineaDeAvance linea;
            return Respaldos::respalda(*o, ajustes, linea.deRespaldo());
        }();
        salida() << "Respaldo: " << mostrada(r.respaldo.ruta) << Qt::endl;
        salida() << "Bytes: " << r.respaldo.bytes << Qt::endl;
        salida() << "Verificado: " << fecha(r.respaldo.verificado) << Qt::endl;
        salida() << "Biologicos: " << r.respaldo.biologicos << " filas" << Qt::endl;
        salida() << "Influenza: " << r.respaldo.influenza << " filas" << Qt::endl;
        // Shown only when rows did change during the backup.
        if (r.respaldo.cambiadasDurante > 0)
            salida() << "Filas escritas mientras se respaldaba: " << r.respaldo.cambiadasDurante
                     << Qt::endl;
        for (const QString &viejo : r.retirados)
            salida() << "Retirado: " << mostrada(viejo) << Qt::endl;
        return Bien;
    } catch (const Fallo &e) {
        // `o` has a value here, since an empty one returned above.
        return rechaza(explica(e, o->base), Falla);
    }
}

// Accepts whatever lists it is given, without putting a question at the console.
bool Ganchos::fueraDeTemporada(const QStringList &, const QStringList &)
{
    return true;
}

// Standard output is silenced just while the backup runs, and comes back even when it throws.
// Progress goes through m_progreso.
void Ganchos::corre(const std::function<void(const Respaldos::Progreso &)> &respaldo)
{
    const SinConsolaDelMotor silencio;
    respaldo(m_progreso);
}

// A console job has nobody to ask, so the question becomes a refusal. Only the text before the
// first blank line is kept: "A\n\nB" prints "A", and the way to go on without a backup is added.
bool Ganchos::respaldoViejo(const QString &pregunta)
{
    // The question's first sentence, and what lets it go.
    rechaza(pregunta.section(QStringLiteral("\n\n"), 0, 0) +
                QStringLiteral("\nNo se importó nada; con --sin-respaldo se importa de todos "
                               "modos."),
            Falla);
    return false;
}

// Refuses as well, naming the cause in the user's words where explica() has them.
bool Ganchos::sinRespaldo(const Fallo &e)
{
    rechaza(QStringLiteral("No se pudo respaldar la base de datos antes de importar; no se "
                           "importó nada.\n%1\nCon --sin-respaldo se importa sin respaldo previo.")
                .arg(explica(e, Rutas::baseDatos())),
            Falla);
    return false;
}

// Returns Bien when the named job may go on and Falla when it must not. Messages go to the error
// output, which keeps a job's own results apart from them.
int alIniciar(const QString &trabajo)
{
    TrabajoEnCurso::Arranque arranque;
    try {
        Firebird::prepara();
        // Ends with the try block, so only the check itself is silenced.
        const SinConsolaDelMotor silencio;
        arranque = TrabajoEnCurso::revisa();
    } catch (const Fallo &) {
        // The job's own open reports an unsafe lock folder.
        return Bien;
    }
    switch (arranque.estado) {
    case TrabajoEnCurso::Estado::Ninguno:
        return Bien;
    case TrabajoEnCurso::Estado::Limpia:
        QTextStream(stderr) << arranque.mensaje << Qt::endl;
        return Bien;
    case TrabajoEnCurso::Estado::Danada:
        break;
    }
    QTextStream(stderr) << arranque.mensaje << Qt::endl;
    // A damaged database stops the other jobs, but these two must get through: one replaces it and
    // the other reports on it.
    if (trabajo == QStringLiteral("restaura") || trabajo == QStringLiteral("revisa"))
        return Bien;
    QTextStream(stderr) << "No se hizo nada." << Qt::endl;
    return Falla;
}

// Replaces this PC's database with a backup, or with --simulacro only tells what would change. The
// backup is opened and compared before anything is replaced, so a bad file fails while the
// database is still untouched.
int restaura(const Argumentos &a)
{
    const QString archivo = QFileInfo(a.posicionales.value(0)).absoluteFilePath();
    const bool simulacro = a.tiene(QStringLiteral("simulacro"));
    const bool sinVerificar = a.tiene(QStringLiteral("sin-verificar"));
    try {
        if (Configuracion::destino().remota())
            return rechaza(enRed(), Rechazo);
        if (!QFileInfo(archivo).isFile())
            return rechaza(Respaldos::noExiste(archivo), Rechazo);
        const Respaldos::Origen o = Respaldos::origenLocal();
        // A database damaged by an interrupted job is not read: only replaced.
        const std::optional<TrabajoEnCurso::Registro> pendiente = TrabajoEnCurso::lee();
        // All of it must hold: a record exists, it is marked as damaged and vive() is false for
        // it. In any other case the database is read and compared as usual.
        const bool danada = pendiente && pendiente->danada && !TrabajoEnCurso::vive(*pendiente);
        // Declared outside the silenced block and built inside it: the object is needed later for
        // the report and for aplica(), when standard output is back.
        std::unique_ptr<Respaldos::Restauracion> restauracion;
        Respaldos::Cambios c;
        {
            const SinConsolaDelMotor silencio;
            restauracion = std::make_unique<Respaldos::Restauracion>(archivo, Respaldos::Progreso(),
                                                                     sinVerificar);
            // When this is skipped `c` stays empty, and the report below doesn't print it, as
            // empty lists would read as "no changes".
            if (!danada)
                c = restauracion->cambios(o);
        }
        Respaldos::Restauracion &r = *restauracion;
        salida() << "Respaldo: " << mostrada(archivo) << Qt::endl;
        // Without a verification on record the report says "no" and warns that the contents can't
        // be vouched for.
        const std::optional<Respaldos::Verificacion> v = Respaldos::leeVerificacion(archivo);
        salida() << "Verificado: " << (v ? fecha(v->fecha) : QStringLiteral("no")) << Qt::endl;
        if (!v)
            salida() << "Sin verificar (--sin-verificar): nada asegura que el respaldo tenga lo "
                        "que tenía cuando se hizo."
                     << Qt::endl;
        if (!r.otraBase().isEmpty())
            salida() << "El respaldo es de otra base de datos: " << mostrada(r.otraBase())
                     << Qt::endl;
        if (danada) {
            salida() << "La base de datos está dañada: se reemplaza entera por el respaldo, sin "
                        "compararla."
                     << Qt::endl;
        } else {
            informaCambios("Biologicos", r.copia().biologicos().filas.size(), c.biologicos,
                           simulacro);
            informaCambios("Influenza", r.copia().influenza().filas.size(), c.influenza,
                           simulacro);
        }
        // The dry run leaves before the job is marked, so neither the mark nor the replacement
        // takes place.
        if (simulacro) {
            salida() << "Simulacro: la base de datos no se modificó." << Qt::endl;
            return Bien;
        }
        // The mark has to exist before aplica() touches the database and is ended only after it
        // returns. If aplica() throws, termina() is not reached, so the job is never noted as
        // finished.
        TrabajoEnCurso::Marca marca(QStringLiteral("restaura"), archivo, archivo);
        const QString antes = r.aplica(o.base);
        marca.termina();
        salida() << "Restaurada: " << mostrada(o.base) << Qt::endl;
        salida() << "La base de datos anterior quedó en: " << mostrada(antes) << Qt::endl;
        return Bien;
    } catch (const Fallo &e) {
        // The origin is out of scope here, so the path is asked for again. A Formato error is a
        // fault of the file given and counts as a refusal; the rest are failures of the job.
        return rechaza(explica(e, Rutas::baseDatos()),
                       e.clase() == Fallo::Clase::Formato ? Rechazo : Falla);
    }
}

// Validates the database in use, local or on a server, and turns the state into an exit code:
// clean or with warnings only is Bien; errors, or a check that couldn't be made, are Falla.
int revisa(const Argumentos &)
{
    Respaldos::Origen o;
    try {
        o = Respaldos::origenLocal();
        const Configuracion::Destino d = Configuracion::destino();
        // A server's database takes its address from virko.ini. Only a local one can be looked for
        // on this disk, which is why the file test is in the other branch.
        if (d.remota()) {
            o.base = d.rutaBD;
            o.acceso.host = d.servidor;
            o.acceso.puerto = d.puerto;
            o.acceso.espera = d.espera;
            o.acceso.compresion = d.compresion;
        } else if (!QFileInfo(o.base).isFile()) {
            return rechaza(QStringLiteral("No existe el archivo de base de datos \"%1\".")
                               .arg(mostrada(o.base)),
                           Falla);
        }
        // Before the child starts: the lock folder must be checked once.
        Firebird::prepara();
    } catch (const Fallo &e) {
        return rechaza(e.mensaje(), Falla);
    }
    const QString callado = servidorCallado(o);
    if (!callado.isEmpty())
        return rechaza(callado, Falla);
    const Validacion::Resultado r = Validacion::valida(o);
    // Printed whatever the state, ahead of the verdict.
    for (const QString &l : r.lineas)
        salida() << l << Qt::endl;
    switch (r.estado) {
    case Validacion::Estado::Limpia:
        salida() << "La base de datos " << mostrada(o.base)
                 << " está bien: la validación completa de Firebird no encontró errores."
                 << Qt::endl;
        return Bien;
    case Validacion::Estado::Avisos:
        salida() << "La base de datos " << mostrada(o.base) << " está bien: la validación "
                 << "completa de Firebird no encontró errores, solo " << r.avisos
                 << (r.avisos == 1 ? " aviso" : " avisos")
                 << " (páginas que un proceso interrumpido dejó apartadas; no dañan los datos y "
                    "no hay que hacer nada)."
                 << Qt::endl;
        return Bien;
    // Kept apart from Errores: a check that did not finish says nothing about damage, so the user
    // is not told to restore.
    case Validacion::Estado::NoSeSupo:
        return rechaza(QStringLiteral("No se pudo revisar la base de datos: ") + r.error, Falla);
    case Validacion::Estado::Errores:
        break;
    }
    // Spanish first, Firebird's words after; then what to do.
    QString t;
    // An error text takes the place of the count; without one the count is given, as "1 error" or
    // "3 errores".
    if (!r.error.isEmpty())
        t = r.error + QLatin1Char(' ');
    else
        t = QStringLiteral("La validación de Firebird encontró %1 %2. ")
                .arg(r.errores)
                .arg(r.errores == 1 ? QStringLiteral("error") : QStringLiteral("errores"));
    t += QStringLiteral("La base de datos \"%1\" está dañada: no la use para capturar ni "
                        "importar. ")
             .arg(mostrada(o.base));
    // Looking for a backup may itself fail. That is swallowed so the damage is still reported,
    // with `ultimo` left empty.
    std::optional<Respaldos::Respaldo> ultimo;
    try {
        ultimo = Respaldos::ultimoVerificado(Respaldos::ajustes().carpeta);
    } catch (const Fallo &) {
    }
    // The server case goes first: the restore must be done on that PC, so a backup found in this
    // one's folder is not offered.
    if (o.acceso.remoto())
        t += QStringLiteral("Restaure en la PC servidora el último respaldo verificado "
                            "(detenga el servidor y use virko-cli restaura).");
    else if (ultimo)
        t += QStringLiteral("Restaure el último respaldo verificado, del %1: virko-cli restaura "
                            "\"%2\" (o en la ventana \"Respaldos\").")
                 .arg(fecha(ultimo->fecha), mostrada(ultimo->ruta));
    else
        t += QStringLiteral("No hay un respaldo verificado en la carpeta de respaldos: llame a "
                            "soporte técnico.");
    return rechaza(t, Falla);
}

} // namespace TrabajosRespaldo
