// Backups of a database holding 24,000 routine-vaccine rows (2,000 units ×
// 12 months, every count column filled) and 24,000 influenza rows:
// - the backup (Respaldos::respalda up to the file under its final name,
//   with the read of record versions before it) against `gbak -b` of the
//   same file, and against the services manager's backup alone in this
//   process;
// - its verification (the database read after the backup, the restore to a
//   temporary database, its rows read and compared, its record written)
//   against `gbak -c` to a temporary file, and the restore alone;
// - the event loop of the main window while the start-of-day backup runs in
//   its thread: lateness of a 10 ms timer, 95th percentile, against the
//   same window idle.
// Medians of --veces runs. gbak runs as its own process, with a lock folder
// of its own, while nothing else has the file open.

#include "apoyobanco.h"

#include "ui/app/uprincipal.h"
#include "ui/respaldos/urespaldodiario.h"
#include "core/model/esquema.h"
#include "core/respaldos/huellas.h"
#include "core/respaldos/respaldos.h"
#include "core/respaldos/restauracion.h"
#include "core/firebird/servicios.h"
#include "core/sesion.h"

#include <QApplication>
#include <QDir>
#include <QProcess>
#include <QTextStream>
#include <QTimer>

#include <cstdio>

namespace
{

// Rows of TBL_INFLUENZA, one per unit and month, like cargaAnio's.
void cargaInfluenza(QSqlDatabase db, int unidades)
{
    const QStringList conteos = Tabla::influenza().columnasConteo();
    const QStringList marcas(conteos.size(), QStringLiteral("?"));
    QSqlQuery q(db);
    if (!db.transaction())
        throw Fallo(db.lastError());
    if (!q.prepare(
            QStringLiteral("INSERT INTO TBL_INFLUENZA (ID_UNIDAD, CLUES, JS, MPO, MES, ANNIO, %1, "
                           "MODIFICADO, FECMOD) VALUES (?, ?, ?, '001', ?, '2024', %2, 'N', ?)")
                .arg(conteos.join(QStringLiteral(", ")), marcas.join(QStringLiteral(", ")))))
        throw Fallo(q.lastError());
    QRandomGenerator azar(7);
    const QDateTime fecmod(QDate(2024, 12, 20), QTime(9, 15, 0));
    for (int m = 1; m <= 12; ++m) {
        const QString mes = QStringLiteral("%1").arg(m, 2, 10, QLatin1Char('0'));
        for (int i = 0; i < unidades; ++i) {
            q.bindValue(
                0, QString(Banco::clues(i) + QLatin1Char('-') + mes + QStringLiteral("-2024")));
            q.bindValue(1, Banco::clues(i));
            q.bindValue(2, Banco::claveJurisdiccion(i));
            q.bindValue(3, mes);
            for (int c = 0; c < int(conteos.size()); ++c) {
                const quint32 r = azar.bounded(100u);
                q.bindValue(4 + c, QString::number(r < 60 ? 0 : azar.bounded(800u)));
            }
            q.bindValue(4 + int(conteos.size()), fecmod.addSecs(i));
            if (!q.exec())
                throw Fallo(q.lastError());
        }
    }
    if (!db.commit())
        throw Fallo(db.lastError());
}

// gbak in a process of its own; its time in ms, or -1 when it failed.
double gbak(const QStringList &args, const QString &bloqueos)
{
    QProcess p;
    QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
    e.insert(QStringLiteral("FIREBIRD_LOCK"), bloqueos);
    p.setProcessEnvironment(e);
    p.setProcessChannelMode(QProcess::MergedChannels);
    QElapsedTimer t;
    t.start();
    p.start(QStringLiteral("gbak"), args);
    if (!p.waitForFinished(600000) || p.exitCode() != 0) {
        QTextStream(stderr) << "gbak falló: " << p.readAll() << Qt::endl;
        return -1;
    }
    return Banco::ms(t);
}

double percentil(QList<double> v, double p)
{
    if (v.isEmpty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[qMin<qsizetype>(v.size() - 1, qsizetype(p * double(v.size())))];
}

// Lateness of a 10 ms timer of the window's thread while `mientras` holds.
QList<double> retrasos(const std::function<bool()> &mientras, int minimoMs)
{
    QList<double> r;
    QElapsedTimer reloj;
    reloj.start();
    qint64 anterior = reloj.nsecsElapsed();
    QTimer t;
    t.setTimerType(Qt::PreciseTimer);
    t.setInterval(10);
    QEventLoop bucle;
    QObject::connect(&t, &QTimer::timeout, [&] {
        const qint64 ahora = reloj.nsecsElapsed();
        r << qMax(0.0, double(ahora - anterior) / 1e6 - 10.0);
        anterior = ahora;
        if (!mientras() && reloj.elapsed() >= minimoMs)
            bucle.quit();
    });
    t.start();
    bucle.exec();
    return r;
}

} // namespace

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QCommandLineParser opciones;
    opciones.addHelpOption();
    Banco::agregaTamano(opciones, 3);
    opciones.process(app);
    const Banco::Tamano tam = Banco::tamano(opciones);
    QTextStream out(stdout);

