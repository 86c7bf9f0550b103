// The "Exportar XLS" load as the clerk waits for it: a year of
// routine-vaccine rows (12 months × 2,000 units = 24,000 rows of 261
// columns) loaded into the grid until the grid has painted, offscreen.
//  - the window: TFrmExportaXls with its choices made, "Cargar" pressed;
//  - the model and a plain QTableView: ExportaXls::carga into a ModeloFilas
//    shown by the view.
// Baseline: the same SELECT fetched forward-only through the same driver,
// reading every value as text. Medians of several runs, interleaved.
// Memory: the bytes the model holds per cell (allocator's count, query
// closed), and the process's peak (VmHWM) during a load.
//
// bench_cargaxls [--unidades N] [--veces N]

#include "apoyobanco.h"
#include "basedeprueba.h"
#include "core/firebird/conexion.h"
#include "core/model/catalogos.h"
#include "core/reports/exportaxls.h"
#include "core/reports/modelofilas.h"
#include "mensajesguion.h"
#include "modulosprueba.h"
#include "ui/kit/ucontroles.h"
#include "ui/reports/ucomunreportes.h"
#include "ui/reports/uexportaxls.h"
#include "ventanabanco.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSqlRecord>
#include <QTableView>

#include <cstdio>
#include <memory>

using namespace Banco;

namespace
{

// Counts the paint events of a widget.
struct Corrida {
    double ms = 0;
    int filas = 0;
};

// The window opened and its choices made (not timed); then "Cargar" until
// the grid has painted the rows.
Corrida ventana()
{
    auto v = std::make_unique<TFrmExportaXls>(modulosDePrueba());
    v->show();
    Pinturas pinturas(v->RxDBGrid1->viewport());
    pinturas.espera();
    elige(v->CbBmesIni, QStringLiteral("ENERO"));
    elige(v->CbBmesFin, QStringLiteral("DICIEMBRE"));
    elige(v->CbBAnio, QStringLiteral("2024"));
    v->RadioGroupVacuna->boton(0)->click();
    QCoreApplication::processEvents();
    QElapsedTimer t;
    t.start();
    v->BCButtonCargarDatos->click();
    if (!pinturas.espera())
        throw Fallo(QStringLiteral("la rejilla de la ventana no se pintó"));
    Corrida r{ms(t), v->DSexcel->rowCount()};
    return r;
}

// The model and a plain view; *retenido gets what the load left held.
Corrida modeloYVista(qint64 *retenido = nullptr)
{
    QTableView vista;
    ModeloFilas modelo;
    vista.setModel(&modelo);
    vista.resize(1000, 600);
    vista.show();
    Pinturas pinturas(vista.viewport());
    pinturas.espera();
    const qint64 antes = montonEnUso();
    QElapsedTimer t;
    t.start();
    ExportaXls::carga(DMcx->Zcx(), exportaAnio(), modelo);
    if (!pinturas.espera())
        throw Fallo(QStringLiteral("la vista no se pintó"));
    Corrida r{ms(t), modelo.rowCount()};
    if (retenido)
        *retenido = montonEnUso() - antes;
    return r;
}

// The raw fetch: every value of every row read as text.
Corrida lectura()
{
    QElapsedTimer t;
    t.start();
    const ExportaXls::Opciones o = exportaAnio();
    QSqlQuery q(DMcx->Zcx());
    q.setForwardOnly(true);
    if (!q.prepare(ExportaXls::sentencia(*o.tabla)))
        throw Fallo(q.lastError());
    for (const auto &[nombre, valor] : ExportaXls::parametros(o))
        q.bindValue(QLatin1Char(':') + nombre, valor);
    if (!q.exec())
        throw Fallo(q.lastError());
    const int columnas = q.record().count();
    qint64 caracteres = 0;
    int filas = 0;
    while (q.next()) {
        for (int i = 0; i < columnas; ++i)
            caracteres += q.value(i).toString().size();
        ++filas;
    }
    q.finish();
    return {ms(t), caracteres > 0 ? filas : 0};
}

} // namespace

