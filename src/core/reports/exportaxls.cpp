/*
 * Exports a table's rows for a range of months of one year to a workbook, by two routes. One loads
 * the rows into a model and later writes the chosen columns from it; the other goes straight from
 * the query to the sheet. Both share the statement, its parameters and the rule that decides by
 * column name whether a cell stays text or may become a number.
 */
#include "core/reports/exportaxls.h"

#include "core/reports/modelofilas.h"
#include "core/model/diccionario.h"
#include "core/platform/errorbd.h"
#include "core/xls/libroxls.h"

#include <QFileInfo>
#include <QSqlRecord>

#include <vector>

QString ExportaXls::sentencia(const Tabla &tabla)
{
    // The range lies within one year: months 3 to 5 give three months, while 11 to 2 matches
    // nothing. The placeholder names must match those in parametros.
    return QStringLiteral(
               "SELECT * FROM %1 WHERE %2 BETWEEN :MESINICIAL AND :MESFINAL AND %3 = :ANNIO")
        .arg(tabla.nombre(), Sql::comoNumero(QStringLiteral("MES")),
             Sql::comoNumero(QStringLiteral("ANNIO")));
}

Sql::Parametros ExportaXls::parametros(const Opciones &o)
{
    return {
        {QStringLiteral("MESINICIAL"),
         Reportes::numero(o.claveMesInicial, QStringLiteral("La clave del mes inicial"))},
        {QStringLiteral("MESFINAL"),
         Reportes::numero(o.claveMesFinal, QStringLiteral("La clave del mes final"))},
        {QStringLiteral("ANNIO"), Reportes::numero(o.anio, QStringLiteral("El año"))},
    };
}

int ExportaXls::carga(QSqlDatabase db, const Opciones &o, ModeloFilas &modelo, const Avance &avance)
{
    const Sql::Parametros p = parametros(o);
    QSqlQuery q(db);
    // Declared after the query, so it is destroyed first, while the query still exists, even when
    // a later call throws.
    Reportes::CierraAlSalir cierra(q);
    Reportes::abre(q, sentencia(*o.tabla), p);
    modelo.cargaDe(q, avance);
    return modelo.rowCount();
}

bool ExportaXls::esTexto(const QString &columna)
{
    // Upper-cased before the lookup, so the case in which the database reports a name doesn't
    // matter.
    const QString c = columna.toUpper();
    return Diccionario::columnasClave().contains(c) || Diccionario::columnasBitacora().contains(c);
}

// The column list holds model indices, and its order is the order of the sheet. Unlike exporta,
// this writes the workbook even when there are no rows.
void ExportaXls::guarda(const QString &ruta, const ModeloFilas &modelo, const QList<int> &columnas,
                        const Avance &avance)
{
    QStringList titulos;
    QList<bool> comoTexto;
    for (int c : columnas) {
        titulos << modelo.titulos().at(c);
        comoTexto << esTexto(modelo.titulos().at(c));
    }
    virko::LibroXls libro(QStringLiteral("Datos"), titulos);
    // One row buffer serves the whole loop; every cell is assigned again on each pass, so nothing
    // carries over.
    QList<QVariant> fila(columnas.size());
    for (int r = 0; r < modelo.rowCount(); ++r) {
        for (qsizetype i = 0; i < columnas.size(); ++i) {
            const int c = columnas.at(i);
            // A count the model holds as a number is the number
            // celdaNumericaSiEsEntero would read from its text.
            const std::optional<int> n = comoTexto.at(i) ? std::nullopt : modelo.entero(r, c);
            if (n)
                fila[i] = QVariant::fromValue(qint64(*n));
            else if (comoTexto.at(i))
                fila[i] = modelo.texto(r, c);
            else
                fila[i] = virko::LibroXls::celdaNumericaSiEsEntero(modelo.texto(r, c));
        }
        libro.agregaFila(fila);
        if (avance)
            avance(r + 1);
    }
    if (!libro.guarda(ruta))
        throw ErrorBD::archivo(libro.error());
}

namespace
{

// A count's cell from the database value as it comes, without the text
// ModeloFilas::textoDe makes of it when that is the value's own text:
// celdaNumericaSiEsEntero of that text.
QVariant celdaConteo(const QVariant &valor)
{
    // Only a non-null QString may be read through constData as one. Text such as "12" is used
    // without a copy; an empty text or one ending in a blank, such as "12 ", goes through textoDe.
    if (valor.typeId() == QMetaType::QString && !valor.isNull()) {
        const QString &t = *static_cast<const QString *>(valor.constData());
        if (!t.isEmpty() && t.back() != u' ')
            return virko::LibroXls::celdaNumericaSiEsEntero(t);
    }
    return virko::LibroXls::celdaNumericaSiEsEntero(ModeloFilas::textoDe(valor));
}

} // namespace

int ExportaXls::exporta(QSqlDatabase db, const Opciones &o, const QString &ruta,
                        const Avance &avance)
{
    const Sql::Parametros p = parametros(o);
    QSqlQuery q(db);
    Reportes::CierraAlSalir cierra(q);
    Reportes::abre(q, sentencia(*o.tabla), p);
    const QSqlRecord registro = q.record();
    QStringList titulos;
    std::vector<bool> comoTexto;
    for (int i = 0; i < registro.count(); ++i) {
        titulos << registro.fieldName(i);
        comoTexto.push_back(esTexto(titulos.last()));
    }
    virko::LibroXls libro(QStringLiteral("Datos"), titulos);
    QList<QVariant> fila(titulos.size());
    int filas = 0;
    while (Sql::siguiente(q)) {
        for (int i = 0; i < int(titulos.size()); ++i) {
            const QVariant valor = q.value(i);
            fila[i] = comoTexto[std::size_t(i)] ? QVariant(ModeloFilas::textoDe(valor))
                                                : celdaConteo(valor);
        }
        libro.agregaFila(fila);
        ++filas;
        // Reports rows added so far, starting at 1; the file is not saved until the loop ends.
        if (avance)
            avance(filas);
    }
    // With no rows no file is written, and the caller learns it from the returned 0.
    if (filas > 0 && !libro.guarda(ruta))
        throw ErrorBD::archivo(libro.error());
    return filas;
}

QString ExportaXls::conExtension(const QString &ruta)
{
    // A path that names a folder ("informes/") is left as it is, so that it is
    // refused as a folder instead of becoming a hidden ".xls" inside it.
    const QFileInfo info(ruta);
    // Any suffix counts as an extension: "informe" becomes "informe.xls", but "datos.2024" stays
    // as it is.
    if (ruta.isEmpty() || info.fileName().isEmpty() || !info.suffix().isEmpty())
        return ruta;
    return ruta + QStringLiteral(".xls");
}
