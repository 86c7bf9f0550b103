// The workbook export as a whole job, from the database to the file, in both
// formats: a year of routine-vaccine rows (12 months × 2,000 units = 24,000
// rows of 261 columns).
//  - the console's job (virko-cli xls): ExportaXls::exporta, one pass from
//    the fetch to the writer;
//  - the window's core: ExportaXls::carga into the grid's ModeloFilas, then
//    ExportaXls::guarda of every column;
//  - the window itself: "Exportar XLS" with its choices made, "Cargar Datos"
//    until the grid has painted, then "Guardar Excel" (offscreen, the file
//    dialog answered by the scripted messages).
// Baseline of each format: the same SELECT fetched forward-only through the
// same driver, reading every value as text, plus the writer alone writing
// the same cells (already in memory): LibroXls for .xls, libxlsxwriter
// itself (constant-memory mode, bold titles, dates with their format) for
// .xlsx; the sum of the two medians is the floor. The .xls files must be the
// same, byte for byte. Medians of several runs, interleaved. The console
// job's peak memory (VmHWM) is taken on its first run of each format, before
// any other work (the second format's after the first's run).
//
// bench_exportaxls [--unidades N] [--veces N] [--formato xls|xlsx] [--conserva CARPETA]
//                  [--solo-trabajo]
//   --formato: only that format (both by default)
//   --conserva: copies of the console's workbooks, to open them by hand
//   --solo-trabajo: after the load, only the console's job, --veces times (for a profiler)

#include "apoyobanco.h"
#include "basedeprueba.h"
#include "core/firebird/conexion.h"
#include "core/model/catalogos.h"
#include "core/platform/senales.h"
#include "core/reports/exportaxls.h"
#include "core/reports/modelofilas.h"
#include "core/xls/libroxls.h"
#include "mensajesguion.h"
#include "modulosprueba.h"
#include "ui/kit/ucontroles.h"
#include "ui/reports/uexportaxls.h"
#include "ventanabanco.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QRadioButton>
#include <QSqlField>
#include <QSqlRecord>

#include <xlsxwriter.h>

#include <cstdio>
#include <vector>

using namespace Banco;
using virko::Celda;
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
        throw Fallo(QStringLiteral("interrumpido"));
};

// What virko-cli xls does between its checks and its report.
int trabajo(const QString &ruta)
{
    return ExportaXls::exporta(DMcx->Zcx(), exportaAnio(), ruta, revisa);
}

// The window's core: the grid loaded, then every column written.
int nucleoVentana(const QString &ruta)
{
    ModeloFilas filas;
    const int n = ExportaXls::carga(DMcx->Zcx(), exportaAnio(), filas, revisa);
    QList<int> columnas;
    for (int c = 0; c < filas.columnCount(); ++c)
        columnas << c;
    ExportaXls::guarda(ruta, filas, columnas, revisa);
    return n;
}

// The window: opened and its choices made (not timed); then "Cargar Datos"
// until the grid has painted and "Guardar Excel" until the file is written.
double ventana(const QString &ruta, MensajesGuion &guion, int esperadas)
{
    QFile::remove(ruta); // no question about replacing it
    auto v = std::make_unique<TFrmExportaXls>(modulosDePrueba());
    v->show();
    Pinturas pinturas(v->RxDBGrid1->viewport());
    pinturas.espera();
    elige(v->CbBmesIni, QStringLiteral("ENERO"));
    elige(v->CbBmesFin, QStringLiteral("DICIEMBRE"));
    elige(v->CbBAnio, QStringLiteral("2024"));
    v->RadioGroupVacuna->boton(0)->click();
    QCoreApplication::processEvents();
    guion.respondeArchivo(ruta);
    QElapsedTimer t;
    t.start();
    v->BCButtonCargarDatos->click();
    if (!pinturas.espera())
        throw Fallo(QStringLiteral("la rejilla de la ventana no se pintó"));
    v->BtnGrabaXLS->click();
    const double tiempo = ms(t);
    if (v->DSexcel->rowCount() != esperadas || !QFileInfo::exists(ruta))
        throw Fallo(QStringLiteral("la ventana no guardó el libro: ") +
                      guion.textos().join(QLatin1Char('|')));
    return tiempo;
}

