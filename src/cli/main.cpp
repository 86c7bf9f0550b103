// virko-cli: the reports of the application without a window, for scheduled
// or batch jobs, on the same database and settings as the window application.

#include "argumentos.h"
#include "calidad.h"
#include "historial.h"
#include "consola.h"
#include "ingreso.h"
#include "intercambio.h"
#include "progreso.h"
#include "respaldos.h"

#include "core/interchange/transferencia.h"
#include "core/reports/avance.h"
#include "core/reports/exportaxls.h"
#include "core/reports/sinba.h"
#include "core/respaldos/trabajoencurso.h"
#include "core/platform/archivos.h"
#include "core/model/catalogos.h"
#include "core/platform/configuracion.h"
#include "core/platform/fallo.h"
#include "core/platform/senales.h"
#include "core/firebird/sql.h"
#include "core/sesion.h"
#include "core/model/tabla.h"

#include <QCoreApplication>
#include <QDir>
#include <QTextStream>

#include <memory>
#include <optional>

namespace
{

using namespace Consola;

// Names are taken as the windows' lists show them; a name out of the list is
// no choice, as in the windows.
bool enLista(const QString &valor, const QStringList &lista)
{
    // The comparison is exact, including upper and lower case. The empty value is refused on its
    // own, so an empty entry in the list could not turn a missing option into a choice.
    return !valor.isEmpty() && lista.contains(valor);
}

// The entry of a catalogue list (jurisdictions, months) with that name, with
// its key; nullopt when the list has none.
template <typename Elemento>
std::optional<Elemento> porNombre(const QString &nombre, const QList<Elemento> &lista)
{
    // The first entry with the name wins, and it is returned as a copy, so the caller can keep it
    // after the list is gone. An empty name finds nothing, even if an entry has no name.
    if (!nombre.isEmpty())
        for (const Elemento &e : lista)
            if (e.nombre == nombre)
                return e;
    return std::nullopt;
}

// The years come from the installation's settings, so a refusal names them.
QString anioFuera(const QString &mensaje, const QString &valor, const QStringList &anios)
{
    // With no value given, the list is shown as the installation's years; with a wrong one, the
    // value is quoted as well. For 2023 and the years 2024 and 2025 the message ends in ("2023" no
    // está en la lista: 2024, 2025).
    const QString lista = anios.join(QStringLiteral(", "));
    return valor.isEmpty()
               ? QStringLiteral("%1 (años de la instalación: %2).").arg(mensaje, lista)
               : QStringLiteral("%1 (\"%2\" no está en la lista: %3).").arg(mensaje, valor, lista);
}

// The vaccine type named on the line; nullptr when it names none.
const Tabla *tablaDe(const QString &texto)
{
    // Unlike the names of months and jurisdictions, the type may be written in either case, and
    // "biológicos" with or without its accent. The pointer refers to the object that Tabla hands
    // out, so the caller does not own it.
    const QString t = texto.toLower();
    if (t == QStringLiteral("biologicos") || t == QStringLiteral("biológicos"))
        return &Tabla::biologicos();
    if (t == QStringLiteral("influenza") || t == QStringLiteral("anti-influenza"))
        return &Tabla::influenza();
    return nullptr;
}

// The options are checked one after another and the first wrong one ends the job, so the file is
// generated only from values found in the catalogues and settings. The checks print nothing but
// the refusal; the database work of the report starts with Sinba::genera.
int sinba(const Sesion &sesion, const Argumentos &a)
{
    using namespace Reportes::Textos;
    const auto juris = porNombre(a.valor(QStringLiteral("jurisdiccion")), sesion.catalogos().jurisdicciones());
    if (!juris)
        return rechaza(noEsta(faltaJurisdiccion(), a.valor(QStringLiteral("jurisdiccion"))));
    if (const QStringList anios = Configuracion::anios();
        !enLista(a.valor(QStringLiteral("anio")), anios))
        return rechaza(anioFuera(faltaAnio(), a.valor(QStringLiteral("anio")), anios));
    const auto mes = porNombre(a.valor(QStringLiteral("mes")), sesion.catalogos().meses());
    if (!mes)
        return rechaza(noEsta(faltaMes(), a.valor(QStringLiteral("mes"))));
    Sinba::Opciones o;
    o.tabla = tablaDe(a.valor(QStringLiteral("tipo")));
    if (!o.tabla)
        return rechaza(noEsta(faltaTipoCsv(), a.valor(QStringLiteral("tipo"))));

    // Name and key are both taken from the catalogue entry found, so they belong together whatever
    // was typed.
    o.jurisdiccion = juris->nombre;
    o.claveJurisdiccion = juris->clave;
    o.clues = a.valor(QStringLiteral("clues"));
    // An empty clues stands for the whole jurisdiction and skips the check. A given one must be in
    // the report list of the chosen jurisdiction, which is why this comes after claveJurisdiccion
    // is set.
    if (!o.clues.isEmpty() && !sesion.catalogos().cluesReporte(o.claveJurisdiccion).contains(o.clues))
        return rechaza(cluesFueraDeLista(o.clues, o.jurisdiccion));
    o.mes = mes->nombre;
    o.claveMes = mes->clave;
    o.anio = a.valor(QStringLiteral("anio"));

    // The progress values are ignored; the callback is there to let Ctrl+C end the report. The
    // Interrupcion it throws is not caught here but in main.
    const Sinba::Resultado r =
        Sinba::genera(sesion.db(), o, [](int, int, const QString &) { revisaInterrupcion(); });
    // No units is not an error of the options, so it leaves with SinRegistros, and no path is
    // printed that a script could take for a result.
    if (r.unidades == 0)
        return rechaza(sinRegistros(), SinRegistros);
    salida() << "Archivo: " << QDir::toNativeSeparators(r.ruta) << Qt::endl;
    salida() << "Unidades: " << r.unidades << Qt::endl;
    return Bien;
}

// Covers all jurisdictions, so it asks for a range of months, a year and a type. The output file
// is settled last, once the other options are known to be good; counting and writing follow.
int xls(const Sesion &sesion, const Argumentos &a)
{
    using namespace Reportes::Textos;
    // Kept in a local because both ends of the range are looked up in it.
    const QList<Mes> meses = sesion.catalogos().meses();
    const auto inicial = porNombre(a.valor(QStringLiteral("mes-inicial")), meses);
    if (!inicial)
        return rechaza(noEsta(faltaMes(), a.valor(QStringLiteral("mes-inicial"))));
    ExportaXls::Opciones o;
    o.tabla = tablaDe(a.valor(QStringLiteral("tipo")));
    if (!o.tabla)
        return rechaza(noEsta(faltaTipoXls(), a.valor(QStringLiteral("tipo"))));
    const auto final_ = porNombre(a.valor(QStringLiteral("mes-final")), meses);
    if (!final_)
        return rechaza(noEsta(faltaMesFinal(), a.valor(QStringLiteral("mes-final"))));
    if (const QStringList anios = Configuracion::anios();
        !enLista(a.valor(QStringLiteral("anio")), anios))
        return rechaza(anioFuera(faltaAnio(), a.valor(QStringLiteral("anio")), anios));
    if (a.valor(QStringLiteral("salida")).isEmpty())
        return rechaza(
            QStringLiteral("Debe indicar el archivo que se escribe (--salida ARCHIVO.xls)."));
    QString motivo;
    // An empty path is the sign of refusal, with the reason in motivo; the path returned, not the
    // text of --salida, is the one written and reported.
    const QString ruta = libroDeSalida(a, &motivo);
    if (ruta.isEmpty())
        return rechaza(motivo);

    o.claveMesInicial = inicial->clave;
    o.claveMesFinal = final_->clave;
    o.anio = a.valor(QStringLiteral("anio"));
    LineaDeAvance linea;
    // The total serves the progress line alone, so the extra query is run only when that line is
    // active. It counts the rows of the export's own statement, used as a subquery with the same
    // parameters, so that the total matches what exporta goes through; otherwise it stays 0.
    const int total = linea.activa()
                          ? Sql::cuentaFilas(sesion.db(),
                                             QStringLiteral("FROM (") +
                                                 ExportaXls::sentencia(*o.tabla) +
                                                 QLatin1Char(')'),
                                             ExportaXls::parametros(o))
                          : 0;
    // The interruption is checked before the line is drawn. When the last row is reported, say 500
    // of 500, the text changes to the closing of the book, so the console does not seem stuck at a
    // full count.
    const int n = ExportaXls::exporta(sesion.db(), o, ruta, [&](int hechas) {
        revisaInterrupcion();
        linea.muestra(QStringLiteral("Escribiendo el libro"), hechas, total);
        if (hechas == total)
            linea.muestra(QStringLiteral("Cerrando el libro"));
    });
    // Cleared before the row count is judged, so neither the refusal nor the report is mixed with
    // the progress text.
    linea.limpia();
    if (n == 0)
        return rechaza(sinRegistros(), SinRegistros);
    salida() << "Archivo: " << QDir::toNativeSeparators(ruta) << Qt::endl;
    salida() << "Filas: " << n << Qt::endl;
    return Bien;
}

// Refuses with the notices of Transferencia where the reports use those of Reportes. It has no
// type option: one file carries both tables, and the report gives a count for each.
int envia(const Sesion &sesion, const Argumentos &a)
{
    // The names the export window lists, with its own notices.
    const QString jurisdiccion = a.valor(QStringLiteral("jurisdiccion"));
    const QString mes = a.valor(QStringLiteral("mes"));
    const QString anio = a.valor(QStringLiteral("anio"));
    const auto juris = porNombre(jurisdiccion, sesion.catalogos().jurisdicciones());
    if (!juris)
        return rechaza(noEsta(Transferencia::Textos::faltaJurisdiccion(), jurisdiccion));
    if (const QStringList anios = Configuracion::anios(); !enLista(anio, anios))
        return rechaza(anioFuera(Transferencia::Textos::faltaAnio(), anio, anios));
    // The window lists the calendar's names and keys each with the
    // catalogue's key for that name.
    if (!Mes::deNombre(mes).valido())
        return rechaza(noEsta(Transferencia::Textos::faltaMes(), mes));
    // A month valid in the calendar but absent from the catalogue is not refused: the transfer
    // then gets an empty month key. The label is built from the name typed and the year, so it
    // does not depend on the catalogue.
    const auto delCatalogo = porNombre(mes, sesion.catalogos().meses());
    const Transferencia::Envio envio{juris->clave, delCatalogo ? delCatalogo->clave : QString(),
                                     anio, Transferencia::etiquetaMes(mes, anio)};
    try {
        const Transferencia::Resultado r =
            Transferencia::envia(sesion.db(), envio, [](const Transferencia::Marcha &av) {
                // Interruptions are taken only between rows; at the other steps a pending one
                // waits for the next row or for the end of the job.
                if (av.paso == Transferencia::Paso::Fila)
                    revisaInterrupcion();
            });
        salida() << "Archivo: " << QDir::toNativeSeparators(r.ruta) << Qt::endl;
        salida() << "Biologicos: " << r.biologicos << Qt::endl;
        salida() << "Influenza: " << r.influenza << Qt::endl;
        return Bien;
    } catch (const Transferencia::ErrorCopia &e) {
        using namespace Transferencia::Textos;
        // A copy error is explained here because its text names the stage that failed and adds
        // that no transfer file was made. An interruption is not caught here and gets main's
        // general message.
        return rechaza(falloCopia(e) + QStringLiteral(": ") + e.mensaje() + QLatin1Char('\n') +
                           envioNoGenerado(),
                       Falla);
    }
}

// Prints its table instead of writing a file, so there is no path to report. Here the month must
// be in the catalogue, while envia also accepts one that is only in the calendar.
int avance(const Sesion &sesion, const Argumentos &a)
{
    using namespace Reportes::Textos;
    const QString jurisdiccion = a.valor(QStringLiteral("jurisdiccion"));
    const QString mes = a.valor(QStringLiteral("mes"));
    const QString anio = a.valor(QStringLiteral("anio"));
    const auto juris = porNombre(jurisdiccion, sesion.catalogos().jurisdicciones());
    if (!juris)
        return rechaza(noEsta(faltaJurisdiccion(), jurisdiccion));
    const auto elegido = porNombre(mes, sesion.catalogos().meses());
    if (!elegido)
        return rechaza(noEsta(faltaMes(), mes));
    if (const QStringList anios = Configuracion::anios(); !enLista(anio, anios))
        return rechaza(anioFuera(faltaAnio(), anio, anios));
    // The type is optional in this job: left out, both are shown; given but unknown, it is refused
    // rather than taken as both.
    AvanceCaptura::Tipo tipo = AvanceCaptura::Tipo::Ambos;
    if (a.tiene(QStringLiteral("tipo"))) {
        const Tabla *t = tablaDe(a.valor(QStringLiteral("tipo")));
        if (!t)
            return rechaza(noEsta(QStringLiteral("El tipo debe ser biologicos o influenza"),
                                  a.valor(QStringLiteral("tipo"))));
        // A non-null table is one of the two that tablaDe can return, so what is not biologicos is
        // influenza.
        tipo = *t == Tabla::biologicos() ? AvanceCaptura::Tipo::Biologicos
                                         : AvanceCaptura::Tipo::Influenza;
    }
    AvanceCaptura::Opciones o;
    o.claveJurisdiccion = juris->clave;
    o.claveMes = elegido->clave;
    o.anio = anio;
    // The season follows from the month alone. The chosen type is not part of these options: the
    // calculation is the same for each type, and tipo acts only on the printed table.
    o.temporada = elegido->enTemporada();
    const AvanceCaptura::Resultado r = AvanceCaptura::calcula(sesion.db(), o);
    // --faltantes and --csv change only how the result is laid out, so they are passed to the text
    // and not to the calculation.
    salida() << AvanceCaptura::tablaTexto(r, tipo, a.tiene(QStringLiteral("faltantes")),
                                          a.tiene(QStringLiteral("csv")));
    salida().flush();
    return Bien;
}

// The jobs: each is one row, with the options it takes besides the common
// ones, its lines of the help and what runs it. The help is built from the rows.
struct Trabajo {
    // The word typed on the command line, compared exactly by trabajo(), and also the name listed
    // when no job or an unknown one is given.
    QString nombre;
    // Written without the dashes. The common options are not repeated here, except by historial:
    // listing "usuario" makes it the job's own filter, and main then tells Ingreso::prepara not to
    // read it as the account.
    QStringList opciones; // with a value
    // main joins the names of all the jobs for the parser, so a name must not be a flag in one job
    // and take a value in another.
    QStringList banderas; // without a value
    QString uso;          // how it is called, as the help shows it
    QString ayuda;        // what it does
    // May be null only in a row that sets sinSesion, because main tests that one first and
    // otherwise calls this without a check.
    int (*corre)(const Sesion &, const Argumentos &);
    // Also completes the refusal "Falta %1.", so it is written as a phrase with its article. The
    // rows are filled by position: a new field belongs at the end with a default value, or each
    // row has to be changed.
    QString posicional = {}; // what its one plain argument names; "" when it takes none
    // Jobs on the database file as a whole run without a session.
    int (*sinSesion)(const Argumentos &) = nullptr;
    // An upper limit. main itself asks for at least one argument, so a job that needs two, like
    // metas with its action and file, has to check for the second.
    int posicionales = 1; // how many plain arguments, when it takes any
};

// Built on the first call and not changed afterwards, so the pointers that trabajo() returns into
// the list stay valid for the whole run. The order of the rows is the order of the help and of the
// names in the refusals.
const QList<Trabajo> &trabajos()
{
    static const QList<Trabajo> t{
        {QStringLiteral("sinba"),
         {QStringLiteral("jurisdiccion"), QStringLiteral("clues"), QStringLiteral("mes"),
          QStringLiteral("anio"), QStringLiteral("tipo")},
         {},
         QStringLiteral("  virko-cli sinba --jurisdiccion NOMBRE [--clues CLUES] --mes NOMBRE_MES "
                        "--anio AÑO\n"
                        "                  --tipo biologicos|influenza\n"),
         QStringLiteral(
             "      Escribe el archivo SINBA en la carpeta \"Envios\" (el mismo que la ventana\n"
             "      \"CSV para SINBA\") e informa su ruta y el número de unidades. Con --clues el\n"
             "      archivo es de esa unidad; sin ella, de toda la jurisdicción.\n"),
         sinba},
        {QStringLiteral("xls"),
         {QStringLiteral("mes-inicial"), QStringLiteral("mes-final"), QStringLiteral("anio"),
          QStringLiteral("tipo"), QStringLiteral("salida")},
         {QStringLiteral("reemplaza")},
         QStringLiteral(
             "  virko-cli xls --mes-inicial NOMBRE_MES --mes-final NOMBRE_MES --anio AÑO\n"
             "                --tipo biologicos|influenza --salida ARCHIVO.xls|ARCHIVO.xlsx\n"
             "                [--reemplaza]\n"),
         QStringLiteral("      Escribe el libro de Excel con los registros de todas las "
                        "jurisdicciones de los\n"
                        "      meses indicados (como la ventana \"Exportar XLS\") e informa el "
                        "número de filas.\n"
                        "      Un nombre que termina en .xlsx da un libro .xlsx, con todas las "
                        "columnas en una\n"
                        "      hoja; cualquier otro, un .xls (sin extensión se le agrega .xls).\n"
                        "      Un archivo que ya existe solo se reemplaza con --reemplaza; los "
                        "archivos de la\n"
                        "      aplicación (la base de datos, virko.ini, los programas) nunca.\n"),
         xls},
        {QStringLiteral("envia"),
         {QStringLiteral("jurisdiccion"), QStringLiteral("mes"), QStringLiteral("anio")},
         {},
         QStringLiteral("  virko-cli envia --jurisdiccion NOMBRE --mes NOMBRE_MES --anio AÑO\n"),
         QStringLiteral(
             "      Escribe la base de datos de envío del mes de la jurisdicción en la carpeta\n"
             "      \"Envios\" (Biologico-DS<clave>-<MES><AÑO>.FDB, como la ventana \"Envio Datos "
             "FDB\")\n"
             "      e informa su ruta y los registros de biológicos e influenza enviados.\n"),
         envia},
        {QStringLiteral("incorpora"),
         {},
         {QStringLiteral("simulacro"), QStringLiteral("sin-respaldo")},
         QStringLiteral("  virko-cli incorpora ARCHIVO [--simulacro] [--sin-respaldo]\n"),
         QStringLiteral(
             "      Incorpora una base de datos de envío: cada unidad-mes del archivo reemplaza\n"
             "      la que ya exista. Todo el archivo entra junto o no entra nada. Informa las\n"
             "      filas insertadas y reemplazadas y las unidades-mes de influenza de meses\n"
             "      fuera de la temporada (se incorporan); con --simulacro solo informa lo que\n"
             "      haría.\n"
             "      Antes respalda la base de datos (virko-cli respalda); --sin-respaldo lo "
             "omite.\n"),
         TrabajosIntercambio::incorpora,
         QStringLiteral("el archivo de envío que se incorpora")},
        {QStringLiteral("importa"),
         {},
         {QStringLiteral("simulacro"), QStringLiteral("sin-respaldo")},
         QStringLiteral("  virko-cli importa ARCHIVO [--simulacro] [--sin-respaldo]\n"),
         QStringLiteral(
             "      Importa un archivo con el formato de SINBA (como \"Importar Datos CVS\"): "
             "revisa\n"
             "      todo el archivo y, si no tiene errores, escribe sus unidades en una sola\n"
             "      transacción, reemplazando las que ya existen. Informa las unidades "
             "encontradas,\n"
             "      escritas y reemplazadas, las CLUES que no están en el catálogo y las\n"
             "      unidades-mes de influenza de meses fuera de la temporada (se escriben). Con\n"
             "      --simulacro hace todas las revisiones e informa lo que escribiría, sin\n"
             "      escribir nada. Antes de escribir respalda la base de datos; --sin-respaldo\n"
             "      lo omite.\n"),
         TrabajosIntercambio::importa,
         QStringLiteral("el archivo que se importa")},
        {QStringLiteral("avance"),
         {QStringLiteral("jurisdiccion"), QStringLiteral("mes"), QStringLiteral("anio"),
          QStringLiteral("tipo")},
         {QStringLiteral("faltantes"), QStringLiteral("csv")},
         QStringLiteral("  virko-cli avance --jurisdiccion NOMBRE --mes NOMBRE_MES --anio AÑO "
                        "[--faltantes]\n"
                        "                   [--tipo biologicos|influenza] [--csv]\n"),
         QStringLiteral(
             "      Imprime el avance de captura del mes (como la ventana \"Avance de Captura\"):\n"
             "      cada unidad en operación de la jurisdicción, si tiene capturados biológicos e\n"
             "      influenza (esta solo en los meses de la temporada), la última modificación, "
             "el\n"
             "      total de dosis y los valores fuera de lo habitual; arriba, cuántas unidades "
             "van\n"
             "      capturadas, y al final las unidades cerradas que tienen registros del mes.\n"
             "      --faltantes deja solo las unidades sin capturar; --tipo muestra un solo tipo;\n"
             "      --csv escribe la tabla separada por comas.\n"),
         avance},
        {QStringLiteral("calidad"),
         {QStringLiteral("jurisdiccion"), QStringLiteral("anio"), QStringLiteral("hasta"),
          QStringLiteral("unidad"), QStringLiteral("salida")},
         {QStringLiteral("csv"), QStringLiteral("reemplaza")},
         QStringLiteral("  virko-cli calidad [--jurisdiccion NOMBRE] --anio AÑO --hasta NOMBRE_MES "
                        "[--unidad CLUES]\n"
                        "                   [--csv | --salida ARCHIVO.xls|ARCHIVO.xlsx "
                        "[--reemplaza]]\n"),
         QStringLiteral(
             "      Imprime la calidad de las dosis del año hasta el mes (como la ventana\n"
             "      \"Calidad de Datos\"): por unidad en operación y serie de dosis, la primera y\n"
             "      la última dosis, el abandono, si una dosis posterior supera a una anterior\n"
             "      (error de registro) o el abandono pasa de 10 %, y la cobertura cuando hay\n"
             "      metas de población; al final el total. Sin --jurisdiccion, todo el estado;\n"
             "      con --unidad, solo esa unidad. --csv escribe la tabla separada por comas;\n"
             "      --salida escribe el libro con una fila por unidad y todas las series.\n"),
         TrabajosCalidad::calidad},
        {QStringLiteral("metas"),
         {},
         {},
         QStringLiteral("  virko-cli metas importa ARCHIVO\n"),
         QStringLiteral(
             "      Importa las metas de población por CLUES y año de un CSV con el encabezado\n"
             "      CLUES,ANIO,MENORES_DE_1,DE_1_ANIO (menores de un año y de un año). Revisa\n"
             "      todo el archivo y, sin errores, lo escribe en una sola transacción; una\n"
             "      CLUES y año que ya tienen meta se reemplazan. Crea la tabla de metas si la\n"
             "      base de datos no la tiene.\n"),
         TrabajosCalidad::metas,
         QStringLiteral("la acción (importa) y el archivo de metas"),
         nullptr,
         2},
        {QStringLiteral("respalda"),
         {QStringLiteral("destino"), QStringLiteral("servidor"), QStringLiteral("puerto"),
          QStringLiteral("base")},
         {},
         QStringLiteral("  virko-cli respalda [--destino CARPETA]\n"
                        "  virko-cli respalda --servidor HOST [--puerto N] [--base RUTA] "
                        "[--destino CARPETA]\n"),
         QStringLiteral(
             "      Respalda la base de datos mientras se sigue trabajando (formato de gbak) en\n"
             "      la carpeta de respaldos (RESPALDOS/Carpeta; --destino la cambia para esta\n"
             "      vez), la verifica restaurándola aparte y comparando cada fila, y retira los\n"
             "      respaldos viejos. Con --servidor respalda la base que sirve un servidor de\n"
             "      esta misma PC (scripts/servidor respalda; la contraseña va en la variable\n"
             "      VIRKO_SERVIDOR_CONTRASENA o en virko.ini).\n"),
         nullptr,
         {},
         TrabajosRespaldo::respalda},
        {QStringLiteral("restaura"),
         {},
         {QStringLiteral("simulacro"), QStringLiteral("sin-verificar")},
         QStringLiteral("  virko-cli restaura ARCHIVO [--simulacro] [--sin-verificar]\n"),
         QStringLiteral(
             "      Restaura un respaldo: lo restaura aparte, lo verifica y, solo si está bien y "
             "ningún\n"
             "      programa tiene abierta la base de datos, lo pone en su lugar; la base "
             "anterior\n"
             "      queda como Datos/VIRKO24-antes-de-restaurar-AAAAMMDD-HHMMSS.FDB. Informa las\n"
             "      unidades-mes que vuelven, se pierden y cambian; con --simulacro solo lo "
             "informa.\n"),
         nullptr,
         QStringLiteral("el respaldo que se restaura"),
         TrabajosRespaldo::restaura},
        {QStringLiteral("revisa"),
         {},
         {},
         QStringLiteral("  virko-cli revisa\n"),
         QStringLiteral(
             "      Revisa el archivo de la base de datos con la validación completa de Firebird\n"
             "      sin cambiarlo (como gfix -v -full -n, sobre una copia). Sale con 0 si no\n"
             "      encontró errores (los avisos, páginas que dejó un proceso interrumpido, no\n"
             "      dañan los datos) y con 3 si los encontró, nombrando el respaldo que restaurar.\n"),
         nullptr,
         {},
         TrabajosRespaldo::revisa},
        {QStringLiteral("historial"),
         {QStringLiteral("unidad"), QStringLiteral("jurisdiccion"), QStringLiteral("desde"),
          QStringLiteral("hasta"), QStringLiteral("usuario"), QStringLiteral("origen"),
          QStringLiteral("lote")},
         {QStringLiteral("csv")},
         QStringLiteral("  virko-cli historial [--unidad ID_UNIDAD] [--jurisdiccion J] [--desde "
                        "dd/mm/aaaa]\n"
                        "                     [--hasta dd/mm/aaaa] [--usuario CUENTA] [--origen "
                        "ORIGEN] [--lote N]\n"
                        "                     [--csv]\n"),
         QStringLiteral(
             "      Imprime el historial de cambios, lo más nuevo primero: cada conteo que "
             "cambió\n"
             "      (de → a), cada unidad-mes dada de alta o borrada, con la fecha, el lote, la\n"
             "      cuenta, el equipo y el origen (captura, importacion, incorporacion,\n"
             "      restauracion, deshacer). --jurisdiccion lleva el nombre o la clave.\n"),
         TrabajosHistorial::historial},
        {QStringLiteral("deshace"),
         {},
         {QStringLiteral("simulacro"), QStringLiteral("sin-respaldo")},
         QStringLiteral("  virko-cli deshace LOTE [--simulacro] [--sin-respaldo]\n"),
         QStringLiteral(
             "      Deshace el lote de una importación o de una incorporación en una sola\n"
             "      transacción: vuelve los conteos que reemplazó a su valor anterior y quita las\n"
             "      unidades-mes que creó, solo donde los conteos siguen con lo que escribió el\n"
             "      lote; los que cambiaron después no se tocan y se listan. En un servidor con\n"
             "      cuentas necesita el rol VIRKO_ENCARGADO. Antes respalda la base de datos;\n"
             "      --sin-respaldo lo omite.\n"),
         TrabajosHistorial::deshace,
         QStringLiteral("el número del lote que se deshace")},
    };
    return t;
}

QString ayuda()
{
    QString r = QStringLiteral("virko-cli: reportes de VIRKO Vacunación sin ventanas.\n"
                               "\n"
                               "Uso:\n");
    // Each row brings its own line breaks in uso and ayuda; the one added here leaves a blank line
    // between jobs.
    for (const Trabajo &t : trabajos())
        r += t.uso + t.ayuda + QLatin1Char('\n');
    // This part is not built from the rows: a change in the common options or in the meaning of an
    // exit code has to be written here by hand.
    return r +
           QStringLiteral(
               "Cada trabajo acepta solo sus opciones. Un valor que empieza con \"--\" se escribe\n"
               "pegado a su opción: --salida=--raro.xls.\n"
               "\n"
               "Opciones comunes:\n"
               "  --datos DIR, --carpeta DIR\n"
               "                  carpeta de la aplicación (Datos/, Envios/, virko.ini); por "
               "omisión,\n"
               "                  la carpeta donde está virko-cli o, instalado desde el paquete,\n"
               "                  la carpeta de datos del usuario (~/.local/share/virko).\n"
               "  --usuario NOMBRE\n"
               "                  con un servidor (TIPOCONEXION/Servidor en virko.ini): la cuenta\n"
               "                  con que se entra; la contraseña se lee de --contrasena-archivo\n"
               "                  ARCHIVO (solo legible por su dueño), de la variable\n"
               "                  VIRKO_CONTRASENA o de la terminal, nunca de la línea de órdenes.\n"
               "  --version       muestra la versión.\n"
               "  --help, -h      muestra esta ayuda.\n"
               "\n"
               "Los nombres de jurisdicción y de mes se escriben como en las listas de las "
               "ventanas,\n"
               "por ejemplo --jurisdiccion \"TIERRA CALIENTE\" --mes MARZO. El año es uno de los\n"
               "de INSTALACION/Anios en virko.ini (por omisión, 2024).\n"
               "\n"
               "Códigos de salida:\n"
               "  0  el archivo se escribió (incorpora: el archivo se incorporó; importa: los\n"
               "     datos se importaron; avance: la tabla se imprimió; respalda: el respaldo se\n"
               "     verificó; restaura: se restauró, o el simulacro terminó; revisa: la base\n"
               "     de datos no tiene errores)\n"
               "  1  no hay registros que exportar o que importar (no se escribió nada)\n"
               "  2  falta una opción o su valor no es válido, o el archivo que se importa tiene\n"
               "     un error (no se importó nada), o el respaldo que se restaura está dañado\n"
               "  3  error de la base de datos o al leer o escribir un archivo (incorpora,\n"
               "     importa: no se incorporó ni se importó nada; respalda: los respaldos\n"
               "     anteriores se conservan; revisa: la base de datos tiene errores)\n"
               "  4  trabajo interrumpido (Ctrl+C o señal de terminación); no se escribió nada\n");
}

// "a o b", "a, b o c".
QString enumera(const QStringList &nombres)
{
    // Without this, an empty list would reach last(), which needs an element. No names give "",
    // one gives the name alone.
    if (nombres.size() < 2)
        return nombres.join(QString());
    // For sinba, xls and envia, mid takes the first two, joined as "sinba, xls", and the last
    // follows: "sinba, xls o envia".
    return nombres.mid(0, nombres.size() - 1).join(QStringLiteral(", ")) + QStringLiteral(" o ") +
           nombres.last();
}

// --datos is the window application's name for the same folder; the
// account signs in to an office server.
const QStringList kComunes{QStringLiteral("carpeta"), QStringLiteral("datos"),
                           QStringLiteral("usuario"), QStringLiteral("contrasena-archivo")};

// Returns nullptr for an unknown name as well as for an empty one; main tells the two apart by
// looking at a.orden.
const Trabajo *trabajo(const QString &nombre)
{
    for (const Trabajo &t : trabajos())
        if (t.nombre == nombre)
            return &t;
    return nullptr;
}

// The options of the line that the job does not take.
QString ajenas(const Argumentos &a, const Trabajo &t)
{
    // The parser knows the options of all the jobs together, so it lets "sinba --lote 5" through;
    // this check finds that sinba does not list lote. Common options pass for every job, and the
    // first foreign one found is enough to refuse the line.
    for (auto it = a.valores.cbegin(); it != a.valores.cend(); ++it)
        if (!kComunes.contains(it.key()) && !t.opciones.contains(it.key()) &&
            !t.banderas.contains(it.key()))
            return QStringLiteral("El trabajo %1 no acepta la opción --%2.")
                .arg(t.nombre, it.key());
    return {};
}

// Opens the session. An attach to a server is one blocking call that may
// wait for the connect timeout: Ctrl+C or a termination signal ends the
// process meanwhile (nothing is written while it waits).
std::unique_ptr<Sesion> abreSesion(const QString &carpeta)
{
    if (!carpeta.isEmpty())
        fijaRutaAplicacion(carpeta);
    // Stays false when the settings cannot be read, so no guard is set up, and the Sesion made
    // below is left to report the failure.
    bool remota = false;
    try {
        remota = Configuracion::destino().remota();
    } catch (const Fallo &) {
        // The session reports it.
    }
    // Optional so that it exists only for a server. It is destroyed when the function returns,
    // after the Sesion has been constructed, so it covers just the blocking attach; from then on
    // the jobs notice an interruption through revisaInterrupcion.
    std::optional<Senales::GuardiaEspera> guardia;
    if (remota)
        guardia.emplace(QStringLiteral("Trabajo interrumpido mientras se conectaba al servidor; no "
                                       "se escribió nada.\n")
                            .toLocal8Bit(),
                        Interrumpido);
    return std::make_unique<Sesion>(carpeta);
}

} // namespace

