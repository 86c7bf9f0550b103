#include "respaldos.h"

#include "progreso.h"

#include "core/platform/archivos.h"
#include "core/firebird/conexion.h"
#include "core/platform/configuracion.h"
#include "core/platform/errorbd.h"
#include "core/firebird/firebird.h"
#include "core/respaldos/respaldos.h"
#include "core/respaldos/restauracion.h"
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

QTextStream &salida()
{
    static QTextStream s(stdout);
    return s;
}

int rechaza(const QString &mensaje, int codigo)
{
    LineaDeAvance::limpiaActual();
    QTextStream(stderr) << mensaje << Qt::endl;
    return codigo;
}

// The error's cause in the user's words when it is one they can act on (the
// database in use by another program).
QString explica(const ErrorBD &e, const QString &base)
{
    const QString causa = e.causa(base);
    return causa.isEmpty() ? e.mensaje() : causa;
}

// The engine writes gbak's prompts straight to the console when it meets a
// backup that ends too soon ("Done with volume..."); the job says it better.
class SinConsolaDelMotor
{
public:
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
        std::fflush(stdout);
        if (m_guardada >= 0) {
            ::dup2(m_guardada, STDOUT_FILENO);
            ::close(m_guardada);
        }
#endif
    }
    SinConsolaDelMotor(const SinConsolaDelMotor &) = delete;
    SinConsolaDelMotor &operator=(const SinConsolaDelMotor &) = delete;

private:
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
        if (Configuracion::destino().remota()) {
            *error = enRed();
            return std::nullopt;
        }
        return o;
    }
    bool ok = true;
    const int puerto =
        a.tiene(QStringLiteral("puerto")) ? a.valor(QStringLiteral("puerto")).toInt(&ok) : 3050;
    if (!ok || puerto < 1 || puerto > 65535) {
        *error = QStringLiteral("El puerto debe ser un número de 1 a 65535 (\"%1\").")
                     .arg(a.valor(QStringLiteral("puerto")));
        return std::nullopt;
    }
    o.acceso.host = servidor;
    o.acceso.puerto = puerto;
    o.acceso.espera = Configuracion::esperaConexion();
    o.base = a.valor(QStringLiteral("base"));
    if (o.base.isEmpty())
        o.base = QStringLiteral("virko");
    // A server checks the password: the one scripts/servidor hands over, or
    // that of virko.ini.
    const QByteArray contrasena = qgetenv("VIRKO_SERVIDOR_CONTRASENA");
    if (!contrasena.isEmpty())
        o.acceso.contrasena = QString::fromUtf8(contrasena);
    return o;
}

void listaClaves(const char *titulo, const QStringList &claves)
{
    if (claves.isEmpty())
        return;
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
    if (!o.acceso.remoto())
        return {};
    const Senales::GuardiaEspera guardia(
        QStringLiteral("Trabajo interrumpido mientras se conectaba al servidor; no se escribió "
                       "nada.\n")
            .toLocal8Bit(),
        Interrumpido);
    return TDMcx::servidorSinRespuesta(o.acceso.host, o.acceso.puerto, o.base, o.acceso.usuario,
                                       o.acceso.contrasena,
                                       o.acceso.espera);
}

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
    } catch (const ErrorBD &e) {
        return rechaza(e.mensaje(), Falla);
    }
    if (a.tiene(QStringLiteral("destino"))) {
        if (a.valor(QStringLiteral("destino")).isEmpty())
            return rechaza(QStringLiteral("Falta la carpeta de --destino."), Rechazo);
        ajustes.carpeta = QFileInfo(a.valor(QStringLiteral("destino"))).absoluteFilePath();
    }
    const QString callado = servidorCallado(*o);
    if (!callado.isEmpty())
        return rechaza(callado, Falla);
    // A backup can't be stopped half way: a termination signal waits for its
    // end (the file is then whole, or not there).
    try {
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
        if (r.respaldo.cambiadasDurante > 0)
            salida() << "Filas escritas mientras se respaldaba: " << r.respaldo.cambiadasDurante
                     << Qt::endl;
        for (const QString &viejo : r.retirados)
            salida() << "Retirado: " << mostrada(viejo) << Qt::endl;
        return Bien;
    } catch (const ErrorBD &e) {
        return rechaza(explica(e, o->base), Falla);
    }
}

int previo(QString *ruta, const Respaldos::Progreso &progreso)
{
    ruta->clear();
    try {
        if (Configuracion::destino().remota())
            return Bien;
        const SinConsolaDelMotor silencio;
        *ruta = Respaldos::respalda(Respaldos::origenLocal(), Respaldos::ajustes(), progreso)
                    .respaldo.ruta;
        return Bien;
    } catch (const ErrorBD &e) {
        return rechaza(QStringLiteral("No se pudo respaldar la base de datos antes de importar; "
                                      "no se importó nada.\n%1\nCon --sin-respaldo se importa "
                                      "sin respaldo previo.")
                           .arg(explica(e, Rutas::baseDatos())),
                       Falla);
    }
}

