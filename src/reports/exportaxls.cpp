/*
 * Loads the rows of a range of months into a ModeloFilas and writes chosen columns of it to an
 * .xls workbook. carga runs sentencia with parametros and fills the model; guarda later reads the
 * model, not the database, so it writes the rows as sorted and filtered there.
 */
#include "reports/exportaxls.h"

#include "reports/modelofilas.h"
#include "store/diccionario.h"
#include "store/errorbd.h"
#include "xls/libroxls.h"

#include <QFileInfo>

// The month range applies within a single year, as ANNIO is tested for equality; a span across two
// years needs two calls.
QString ExportaXls::sentencia(const Tabla &tabla)
{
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
    Reportes::CierraAlSalir cierra(q);
    Reportes::abre(q, sentencia(*o.tabla), p);
    modelo.cargaDe(q, avance);
    return modelo.rowCount();
}

// Upper-cased first, so the case of the column name does not matter.
bool ExportaXls::esTexto(const QString &columna)
{
    const QString c = columna.toUpper();
    return Diccionario::columnasClave().contains(c) || Diccionario::columnasBitacora().contains(c);
}

void ExportaXls::guarda(const QString &ruta, const ModeloFilas &modelo, const QList<int> &columnas,
                        const Avance &avance)
{
    // The text or number choice is made once per column; comoTexto runs parallel to columnas, not
    // to the model's columns.
    QStringList titulos;
    QList<bool> comoTexto;
    for (int c : columnas) {
        titulos << modelo.titulos().at(c);
        comoTexto << esTexto(modelo.titulos().at(c));
    }
    virko::LibroXls libro(QStringLiteral("Datos"), titulos);
    QList<QVariant> fila(columnas.size());
    for (int r = 0; r < modelo.rowCount(); ++r) {
        for (qsizetype i = 0; i < columnas.size(); ++i) {
            const QString t = modelo.texto(r, columnas.at(i));
            // A key such as "007" stays text, since as a number it would lose its zeros.
            fila[i] = comoTexto.at(i) ? QVariant(t) : virko::LibroXls::celdaNumericaSiEsEntero(t);
        }
        libro.agregaFila(fila);
        if (avance)
            avance(r + 1);
    }
    if (!libro.guarda(ruta))
        throw ErrorBD::archivo(libro.error());
}

// "datos" becomes "datos.xls"; "datos.txt" keeps its own extension.
QString ExportaXls::conExtension(const QString &ruta)
{
    // A path that names a folder ("informes/") is left as it is, so that it is
    // refused as a folder instead of becoming a hidden ".xls" inside it.
    const QFileInfo info(ruta);
    if (ruta.isEmpty() || info.fileName().isEmpty() || !info.suffix().isEmpty())
        return ruta;
    return ruta + QStringLiteral(".xls");
}
