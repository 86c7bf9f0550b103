// "Calidad de Datos" of a jurisdiction of 2,000 units with 12 months of
// routine-vaccine rows (24,000 rows, January to December 2024): the
// indicators of every series (Calidad::calcula) and the window's
// "Consultar" until the list is on the screen, each against the baseline,
// the plain SELECT of the same rows and columns through the same driver and
// connection with every value read; and the monitoring chart redrawn on a
// change of unit (until it has painted), against the same chart painted
// again with nothing changed. Medians and 95th percentiles.
//
// bench_calidad [--unidades N] [--veces N]

#include "apoyobanco.h"
#include "mensajesguion.h"
#include "modulosprueba.h"
#include "ventanabanco.h"

#include "core/firebird/conexion.h"
#include "core/firebird/sql.h"
#include "core/model/series.h"
#include "core/reports/calidad.h"
#include "ui/kit/ucontroles.h"
#include "ui/kit/ugrafica.h"
#include "ui/reports/ucalidad.h"
#include "ui/reports/ugraficacalidad.h"

#include <QApplication>
#include <QPushButton>
#include <QSqlRecord>
#include <QTableView>

#include <cstdio>

namespace
{
using Banco::mediana;
using Banco::ms;

double percentil(QList<double> v, double p)
{
    if (v.isEmpty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[std::min<qsizetype>(v.size() - 1, qsizetype(p * double(v.size())))];
}

// The same rows and columns, every value read as text.
qint64 base()
{
    QSqlQuery q(DMcx->Zcx());
    q.setForwardOnly(true);
    Sql::ejecuta(q,
                 QStringLiteral("SELECT CLUES, MES, ") +
                     Series::columnas().join(QStringLiteral(", ")) +
                     QStringLiteral(" FROM TBL_BIOLOGICOS WHERE JS = :JS AND ANNIO = :ANNIO"),
                 {{QStringLiteral("JS"), QStringLiteral("01")},
                  {QStringLiteral("ANNIO"), QStringLiteral("2024")}});
    qint64 n = 0;
    const int columnas = q.record().count();
    while (q.next())
        for (int c = 0; c < columnas; ++c)
            n += q.value(c).toString().size();
    Sql::cierra(q);
    return n;
}

double ventana(TFrmCalidadDatos &v)
{
    Pinturas pinturas(v.TblUnidades->viewport());
    QElapsedTimer t;
    t.start();
    v.BtnConsultar->click();
    if (!pinturas.espera())
        throw Fallo(QStringLiteral("la lista no se pintó"));
    return ms(t);
}

} // namespace

int main(int argc, char *argv[])
{
    sinPantalla();
    QApplication app(argc, argv);
    QCommandLineParser opciones;
    Banco::agregaTamano(opciones);
    opciones.process(app);
    const auto [unidades, veces] = Banco::tamano(opciones);
    try {
        const Banco::Carpeta carpeta(
            [unidades](const QString &c) { Banco::escribeCatalogoBanco(c, unidades); });
        QElapsedTimer t;
        t.start();
        Banco::cargaAnio(DMcx->Zcx(), unidades,
                         {.jurisdiccion = [](int) { return QStringLiteral("01"); }, .tope = 500});
        std::printf("base de datos: %d unidades, %d filas de TBL_BIOLOGICOS cargadas en %.2f s; "
                    "%lld series, %lld columnas leídas\n",
                    unidades, Sql::cuentaFilas(DMcx->Zcx(), QStringLiteral("FROM TBL_BIOLOGICOS")),
                    t.elapsed() / 1000.0, static_cast<long long>(Series::biologicos().size()),
                    static_cast<long long>(Series::columnas().size()));

        Calidad::Opciones o;
        o.claveJurisdiccion = QStringLiteral("01");
        o.anio = QStringLiteral("2024");
        o.hasta = 12;

        MensajesGuion guion;
        TFrmCalidadDatos v(modulosDePrueba());
        v.show();
        elige(v.CbBJuris, QStringLiteral("BANCO"));
        elige(v.CmbMes, QStringLiteral("DICIEMBRE"));
        elige(v.CbBAnio, QStringLiteral("2024"));

        // One untimed run of each warms the engine's cache.
        const Calidad::Resultado r = Calidad::calcula(DMcx->Zcx(), o);
        base();
        ventana(v);
        QList<double> p, b, w;
        for (int i = 0; i < veces; ++i) {
            w << ventana(v);
            t.restart();
            Calidad::calcula(DMcx->Zcx(), o);
            p << ms(t);
            t.restart();
            base();
            b << ms(t);
        }
        const double mp = mediana(p), mb = mediana(b), mw = mediana(w);
        int datos = 0;
        for (const Calidad::Unidad &u : r.unidades)
            datos += u.negativos() > 0;
        std::printf("lista: %lld unidades, %d con dosis que no cuadran\n",
                    static_cast<long long>(r.unidades.size()), datos);
        std::printf("Calidad::calcula (mediana de %d): %.1f ms\n", veces, mp);
        std::printf("base, SELECT de las mismas filas y columnas (mediana de %d): %.1f ms\n", veces,
                    mb);
        std::printf("razón núcleo/base: %.2f\n", mp / mb);
        std::printf("ventana, Consultar hasta la lista pintada (mediana de %d): %.1f ms (meta < "
                    "1000 ms), razón contra la base %.2f (meta <= 3)\n",
                    veces, mw, mw / mb);

        // The chart on a change of unit, against a repaint with nothing new.
        QWidget *vista = v.Grafica->GrfMonitoreo->viewport();
        Pinturas grafica(vista);
        QList<double> cambio, igual;
        const int n = std::min(200, v.CbBGrafica->count() - 1);
        for (int pasada = 0; pasada <= veces; ++pasada)
            for (int i = 1; i <= n; ++i) {
                QCoreApplication::processEvents();
                t.restart();
                v.CbBGrafica->setCurrentIndex(i);
                if (!grafica.espera())
                    throw Fallo(QStringLiteral("la gráfica no se pintó"));
                const double a = ms(t);
                t.restart();
                vista->update();
                if (!grafica.espera())
                    throw Fallo(QStringLiteral("la gráfica no se pintó"));
                const double c = ms(t);
                if (pasada > 0) { // the first pass is not timed
                    cambio << a;
                    igual << c;
                }
            }
        std::printf("gráfica, cambio de unidad hasta pintarse (%lld cambios): percentil 95 %.2f "
                    "ms, mediana %.2f ms (meta: percentil 95 < 16 ms)\n",
                    static_cast<long long>(cambio.size()), percentil(cambio, 0.95),
                    mediana(cambio));
        std::printf("base, la misma gráfica pintada otra vez sin cambios: percentil 95 %.2f ms, "
                    "mediana %.2f ms; razón de los percentiles 95 %.2f\n",
                    percentil(igual, 0.95), mediana(igual),
                    percentil(cambio, 0.95) / std::max(1e-9, percentil(igual, 0.95)));
    } catch (const Fallo &e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.mensaje()));
        return 1;
    }
    return 0;
}
