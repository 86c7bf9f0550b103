/*
 * Runs two jobs over an open session: one reports quality indicators, the other imports targets.
 * calidad checks its options one by one against the session's catalogues and the configured years,
 * fills Calidad::Opciones as it goes, and calculates only when nothing was refused. The result
 * then goes either to a workbook or to the console. metas checks its plain arguments and leaves
 * the work to Metas::importa, turning a Fallo into an exit code.
 */
#include "calidad.h"
#include "consola.h"

#include "core/model/catalogos.h"
#include "core/platform/archivos.h"
#include "core/platform/configuracion.h"
#include "core/platform/fallo.h"
#include "core/platform/reloj.h"
#include "core/reports/calidad.h"
#include "core/reports/exportaxls.h"
#include "core/reports/metas.h"
#include "core/reports/reportes.h"
#include "core/sesion.h"

#include <QDir>
#include <QFileInfo>
#include <QTextStream>

namespace TrabajosCalidad
{
namespace
{

using namespace Consola;

} // namespace

int calidad(const Sesion &sesion, const Argumentos &a)
{
    using namespace Reportes::Textos;
    Calidad::Opciones o;
    QString jurisdiccion = QStringLiteral("todo el estado");
    // Without a jurisdiction: every jurisdiction of the state.
    if (a.tiene(QStringLiteral("jurisdiccion"))) {
        const QString nombre = a.valor(QStringLiteral("jurisdiccion"));
        bool hallada = false;
        // The name must match exactly. An empty value ("--jurisdiccion=") matches nothing and is
        // refused, so it can't pass for the whole state.
        for (const Jurisdiccion &j : sesion.catalogos().jurisdicciones())
            if (!nombre.isEmpty() && j.nombre == nombre) {
                o.claveJurisdiccion = j.clave;
                jurisdiccion = j.nombre;
                hallada = true;
            }
        if (!hallada)
            return rechaza(noEsta(faltaJurisdiccion(), nombre));
    }
    o.anio = a.valor(QStringLiteral("anio"));
    const QStringList anios = Configuracion::anios();
    // A missing --anio reads as "" and is refused here too, with the accepted years in the
    // message.
    if (o.anio.isEmpty() || !anios.contains(o.anio))
        return rechaza(QStringLiteral("%1 (años de la instalación: %2).")
                           .arg(faltaAnio(), anios.join(QStringLiteral(", "))));
    const QString hasta = a.valor(QStringLiteral("hasta"));
    QString nombreMes;
    // nombreMes doubles as the sign that the month was found; o.hasta gets its number and the
    // workbook heading its name.
    for (const Mes &m : sesion.catalogos().meses())
        if (!hasta.isEmpty() && m.nombre == hasta) {
            o.hasta = m.numero;
            nombreMes = m.nombre;
        }
    if (nombreMes.isEmpty())
        return rechaza(noEsta(faltaMes(), hasta));
    if (a.tiene(QStringLiteral("unidad"))) {
        o.clues = a.valor(QStringLiteral("unidad"));
        // With a jurisdiction the unit must be in that jurisdiction's capture list; for the whole
        // state it only has to exist in the catalogue. This needs o.claveJurisdiccion, so it comes
        // after the jurisdiction is settled.
        const bool enLista = !o.claveJurisdiccion.isEmpty()
                                 ? sesion.catalogos().cluesCaptura(o.claveJurisdiccion).contains(o.clues)
                                 : sesion.catalogos().unidad(o.clues).existe;
        if (o.clues.isEmpty() || !enLista)
            return rechaza(cluesFueraDeLista(o.clues, jurisdiccion));
    }
    if (a.tiene(QStringLiteral("csv")) && a.tiene(QStringLiteral("salida")))
        return rechaza(QStringLiteral("Use --csv o --salida, no las dos."));

    QString ruta;
    // ruta stays empty without --salida, and that is what sends the result to the console further
    // down. An empty value is refused before libroDeSalida, which would build a path from it.
    if (a.tiene(QStringLiteral("salida"))) {
        if (a.valor(QStringLiteral("salida")).isEmpty())
            return rechaza(QStringLiteral("Debe indicar el libro que se escribe (--salida "
                                          "ARCHIVO.xls o ARCHIVO.xlsx)."));
        QString motivo;
        ruta = libroDeSalida(a, &motivo);
        if (ruta.isEmpty())
            return rechaza(motivo);
    }
    // Comes after every refusal, so a bad option or a target that can't be replaced costs no
    // calculation.
    const Calidad::Resultado r = Calidad::calcula(sesion.db(), o);
    if (!ruta.isEmpty()) {
        Calidad::guardaXls(ruta, r, r.unidades,
                           Calidad::encabezadoXls(jurisdiccion, o.anio, nombreMes, Reloj::ahora()));
        salida() << "Archivo: " << QDir::toNativeSeparators(ruta) << Qt::endl;
        salida() << "Unidades: " << r.unidades.size() << Qt::endl;
        return Bien;
    }
    salida() << Calidad::tablaTexto(r, a.tiene(QStringLiteral("csv")));
    salida().flush();
    return Bien;
}

int metas(const Sesion &sesion, const Argumentos &a)
{
    // value(0) gives "" when no action was written, so that case is refused here as well.
    if (a.posicionales.value(0) != QStringLiteral("importa"))
        return rechaza(QStringLiteral("Acción desconocida: \"%1\". Use virko-cli metas importa "
                                      "ARCHIVO.")
                           .arg(a.posicionales.value(0)));
    if (a.posicionales.size() < 2)
        return rechaza(QStringLiteral("Falta el archivo de metas (virko-cli metas importa "
                                      "ARCHIVO)."));
    const QString ruta = QFileInfo(a.posicionales.at(1)).absoluteFilePath();
    Metas::Resultado r;
    try {
        // Formato ends with code 2 and any other Fallo with 3. Exceptions that are not a Fallo go
        // on to the caller.
        r = Metas::importa(sesion.db(), ruta);
    } catch (const Fallo &e) {
        // A fault of the file is the file's; one of the database is ours.
        return rechaza(QStringLiteral("No se importaron las metas: ") + e.mensaje(),
                       e.clase() == Fallo::Clase::Formato ? Rechazo : Falla);
    }
    salida() << "Archivo: " << QDir::toNativeSeparators(ruta) << Qt::endl;
    salida() << "Metas nuevas: " << r.insertadas << Qt::endl;
    salida() << "Metas reemplazadas: " << r.reemplazadas << Qt::endl;
    return Bien;
}

} // namespace TrabajosCalidad
