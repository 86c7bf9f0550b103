// The picture beside the routine-vaccine capture: moving the cursor from one
// count to the next redraws it from the history the window already holds.
// A unit with its 12 months before filled (every count a number), the window
// offscreen at its size; 229 moves down the grid, each timed from the move
// until the picture has painted. Against the same grid with the picture
// hidden, timed until the grid has painted. Several passes, each move
// interleaved with its baseline; the 95th percentile and the median of each.
//
// bench_historia [--veces N]

#include "ventanabanco.h"
#include "apoyobanco.h"
#include "basedeprueba.h"
#include "mensajesguion.h"
#include "muestra.h"
#include "ui/capture/ucapturabiologico.h"
#include "ui/capture/uhistoria.h"
#include "ui/kit/ucontroles.h"
#include "ui/kit/ugrafica.h"
#include "core/model/tabla.h"

#include <QApplication>
#include <QCheckBox>
#include <QCommandLineParser>
#include <QRandomGenerator>
#include <QSignalBlocker>
#include <QTableWidget>

#include <algorithm>
#include <cstdio>

using namespace Banco;

namespace
{

double percentil(QList<double> v, double p)
{
    if (v.isEmpty())
        return 0;
    std::sort(v.begin(), v.end());
    const qsizetype i = std::min<qsizetype>(v.size() - 1, qsizetype(p * double(v.size())));
    return v[i];
}

void llena(const BaseDePrueba &base)
{
    QRandomGenerator azar(7);
    const QStringList &codigos = Tabla::biologicos().conteos();
    for (int k = 1; k <= 12; ++k) {
        const int i = 2024 * 12 + 3 - k; // April 2024 less k months
        QStringList valores;
        for (int v = 0; v < codigos.size(); ++v)
            valores << QStringLiteral("'%1'").arg(azar.bounded(0, 400));
        insertaFila(base, QStringLiteral("TBL_BIOLOGICOS"), QStringLiteral("GRSSA000110"),
                    QStringLiteral("01"), QStringLiteral("%1").arg(i % 12 + 1, 2, 10, QLatin1Char('0')),
                    QString::number(i / 12), codigos.join(QStringLiteral(", ")),
                    valores.join(QStringLiteral(", ")));
    }
}

// The picture shown or hidden without remembering it in virko.ini.
void muestra(HistoriaConteo *h, bool si)
{
    const QSignalBlocker b(h->ChkHistoria);
    h->ChkHistoria->setChecked(si);
    h->GrfHistoria->setVisible(si);
}

} // namespace

int main(int argc, char *argv[])
{
    sinPantalla();
    QApplication app(argc, argv);
    QCommandLineParser p;
    p.addOption({QStringLiteral("veces"), QStringLiteral("Pasadas por la rejilla."),
                 QStringLiteral("N"), QStringLiteral("5")});
    p.process(app);
    const int veces = std::max(1, p.value(QStringLiteral("veces")).toInt());
    try {
        BaseDePrueba base;
        llena(base);
        MensajesGuion guion;
        TFrmCapturaBiologico v(base.almacen(), base.catalogosSesion());
        v.show();
        for (const auto &[c, t] : {std::pair{v.CbBnumJuris, QStringLiteral("TIERRA CALIENTE")},
                                   {v.CmbCLUES, QStringLiteral("GRSSA000110")},
                                   {v.CbBmeses, QStringLiteral("ABRIL")},
                                   {v.CbBanniocaptura, QStringLiteral("2024")}})
            elige(c, t);
        // Counts on screen, as typed.
        for (int r = 1; r <= v.sgBiologicos->rowCount(); ++r)
            v.fijaConteo(r, QString::number(r % 37));
        QCoreApplication::processEvents();
        Pinturas grafica(v.Historia->GrfHistoria->viewport());
        Pinturas rejilla(v.sgBiologicos->viewport());
        QList<double> con, sin;
        const int filas = v.sgBiologicos->rowCount();
        QElapsedTimer t;
        for (int pasada = 0; pasada <= veces; ++pasada) { // the first pass is not timed
            for (int f = 0; f < filas; ++f) {
                muestra(v.Historia, true);
                v.sgBiologicos->setCurrentCell((f + filas - 1) % filas,
                                               TFrmCapturaBiologico::kColumnaConteo);
                QCoreApplication::processEvents();
                t.start();
                v.sgBiologicos->setCurrentCell(f, TFrmCapturaBiologico::kColumnaConteo);
                if (!grafica.espera())
                    throw Fallo(QStringLiteral("la gráfica no se pintó"));
                const double a = ms(t);

                muestra(v.Historia, false);
                v.sgBiologicos->setCurrentCell((f + filas - 1) % filas,
                                               TFrmCapturaBiologico::kColumnaConteo);
                QCoreApplication::processEvents();
                t.start();
                v.sgBiologicos->setCurrentCell(f, TFrmCapturaBiologico::kColumnaConteo);
                if (!rejilla.espera())
                    throw Fallo(QStringLiteral("la rejilla no se pintó"));
                const double b = ms(t);
                if (pasada > 0) {
                    con << a;
                    sin << b;
                }
            }
        }
        std::printf("Movimientos: %lld (%d pasadas de %d conteos), historia de 12 meses\n",
                    static_cast<long long>(con.size()), veces, filas);
        std::printf("Con la gráfica: percentil 95 %.2f ms, mediana %.2f ms, máximo %.2f ms\n",
                    percentil(con, 0.95), mediana(con), percentil(con, 1.0));
        std::printf("Sin la gráfica (la rejilla sola): percentil 95 %.2f ms, mediana %.2f ms\n",
                    percentil(sin, 0.95), mediana(sin));
        std::printf("Razón de los percentiles 95: %.2f; meta: menos de 16 ms con la gráfica\n",
                    percentil(con, 0.95) / std::max(1e-9, percentil(sin, 0.95)));
        return 0;
    } catch (const Fallo &e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.mensaje()));
        return 1;
    }
}
