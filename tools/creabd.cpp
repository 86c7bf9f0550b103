// virko-creabd: builds the database file of an installation (the data tables
// and the catalogues loaded from CSV files). It never overwrites a file.

#include "core/platform/configuracion.h"
#include "core/platform/fallo.h"
#include "core/model/esquema.h"
#include "core/firebird/firebird.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTextStream>

// Runs as one straight pass: parse the options, settle the target path, stop if that path is
// taken, then let Esquema::construye do the building and print the counts it returns. Exit status
// is 0 for a new database or a skip under --si-falta, 1 for an existing target or a Fallo, and 2
// when --catalogos is absent.
int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("virko-creabd"));
    QTextStream salida(stdout);
    QTextStream errores(stderr);

    QCommandLineParser p;
    p.setApplicationDescription(
        QStringLiteral("Crea la base de datos de VIRKO Vacunación con sus tablas y sus catálogos.\n"
                       "Los catálogos se leen de catjur.csv, catmeses.csv y catclues.csv."));
    p.addHelpOption();
    QCommandLineOption optCatalogos(QStringLiteral("catalogos"),
                                    QStringLiteral("Carpeta con los CSV de los catálogos."),
                                    QStringLiteral("carpeta"));
    QCommandLineOption optSalida(
        QStringLiteral("salida"),
        QStringLiteral("Archivo a crear (por omisión Datos/VIRKO24.FDB junto al ejecutable)."),
        QStringLiteral("archivo"));
    QCommandLineOption optSiFalta(QStringLiteral("si-falta"),
                                  QStringLiteral("No hace nada si el archivo ya existe."));
    p.addOptions({optCatalogos, optSalida, optSiFalta});
    // On --help or an unknown option, process() prints its text and ends the program itself, so
    // the code below sees only options that parsed.
    p.process(app);

    // Checked before the target, so --si-falta without --catalogos still returns 2 even when the
    // database exists.
    if (!p.isSet(optCatalogos)) {
        errores << "Falta la carpeta de los catálogos (--catalogos).\n";
        return 2;
    }
    // The default path is resolved before fijaRutaAplicacion changes the application path below.
    const QString destino = p.isSet(optSalida) ? p.value(optSalida) : Rutas::baseDatos();
    // Settings (database user) are read beside the file's application folder.
    fijaRutaAplicacion(QFileInfo(destino).absolutePath() + QStringLiteral("/.."));
    // A directory of that name also counts as existing.
    if (QFileInfo::exists(destino)) {
        if (p.isSet(optSiFalta)) {
            salida << "La base de datos ya existe; no se modifica: "
                   << QDir::toNativeSeparators(destino) << "\n";
            return 0;
        }
        errores << "El archivo ya existe y no se sobrescribe: " << QDir::toNativeSeparators(destino)
                << "\n";
        return 1;
    }
    try {
        const auto r = Esquema::construye(destino, p.value(optCatalogos));
        salida << "Base de datos creada: " << QDir::toNativeSeparators(destino) << "\n"
               << "  jurisdicciones: " << r.jurisdicciones << ", meses: " << r.meses
               << ", unidades: " << r.unidades << "\n"
               << "  biblioteca cliente: "
               << (Firebird::bibliotecaLocal().isEmpty()
                       ? QStringLiteral("la del sistema")
                       : QDir::toNativeSeparators(Firebird::bibliotecaLocal()))
               << "\n";
        return 0;
    } catch (const Fallo &e) {
        // Shares status 1 with the existing-file case; only the message on stderr tells them
        // apart.
        errores << e.mensaje() << "\n";
        return 1;
    }
}