void abre(QSqlQuery &q)
{
    const ExportaXls::Opciones o = exportaAnio();
    q.setForwardOnly(true);
    if (!q.prepare(ExportaXls::sentencia(*o.tabla)))
        throw Fallo(q.lastError());
    for (const auto &[nombre, valor] : ExportaXls::parametros(o))
        q.bindValue(QLatin1Char(':') + nombre, valor);
    if (!q.exec())
        throw Fallo(q.lastError());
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

// The .xls cells as the workbook gets them: shown text, counts as numbers.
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

// Every row's cells, read once and kept for the .xls writer alone.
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
        throw Fallo(libro.error());
}

// The .xlsx cells as libxlsxwriter takes them, ready: UTF-8 texts, numbers,
// dates as the spreadsheets' serial numbers.
struct CeldasXlsx {
    enum Tipo : quint8 { Vacia, Numero, Texto, Fecha };
    struct Una {
        Tipo tipo = Vacia;
        double numero = 0; // Texto: index in textos
    };
    std::vector<QByteArray> titulos;
    std::vector<Una> celdas; // row after row
    std::vector<QByteArray> textos;
    int columnas = 0;
};

CeldasXlsx celdasXlsxEnMemoria()
{
    QSqlQuery q(DMcx->Zcx());
    abre(q);
    const QSqlRecord r = q.record();
    CeldasXlsx c;
    c.columnas = r.count();
    std::vector<int> clase; // 0 text, 1 count, 2 time stamp
    for (int i = 0; i < r.count(); ++i) {
        c.titulos.push_back(r.fieldName(i).toUtf8());
        clase.push_back(!ExportaXls::esTexto(r.fieldName(i))                 ? 1
                        : r.field(i).metaType().id() == QMetaType::QDateTime ? 2
                                                                             : 0);
    }
    while (q.next()) {
        for (int i = 0; i < c.columnas; ++i) {
            const QVariant v = q.value(i);
            CeldasXlsx::Una u;
            const QString t = ModeloFilas::textoDe(v);
            if (clase[std::size_t(i)] == 2 && !v.isNull()) {
                u = {CeldasXlsx::Fecha, Celda::serialDe(v.toDateTime())};
            } else if (!t.isEmpty()) {
                const Celda conteo = Celda::deConteo(t);
                if (clase[std::size_t(i)] == 1 && conteo.tipo == Celda::Tipo::Numero) {
                    u = {CeldasXlsx::Numero, conteo.numero};
                } else {
                    u = {CeldasXlsx::Texto, double(c.textos.size())};
                    c.textos.push_back(t.toUtf8());
                }
            }
            c.celdas.push_back(u);
        }
    }
    q.finish();
    return c;
}

