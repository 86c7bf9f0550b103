#include "shell/uarranque.h"

#include "shell/umensajes.h"
#include "shell/uprincipal.h"
#include "store/catalogos.h"
#include "store/conexion.h"
#include "store/configuracion.h"
#include "store/senales.h"
#include "store/tablas.h"

#include <QLibraryInfo>
#include <QSocketNotifier>
#include <QLocale>
#include <QTextStream>
#include <QTranslator>

static void inicializaRecursos()
{
    Q_INIT_RESOURCE(virko);
}

Aplicacion::Aplicacion(int &argc, char **argv)
    : QApplication((Senales::bloquea(), argc), argv)
{
}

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
    QLocale::setDefault(QLocale(QLocale::Spanish, QLocale::Mexico));
    const QString traducciones = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    for (const QString &nombre : {QStringLiteral("qtbase_es"), QStringLiteral("qt_es")}) {
        auto *t = new QTranslator(&app);
        if (t->load(nombre, traducciones))
            QApplication::installTranslator(t);
        else
            delete t;
    }
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/iconos/logo.svg")));
}

bool iniciaModulos(const QString &rutaAplicacion)
{
    if (!rutaAplicacion.isEmpty())
        fijaRutaAplicacion(rutaAplicacion);
    // The installation constants go into statement text: refuse bad ones
    // before the database file is even opened.
    if (const QString problema = Configuracion::validaInstalacion(); !problema.isEmpty()) {
        mensajes().error(problema);
        return false;
    }
    // Without the connection no window is ever usable.
    DMcx = new TDMcx(rutaAplicacion);
    if (!DMcx->abierta()) {
        QTextStream(stderr) << "VIRKO: " << DMcx->error() << "\n";
        // A cause the user can act on (the file in use by another copy, an
        // unsafe lock folder) follows after a blank line.
        QString texto = QStringLiteral("Error en la conexión a la Base de Datos");
        if (!DMcx->causa().isEmpty())
            texto += QStringLiteral("\n\n") + DMcx->causa();
        terminaModulos();
        mensajes().error(texto);
        return false;
    }
    MDcat = new TMDcat;
    MDtbl = new TMDtbl;
    return true;
}

void terminaModulos()
{
    delete MDtbl;
    delete MDcat;
    delete DMcx;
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

int ejecutaAplicacion(QApplication &app)
{
    preparaAplicacion(app);
    if (!iniciaModulos())
        return 1;
    atiendeSenalesDeTerminacion(app);
    int codigo = 0;
    {
        TFrmPrincipal principal;
        principal.show();
        principal.FormActivate();
        codigo = app.exec();
    }
    terminaModulos();
    return codigo;
}
