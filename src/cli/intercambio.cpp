// The jobs of virko-cli that bring outside data in: a SINBA CSV file
// (importa) and another installation's transfer file (incorpora). Both run
// their core job with the console's hooks and print its report.

#include "intercambio.h"

#include "consola.h"
#include "progreso.h"
#include "respaldos.h"

#include "core/interchange/importacsv.h"
#include "core/interchange/incorpora.h"
#include "core/interchange/trabajoimporta.h"
#include "core/interchange/trabajoincorpora.h"
#include "core/interchange/transferencia.h"
#include "core/model/tabla.h"
#include "core/platform/fallo.h"
#include "core/sesion.h"

#include <QDir>
#include <QFileInfo>

#include <optional>

namespace TrabajosIntercambio
{

using namespace Consola;

namespace
{

// Influenza unit-months of months outside the season: the windows ask
// before writing them; the console writes them and names them.
QString fueraDeTemporada(const QStringList &claves, const QStringList &meses, bool simulacro)
{
    // The wording depends on number and mode: one key in a dry run gives "unidad-mes se
    // escribiría", three keys in a real run give "unidades-mes escritas". The wording and the key
    // list go in with a single arg call, so a percent sign in a key is not taken for a
    // placeholder.
    return QStringLiteral("Influenza de meses fuera de la temporada (%1): %2 %3: %4")
        .arg(meses.join(QStringLiteral(", ")))
        .arg(claves.size())
        .arg(claves.size() == 1 ? (simulacro ? QStringLiteral("unidad-mes se escribiría")
                                             : QStringLiteral("unidad-mes escrita"))
                                : (simulacro ? QStringLiteral("unidades-mes se escribirían")
                                             : QStringLiteral("unidades-mes escritas")),
             ImportaCsv::listaCorta(claves));
}

} // namespace

// Works in two stages, each with its own try block: the transfer file is opened and counted, then
// the core job runs against the session's store. The report is printed after both have succeeded,
// so a refused or interrupted run prints no figures.
int incorpora(const Sesion &sesion, const Argumentos &a)
{
    // Measured as the window measures the path its dialog gives: whole.
    const QString ruta = QFileInfo(a.posicionales.value(0)).absoluteFilePath();
    const QString mostrada = QDir::toNativeSeparators(ruta);
    if (!QFileInfo::exists(ruta))
        return rechaza(QStringLiteral("No existe el archivo \"%1\".").arg(mostrada));
    if (!QFileInfo(ruta).isFile())
        return rechaza(QStringLiteral("No es un archivo común: \"%1\" no puede ser un archivo de "
                                      "envío.")
                           .arg(mostrada));
    if (!Incorpora::rutaAceptable(ruta))
        return rechaza(Transferencia::Textos::nombreIncorrecto() +
                       QStringLiteral(" (\"%1\": la ruta completa debe tener al menos %2 "
                                      "caracteres).")
                           .arg(mostrada)
                           .arg(Incorpora::kLargoMinimoRuta));
    const bool simulacro = a.tiene(QStringLiteral("simulacro"));
    // Declared outside the try blocks because the second one still reads through archivo.db(); the
    // file has to stay open until the job ends.
    Incorpora::ArchivoEnvio archivo(ruta);
    Incorpora::Opciones o;
    o.simulacro = simulacro;
    try {
        archivo.abre();
        // The counts choose the tables to take in. A file with 0 vaccine rows and 12 influenza
        // rows runs with biologicos false and influenza true; with 0 in both, the job ends here
        // with SinRegistros, before any backup is asked for.
        o.biologicos = archivo.cuenta(Tabla::biologicosTmp()) > 0;
        o.influenza = archivo.cuenta(Tabla::influenzaTmp()) > 0;
        if (!o.biologicos && !o.influenza)
            return rechaza(QStringLiteral("El archivo de envío \"%1\" no tiene registros; no se "
                                          "incorporó nada.")
                               .arg(mostrada),
                           SinRegistros);
    } catch (const Fallo &e) {
        // Goes from the specific to the general: a failure of the file itself already has a full
        // message, the next two say what is wrong with its content, and the last one takes the
        // rest. The exit code is Falla in all four cases; only the explanation differs.
        if (e.clase() == Fallo::Clase::Archivo)
            return rechaza(e.mensaje(), Falla);
        if (e.tipo() == Fallo::Tipo::NoEsBase)
            return rechaza(QStringLiteral("El archivo \"%1\" no es una base de datos de envío o "
                                          "está dañado: %2")
                               .arg(mostrada, e.mensaje()),
                           Falla);
        if (e.tipo() == Fallo::Tipo::TablaInexistente)
            return rechaza(QStringLiteral("El archivo \"%1\" no tiene las tablas de envío: %2")
                               .arg(mostrada, e.mensaje()),
                           Falla);
        return rechaza(QStringLiteral("No se pudo abrir el archivo de envío \"%1\": %2")
                           .arg(mostrada, e.mensaje()),
                       Falla);
    }
    LineaDeAvance avance;
    Incorpora::Resultado r;
    QString respaldo;
    try {
        // revisaInterrupcion leaves the job by throwing Interrupcion, caught below, and it is
        // asked only at the Incorporada step. av.tabla is dereferenced only for the two steps
        // tested here, so showing another step means checking first that it carries a table.
        const Incorpora::Progreso progreso = [&avance](const Incorpora::Marcha &av) {
            if (av.paso == Incorpora::Paso::Incorporada)
                revisaInterrupcion();
            if (av.paso == Incorpora::Paso::IniciaTabla || av.paso == Incorpora::Paso::Incorporada)
                avance.muestra(*av.tabla == Tabla::influenza()
                                  ? QStringLiteral("Incorporando influenza")
                                  : QStringLiteral("Incorporando biológicos"),
                              av.hechas, av.total);
        };
        avance.muestra(QStringLiteral("Revisando el archivo de envío"));
        Incorpora::OpcionesTrabajo opciones;
        opciones.ruta = ruta;
        opciones.biologicos = o.biologicos;
        opciones.influenza = o.influenza;
        opciones.simulacro = simulacro;
        opciones.respaldo = !a.tiene(QStringLiteral("sin-respaldo"));
        // The backup's hooks draw on the same progress line as the job, so both stages share one
        // line of the console.
        TrabajosRespaldo::Ganchos ganchos(avance.deRespaldo());
        Incorpora::Trabajo t =
            Incorpora::incorpora(sesion.almacen(), archivo.db(), opciones, ganchos, progreso);
        // A refusal carries its reason in t.rechazo, which is read only for this outcome.
        // SinRespaldo ends with the exit code alone; no text is added here.
        if (t.fin == Incorpora::Fin::Rechazado)
            return rechaza(Incorpora::explicaFalla(*t.rechazo), Falla);
        if (t.fin == Incorpora::Fin::SinRespaldo)
            return Falla;
        // The result is moved out because t ends with this block and the report is printed after
        // it. The progress line is cleared before that, so that the report does not start on top
        // of it.
        r = std::move(t.resultado);
        respaldo = t.respaldo;
        avance.limpia();
    } catch (const Interrupcion &) {
        return rechaza(QStringLiteral("Trabajo interrumpido; no se incorporó ningún registro."),
                       Interrumpido);
    } catch (const Transferencia::ErrorCopia &e) {
        using namespace Transferencia::Textos;
        return rechaza(falloCopia(e) + QStringLiteral(": ") + Incorpora::explicaFalla(e) +
                           QLatin1Char('\n') + nadaIncorporado(),
                       Falla);
    } catch (const Fallo &e) {
        return rechaza(Incorpora::explicaFalla(e), Falla);
    }
    // One lambda words both modes. With 10 rows, 7 inserted and 3 replaced, a real run prints "10
    // filas; 7 insertadas, 3 reemplazadas" and a dry run "10 filas; se insertarían 7 y se
    // reemplazarían 3".
    const auto linea = [simulacro](const char *tabla, const Incorpora::ResultadoTabla &t) {
        salida() << tabla << ": " << t.filas << (simulacro ? " filas; se insertarían " : " filas; ")
                 << t.insertadas() << (simulacro ? " y se reemplazarían " : " insertadas, ")
                 << t.reemplazadas << (simulacro ? "" : " reemplazadas") << Qt::endl;
    };
    salida() << "Archivo: " << mostrada << Qt::endl;
    linea("Biologicos", r.biologicos);
    linea("Influenza", r.influenza);
    if (!r.fueraDeTemporada.claves.isEmpty())
        salida() << fueraDeTemporada(r.fueraDeTemporada.claves, r.fueraDeTemporada.meses, simulacro)
                 << Qt::endl;
    if (const QString ajenas = Incorpora::avisoOtraEntidad(r.deOtraEntidad); !ajenas.isEmpty())
        salida() << ajenas << Qt::endl;
    // The dry run is tested first, so the lot number is read only after a real run. There, 0 means
    // that no batch was recorded; any other number is printed with the command that undoes it.
    if (simulacro)
        salida() << "Simulacro: la base de datos no se modificó." << Qt::endl;
    else if (r.lote == 0)
        salida() << "Historial: sin cambios" << Qt::endl;
    else
        salida() << "Historial: lote " << r.lote << " (virko-cli deshace " << r.lote
                 << " lo deshace)" << Qt::endl;
    if (!respaldo.isEmpty())
        salida() << "Respaldo previo: " << QDir::toNativeSeparators(respaldo) << Qt::endl;
    return Bien;
}

// Unlike incorpora, it gets the errors of the file's content as a value, in r.revision, and
// catches only Interrupcion; a Fallo goes up to main, which prints it and exits with Falla.
// first() needs a non-empty list, which main ensures by refusing the job without its argument.
int importa(const Sesion &sesion, const Argumentos &a)
{
    const QString ruta = QFileInfo(a.posicionales.first()).absoluteFilePath();
    const bool simulacro = a.tiene(QStringLiteral("simulacro"));
    LineaDeAvance linea;
    QString respaldo;
    ImportaCsv::Resultado r;
    try {
        // Each progress report, in the review as in the writing, is also a chance to stop; the
        // exception travels through the core job to the handler below.
        const ImportaCsv::Progreso progreso = [&linea](const ImportaCsv::Marcha &av) {
            revisaInterrupcion();
            linea.muestra(av.etapa == ImportaCsv::Etapa::Revision
                              ? QStringLiteral("Revisando el archivo")
                              : QStringLiteral("Escribiendo"),
                          av.lineas, av.total, QStringLiteral("líneas"));
        };
        linea.muestra(QStringLiteral("Leyendo el archivo"));
        const ImportaCsv::Archivo archivo = ImportaCsv::Archivo::lee(ruta);
        ImportaCsv::Opciones o;
        o.ruta = ruta;
        o.simulacro = simulacro;
        o.respaldo = !a.tiene(QStringLiteral("sin-respaldo"));
        TrabajosRespaldo::Ganchos ganchos(linea.deRespaldo());
        ImportaCsv::Trabajo t =
            ImportaCsv::importa(sesion.almacen(), archivo, o, ganchos, progreso);
        if (t.fin == ImportaCsv::Fin::SinRespaldo)
            return Falla;
        r = std::move(t.resultado);
        respaldo = t.respaldo;
        linea.limpia();
    } catch (const Interrupcion &) {
        return rechaza(QStringLiteral("Trabajo interrumpido; no se importó nada."), Interrumpido);
    }
    const ImportaCsv::Revision &v = r.revision;
    // Tested before bien() because an empty file has its own exit code, SinRegistros, while the
    // other review errors leave with the default code of rechaza.
    if (v.falla == ImportaCsv::Falla::SinRegistros)
        return rechaza(v.mensaje, SinRegistros);
    if (!v.bien())
        return rechaza(v.mensaje);

    salida() << "Archivo: " << QDir::toNativeSeparators(ruta) << Qt::endl;
    // v.tabla is dereferenced only here, after the review has passed.
    salida() << "Tipo de vacuna: "
             << (*v.tabla == Tabla::biologicos() ? "Biologico" : "Anti-influenza") << Qt::endl;
    salida() << "Unidades encontradas: " << v.unidades << Qt::endl;
    salida() << (simulacro ? "Unidades que se escribirían: " : "Unidades escritas: ") << r.escritas
             << Qt::endl;
    salida() << (simulacro ? "Unidades que se reemplazarían: " : "Unidades reemplazadas: ")
             << r.reemplazadas << Qt::endl;
    if (!v.fueraDeCatalogo.isEmpty())
        salida() << "CLUES que no están en el catálogo (sus filas no llevan JS ni MPO y no "
                    "saldrán en el archivo SINBA): "
                 << ImportaCsv::listaCorta(v.fueraDeCatalogo) << Qt::endl;
    // Both notices are built first and the empty ones skipped, so a file without foreign or
    // repeated units adds no line to the report.
    for (const QString &aviso :
         {ImportaCsv::avisoOtraEntidad(v, r.omitidas), ImportaCsv::avisoRepetidas(v)})
        if (!aviso.isEmpty())
            salida() << aviso << Qt::endl;
    if (!v.fueraDeTemporada.isEmpty())
        salida() << fueraDeTemporada(v.fueraDeTemporada, v.mesesFueraDeTemporada, simulacro)
                 << Qt::endl;
    if (simulacro)
        salida() << "Simulacro: no se escribió nada." << Qt::endl;
    else
        salida() << ImportaCsv::textoHistorial(r) << Qt::endl;
    if (!respaldo.isEmpty())
        salida() << "Respaldo previo: " << QDir::toNativeSeparators(respaldo) << Qt::endl;
    return Bien;
}

} // namespace TrabajosIntercambio
