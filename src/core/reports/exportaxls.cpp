/*
 * Writes the unit-month rows of a range of months to a workbook by two routes that have to produce
 * the same cells. One loads the query into a ModeloFilas with carga, from which guarda later
 * writes the chosen columns; the other, exporta, passes each fetched row straight to the workbook.
 * Both routes share the statement, its bounds and the sorting of columns into counts, texts and
 * dates. Each fills one reused row of cells backed by a parallel row of strings, so a change to
 * how a cell is made belongs in both loops.
 */
#include "core/reports/exportaxls.h"

#include "core/reports/modelofilas.h"
#include "core/model/almacenunidades.h"
#include "core/model/diccionario.h"
#include "core/platform/fallo.h"
#include "core/xls/libro.h"

#include <QDateTime>
#include <QFileInfo>
#include <QSqlField>
#include <QSqlRecord>

#include <optional>
#include <vector>

QString ExportaXls::sentencia(const Tabla &tabla)
{
    return AlmacenUnidades::lecturaMeses(tabla);
}

Sql::Parametros ExportaXls::parametros(const Opciones &o)
{
    // The keys and the year become numbers first, and rangoPeriodo turns them into the two bounds.
    // DESDE and HASTA must match the parameter names in the statement that sentencia returns.
    const int desde =
        Reportes::numero(o.claveMesInicial, QStringLiteral("La clave del mes inicial"));
    const int hasta = Reportes::numero(o.claveMesFinal, QStringLiteral("La clave del mes final"));
    const int anio = Reportes::numero(o.anio, QStringLiteral("El año"));
    const auto [inicio, fin] = Sql::rangoPeriodo(anio, desde, hasta);
    return {{QStringLiteral("DESDE"), inicio}, {QStringLiteral("HASTA"), fin}};
}

int ExportaXls::carga(QSqlDatabase db, const Opciones &o, ModeloFilas &modelo,
                      const Progreso &avance)
{
    const Sql::Parametros p = parametros(o);
    QSqlQuery q(db);
    // Declared after the query, so it is destroyed before it, also when a call below throws.
    Reportes::CierraAlSalir cierra(q);
    Reportes::abre(q, sentencia(*o.tabla), p);
    modelo.cargaDe(q, avance);
    return modelo.rowCount();
}

bool ExportaXls::esTexto(const QString &columna)
{
    // Upper-cased because the name is looked up in the dictionary's lists, whatever case the
    // caller used. A date column of the log also counts as text here; claseDe tells it apart
    // afterwards.
    const QString c = columna.toUpper();
    return Diccionario::columnasClave().contains(c) || Diccionario::columnasBitacora().contains(c);
}

namespace
{

using virko::Celda;

// How a column goes into the workbook: keys and MODIFICADO as text (keys
// keep their zeros), FECMOD as a date, every other column as a count.
enum class Clase { Texto, Conteo, Fecha };

Clase claseDe(const QString &titulo, bool esFecha)
{
    // esFecha matters only for columns that esTexto accepts; a time stamp under any other name
    // would be treated as a count.
    if (!ExportaXls::esTexto(titulo))
        return Clase::Conteo;
    return esFecha ? Clase::Fecha : Clase::Texto;
}

// The inverse of ModeloFilas::textoDe for a time stamp ("02/04/2024
// 09:15:00"): the moment in the spreadsheets' count of days.
std::optional<double> serialDeTexto(const QString &t)
{
    // The length is tested first, which keeps the at() calls in range. The five separators then
    // fix where the figures start: day 0, month 3, year 6, hour 11, minute 14, second 17.
    if (t.size() != 19 || t.at(2) != u'/' || t.at(5) != u'/' || t.at(10) != u' ' ||
        t.at(13) != u':' || t.at(16) != u':')
        return std::nullopt;
    const auto numero = [&t](int desde, int cifras) {
        int n = 0;
        for (int i = desde; i < desde + cifras; ++i) {
            const QChar c = t.at(i);
            if (c < u'0' || c > u'9')
                return -1;
            n = n * 10 + (c.unicode() - u'0');
        }
        return n;
    };
    const QDate dia(numero(6, 4), numero(3, 2), numero(0, 2));
    const QTime hora(numero(11, 2), numero(14, 2), numero(17, 2));
    // Text of the right shape can still be no real moment, such as 31/02/2024; guarda then writes
    // it as text.
    if (!dia.isValid() || !hora.isValid())
        return std::nullopt;
    return Celda::serialDe(QDateTime(dia, hora));
}

} // namespace

