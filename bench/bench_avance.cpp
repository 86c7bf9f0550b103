// "Avance de Captura" of a jurisdiction of 2,000 units with two years of
// routine-vaccine rows (48,000 rows, January 2023 to December 2024), for
// December 2024: the list with its flags (AvanceCaptura::calcula, every cell's text
// as the window shows it), and the window's "Consultar" until the list is on
// the screen, each against the baseline, the plain SELECT of the month's
// rows through the same driver and connection with every value read. Also
// shown, not as the goal: the bare read of the jurisdiction's columns with
// nothing done with them, the floor of reading the history through the
// driver value by value; and the rows the list reads (the month and the 12
// before it) fetched alone by their keys (ID_UNIDAD, from a table holding
// only theirs) the way the list fetches them, which costs what its answer
// costs whatever else is stored. Medians of several runs, interleaved.
//
// bench_avance [--unidades N] [--veces N]

#include "apoyobanco.h"
#include "mensajesguion.h"
#include "modulosprueba.h"
#include "ventanabanco.h"

#include "core/reports/avance.h"
#include "ui/reports/uavance.h"
#include "ui/kit/ucontroles.h"
#include "core/firebird/conexion.h"
#include "core/firebird/cursorfb.h"
#include "core/platform/configuracion.h"
#include "core/model/diccionario.h"
#include "core/platform/fallo.h"
#include "core/model/esquema.h"
#include "core/sesion.h"
#include "core/firebird/sql.h"
#include "core/model/tabla.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QPushButton>
#include <QTableView>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

namespace
{
using Banco::clues;
using Banco::mediana;

// The plain SELECT of the month's rows, every value read.
qint64 base()
{
    QSqlQuery q(DMcx->Zcx());
    q.setForwardOnly(true);
    Sql::ejecuta(q,
                 QStringLiteral("SELECT * FROM TBL_BIOLOGICOS WHERE %1 = :MES AND %2 = :ANNIO "
                                "AND JS = :JS")
                     .arg(Sql::comoNumero(QStringLiteral("MES")),
                          Sql::comoNumero(QStringLiteral("ANNIO"))),
                 {{QStringLiteral("MES"), 12},
                  {QStringLiteral("ANNIO"), 2024},
                  {QStringLiteral("JS"), QStringLiteral("01")}});
    qint64 caracteres = 0;
    const int columnas = q.record().count();
    while (q.next())
        for (int c = 0; c < columnas; ++c)
            caracteres += q.value(c).toString().size();
    Sql::cierra(q);
    return caracteres;
}

// The project's work: the list with its flags and every cell's text.
int proyecto(const AvanceCaptura::Opciones &o, int *marcados = nullptr)
{
    const AvanceCaptura::Resultado r = AvanceCaptura::calcula(DMcx->Zcx(), o);
    const QList<AvanceCaptura::Columna> cols = AvanceCaptura::columnas(AvanceCaptura::Tipo::Ambos);
    qint64 caracteres = 0;
    int m = 0;
    for (const AvanceCaptura::Renglon &x : r.unidades) {
        for (AvanceCaptura::Columna c : cols)
            caracteres += AvanceCaptura::texto(x, c, AvanceCaptura::Tipo::Ambos).size();
        m += x.marcadosBiologicos;
    }
    if (marcados)
        *marcados = m;
    return int(r.unidades.size()) + (caracteres > 0 ? 0 : -1);
}

// The twelve months' columns read and nothing more (shown, not the goal).
qint64 columnaPorColumna()
{
    QSqlQuery q(DMcx->Zcx());
    q.setForwardOnly(true);
    Sql::ejecuta(q, QStringLiteral("SELECT CLUES, MES, ANNIO, FECMOD, ") +
                        Tabla::biologicos().conteos().join(QStringLiteral(", ")) +
                        QStringLiteral(" FROM TBL_BIOLOGICOS WHERE JS = '01'"));
    qint64 n = 0;
    const int columnas = q.record().count();
    while (q.next())
        for (int c = 0; c < columnas; ++c)
            n += q.value(c).toString().size();
    Sql::cierra(q);
    return n;
}

// The rows the list reads, fetched alone by their keys as the list fetches
// them (the bytes of each value, through the client library).
qint64 filasSolas()
{
    QStringList columnas{QStringLiteral("CLUES"), QStringLiteral("MES"), QStringLiteral("ANNIO"),
                         QStringLiteral("FECMOD")};
    columnas += Tabla::biologicos().conteos();
    CursorFb q(DMcx->Zcx(), Banco::sentenciaPorClaves(QStringLiteral("BANCO_CLAVES"), columnas),
               {});
    qint64 n = 0;
    while (q.siguiente())
        for (int c = 0; c < q.columnas(); ++c)
            n += q.bytes(c).size();
    return n;
}

// The window: "Consultar" until the list has painted.
double ventana(TFrmAvanceCaptura &v)
{
    Pinturas pinturas(v.TblUnidades->viewport());
    QElapsedTimer t;
    t.start();
    v.BtnConsultar->click();
    if (!pinturas.espera())
        throw Fallo(QStringLiteral("la lista no se pintó"));
    return t.nsecsElapsed() / 1e6;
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
            [unidades](const QString &c) { Banco::escribeCatalogoBanco(c, unidades, [](int i) { return i % 50 == 49; }); });
        QElapsedTimer t;
        t.start();
        Banco::cargaAnio(DMcx->Zcx(), unidades,
                         {.jurisdiccion = [](int) { return QStringLiteral("01"); },
                          .falta = [](int i, int mes) { return mes == 12 && i % 40 == 39; },
                          .tope = 500,
                          .primerAnio = 2023,
                          .ultimoAnio = 2024});
        Banco::guardaClaves(DMcx->Zcx(), QStringLiteral("BANCO_CLAVES"),
                            QStringLiteral("JS = '01' AND (ANNIO = '2024' OR (ANNIO = '2023' AND "
                                           "MES = '12'))"));
        std::printf("base de datos: %d unidades, %d filas de TBL_BIOLOGICOS (24 meses) cargadas "
                    "en %.2f s\n",
                    unidades, Sql::cuentaFilas(DMcx->Zcx(), QStringLiteral("FROM TBL_BIOLOGICOS")),
                    t.elapsed() / 1000.0);

