// "Avance de Captura" of a jurisdiction of 2,000 units with 12 months of
// routine-vaccine rows (24,000 rows, January to December 2024), for
// December: the list with its flags (Avance::calcula, every cell's text as
// the window shows it), and the window's "Consultar" until the list is on
// the screen, each against the baseline, the plain SELECT of the month's
// rows through the same driver and connection with every value read. Also
// shown, not as the goal: the bare read of the same twelve months' columns
// with nothing done with them, the floor of reading the history through the
// driver value by value. Medians of several runs, interleaved.
//
// bench_avance [--unidades N] [--veces N]

#include "apoyobanco.h"
#include "mensajesguion.h"
#include "ventanabanco.h"

#include "reports/avance.h"
#include "reports/uavance.h"
#include "shell/ucontroles.h"
#include "store/conexion.h"
#include "store/configuracion.h"
#include "store/diccionario.h"
#include "store/errorbd.h"
#include "store/esquema.h"
#include "store/filas.h"
#include "store/sesion.h"
#include "store/sql.h"
#include "store/tabla.h"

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

// Twelve months of every unit but one in forty (missing in December), counts
// mostly small, some empty or NULL; one transaction.
void cargaFilas(int n)
{
    QSqlDatabase db = DMcx->Zcx();
    const QStringList &codigos = Diccionario::codigos(Diccionario::Conjunto::Biologicos);
    QStringList marcas;
    for (const QString &c : codigos)
        marcas << QLatin1Char(':') + c;
    QSqlQuery q(db);
    if (!db.transaction())
        throw ErrorBD(db.lastError());
    if (!q.prepare(QStringLiteral(
                       "INSERT INTO TBL_BIOLOGICOS (ID_UNIDAD, CLUES, JS, MPO, MES, ANNIO, %1, "
                       "MODIFICADO, FECMOD) VALUES (:ID, :CLUES, '01', '001', :MES, '2024', %2, "
                       "'A', CURRENT_TIMESTAMP)")
                       .arg(codigos.join(QStringLiteral(", ")), marcas.join(QStringLiteral(", ")))))
        throw ErrorBD(q.lastError());
    QRandomGenerator azar(2024);
    for (int m = 1; m <= 12; ++m)
        for (int i = 0; i < n; ++i) {
            if (m == 12 && i % 40 == 39)
                continue;
            const QString mes = QStringLiteral("%1").arg(m, 2, 10, QLatin1Char('0'));
            q.bindValue(QStringLiteral(":ID"),
                        Filas::idUnidad(clues(i), mes, QStringLiteral("2024")));
            q.bindValue(QStringLiteral(":CLUES"), clues(i));
            q.bindValue(QStringLiteral(":MES"), mes);
            for (const QString &c : marcas) {
                const quint32 r = azar.bounded(100u);
                q.bindValue(c, r < 2 ? QVariant()
                                     : QVariant(QString::number(r < 60 ? 0 : azar.bounded(500u))));
            }
            if (!q.exec())
                throw ErrorBD(q.lastError());
        }
    if (!db.commit())
        throw ErrorBD(db.lastError());
}

// The plain SELECT of the month's rows, every value read.
qint64 base()
{
    QSqlQuery q(DMcx->Zcx());
    q.setForwardOnly(true);
    Sql::ejecuta(q, Filas::sentenciaLista(Tabla::biologicos()),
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
int proyecto(const Avance::Opciones &o, int *marcados = nullptr)
{
    const Avance::Resultado r = Avance::calcula(DMcx->Zcx(), o);
    const QList<Avance::Columna> cols = Avance::columnas(Avance::Tipo::Ambos);
    qint64 caracteres = 0;
    int m = 0;
    for (const Avance::Renglon &x : r.unidades) {
        for (Avance::Columna c : cols)
            caracteres += Avance::texto(x, c, Avance::Tipo::Ambos).size();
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

// The window: "Consultar" until the list has painted.
double ventana(TFrmAvanceCaptura &v)
{
    Pinturas pinturas(v.TblUnidades->viewport());
    QElapsedTimer t;
    t.start();
    v.BtnConsultar->click();
    if (!pinturas.espera())
        throw ErrorBD(QStringLiteral("la lista no se pintó"));
    return t.nsecsElapsed() / 1e6;
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    Banco::callaAvisoDeTamano();
    QCommandLineParser opciones;
    opciones.addOption({QStringLiteral("unidades"), QStringLiteral("unidades"), QStringLiteral("N"),
                        QStringLiteral("2000")});
    opciones.addOption({QStringLiteral("veces"), QStringLiteral("corridas"), QStringLiteral("N"),
                        QStringLiteral("5")});
    opciones.process(app);
    const int unidades = opciones.value(QStringLiteral("unidades")).toInt();
    const int veces = opciones.value(QStringLiteral("veces")).toInt();

    try {
        QTemporaryDir dir;
        fijaRutaAplicacion(dir.path());
        Banco::escribeCatalogoBanco(dir.path(), unidades, [](int i) { return i % 50 == 49; });
        Esquema::construye(Rutas::baseDatos(), dir.path());
        const Sesion sesion(dir.path());
        if (!sesion.abierta())
            throw ErrorBD(sesion.error());
        QElapsedTimer t;
        t.start();
        cargaFilas(unidades);
        std::printf("base de datos: %d unidades, %d filas de TBL_BIOLOGICOS (12 meses) cargadas "
                    "en %.2f s\n",
                    unidades, Sql::cuentaFilas(DMcx->Zcx(), QStringLiteral("FROM TBL_BIOLOGICOS")),
                    t.elapsed() / 1000.0);

        Avance::Opciones o;
        o.claveJurisdiccion = QStringLiteral("01");
        o.claveMes = QStringLiteral("12");
        o.anio = QStringLiteral("2024");
        o.temporada = true;

        MensajesGuion guion;
        TFrmAvanceCaptura v;
        v.show();
        elige(v.CbBJuris, QStringLiteral("BANCO"));
        elige(v.CmbMes, QStringLiteral("DICIEMBRE"));
        elige(v.CbBAnio, QStringLiteral("2024"));

        // One untimed run of each warms the engine's cache.
        int marcados = 0;
        const int listadas = proyecto(o, &marcados);
        base();
        columnaPorColumna();
        ventana(v);

        QList<double> p, b, c, w;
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
        }
        const double mp = mediana(p), mb = mediana(b), mc = mediana(c), mw = mediana(w);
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
            "referencia: los 12 meses leídos columna por columna (mediana de %d): %.1f ms\n", veces,
            mc);
    } catch (const ErrorBD &e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.mensaje()));
        return 1;
    }
    return 0;
}