    QTemporaryDir dir;
    QTemporaryDir bloqueosGbak;
    fijaRutaAplicacion(dir.path());
    Banco::escribeCatalogoTres(dir.path(), tam.unidades);
    Esquema::construye(Rutas::baseDatos(), dir.path());
    {
        Sesion s(dir.path());
        if (!s.abierta()) {
            out << "No se abrió la base: " << s.error() << Qt::endl;
            return 1;
        }
        Banco::cargaAnio(s.db(), tam.unidades);
        cargaInfluenza(s.db(), tam.unidades);
    }
    const QString base = Rutas::baseDatos();
    out << "Base: " << tam.unidades * 12 << " filas de biológicos y " << tam.unidades * 12
        << " de influenza, " << QString::number(double(QFileInfo(base).size()) / 1048576.0, 'f', 1)
        << " MB" << Qt::endl;

    const Respaldos::Origen origen = Respaldos::origenLocal();
    {
        // What the verification reads twice: every row of both tables.
        QList<double> lectura;
        for (int vez = 0; vez < tam.veces; ++vez) {
            QElapsedTimer t;
            t.start();
            Huellas::Conexion c(base, origen.acceso);
            Huellas::Instantanea i(c);
            i.lee(Tabla::biologicos().nombre());
            i.lee(Tabla::influenza().nombre());
            lectura << Banco::ms(t);
        }
        out << "Lectura con huella de cada fila de las dos tablas: "
            << QString::number(Banco::mediana(lectura), 'f', 0) << " ms" << Qt::endl;
    }
    Respaldos::Ajustes ajustes;
    ajustes.carpeta = dir.filePath(QStringLiteral("Respaldos"));
    ajustes.diarios = 1000;
    QList<double> respaldo, verificacion, total, gbakB, gbakC, servicioB, servicioC;
    QList<double> restauracion, comparacion; // the verification's two halves
    const QString fbk = dir.filePath(QStringLiteral("gbak.fbk"));
    const QString restaurada = dir.filePath(QStringLiteral("gbak-restaurada.fdb"));
    for (int vez = 0; vez < tam.veces; ++vez) {
        // Ours, as a clerk's PC makes it.
        QElapsedTimer t;
        t.start();
        double alLeer = -1, alRestaurar = -1, alComparar = -1;
        const Respaldos::Resultado r =
            Respaldos::respalda(origen, ajustes, [&](const Respaldos::Marcha &a) {
                if (a.paso == Respaldos::Paso::Leyendo && alLeer < 0)
                    alLeer = Banco::ms(t);
                if (a.paso == Respaldos::Paso::Restaurando && alRestaurar < 0)
                    alRestaurar = Banco::ms(t);
                if (a.paso == Respaldos::Paso::Comparando && alComparar < 0)
                    alComparar = Banco::ms(t);
            });
        const double fin = Banco::ms(t);
        respaldo << alLeer;
        verificacion << fin - alLeer;
        total << fin;
        restauracion << alComparar - alLeer;
        comparacion << fin - alComparar;
        out << "  corrida " << vez + 1 << ": respaldo " << QString::number(alLeer, 'f', 0)
            << " ms, verificación " << QString::number(fin - alLeer, 'f', 0) << " ms (restauración "
            << QString::number(alComparar - alLeer, 'f', 0) << ", lectura de la copia y registro "
            << QString::number(fin - alComparar, 'f', 0) << ")" << Qt::endl;

        // gbak, the same engine's code in a process of its own.
        QFile::remove(fbk);
        QFile::remove(restaurada);
        gbakB << gbak(
            {QStringLiteral("-b"), QStringLiteral("-user"), QStringLiteral("SYSDBA"), base, fbk},
            bloqueosGbak.path());
        gbakC << gbak({QStringLiteral("-c"), QStringLiteral("-user"), QStringLiteral("SYSDBA"),
                       r.respaldo.ruta, restaurada},
                      bloqueosGbak.path());

        // The services manager alone, in this process.
        QFile::remove(fbk);
        QFile::remove(restaurada);
        t.restart();
        ServiciosFb::respalda(origen.acceso, base, fbk, 2000, {});
        servicioB << Banco::ms(t);
        t.restart();
        ServiciosFb::restaura(origen.acceso, r.respaldo.ruta, restaurada, 2000, {});
        servicioC << Banco::ms(t);
    }
    const auto linea = [&out](const char *que, double nuestro, double base, const char *contra) {
        out << que << ": " << QString::number(nuestro, 'f', 0) << " ms; " << contra << ": "
            << QString::number(base, 'f', 0) << " ms; razón "
            << QString::number(nuestro / base, 'f', 2) << Qt::endl;
    };
    out << "Medianas de " << tam.veces << " corridas" << Qt::endl;
    linea("Respaldo", Banco::mediana(respaldo), Banco::mediana(gbakB), "gbak -b");
    linea("Respaldo", Banco::mediana(respaldo), Banco::mediana(servicioB),
          "respaldo del servicio solo, en el proceso");
    linea("Verificación", Banco::mediana(verificacion), Banco::mediana(gbakC), "gbak -c");
    linea("Verificación", Banco::mediana(verificacion), Banco::mediana(servicioC),
          "restauración del servicio sola, en el proceso");
    out << "  de ella: restauración aparte "
        << QString::number(Banco::mediana(restauracion), 'f', 0)
        << " ms; lectura de la copia, comparación y registro "
        << QString::number(Banco::mediana(comparacion), 'f', 0) << " ms" << Qt::endl;
    out << "Respaldo y verificación juntos: " << QString::number(Banco::mediana(total), 'f', 0)
        << " ms" << Qt::endl;