// Goes from the cheap checks to the costly ones: the command line is judged whole before the
// folder is fixed, and the account is settled before the session is opened. Each refusal returns
// at once with its exit code; failures of a job that uses a session arrive as exceptions at the
// handlers at the end.
int main(int argc, char *argv[])
{
    Senales::bloquea(); // before the engine or Qt starts a thread
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("virko-cli"));

    // The line is parsed before the job is known, yet the parser must tell which options take a
    // value. It therefore gets the union over all the jobs, beginning with the common ones; ajenas
    // narrows it to the chosen job afterwards.
    QStringList conValor = kComunes, banderas;
    QStringList nombres;
    for (const Trabajo &t : trabajos()) {
        nombres << t.nombre;
        // Several jobs share names such as anio or tipo, and historial repeats the common usuario;
        // each name goes in once.
        for (const QString &o : t.opciones)
            if (!conValor.contains(o))
                conValor << o;
        for (const QString &o : t.banderas)
            if (!banderas.contains(o))
                banderas << o;
    }
    const QString verAyuda = QStringLiteral(" Use virko-cli --help para ver las opciones.");
    // mid(1) leaves out the first argument, which is the program's own name.
    const Argumentos a = leeArgumentos(app.arguments().mid(1), conValor, banderas);
    // Help comes before the parser's error is looked at, so it is shown even when the rest of the
    // line is wrong.
    if (a.ayuda) {
        salida() << ayuda();
        return Bien;
    }
    // Answers only when no job is named and the line has no error. With a job, as in "sinba
    // --version", it goes on and is refused further down.
    if (a.version && a.error.isEmpty() && a.orden.isEmpty()) {
        salida() << "virko-cli " << VIRKO_VERSION << Qt::endl;
        return Bien;
    }
    if (!a.error.isEmpty())
        return rechaza(a.error + verAyuda);
    const Trabajo *t = trabajo(a.orden);
    // An empty order and an unknown one get different texts, but both list the jobs, taken from
    // the rows, so a new job shows up here by itself.
    if (!t)
        return rechaza(a.orden.isEmpty()
                           ? QStringLiteral("Indique el trabajo: %1.").arg(enumera(nombres)) +
                                 verAyuda
                           : QStringLiteral("Trabajo desconocido: \"%1\". Use %2.")
                                 .arg(a.orden, enumera(nombres)));
    const QString ajena = ajenas(a, *t);
    if (!ajena.isEmpty())
        return rechaza(ajena + verAyuda);
    // The limit is 0 for a job without plain arguments and otherwise its posicionales: "metas
    // importa a.csv b.csv" has three against a limit of 2, and b.csv, the last one, is named in
    // the refusal.
    if (a.posicionales.size() > (t->posicional.isEmpty() ? 0 : t->posicionales))
        return rechaza(
            QStringLiteral("Argumento inesperado: \"%1\".").arg(a.posicionales.constLast()) +
            verAyuda);
    // Must follow the lookup of the job, whose posicional supplies the text. It is also what lets
    // importa call first() on the list without a check.
    if (!t->posicional.isEmpty() && a.posicionales.isEmpty())
        return rechaza(QStringLiteral("Falta %1.").arg(t->posicional) + verAyuda);

    // Only a line that also names a valid job gets this far with --version; the other cases have
    // returned above.
    if (a.version)
        return rechaza(QStringLiteral("La opción --version va sola.") + verAyuda);
    if (a.tiene(QStringLiteral("carpeta")) && a.tiene(QStringLiteral("datos")))
        return rechaza(QStringLiteral("Use --datos o --carpeta, no las dos.") + verAyuda);
    // At most one of the two is present at this point, so the choice loses nothing. With neither,
    // the folder is empty and the default one is used.
    const QString carpeta = a.valor(a.tiene(QStringLiteral("datos")) ? QStringLiteral("datos")
                                                                     : QStringLiteral("carpeta"));
    // Asks whether the option was given, not whether its value has text: an option with an empty
    // value is refused here instead of falling back to the default folder.
    if ((a.tiene(QStringLiteral("carpeta")) || a.tiene(QStringLiteral("datos"))) &&
        !QFileInfo(carpeta).isDir())
        return rechaza(QStringLiteral("No existe la carpeta \"%1\".").arg(carpeta));
    // Done before the calls below, since the settings, the database and the output folder are
    // looked for in the application's folder.
    if (!carpeta.isEmpty())
        fijaRutaAplicacion(carpeta);
    else
        RutaAplicacion(); // the executable's folder
    // Runs for every job, with or without a session, once the folder is known. A code other than
    // Bien ends the program before the job starts, and no text is added here.
    if (const int codigo = TrabajosRespaldo::alIniciar(t->nombre); codigo != Bien)
        return codigo;
    // Jobs on the whole database file leave here, before an account is prepared or a session
    // opened. They also run outside the try block below, so a job added this way has to turn its
    // own failures into an exit code.
    if (t->sinSesion)
        return t->sinSesion(a);
    int codigoIngreso = Bien;
    // The last argument is true for a job that lists "usuario" among its own options, as historial
    // does; its --usuario is then a filter on the changes. codigoIngreso counts only together with
    // a message.
    if (const QString motivo =
            Ingreso::prepara(a, &codigoIngreso, t->opciones.contains(QStringLiteral("usuario")));
        !motivo.isEmpty())
        return rechaza(motivo, codigoIngreso);
    try {
        std::unique_ptr<Sesion> sesion = abreSesion(carpeta);
        // A connection failure is told apart first, to put its heading before the session's text;
        // other reasons for a session that is not open are printed as they come.
        if (sesion->falla() == Sesion::Falla::Conexion)
            return rechaza(QStringLiteral("Error en la conexión a la Base de Datos: ") +
                               sesion->error(),
                           Falla);
        if (!sesion->abierta())
            return rechaza(sesion->error(), Falla);
        // The code is kept in a local instead of being returned directly, because the session has
        // to be closed before the program ends with it.
        const int codigo = t->corre(*sesion, a);
        // The order matters: baseCerrada is called only after the session has been destroyed.
        // Leaving that to the end of the block would put the call before the closing.
        sesion.reset();
        TrabajoEnCurso::baseCerrada();
        return codigo;
    } catch (const Interrupcion &) {
        // Serves the jobs that let the interruption pass, such as sinba, xls and envia. incorpora
        // and importa catch it themselves, to say that no data went in.
        return rechaza(QStringLiteral("Trabajo interrumpido; no se escribió ningún archivo."),
                       Interrumpido);
    } catch (const Fallo &e) {
        // Failures that a job does not explain itself end here with their own message, among them
        // those of importa.
        return rechaza(e.mensaje(), Falla);
    } catch (const std::exception &e) {
        // The last net, for standard exceptions from the libraries: what() gives plain bytes,
        // decoded with the locale's encoding before printing.
        return rechaza(QString::fromLocal8Bit(e.what()), Falla);
    }
}
