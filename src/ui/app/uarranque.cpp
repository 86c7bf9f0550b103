#include "ui/app/uarranque.h"

#include "ui/app/uacceso.h"
#include "ui/app/uespera.h"
#include "ui/app/ullavero.h"
#include "ui/app/uprincipal.h"
#include "ui/interchange/uexportadatos.h"
#include "ui/interchange/uimportadatos.h"
#include "ui/kit/ucierre.h"
#include "ui/kit/ufoco.h"
#include "ui/kit/uidioma.h"
#include "ui/kit/umensajes.h"
#include "ui/respaldos/utrabajointerrumpido.h"
#include "core/firebird/cuenta.h"
#include "core/platform/almacenclaves.h"
#include "core/platform/configuracion.h"
#include "core/platform/fallo.h"
#include "core/platform/senales.h"
#include "core/respaldos/trabajoencurso.h"
#include "core/sesion.h"

#include <QDir>
#include <QFileInfo>
#include <QSocketNotifier>
#include <QTextStream>

#include <memory>

static void inicializaRecursos()
{
    Q_INIT_RESOURCE(virko);
}

Aplicacion::Aplicacion(int &argc, char **argv) : QApplication((Senales::bloquea(), argc), argv) {}

bool Aplicacion::notify(QObject *receptor, QEvent *evento)
{
    bool r = false;
    protege([&] { r = QApplication::notify(receptor, evento); });
    return r;
}

void preparaAplicacion(QApplication &app)
{
    inicializaRecursos();
    QApplication::setApplicationName(QStringLiteral("VIRKOVac"));
    QApplication::setApplicationVersion(QStringLiteral(VIRKO_VERSION));
    instalaEspanol(app);
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/iconos/logo.svg")));
    instalaEstiloFoco();
    cierraConAltF4(app);
    // A clerk's server password is kept in the desktop's store, if any
    // (unless the caller installed another).
    static AlmacenClavesEscritorio escritorio;
    if (!hayAlmacenClaves())
        instalaAlmacenClaves(&escritorio);
}

namespace
{
std::unique_ptr<Sesion> &sesion()
{
    static std::unique_ptr<Sesion> s;
    return s;
}
} // namespace

bool iniciaModulos(const QString &rutaAplicacion)
{
    // The session opens the database on this thread; should the engine or
    // the server keep it waiting, the window says what for.
    if (!rutaAplicacion.isEmpty())
        fijaRutaAplicacion(rutaAplicacion);
    else
        RutaAplicacion(); // the executable's folder
    bool remota = false;
    if (Configuracion::validaInstalacion().isEmpty()) {
        try {
            remota = Configuracion::destino().remota();
        } catch (const Fallo &) {
            // The session reports it.
        }
        // A large write of a process that was killed: looked into before
        // anything attaches the file.
        if (!TrabajoInterrumpido::alIniciar())
            return false;
        if (!remota)
            EsperaApertura::espera();
    }
    // An office server: the clerk signs in with an account of the server.
    if (remota) {
        auto conIngreso = abreConIngreso(rutaAplicacion, almacenClaves());
        if (!conIngreso)
            return false;
        sesion() = std::move(conIngreso);
        return true;
    }
    auto nueva = std::make_unique<Sesion>(rutaAplicacion);
    switch (nueva->falla()) {
    case Sesion::Falla::Ninguna:
        sesion() = std::move(nueva);
        return true;
    case Sesion::Falla::Instalacion:
        mensajes().error(nueva->error());
        return false;
    case Sesion::Falla::Conexion:
        break;
    }
    // Without the connection no window is ever usable.
    QTextStream(stderr) << "VIRKO: " << nueva->error() << "\n";
    const QString texto = mensajeDeConexion(*nueva);
    nueva.reset();
    mensajes().error(texto);
    return false;
}

const Sesion *sesionAbierta()
{
    return sesion().get();
}

void terminaModulos()
{
    sesion().reset();
    Cuenta::olvida();
    TrabajoEnCurso::baseCerrada();
}

// A termination signal closes the application as "Salir" would: the
// connection ends cleanly and nothing is left half written.
static void atiendeSenalesDeTerminacion(QApplication &app)
{
    const int fd = Senales::descriptor();
    if (fd < 0)
        return;
    auto *aviso = new QSocketNotifier(fd, QSocketNotifier::Read, &app);
    QObject::connect(aviso, &QSocketNotifier::activated, &app, [fd] {
        Senales::vaciaDescriptor(fd);
        QCoreApplication::quit();
    });
}

bool carpetaElegida(const QStringList &argumentos, QString &carpeta, QString &error)
{
    const QString opcion = QStringLiteral("--datos");
    for (qsizetype i = 1; i < argumentos.size(); ++i) {
        const QString &a = argumentos.at(i);
        if (a == opcion) {
            if (i + 1 >= argumentos.size() || argumentos.at(i + 1).isEmpty()) {
                error = QStringLiteral("Falta la carpeta de la opción --datos.");
                return false;
            }
            carpeta = argumentos.at(i + 1);
        } else if (a.startsWith(opcion + QLatin1Char('='))) {
            carpeta = a.mid(opcion.size() + 1);
        }
    }
    if (!carpeta.isEmpty() && !QFileInfo(carpeta).isDir()) {
        error = QStringLiteral("No existe la carpeta de datos \"%1\".")
                    .arg(QDir::toNativeSeparators(carpeta));
        return false;
    }
    return true;
}

int ejecutaAplicacion(QApplication &app)
{
    preparaAplicacion(app);
    QString carpeta, error;
    if (!carpetaElegida(QCoreApplication::arguments(), carpeta, error)) {
        mensajes().error(error);
        return 2;
    }
    if (!iniciaModulos(carpeta))
        return 1;
    atiendeSenalesDeTerminacion(app);
    int codigo = 0;
    {
        TFrmPrincipal principal;
        // The transfer windows are created hidden after the main window and
        // live until the end; nothing shows them (their ribbon buttons stay
        // hidden, and the ribbon opens new ones).
        TFrmExportaDatos exportaDatos(TFrmPrincipal::modulosSesion(), &principal);
        TFrmImportaDatos importaDatos(TFrmPrincipal::modulosSesion(), &principal);
        principal.show();
        principal.FormActivate();
        principal.iniciaRespaldoDiario();
        codigo = app.exec();
    }
    terminaModulos();
    return codigo;
}