    // The main window while the start-of-day backup runs.
    {
        Sesion sesion(dir.path());
        TFrmPrincipal ventana;
        ventana.show();
        ventana.FormActivate();
        const QList<double> quieta = retrasos([] { return false; }, 3000);
        QList<double> durante;
        for (int vez = 0; vez < tam.veces; ++vez) {
            // Today's backups go, so that the start of the day backs up again.
            for (const Respaldos::Respaldo &r : Respaldos::lista(Respaldos::ajustes().carpeta)) {
                QFile::remove(r.ruta);
                QFile::remove(Respaldos::rutaVerificacion(r.ruta));
            }
            if (!ventana.respaldoDiario()->inicia()) {
                out << "El respaldo del inicio del día no arrancó" << Qt::endl;
                return 1;
            }
            durante += retrasos([&] { return ventana.respaldoDiario()->enCurso(); }, 0);
        }
        out << "Retraso del bucle de eventos (temporizador de 10 ms), percentil 95: "
            << QString::number(percentil(durante, 0.95), 'f', 1) << " ms durante el respaldo ("
            << durante.size() << " muestras, máximo "
            << QString::number(percentil(durante, 1.0), 'f', 1) << " ms); "
            << QString::number(percentil(quieta, 0.95), 'f', 1) << " ms con la ventana quieta"
            << Qt::endl;
    }
    return 0;
}