        AvanceCaptura::Opciones o;
        o.claveJurisdiccion = QStringLiteral("01");
        o.claveMes = QStringLiteral("12");
        o.anio = QStringLiteral("2024");
        o.temporada = true;

        MensajesGuion guion;
        TFrmAvanceCaptura v(modulosDePrueba());
        v.show();
        elige(v.CbBJuris, QStringLiteral("BANCO"));
        elige(v.CmbMes, QStringLiteral("DICIEMBRE"));
        elige(v.CbBAnio, QStringLiteral("2024"));

        // One untimed run of each warms the engine's cache.
        int marcados = 0;
        const int listadas = proyecto(o, &marcados);
        base();
        columnaPorColumna();
        filasSolas();
        ventana(v);

        QList<double> p, b, c, w, f;
        for (int i = 0; i < veces; ++i) {
            w << ventana(v);
            t.restart();
            proyecto(o);
            p << t.nsecsElapsed() / 1e6;
            t.restart();
            base();
            b << t.nsecsElapsed() / 1e6;
            t.restart();
            columnaPorColumna();
            c << t.nsecsElapsed() / 1e6;
            t.restart();
            filasSolas();
            f << t.nsecsElapsed() / 1e6;
        }
        const double mp = mediana(p), mb = mediana(b), mc = mediana(c), mw = mediana(w),
                     mf = mediana(f);
        std::printf("lista: %d unidades en operación, %d valores fuera de lo habitual\n", listadas,
                    marcados);
        std::printf("Avance::calcula con textos (mediana de %d): %.1f ms (meta < 500 ms)\n", veces,
                    mp);
        std::printf("base, SELECT de las filas del mes (mediana de %d): %.1f ms\n", veces, mb);
        std::printf("razón proyecto/base: %.2f (meta <= 3)\n", mp / mb);
        std::printf("ventana, Consultar hasta la lista pintada (mediana de %d): %.1f ms, razón "
                    "contra la base %.2f\n",
                    veces, mw, mw / mb);
        std::printf(
            "referencia: los 24 meses leídos columna por columna (mediana de %d): %.1f ms\n", veces,
            mc);
        std::printf("referencia: las filas que lee la lista (13 meses), solas por su ID_UNIDAD "
                    "(mediana de %d): %.1f ms; razón proyecto/filas solas %.2f\n",
                    veces, mf, mp / mf);
    } catch (const Fallo &e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.mensaje()));
        return 1;
    }
    return 0;
}
