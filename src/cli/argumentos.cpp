/*
 * Turns the raw argument list into an Argumentos and settles the output path before a job writes
 * anything. leeArgumentos goes through the list once, left to right, and gives up at the first
 * fault with its text in error; libroDeSalida works later on the parsed values. Both hand faults
 * back as text, so the caller must look at error, or at an empty path and its motivo.
 */
#include "argumentos.h"

#include "core/platform/archivos.h"
#include "core/reports/exportaxls.h"

#include <QDir>
#include <QFileInfo>

Argumentos leeArgumentos(const QStringList &args, const QStringList &conValor,
                         const QStringList &banderas)
{
    Argumentos a;
    const auto esOpcion = [](const QString &arg) { return arg.startsWith(QStringLiteral("--")); };
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString &arg = args.at(i);
        if (arg == QStringLiteral("--help") || arg == QStringLiteral("-h") ||
            arg == QStringLiteral("--ayuda") || arg == QStringLiteral("ayuda")) {
            a.ayuda = true;
            continue;
        }
        if (arg == QStringLiteral("--version")) {
            a.version = true;
            continue;
        }
        if (!esOpcion(arg)) {
            // The first plain argument becomes the job even when options come before it, so args
            // must arrive without the program's name.
            if (a.orden.isEmpty())
                a.orden = arg;
            else
                a.posicionales << arg; // the job says how many it takes
            continue;
        }
        QString nombre = arg.mid(2);
        QString valor;
        const qsizetype igual = nombre.indexOf(QLatin1Char('='));
        if (igual >= 0) {
            valor = nombre.mid(igual + 1);
            nombre.truncate(igual);
        }
        // Tested on igual, not on valor, so "--csv=" is refused too although its value is empty.
        if (banderas.contains(nombre)) {
            if (igual >= 0) {
                a.error = QStringLiteral("La opción --%1 no lleva valor.").arg(nombre);
                return a;
            }
        } else if (!conValor.contains(nombre)) {
            a.error = QStringLiteral("Opción desconocida: --%1.").arg(nombre);
            return a;
        } else if (igual < 0) {
            // Only a missing "=" looks at the next argument: "--salida=" passes with an empty
            // value, which the job has to check.
            if (i + 1 >= args.size() || esOpcion(args.at(i + 1))) {
                a.error = QStringLiteral("Falta el valor de la opción --%1.").arg(nombre);
                return a;
            }
            // Advancing i here keeps the value from being read again as a plain argument.
            valor = args.at(++i);
        }
        if (a.valores.contains(nombre)) {
            a.error = QStringLiteral("La opción --%1 se dio más de una vez.").arg(nombre);
            return a;
        }
        a.valores.insert(nombre, valor);
    }
    return a;
}

QString libroDeSalida(const Argumentos &a, QString *motivo)
{
    // The extension is added first, so the checks below see the name that will be written.
    const QString ruta =
        QFileInfo(ExportaXls::conExtension(a.valor(QStringLiteral("salida")))).absoluteFilePath();
    const Archivos::Revision destino = Archivos::revisaDestino(ruta);
    if (destino.destino == Archivos::Destino::Rechazado) {
        *motivo = destino.motivo;
        return {};
    }
    if (destino.destino == Archivos::Destino::Existe && !a.tiene(QStringLiteral("reemplaza"))) {
        *motivo = QStringLiteral("El archivo \"%1\" ya existe; use --reemplaza para reemplazarlo.")
                      .arg(QDir::toNativeSeparators(ruta));
        return {};
    }
    return ruta;
}
