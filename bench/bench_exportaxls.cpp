// The .xls export as a whole job, from the database to the file: a year of
// routine-vaccine rows (12 months × 2,000 units = 24,000 rows of 261 columns).
//  - the console's job (virko-cli xls): ExportaXls::exporta, one pass from
//    the fetch to the writer;
//  - the window's: ExportaXls::carga into the grid's ModeloFilas, then
//    ExportaXls::guarda of every column ("Cargar", then "Guardar Excel").
// Baseline: the same SELECT fetched forward-only through the same driver,
// reading every value as text, plus LibroXls alone writing the same cells
// (already in memory); the sum of the two medians is the floor. The three
// files must be the same, byte for byte. Medians of several runs,
// interleaved. The console job's peak memory (VmHWM) is taken on its first
// run, before the allocator holds pages freed by earlier runs.
//
// bench_exportaxls [--unidades N] [--veces N] [--conserva RUTA] [--solo-trabajo]
//   --solo-trabajo: after the load, only the console's job, --veces times (for a profiler)

#include "apoyobanco.h"
#include "basedeprueba.h"
#include "core/reports/exportaxls.h"
#include "core/reports/modelofilas.h"
#include "core/reports/reportes.h"
#include "core/model/catalogos.h"
#include "core/firebird/conexion.h"
#include "core/platform/senales.h"
#include "core/xls/libroxls.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QSqlRecord>

#include <cstdio>

using namespace Banco;
using virko::LibroXls;