// libxlsxwriter alone: the same cells, bold titles frozen above them, dates
// with their format.
void escribeXlsx(const QString &ruta, const CeldasXlsx &c)
{
    lxw_workbook_options o{};
    o.constant_memory = LXW_TRUE;
    lxw_workbook *libro = workbook_new_opt(QFile::encodeName(ruta).constData(), &o);
    lxw_worksheet *hoja = workbook_add_worksheet(libro, "Datos");
    lxw_format *negrita = workbook_add_format(libro);
    format_set_bold(negrita);
    lxw_format *fecha = workbook_add_format(libro);
    format_set_num_format(fecha, "dd/mm/yyyy hh:mm:ss");
    for (int i = 0; i < c.columnas; ++i)
        worksheet_write_string(hoja, 0, lxw_col_t(i), c.titulos[std::size_t(i)].constData(),
                               negrita);
    worksheet_freeze_panes(hoja, 1, 0);
    const std::size_t filas = c.celdas.size() / std::size_t(c.columnas);
    for (std::size_t f = 0; f < filas; ++f) {
        for (int i = 0; i < c.columnas; ++i) {
            const CeldasXlsx::Una &u = c.celdas[f * std::size_t(c.columnas) + std::size_t(i)];
            const auto fila = lxw_row_t(f + 1);
            const auto col = lxw_col_t(i);
            if (u.tipo == CeldasXlsx::Numero)
                worksheet_write_number(hoja, fila, col, u.numero, nullptr);
            else if (u.tipo == CeldasXlsx::Fecha)
                worksheet_write_number(hoja, fila, col, u.numero, fecha);
            else if (u.tipo == CeldasXlsx::Texto)
                worksheet_write_string(hoja, fila, col, c.textos[std::size_t(u.numero)].constData(),
                                       nullptr);
        }
    }
    if (workbook_close(libro) != LXW_NO_ERROR)
        throw Fallo(QStringLiteral("libxlsxwriter no escribió ") + ruta);
}

template <typename F> double mide(F f)
{
    QElapsedTimer t;
    t.start();
    f();
    return ms(t);
}

struct Pico {
    qint64 antes = 0, pico = 0;
    bool medido = false;
};

// The console's job once, untimed, with the process's peak memory.
int trabajoConPico(const QString &ruta, Pico &p)
{
    p.antes = memoriaKb("VmRSS") * 1024;
    p.medido = reiniciaPico();
    const int filas = trabajo(ruta);
    p.pico = memoriaKb("VmHWM") * 1024;
    return filas;
}

void imprimePico(const Pico &p, const char *formato)
{
    if (p.medido)
        std::printf("memoria (%s): pico del proceso en el trabajo de la consola %.1f MB; antes de "
                    "él %.1f MB (base de datos cargada, motor abierto)\n",
                    formato, mb(p.pico), mb(p.antes));
}

// The .xls: the three workbooks the same byte for byte. Returns false when not.
bool mideXls(const BaseDePrueba &base, MensajesGuion &guion, int unidades, int veces,
             const QString &conserva, const Pico &pico, int filas)
{
    const QString rutaTrabajo = base.carpeta() + QStringLiteral("trabajo.xls");
    const QString rutaBase = base.carpeta() + QStringLiteral("base.xls");
    const QString rutaNucleo = base.carpeta() + QStringLiteral("nucleo.xls");
    const QString rutaVentana = base.carpeta() + QStringLiteral("ventana.xls");
    const int esperadas = 12 * unidades;
    QStringList titulos;
    const QList<QList<QVariant>> celdas = celdasEnMemoria(titulos);
    escribe(rutaBase, titulos, celdas);
    nucleoVentana(rutaNucleo);
    ventana(rutaVentana, guion, esperadas);
    const QByteArray libro = contenido(rutaTrabajo);
    if (filas != esperadas || celdas.size() != filas || libro.isEmpty() ||
        contenido(rutaBase) != libro || contenido(rutaNucleo) != libro ||
        contenido(rutaVentana) != libro) {
        std::fprintf(stderr,
                     "filas (%d) o bytes del libro .xls distintos entre el trabajo y la "
                     "base\n",
                     filas);
        return false;
    }

    QList<double> tTrabajo, tLectura, tEscritura, tNucleo, tVentana;
    qint64 caracteres = 0;
    for (int i = 0; i < veces; ++i) {
        tTrabajo << mide([&] { trabajo(rutaTrabajo); });
        tLectura << mide([&] { lectura(caracteres); });
        tEscritura << mide([&] { escribe(rutaBase, titulos, celdas); });
        tNucleo << mide([&] { nucleoVentana(rutaNucleo); });
        tVentana << ventana(rutaVentana, guion, esperadas);
    }
    if (contenido(rutaTrabajo) != libro || contenido(rutaNucleo) != libro ||
        contenido(rutaVentana) != libro) {
        std::fprintf(stderr, "el libro .xls cambió entre corridas\n");
        return false;
    }
    const double p = mediana(tTrabajo), l = mediana(tLectura), e = mediana(tEscritura),
                 n = mediana(tNucleo), v = mediana(tVentana);
    std::printf("\n.xls: %d filas x %lld columnas, %lld bytes; %lld caracteres leídos\n", filas,
                static_cast<long long>(titulos.size()), static_cast<long long>(libro.size()),
                static_cast<long long>(caracteres));
    std::printf("consola, ExportaXls::exporta en una pasada (mediana de %d): %.0f ms\n", veces, p);
    std::printf("núcleo de la ventana, ExportaXls::carga + guarda (mediana de %d): %.0f ms\n",
                veces, n);
    std::printf("ventana Exportar XLS, Cargar Datos hasta pintar + Guardar Excel (mediana de %d): "
                "%.0f ms\n",
                veces, v);
    std::printf("base: lectura de la SELECT, todo como texto (mediana de %d): %.0f ms\n", veces, l);
    std::printf("base: LibroXls solo, las mismas celdas (mediana de %d): %.0f ms\n", veces, e);
    std::printf("base: lectura + escritura = %.0f ms\n", l + e);
    std::printf("razón consola/base: %.2f; núcleo/base: %.2f; ventana/base: %.2f (meta <= 1.3); "
                "los cuatro libros iguales byte a byte\n",
                p / (l + e), n / (l + e), v / (l + e));
    imprimePico(pico, ".xls");
    if (!conserva.isEmpty()) {
        QFile::remove(conserva + QStringLiteral("/trabajo.xls"));
        QFile::copy(rutaTrabajo, conserva + QStringLiteral("/trabajo.xls"));
    }
    return true;
}