int main(int argc, char *argv[])
{
    sinPantalla();
    QApplication app(argc, argv);
    QCommandLineParser par;
    Banco::agregaTamano(par);
    par.process(app);
    const int unidades = std::max(1, tamano(par).unidades);
    const int veces = tamano(par).veces;
    const int esperadas = 12 * unidades;

    try {
        BaseDePrueba base;
        MensajesGuion guion; // a load that finds rows shows no message
        QElapsedTimer t;
        t.start();
        cargaAnio(base.db(), unidades);
        std::printf("base de datos: %d filas de TBL_BIOLOGICOS (12 meses x %d unidades) cargadas "
                    "en %.1f s\n",
                    esperadas, unidades, t.elapsed() / 1000.0);

        // Memory first, before other loads leave freed pages behind: the
        // model alone (query closed), then the process's peak.
        qint64 modeloSolo = 0, columnas = 0;
        {
            const qint64 antes = montonEnUso();
            ModeloFilas m;
            ExportaXls::carga(DMcx->Zcx(), exportaAnio(), m);
            modeloSolo = montonEnUso() - antes;
            columnas = m.columnCount();
        }
        const qint64 rssAntes = memoriaKb("VmRSS") * 1024;
        const bool conPico = reiniciaPico();
        qint64 conVista = 0;
        const Corrida primera = modeloYVista(&conVista);
        const qint64 pico = memoriaKb("VmHWM") * 1024;
        // Untimed warm-up of the other two.
        if (primera.filas != esperadas || ventana().filas != esperadas ||
            lectura().filas != esperadas) {
            std::fprintf(stderr, "filas inesperadas\n");
            return 1;
        }

        QList<double> tVentana, tModelo, tLectura;
        for (int i = 0; i < veces; ++i) {
            const Corrida v = ventana();
            const Corrida m = modeloYVista();
            const Corrida l = lectura();
            if (v.filas != esperadas || m.filas != esperadas || l.filas != esperadas) {
                std::fprintf(stderr, "filas inesperadas\n");
                return 1;
            }
            tVentana << v.ms;
            tModelo << m.ms;
            tLectura << l.ms;
        }
        if (!guion.textos().isEmpty() || !guion.verifica().isEmpty()) {
            std::fprintf(stderr, "mensajes inesperados: %s\n",
                         qPrintable(guion.textos().join(QLatin1Char('|'))));
            return 1;
        }
        const double v = mediana(tVentana), m = mediana(tModelo), l = mediana(tLectura);
        const double celdas = double(esperadas) * double(columnas);
        std::printf("rejilla: %d filas x %lld columnas\n", esperadas,
                    static_cast<long long>(columnas));
        std::printf(
            "ventana Exportar XLS, Cargar hasta pintar la rejilla (mediana de %d): %.0f ms\n",
            veces, v);
        std::printf("ModeloFilas + QTableView, carga hasta pintar (mediana de %d): %.0f ms\n",
                    veces, m);
        std::printf("base: lectura de la SELECT, todo como texto (mediana de %d): %.0f ms\n", veces,
                    l);
        std::printf("razón ventana/base: %.2f; modelo y vista/base: %.2f (meta <= 1.3)\n", v / l,
                    m / l);
        std::printf(
            "memoria del modelo: %.1f MB retenidos, %.2f bytes por celda; con la vista %.1f MB, "
            "%.2f bytes por celda\n",
            mb(modeloSolo), double(modeloSolo) / celdas, mb(conVista), double(conVista) / celdas);
        if (conPico)
            std::printf(
                "memoria del proceso: pico %.1f MB durante la carga; %.1f MB antes de ella\n",
                mb(pico), mb(rssAntes));
    } catch (const Fallo &e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.mensaje()));
        return 1;
    }
    return 0;
}