namespace
{

QByteArray contenido(const QString &ruta)
{
    QFile f(ruta);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

const auto revisa = [](int) {
    if (Senales::interrumpido())
        throw ErrorBD(QStringLiteral("interrumpido"));
};

// What virko-cli xls does between its checks and its report.
int trabajo(const QString &ruta)
{
    return ExportaXls::exporta(DMcx->Zcx(), exportaAnio(), ruta, revisa);
}

// What the window does: the grid loaded, then every column written.
int ventana(const QString &ruta)
{
    ModeloFilas filas;
    const int n = ExportaXls::carga(DMcx->Zcx(), exportaAnio(), filas, revisa);
    QList<int> columnas;
    for (int c = 0; c < filas.columnCount(); ++c)
        columnas << c;
    ExportaXls::guarda(ruta, filas, columnas, revisa);
    return n;
}

void abre(QSqlQuery &q)
{
    const ExportaXls::Opciones o = exportaAnio();
    q.setForwardOnly(true);
    if (!q.prepare(ExportaXls::sentencia(*o.tabla)))
        throw ErrorBD(q.lastError());
    for (const auto &[nombre, valor] : ExportaXls::parametros(o))
        q.bindValue(QLatin1Char(':') + nombre, valor);
    if (!q.exec())
        throw ErrorBD(q.lastError());
}

// The raw fetch: every value of every row read as text. Returns the rows.
int lectura(qint64 &caracteres)
{
    QSqlQuery q(DMcx->Zcx());
    abre(q);
    const int columnas = q.record().count();
    int filas = 0;
    caracteres = 0;
    while (q.next()) {
        for (int i = 0; i < columnas; ++i)
            caracteres += q.value(i).toString().size();
        ++filas;
    }
    q.finish();
    return filas;
}

// The cells as the workbook gets them: shown text, counts as numbers.
struct Celdas {
    QStringList titulos;
    QList<bool> comoTexto;

    explicit Celdas(const QSqlRecord &r)
    {
        for (int i = 0; i < r.count(); ++i) {
            titulos << r.fieldName(i);
            comoTexto << ExportaXls::esTexto(r.fieldName(i));
        }
    }
    void llena(const QSqlQuery &q, QList<QVariant> &fila) const
    {
        for (qsizetype i = 0; i < titulos.size(); ++i) {
            const QString t = ModeloFilas::textoDe(q.value(int(i)));
            fila[i] = comoTexto.at(i) ? QVariant(t) : LibroXls::celdaNumericaSiEsEntero(t);
        }
    }
};

// Every row's cells, read once and kept for the writer alone.
QList<QList<QVariant>> celdasEnMemoria(QStringList &titulos)
{
    QSqlQuery q(DMcx->Zcx());
    abre(q);
    const Celdas c(q.record());
    titulos = c.titulos;
    QList<QList<QVariant>> filas;
    QList<QVariant> fila(c.titulos.size());
    while (q.next()) {
        c.llena(q, fila);
        filas.append(fila);
    }
    q.finish();
    return filas;
}

void escribe(const QString &ruta, const QStringList &titulos, const QList<QList<QVariant>> &filas)
{
    LibroXls libro(QStringLiteral("Datos"), titulos);
    for (const auto &f : filas)
        libro.agregaFila(f);
    if (!libro.guarda(ruta))
        throw ErrorBD(libro.error());
}

template <typename F> double mide(F f)
{
    QElapsedTimer t;
    t.start();
    f();
    return ms(t);
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCommandLineParser par;
    Banco::agregaTamano(par);
    par.addOptions({
        {QStringLiteral("conserva"), QStringLiteral("Copia del libro escrito."),
         QStringLiteral("ruta")},
        {QStringLiteral("solo-trabajo"),
         QStringLiteral("Solo el trabajo, sin las bases (para un perfilador).")},
    });
    par.process(app);
    const int unidades = std::max(1, tamano(par).unidades);
    const int veces = tamano(par).veces;

    try {
        BaseDePrueba base;
        QElapsedTimer t;
        t.start();
        cargaAnio(base.db(), unidades);
        std::printf("base de datos: %d filas de TBL_BIOLOGICOS (12 meses x %d unidades) cargadas "
                    "en %.1f s\n",
                    12 * unidades, unidades, t.elapsed() / 1000.0);
        const QString rutaTrabajo = base.carpeta() + QStringLiteral("trabajo.xls");
        const QString rutaBase = base.carpeta() + QStringLiteral("base.xls");
        const QString rutaVentana = base.carpeta() + QStringLiteral("ventana.xls");
        if (par.isSet(QStringLiteral("solo-trabajo"))) {
            std::fflush(stdout);
            QList<double> tiempos;
            for (int i = 0; i < veces; ++i)
                tiempos << mide([&] { trabajo(rutaTrabajo); });
            std::printf("consola (mediana de %d): %.0f ms\n", veces, mediana(tiempos));
            return 0;
        }

        // Untimed: warms the engine's cache; the cells for the writer alone.
        const qint64 rssAntes = memoriaKb("VmRSS") * 1024;
        const bool conPico = reiniciaPico();
        const int filas = trabajo(rutaTrabajo);
        const qint64 pico = memoriaKb("VmHWM") * 1024;
        QStringList titulos;
        const QList<QList<QVariant>> celdas = celdasEnMemoria(titulos);
        escribe(rutaBase, titulos, celdas);
        const int filasVentana = ventana(rutaVentana);
        const QByteArray libro = contenido(rutaTrabajo);
        if (filas != 12 * unidades || celdas.size() != filas || filasVentana != filas ||
            libro.isEmpty() || contenido(rutaBase) != libro || contenido(rutaVentana) != libro) {
            std::fprintf(stderr,
                         "filas (%d) o bytes del libro distintos entre el trabajo y la base\n",
                         filas);
            return 1;
        }

        QList<double> tTrabajo, tLectura, tEscritura, tVentana;
        qint64 caracteres = 0;
        for (int i = 0; i < veces; ++i) {
            tTrabajo << mide([&] { trabajo(rutaTrabajo); });
            tLectura << mide([&] { lectura(caracteres); });
            tEscritura << mide([&] { escribe(rutaBase, titulos, celdas); });
            tVentana << mide([&] { ventana(rutaVentana); });
        }
        if (contenido(rutaTrabajo) != libro || contenido(rutaVentana) != libro) {
            std::fprintf(stderr, "el libro cambió entre corridas\n");
            return 1;
        }
        const double p = mediana(tTrabajo), l = mediana(tLectura), e = mediana(tEscritura),
                     u = mediana(tVentana);
        std::printf("libro: %d filas x %lld columnas, %lld bytes; %lld caracteres leídos\n", filas,
                    static_cast<long long>(titulos.size()), static_cast<long long>(libro.size()),
                    static_cast<long long>(caracteres));
        std::printf("consola, ExportaXls::exporta en una pasada (mediana de %d): %.0f ms\n", veces,
                    p);
        std::printf("ventana, ExportaXls::carga + guarda (mediana de %d): %.0f ms\n", veces, u);
        std::printf("base: lectura de la SELECT, todo como texto (mediana de %d): %.0f ms\n", veces,
                    l);
        std::printf("base: LibroXls solo, las mismas celdas (mediana de %d): %.0f ms\n", veces, e);
        std::printf("base: lectura + escritura = %.0f ms\n", l + e);
        std::printf("razón consola/base: %.2f; ventana/base: %.2f (meta <= 1.3); los tres libros "
                    "iguales byte a byte\n",
                    p / (l + e), u / (l + e));
        if (conPico)
            std::printf("memoria: pico del proceso en el trabajo de la consola %.1f MB; antes de "
                        "él %.1f MB "
                        "(base de datos cargada, motor abierto)\n",
                        mb(pico), mb(rssAntes));
        if (par.isSet(QStringLiteral("conserva"))) {
            const QString copia = par.value(QStringLiteral("conserva"));
            QFile::remove(copia);
            QFile::copy(rutaTrabajo, copia);
        }
    } catch (const ErrorBD &e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.mensaje()));
        return 1;
    }
    return 0;
}