bool mideXlsx(const BaseDePrueba &base, MensajesGuion &guion, int unidades, int veces,
              const QString &conserva, const Pico &pico, int filas)
{
    const QString rutaTrabajo = base.carpeta() + QStringLiteral("trabajo.xlsx");
    const QString rutaBase = base.carpeta() + QStringLiteral("base.xlsx");
    const QString rutaVentana = base.carpeta() + QStringLiteral("ventana.xlsx");
    const int esperadas = 12 * unidades;
    const CeldasXlsx celdas = celdasXlsxEnMemoria();
    escribeXlsx(rutaBase, celdas);
    ventana(rutaVentana, guion, esperadas);
    if (filas != esperadas || celdas.celdas.size() != std::size_t(filas) * 261) {
        std::fprintf(stderr, "filas (%d) distintas entre el trabajo y la base\n", filas);
        return false;
    }

    QList<double> tTrabajo, tLectura, tEscritura, tVentana;
    qint64 caracteres = 0;
    for (int i = 0; i < veces; ++i) {
        tTrabajo << mide([&] { trabajo(rutaTrabajo); });
        tLectura << mide([&] { lectura(caracteres); });
        tEscritura << mide([&] { escribeXlsx(rutaBase, celdas); });
        tVentana << ventana(rutaVentana, guion, esperadas);
    }
    const double p = mediana(tTrabajo), l = mediana(tLectura), e = mediana(tEscritura),
                 v = mediana(tVentana);
    std::printf("\n.xlsx: %d filas x %d columnas en una hoja, %lld bytes (libxlsxwriter solo: "
                "%lld bytes)\n",
                filas, celdas.columnas, static_cast<long long>(QFileInfo(rutaTrabajo).size()),
                static_cast<long long>(QFileInfo(rutaBase).size()));
    std::printf("consola, ExportaXls::exporta en una pasada (mediana de %d): %.0f ms\n", veces, p);
    std::printf("ventana Exportar XLS, Cargar Datos hasta pintar + Guardar Excel (mediana de %d): "
                "%.0f ms\n",
                veces, v);
    std::printf("base: lectura de la SELECT, todo como texto (mediana de %d): %.0f ms\n", veces, l);
    std::printf("base: libxlsxwriter solo, las mismas celdas (mediana de %d): %.0f ms\n", veces, e);
    std::printf("base: lectura + escritura = %.0f ms\n", l + e);
    std::printf("razón consola/base: %.2f (meta <= 1.3); ventana/base: %.2f\n", p / (l + e),
                v / (l + e));
    imprimePico(pico, ".xlsx, meta < 150 MB");
    if (!conserva.isEmpty()) {
        QFile::remove(conserva + QStringLiteral("/trabajo.xlsx"));
        QFile::copy(rutaTrabajo, conserva + QStringLiteral("/trabajo.xlsx"));
    }
    return true;
}

} // namespace

