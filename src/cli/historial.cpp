/*
 * Lists the recorded changes and undoes a batch of them. The listing turns the options into a
 * Historial::Filtro, refusing what it can't read, and then prints the entries found as a table or
 * as CSV. The undo does a trial run, then for a local database a backup and a job record, and only
 * then the real run; that order keeps a refused undo from leaving a backup behind. Both jobs
 * answer with the exit codes of Consola.
 */
#include "historial.h"

#include "consola.h"

#include "core/model/catalogos.h"
#include "core/model/historial.h"
#include "core/model/historialconsultas.h"
#include "core/model/historialdeshace.h"
#include "core/platform/fallo.h"
#include "core/reports/reportes.h"
#include "core/platform/configuracion.h"
#include "core/respaldos/respaldos.h"
#include "core/respaldos/trabajoencurso.h"
#include "core/sesion.h"

#include <QDate>
#include <QDir>

#include <optional>

namespace
{

using namespace Consola;

// dd/mm/aaaa or aaaa-mm-dd.
QDate fecha(const QString &texto)
{
    // The forms are tried in this order. A day that doesn't exist, such as 31/02/2025, fails both
    // and gives a null date, which the caller detects with isValid.
    for (const QString &forma : {QStringLiteral("dd/MM/yyyy"), QStringLiteral("yyyy-MM-dd")})
        if (const QDate d = QDate::fromString(texto, forma); d.isValid())
            return d;
    return {};
}

// The source as written on the line, with or without its accent.
QString origen(const QString &texto)
{
    // Only the typed text is lowered, so the constants must be in lower case to match.
    const QString t = texto.trimmed().toLower();
    // A constant of several words also matches by its first word alone; if two shared that word,
    // the earlier in this list would win. The constant itself is returned, not the typed text, so
    // the filter gets one fixed spelling.
    for (const QString &o : {Historial::kCaptura, Historial::kImportacion, Historial::kIncorporacion,
                             Historial::kRestauracion, Historial::kDeshacer, Historial::kSinOrigen}) {
        // A copy, because replace changes the string in place and the accented form is still
        // compared and returned.
        QString sinAcento = o;
        sinAcento.replace(u'ó', u'o');
        if (t == o || t == sinAcento || t == o.section(u' ', 0, 0) ||
            t == sinAcento.section(u' ', 0, 0))
            return o;
    }
    return {};
}

} // namespace

int TrabajosHistorial::historial(const Sesion &sesion, const Argumentos &a)
{
    Historial::Filtro f;
    f.unidad = a.valor(QStringLiteral("unidad")).trimmed().toUpper();
    if (a.tiene(QStringLiteral("jurisdiccion"))) {
        const QString j = a.valor(QStringLiteral("jurisdiccion"));
        // Name or key will do, but the filter keeps the key. With no match it stays empty, just as
        // when the option is absent, so the refusal below keeps a misspelt name from dropping the
        // filter.
        for (const Jurisdiccion &e : sesion.catalogos().jurisdicciones())
            if (e.nombre == j || e.clave == j)
                f.jurisdiccion = e.clave;
        if (f.jurisdiccion.isEmpty())
            return rechaza(noEsta(QStringLiteral("La jurisdicción debe ser una de la lista (nombre "
                                                 "o clave)"),
                                  j));
    }
    // Each option is paired with a pointer to its field of f, so one loop body reads and checks
    // both dates.
    for (const auto &[opcion, destino] :
         {std::pair{QStringLiteral("desde"), &f.desde}, std::pair{QStringLiteral("hasta"), &f.hasta}}) {
        if (!a.tiene(opcion))
            continue;
        *destino = fecha(a.valor(opcion));
        if (!destino->isValid())
            return rechaza(noEsta(QStringLiteral("La fecha de --%1 se escribe dd/mm/aaaa").arg(opcion),
                                  a.valor(opcion)));
    }
    f.usuario = a.valor(QStringLiteral("usuario")).trimmed();
    if (a.tiene(QStringLiteral("origen"))) {
        f.origen = origen(a.valor(QStringLiteral("origen")));
        if (f.origen.isEmpty())
            return rechaza(noEsta(QStringLiteral("El origen debe ser captura, importacion, "
                                                 "incorporacion, restauracion o deshacer"),
                                  a.valor(QStringLiteral("origen"))));
    }
    const bool csv = a.tiene(QStringLiteral("csv"));
    QList<Historial::Entrada> entradas;
    if (a.tiene(QStringLiteral("lote"))) {
        bool ok = false;
        // The whole text must be a number: "12a" leaves ok false, and zero or a negative number is
        // refused below.
        const qint64 n = a.valor(QStringLiteral("lote")).toLongLong(&ok);
        if (!ok || n <= 0)
            return rechaza(noEsta(QStringLiteral("El lote es un número"), a.valor(QStringLiteral("lote"))));
        // The batch doesn't replace the other filters; f still goes with it.
        entradas = Historial::entradasDeLote(sesion.db(), n, f);
    } else {
        entradas = Historial::entradas(sesion.db(), f);
    }
    // An empty result is told on the error stream with code 1, so standard output stays empty for
    // a script reading the CSV.
    if (entradas.isEmpty())
        return rechaza(QStringLiteral("No hay cambios en el historial con esos filtros (%1).")
                           .arg(Historial::textoDesde(sesion.db())),
                       SinRegistros);
    // The header is the first row, and the rows added below must keep its column order.
    QList<QStringList> celdas{{QStringLiteral("FECHA"), QStringLiteral("LOTE"),
                               QStringLiteral("USUARIO"), QStringLiteral("EQUIPO"),
                               QStringLiteral("ORIGEN"), QStringLiteral("UNIDAD-MES"),
                               QStringLiteral("TABLA"), QStringLiteral("VARIABLE"),
                               QStringLiteral("QUE"), QStringLiteral("DE"), QStringLiteral("A")}};
    // CSV carries the values before and after as stored; the table on screen passes them through
    // textoValor.
    for (const Historial::Entrada &e : entradas)
        celdas << QStringList{Historial::textoFecha(e.fecha), QString::number(e.lote), e.usuario,
                              e.equipo, Historial::textoOrigen(e.origen, e.detalle), e.idUnidad,
                              e.tabla, e.codigo, e.que,
                              csv ? e.antes : Historial::textoValor(e.antes),
                              csv ? e.despues : Historial::textoValor(e.despues)};
    // Left out of the CSV so that its first line is the header.
    if (!csv)
        salida() << Historial::textoDesde(sesion.db()) << Qt::endl;
    // Index 1 is LOTE; moving the columns means changing this number too.
    salida() << Reportes::tablaDeTexto(celdas, csv, [](qsizetype c) { return c == 1; });
    salida().flush();
    return Bien;
}