int restaura(const Argumentos &a)
{
    const QString archivo = QFileInfo(a.posicionales.value(0)).absoluteFilePath();
    const bool simulacro = a.tiene(QStringLiteral("simulacro"));
    try {
        if (Configuracion::destino().remota())
            return rechaza(enRed(), Rechazo);
        if (!QFileInfo(archivo).isFile())
            return rechaza(Respaldos::noExiste(archivo), Rechazo);
        const Respaldos::Origen o = Respaldos::origenLocal();
        std::unique_ptr<Respaldos::Restauracion> restauracion;
        Respaldos::Cambios c;
        {
            const SinConsolaDelMotor silencio;
            restauracion = std::make_unique<Respaldos::Restauracion>(archivo);
            c = restauracion->cambios(o);
        }
        Respaldos::Restauracion &r = *restauracion;
        salida() << "Respaldo: " << mostrada(archivo) << Qt::endl;
        const std::optional<Respaldos::Verificacion> v = Respaldos::leeVerificacion(archivo);
        salida() << "Verificado: " << (v ? fecha(v->fecha) : QStringLiteral("no")) << Qt::endl;
        informaCambios("Biologicos", r.copia().biologicos().filas.size(), c.biologicos, simulacro);
        informaCambios("Influenza", r.copia().influenza().filas.size(), c.influenza, simulacro);
        if (simulacro) {
            salida() << "Simulacro: la base de datos no se modificó." << Qt::endl;
            return Bien;
        }
        const QString antes = r.aplica(o.base);
        salida() << "Restaurada: " << mostrada(o.base) << Qt::endl;
        salida() << "La base de datos anterior quedó en: " << mostrada(antes) << Qt::endl;
        return Bien;
    } catch (const ErrorBD &e) {
        return rechaza(explica(e, Rutas::baseDatos()),
                       e.clase() == ErrorBD::Clase::Formato ? Rechazo : Falla);
    }
}

namespace
{

// Firebird's validation of a damaged file can bring the engine down with
// it, so it runs in a child process that reports through a pipe: "L" lines
// of the service's output, then "E" and the error or "B" when clean.
QString validaEnHijo(const Respaldos::Origen &o, QStringList *lineas, bool *bien)
{
    *bien = false;
#ifdef Q_OS_UNIX
    int tubo[2];
    if (::pipe(tubo) != 0)
        return QStringLiteral("No se pudo iniciar la revisión: %1.").arg(Archivos::causa(errno));
    const pid_t hijo = ::fork();
    if (hijo == 0) {
        ::close(tubo[0]);
        QByteArray informe;
        try {
            ServiciosFb::valida(o.acceso, o.base, [&informe](const QString &l) {
                if (!l.isEmpty())
                    informe += "L" + l.toUtf8() + '\n';
            });
            informe += "B\n";
        } catch (const ErrorBD &e) {
            QString causa = e.causa(o.base);
            if (causa.isEmpty()) {
                if (ServiciosFb::tiene(e, ServiciosFb::kConsistencia))
                    causa = QStringLiteral("Firebird encontró la base de datos dañada: ");
                else if (ServiciosFb::tiene(e, ServiciosFb::kErrorES))
                    causa = QStringLiteral("No se pudo leer la base de datos completa (el "
                                           "archivo está incompleto o dañado): ");
                else if (e.tipo() == ErrorBD::Tipo::NoEsBase)
                    causa = QStringLiteral("El archivo no es una base de datos de Firebird o "
                                           "está dañado: ");
                else
                    causa = QStringLiteral("La validación de Firebird encontró errores: ");
                causa += e.mensaje();
            }
            informe += "E" + causa.toUtf8().replace('\n', ' ') + '\n';
        }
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
    if (hijo < 0) {
        ::close(tubo[0]);
        return QStringLiteral("No se pudo iniciar la revisión: %1.").arg(Archivos::causa(errno));
    }
    QByteArray leido;
    char bloque[4096];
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
    for (const QByteArray &l : leido.split('\n')) {
        if (l.startsWith('L'))
            *lineas << QString::fromUtf8(l.mid(1));
        else if (l.startsWith('E'))
            error = QString::fromUtf8(l.mid(1));
        else if (l == "B")
            *bien = true;
    }
    if (!*bien && error.isEmpty())
        error = WIFSIGNALED(estado)
                    ? QStringLiteral("Firebird se detuvo al revisar la base de datos (señal %1): "
                                     "el archivo está dañado.")
                          .arg(WTERMSIG(estado))
                    : QStringLiteral("La revisión terminó sin dar un resultado.");
    return error;
#else
    try {
        ServiciosFb::valida(o.acceso, o.base, [lineas](const QString &l) {
            if (!l.isEmpty())
                *lineas << l;
        });
        *bien = true;
        return {};
    } catch (const ErrorBD &e) {
        return e.mensaje();
    }
#endif
}

} // namespace

int revisa(const Argumentos &)
{
    Respaldos::Origen o;
    try {
        o = Respaldos::origenLocal();
        const Configuracion::Destino d = Configuracion::destino();
        if (d.remota()) {
            o.base = d.rutaBD;
            o.acceso.host = d.servidor;
            o.acceso.puerto = d.puerto;
            o.acceso.espera = d.espera;
        } else if (!QFileInfo(o.base).isFile()) {
            return rechaza(QStringLiteral("No existe el archivo de base de datos \"%1\".")
                               .arg(mostrada(o.base)),
                           Falla);
        }
        // Before the child starts: the lock folder must be checked once.
        Firebird::prepara();
    } catch (const ErrorBD &e) {
        return rechaza(e.mensaje(), Falla);
    }
    const QString callado = servidorCallado(o);
    if (!callado.isEmpty())
        return rechaza(callado, Falla);
    QStringList lineas;
    bool bien = false;
    const QString error = validaEnHijo(o, &lineas, &bien);
    for (const QString &l : lineas)
        salida() << l << Qt::endl;
    if (!bien)
        return rechaza(error, Falla);
    if (!lineas.isEmpty())
        return rechaza(QStringLiteral("La validación de Firebird informó problemas en \"%1\" "
                                      "(arriba).")
                           .arg(mostrada(o.base)),
                       Falla);
    salida() << "La base de datos " << mostrada(o.base)
             << " está bien: la validación completa de Firebird no encontró errores." << Qt::endl;
    return Bien;
}

} // namespace TrabajosRespaldo