int main(int argc, char *argv[])
{
    sinPantalla();
    QApplication app(argc, argv);
    QCommandLineParser par;
    Banco::agregaTamano(par);
    par.addOptions({
        {QStringLiteral("formato"), QStringLiteral("Solo ese formato: xls o xlsx."),
         QStringLiteral("formato")},
        {QStringLiteral("conserva"), QStringLiteral("Carpeta para copias de los libros escritos."),
         QStringLiteral("carpeta")},
        {QStringLiteral("solo-trabajo"),
         QStringLiteral("Solo el trabajo, sin las bases (para un perfilador).")},
    });
    par.process(app);
    const int unidades = std::max(1, tamano(par).unidades);
    const int veces = tamano(par).veces;
    const QString formato = par.value(QStringLiteral("formato"));
    const bool xls = formato != QStringLiteral("xlsx"), xlsx = formato != QStringLiteral("xls");

    try {
        BaseDePrueba base;
        MensajesGuion guion; // a save that works shows no message
        guion.abreArchivoResultado = true;
        QElapsedTimer t;
        t.start();
        cargaAnio(base.db(), unidades);
        std::printf("base de datos: %d filas de TBL_BIOLOGICOS (12 meses x %d unidades) cargadas "
                    "en %.1f s\n",
                    12 * unidades, unidades, t.elapsed() / 1000.0);
        if (par.isSet(QStringLiteral("solo-trabajo"))) {
            std::fflush(stdout);
            for (const bool x : {false, true}) {
                if (!(x ? xlsx : xls))
                    continue;
                const QString ruta = base.carpeta() + (x ? QStringLiteral("trabajo.xlsx")
                                                         : QStringLiteral("trabajo.xls"));
                QList<double> tiempos;
                for (int i = 0; i < veces; ++i)
                    tiempos << mide([&] { trabajo(ruta); });
                std::printf("consola %s (mediana de %d): %.0f ms\n", x ? ".xlsx" : ".xls", veces,
                            mediana(tiempos));
            }
            return 0;
        }
        const QString conserva = par.value(QStringLiteral("conserva"));
        // The peaks first, before the baselines hold the cells in memory.
        Pico picoXlsx, picoXls;
        const int filasXlsx =
            xlsx ? trabajoConPico(base.carpeta() + QStringLiteral("trabajo.xlsx"), picoXlsx) : 0;
        const int filasXls =
            xls ? trabajoConPico(base.carpeta() + QStringLiteral("trabajo.xls"), picoXls) : 0;
        if ((xlsx && !mideXlsx(base, guion, unidades, veces, conserva, picoXlsx, filasXlsx)) ||
            (xls && !mideXls(base, guion, unidades, veces, conserva, picoXls, filasXls)))
            return 1;
        for (const auto &r : guion.registro()) {
            if (r.tipo != MensajesGuion::Tipo::Guardar &&
                r.tipo != MensajesGuion::Tipo::AbreArchivo) {
                std::fprintf(stderr, "mensaje inesperado: %s\n", qPrintable(r.texto));
                return 1;
            }
        }
        if (!guion.verifica().isEmpty()) {
            std::fprintf(stderr, "%s\n", qPrintable(guion.verifica()));
            return 1;
        }
    } catch (const Fallo &e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.mensaje()));
        return 1;
    }
    return 0;
}