int TrabajosHistorial::deshace(const Sesion &sesion, const Argumentos &a)
{
    // Without an argument value(0) is "", which doesn't convert, so a missing number is refused
    // like a wrong one.
    bool ok = false;
    const qint64 lote = a.posicionales.value(0).toLongLong(&ok);
    if (!ok || lote <= 0)
        return rechaza(noEsta(QStringLiteral("Indique el número del lote que se deshace"),
                              a.posicionales.value(0)));
    const bool simulacro = a.tiene(QStringLiteral("simulacro"));
    // Holds the trial's result first and the real run's afterwards, so the summary at the end
    // describes the last run made.
    Historial::Deshecho d;
    QString respaldo;
    try {
        // What would be done first: refusals before any backup.
        d = Historial::deshace(sesion.almacen(), lote, true);
        if (!simulacro) {
            // A large undo is a large write: as an import, after a verified
            // backup, with the record of the job while it runs (embedded).
            std::optional<TrabajoEnCurso::Marca> marca;
            // Stays false when the settings can't be read, so in that case the undo is treated as
            // local and gets its backup.
            bool remota = false;
            try {
                remota = Configuracion::destino().remota();
            } catch (const Fallo &) {
            }
            if (!remota && !a.tiene(QStringLiteral("sin-respaldo"))) {
                // The backup comes before the record, which stores its path. If it throws a Fallo,
                // the job ends here with the real run not yet started.
                respaldo = Respaldos::respalda(Respaldos::origenLocal(), Respaldos::ajustes())
                               .respaldo.ruta;
                marca.emplace(QStringLiteral("deshace"), QStringLiteral("lote %1").arg(lote),
                              respaldo);
            }
            // marca is confirmed only once this returns; if it throws, marca is destroyed
            // unconfirmed.
            d = Historial::deshace(sesion.almacen(), lote);
            if (marca)
                marca->confirma();
        }
    } catch (const Fallo &e) {
        // A Fallo without an SQL code is a refusal (2); one that carries a code is a database
        // failure (3).
        return rechaza(e.mensaje(), e.sqlcode() == 0 ? Rechazo : Falla);
    }
    salida() << Historial::resumen(lote, d, simulacro) << Qt::endl;
    if (!respaldo.isEmpty())
        salida() << "Respaldo previo: " << QDir::toNativeSeparators(respaldo) << Qt::endl;
    // Groups as (simulacro || d.lote > 0): a trial gives 0 whatever it found, a real run gives 0
    // with a positive d.lote and 1 otherwise.
    return simulacro || d.lote > 0 ? Bien : SinRegistros;
}