void ExportaXls::guarda(const QString &ruta, const ModeloFilas &modelo, const QList<int> &columnas,
                        const Progreso &avance)
{
    QStringList titulos;
    std::vector<Clase> clases;
    // The titles and classes follow the order of `columnas`, so position i in the workbook stands
    // for model column columnas[i].
    for (int c : columnas) {
        titulos << modelo.titulos().at(c);
        clases.push_back(claseDe(titulos.last(), modelo.esFecha(c)));
    }
    const auto libro = virko::Libro::nuevo(ruta, QStringLiteral("Datos"), titulos);
    const std::size_t n = clases.size();
    // Both vectors are sized once and refilled for each row. Since text cells point into `textos`,
    // its strings must not move or change between making a cell and handing the row to agregaFila.
    std::vector<Celda> fila(n);
    std::vector<QString> textos(n); // what the text cells point to
    for (int r = 0; r < modelo.rowCount(); ++r) {
        for (std::size_t i = 0; i < n; ++i) {
            const int c = columnas.at(qsizetype(i));
            // A count the model holds as a number is the number deConteo
            // would read from its text.
            if (clases[i] == Clase::Conteo) {
                // Tests whether there is a number, not its value, so a count of 0 is written here
                // too. Without a number the text below decides.
                if (const std::optional<int> e = modelo.entero(r, c)) {
                    fila[i] = Celda::deNumero(*e);
                    continue;
                }
            }
            textos[i] = modelo.texto(r, c);
            switch (clases[i]) {
            case Clase::Conteo:
                fila[i] = Celda::deConteo(textos[i]);
                break;
            case Clase::Texto:
                fila[i] = Celda::deTexto(textos[i]);
                break;
            case Clase::Fecha: {
                const std::optional<double> s = serialDeTexto(textos[i]);
                fila[i] = s ? Celda::deFecha(*s, textos[i]) : Celda::deTexto(textos[i]);
                break;
            }
            }
        }
        libro->agregaFila(fila.data(), qsizetype(n));
        // The callback may be left out, and calling an empty std::function throws.
        if (avance)
            avance(r + 1);
    }
    if (!libro->termina())
        throw Fallo::archivo(libro->error());
}

int ExportaXls::exporta(QSqlDatabase db, const Opciones &o, const QString &ruta,
                        const Progreso &avance)
{
    const Sql::Parametros p = parametros(o);
    QSqlQuery q(db);
    Reportes::CierraAlSalir cierra(q);
    Reportes::abre(q, sentencia(*o.tabla), p);
    // The column names and types come from the open statement, before the first row is fetched,
    // because the workbook needs its titles up front.
    const QSqlRecord registro = q.record();
    QStringList titulos;
    std::vector<Clase> clases;
    for (int i = 0; i < registro.count(); ++i) {
        titulos << registro.fieldName(i);
        clases.push_back(
            claseDe(titulos.last(), registro.field(i).metaType().id() == QMetaType::QDateTime));
    }
    const auto libro = virko::Libro::nuevo(ruta, QStringLiteral("Datos"), titulos);
    const std::size_t n = clases.size();
    std::vector<Celda> fila(n);
    std::vector<QString> textos(n);
    int filas = 0;
    while (Sql::siguiente(q)) {
        for (std::size_t i = 0; i < n; ++i) {
            const QVariant valor = q.value(int(i));
            QString &t = textos[i];
            // A count's own text when it is already the one ModeloFilas::textoDe
            // would make of it; no copy with its blanks cut.
            if (clases[i] == Clase::Conteo && valor.typeId() == QMetaType::QString &&
                !valor.isNull()) {
                // The cast relies on the type test above, and the reference points inside `valor`,
                // so it is good only for this pass. "12" is taken as it is; "12 " or an empty text
                // goes through textoDe.
                const QString &propio = *static_cast<const QString *>(valor.constData());
                t = !propio.isEmpty() && propio.back() != u' ' ? propio
                                                               : ModeloFilas::textoDe(valor);
            } else {
                t = ModeloFilas::textoDe(valor);
            }
            switch (clases[i]) {
            case Clase::Conteo:
                fila[i] = Celda::deConteo(t);
                break;
            case Clase::Texto:
                fila[i] = Celda::deTexto(t);
                break;
            case Clase::Fecha:
                // The serial comes from the fetched value, with no parsing of text as in guarda; a
                // null or invalid date falls back to text.
                fila[i] = valor.typeId() == QMetaType::QDateTime && valor.toDateTime().isValid()
                              ? Celda::deFecha(Celda::serialDe(valor.toDateTime()), t)
                              : Celda::deTexto(t);
                break;
            }
        }
        libro->agregaFila(fila.data(), qsizetype(n));
        ++filas;
        if (avance)
            avance(filas);
    }
    // With no rows termina isn't called, so the workbook is never completed and the caller just
    // gets 0.
    if (filas > 0 && !libro->termina())
        throw Fallo::archivo(libro->error());
    return filas;
}

// "enero" becomes "enero.xls", while "enero.xlsx" stays. Whatever follows the last dot counts as
// an extension, so "informe.2024" is left alone too.
QString ExportaXls::conExtension(const QString &ruta)
{
    // A path that names a folder ("informes/") is left as it is, so that it is
    // refused as a folder instead of becoming a hidden ".xls" inside it.
    const QFileInfo info(ruta);
    if (ruta.isEmpty() || info.fileName().isEmpty() || !info.suffix().isEmpty())
        return ruta;
    return ruta + QStringLiteral(".xls");
}
