// The export workbook at full size: 24,000 rows × 261 columns written by
// LibroXls (median of several runs) and by python3-xlwt on the same cells
// (bench/xlwt_baseline.py builds them with the same formula). Prints both
// times, the ratio, the file size and the peak memory against its bound.
//
// bench_xls [--filas N] [--veces N] [--veces-xlwt N] [--numeros] [--sin-xlwt]
//           [--conserva RUTA]
//   --numeros: digit-only texts are passed as numbers (celdaNumericaSiEsEntero)
//   --conserva: keeps a copy of the workbook, to open it by hand

#include "apoyobanco.h"
#include "core/xls/libroxls.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

using virko::LibroXls;

using Banco::memoriaKb;

namespace
{

// Width of each row and of the title list alike: titulos() fills up to this count and the row loop
// in main stops at it, so data and headers stay in step.
constexpr int columnas = 261;

// Same formula as celda() in xlwt_baseline.py. Every text is its own
// allocation, as values read from the database would be.
QString celda(int r, int c)
{
    static const QStringList textos{QStringLiteral("Guerrero"),
                                    QStringLiteral("Acapulco de Juárez"),
                                    QStringLiteral("Jurisdicción Sanitaria 07 Acapulco"),
                                    QStringLiteral("Centro de Salud Urbano"),
                                    QStringLiteral("Unidad Móvil Ñuu Savi"),
                                    QStringLiteral("Hospital General"),
                                    QStringLiteral("Tlapa de Comonfort")};
    // Row 0 gives GRSSA000001-01-2024 and row 12 gives GRSSA000013-01-2024. The padded row number
    // makes this column different in each row, while the month part cycles through 01 to 12.
    if (c == 0)
        return QStringLiteral("GRSSA%1-%2-2024")
            .arg(r + 1, 6, 10, QLatin1Char('0'))
            .arg(r % 12 + 1, 2, 10, QLatin1Char('0'));
    if (c <= 4) {
        // The row term is a multiple of 7 and drops out of the remainder, so the column alone
        // picks the text: columns 1 to 4 take entries 3, 6, 2 and 5.
        const QString &t = textos.at((r * 7 + c * 3) % 7);
        // Building from pointer and length copies the characters. Returning t itself would share
        // one buffer among all rows through QString's implicit sharing, and the rows would look
        // far smaller in the memory figures.
        return QString(t.constData(), t.size());
    }
    // Spreads v over 0 to 999 with no random state, so each run sees the same cells. Row 0, column
    // 5 gives 523645, so v is 645 and the cell 645 % 57 = 18. The 64-bit product matters once
    // --filas passes about 271,000 rows, where r * 7919 no longer fits an int.
    const int v = int((qint64(r) * 7919 + qint64(c) * 104729) % 1000);
    if (v < 30)
        return {};
    // Values of v from 30 to 499 become "0", so close to half the cells are zeros; the rest fall
    // between 0 and 56.
    return QString::number(v < 500 ? 0 : v % 57);
}

QStringList titulos()
{
    QStringList t{QStringLiteral("ID_UNIDAD"), QStringLiteral("ENTIDAD"),
                  QStringLiteral("MUNICIPIO"), QStringLiteral("JURISDICCION"),
                  QStringLiteral("UNIDAD")};
    // Five fixed titles plus BIO005 to BIO260 make the 261 columns.
    for (int c = 5; c < columnas; ++c)
        t.append(QStringLiteral("BIO%1").arg(c, 3, 10, QLatin1Char('0')));
    return t;
}

// Takes its own copy, so sorting leaves the caller's run order alone. An even count averages the
// two middle values: 1, 2, 3, 10 gives 2.5. The list must not be empty, which main ensures by
// running at least once.
double mediana(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

double mb(qint64 bytes)
{
    return double(bytes) / (1024.0 * 1024.0);
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCommandLineParser opciones;
    opciones.addOptions({
        {QStringLiteral("filas"), QStringLiteral("Filas de datos."), QStringLiteral("n"),
         QStringLiteral("24000")},
        {QStringLiteral("veces"), QStringLiteral("Corridas de LibroXls."), QStringLiteral("n"),
         QStringLiteral("5")},
        {QStringLiteral("veces-xlwt"), QStringLiteral("Corridas de xlwt."), QStringLiteral("n"),
         QStringLiteral("1")},
        {QStringLiteral("numeros"), QStringLiteral("Cifras como números.")},
        {QStringLiteral("sin-xlwt"), QStringLiteral("Sin la referencia de xlwt.")},
        {QStringLiteral("conserva"), QStringLiteral("Copia del libro escrito."),
         QStringLiteral("ruta")},
    });
    opciones.process(app);
    const int filas = opciones.value(QStringLiteral("filas")).toInt();
    // toInt gives 0 for text that is not a number, and the floor of 1 turns that, zero or a
    // negative into a single run, so mediana and min_element have a value to work on.
    const int veces = std::max(1, opciones.value(QStringLiteral("veces")).toInt());
    const int vecesXlwt = std::max(1, opciones.value(QStringLiteral("veces-xlwt")).toInt());
    const bool numeros = opciones.isSet(QStringLiteral("numeros"));

    // The directory and the workbooks in it are removed when main returns, which is why --conserva
    // has to copy the file out before that.
    QTemporaryDir dir;
    const QString ruta = dir.filePath(QStringLiteral("libro.xls"));
    const QStringList t = titulos();

    // Resident memory before any row exists; the difference after the loop is the cost of the rows
    // alone.
    const qint64 rssAntes = memoriaKb("VmRSS");
    // The rows are built once, outside the timed section, so the cost of celda() stays out of the
    // times.
    QList<QList<QVariant>> datos;
    datos.reserve(filas);
    for (int r = 0; r < filas; ++r) {
        QList<QVariant> f;
        f.reserve(columnas);
        for (int c = 0; c < columnas; ++c) {
            const QString v = celda(r, c);
            f.append(numeros ? LibroXls::celdaNumericaSiEsEntero(v) : QVariant(v));
        }
        datos.append(std::move(f));
    }
    const qint64 bytesFilas = (memoriaKb("VmRSS") - rssAntes) * 1024;
    const qint64 rssConFilas = memoriaKb("VmRSS") * 1024;

    std::vector<double> tiempos;
    for (int i = 0; i < veces; ++i) {
        // The clock covers constructing the book, adding the rows and saving. It is read before
        // libro goes out of scope, so freeing the book is not counted.
        QElapsedTimer reloj;
        reloj.start();
        LibroXls libro(QStringLiteral("Datos"), t);
        for (const auto &f : datos)
            libro.agregaFila(f);
        if (!libro.guarda(ruta)) {
            std::fprintf(stderr, "%s\n", qPrintable(libro.error()));
            return 1;
        }
        tiempos.push_back(reloj.nsecsElapsed() / 1e9);
    }
    // VmHWM is the highest resident size the process has reached so far, over all runs, not the
    // current one.
    const qint64 pico = memoriaKb("VmHWM") * 1024;
    const qint64 tamArchivo = QFileInfo(ruta).size();
    const double nuestro = mediana(tiempos);

    std::printf("celdas: %d filas x %d columnas, %s\n", filas, columnas,
                numeros ? "cifras como números" : "todo como texto");
    std::printf("LibroXls: mediana %.3f s de %d (mín %.3f, máx %.3f)\n", nuestro, veces,
                *std::min_element(tiempos.begin(), tiempos.end()),
                *std::max_element(tiempos.begin(), tiempos.end()));
    std::printf("archivo: %lld bytes (%.1f MB)\n", tamArchivo, mb(tamArchivo));
    std::printf("memoria: pico %.1f MB; filas en memoria %.1f MB; proceso con filas %.1f MB\n",
                mb(pico), mb(bytesFilas), mb(rssConFilas));
    // Subtracting the size with the rows loaded leaves what writing added at its highest point.
    std::printf("         pico - proceso con filas = %.1f MB (límite 3 x archivo = %.1f MB)\n",
                mb(pico - rssConFilas), mb(3 * tamArchivo));
    std::printf("         pico %.1f MB frente a 3 x archivo + filas + proceso vacío = %.1f MB\n",
                mb(pico), mb(3 * tamArchivo + rssConFilas));

    if (opciones.isSet(QStringLiteral("conserva"))) {
        const QString copia = opciones.value(QStringLiteral("conserva"));
        // QFile::copy does not overwrite an existing file, so an earlier copy has to go first.
        QFile::remove(copia);
        QFile::copy(ruta, copia);
    }
    if (opciones.isSet(QStringLiteral("sin-xlwt")))
        return 0;
    // Runs after our timings, so its memory is its own process's.
    const QString guion = QFileInfo(QString::fromUtf8(__FILE__))
                              .absoluteDir()
                              .filePath(QStringLiteral("xlwt_baseline.py"));
    std::vector<double> referencia;
    qint64 tamXlwt = 0;
    for (int i = 0; i < vecesXlwt; ++i) {
        QProcess python;
        const QString salida = dir.filePath(QStringLiteral("xlwt.xls"));
        // The arguments are positional: output path, mode, rows, columns. Passing the same mode
        // and sizes keeps both writers on equal work.
        python.start(QStringLiteral("/usr/bin/python3"),
                     {guion, salida, numeros ? QStringLiteral("numeros") : QStringLiteral("texto"),
                      QString::number(filas), QString::number(columnas)});
        // The -1 removes the default 30-second limit of waitForFinished, which a full-size run
        // could exceed.
        if (!python.waitForFinished(-1) || python.exitCode() != 0) {
            std::fprintf(stderr, "xlwt: %s\n", python.readAllStandardError().constData());
            return 1;
        }
        const QJsonObject r = QJsonDocument::fromJson(python.readAllStandardOutput()).object();
        // The time is the one the script reports in its JSON, not the life of the process measured
        // from here.
        referencia.push_back(r.value(QStringLiteral("segundos")).toDouble());
        tamXlwt = QFileInfo(salida).size();
    }
    const double xlwt = mediana(referencia);
    std::printf("xlwt: mediana %.3f s de %d; archivo %lld bytes\n", xlwt, vecesXlwt, tamXlwt);
    // Above 1 means LibroXls was faster: 30 s against 2 s prints 15.0.
    std::printf("razón xlwt / LibroXls: %.1f veces\n", xlwt / nuestro);
    return 0;
}
