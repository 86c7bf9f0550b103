// A command-line import killed with SIGKILL at staggered moments, each time
// on the same database: the table then holds wholly what it held before or
// wholly what the file says, and Firebird's own validation (gfix) finds the
// database file sound.
//
// Firebird 3 guards some shared memory of its lock folder with mutexes that
// a killed process may leave locked (fb_user_mapping, taken on every
// attach): every later attach through that folder then waits for ever. So
// each killed process gets a lock folder of its own, and this test one that
// no other program shares; the killed process is dead before anyone else
// opens the file.

#include "apoyoimporta.h"
#include "basedeprueba.h"
#include "core/interchange/importacsv.h"
#include "core/platform/configuracion.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QtTest>

namespace
{

constexpr int kUnidades = 300; // a file of 68,700 lines
constexpr int kPrevias = 200;  // of them already in the table

QString cluesDe(int u)
{
    return QStringLiteral("GRKIL%1").arg(u, 6, 10, QLatin1Char('0'));
}

QByteArray archivo(int unidades, int semilla)
{
    QByteArray r;
    for (int u = 0; u < unidades; ++u)
        r += bloque(Tabla::biologicos(), cluesDe(u), QStringLiteral("03"), QStringLiteral("2024"),
                    u + semilla);
    return r;
}

// gfix -v -full on the file, by the embedded engine (no one else holds it).
// Nothing is printed for a sound file. After a killed process the engine may
// leave pointer-page bits behind its data pages, which it reports as
// warnings and mends; an error of any kind is a damaged file.
QString valida(const QString &ruta, int &avisos)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral("gfix"), {QStringLiteral("-v"), QStringLiteral("-full"),
                                     QStringLiteral("-user"), QStringLiteral("SYSDBA"), ruta});
    if (!p.waitForFinished(60000)) {
        p.kill();
        p.waitForFinished();
        return QStringLiteral("gfix no terminó");
    }
    const QString salida = QString::fromLocal8Bit(p.readAll()).trimmed();
    bool bien = p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    const QStringList lineas = salida.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (const QString &linea : lineas) {
        const QString l = linea.trimmed();
        if (l == QStringLiteral("Summary of validation errors"))
            continue;
        static const QRegularExpression aviso(
            QStringLiteral("^Number of .* warnings\\s*: (\\d+)$"));
        const QRegularExpressionMatch m = aviso.match(l);
        if (m.hasMatch())
            avisos += m.captured(1).toInt();
        else
            bien = false;
    }
    if (!bien)
        return QStringLiteral("gfix (código %1): %2").arg(p.exitCode()).arg(salida);
    return {};
}

} // namespace

class TstImportaMatada : public QObject
{
    Q_OBJECT
private slots:
    void matada_todoONada()
    {
        QVERIFY2(!QStandardPaths::findExecutable(QStringLiteral("gfix")).isEmpty(),
                 "gfix no está instalado (firebird3.0-utils; scripts/setup lo instala)");
        BaseDePrueba base;
        filasPrevias(base); // rows the file doesn't name
        // Rows the import replaces, written by an import of their own.
        QCOMPARE(
            ImportaCsv::importa(base.almacen(), ImportaCsv::Archivo(archivo(kPrevias, 7)), false)
                .escritas,
            kPrevias);
        const QStringList antes = instantanea(base, Tabla::biologicos());
        // The change history goes with the rows: never a change without its
        // entries, nor entries of a change that did not happen.
        const auto historial = [&base] {
            return base.filas(QStringLiteral("SELECT H.LOTE, H.ID_UNIDAD, H.QUE, H.CUANTAS, "
                                             "L.ORIGEN FROM TBL_HISTORIAL H JOIN TBL_LOTES L ON "
                                             "L.LOTE = H.LOTE ORDER BY H.ID"));
        };
        const QStringList historialAntes = historial();
        const QStringList antesLista = instantanea(base, Tabla::biologicos(), false);
        const QSet<QString> antesSin(antesLista.cbegin(), antesLista.cend());
        const QString ruta = base.carpeta() + QStringLiteral("carga.csv");
        {
            QFile f(ruta);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(archivo(kUnidades, 1));
        }
        base.cierra(); // one process at a time attaches the file
        const QString fdb = Rutas::baseDatos();
        const QString copia = base.carpeta() + QStringLiteral("antes.fdb");
        QVERIFY(QFile::copy(fdb, copia));

        QTemporaryDir bloqueos;
        int corrida = 0;
        QProcess p;
        const auto inicia = [&] {
            const QString carpeta = bloqueos.filePath(QString::number(++corrida));
            QDir().mkpath(carpeta);
            QProcessEnvironment ambiente = QProcessEnvironment::systemEnvironment();
            ambiente.insert(QStringLiteral("FIREBIRD_LOCK"), carpeta);
            p.setProcessEnvironment(ambiente);
            p.start(QStringLiteral(VIRKO_DIR_BIN "/virko-cli"),
                    {QStringLiteral("importa"), ruta, QStringLiteral("--carpeta"), base.carpeta()});
            return p.waitForStarted();
        };

        // A whole run: how long it takes and what it leaves.
        QElapsedTimer reloj;
        reloj.start();
        QVERIFY(inicia());
        QVERIFY(p.waitForFinished(120000));
        const qint64 total = reloj.elapsed();
        QCOMPARE(p.exitCode(), 0);
        int avisos = 0;
        const QString completa = valida(fdb, avisos);
        QVERIFY2(completa.isEmpty(), qPrintable(completa));
        QCOMPARE(avisos, 0);
        base.abre();
        const QStringList despues = instantanea(base, Tabla::biologicos(), false);
        QCOMPARE(despues.size(), kUnidades + 2);
        const QSet<QString> despuesSin(despues.cbegin(), despues.cend());
        QCOMPARE(base.valor("SELECT COUNT(*) FROM TBL_BIOLOGICOS WHERE MODIFICADO = 'I'").toInt(),
                 kUnidades);
        const QStringList historialDespues = historial();
        QVERIFY(historialDespues.size() > historialAntes.size());
        base.cierra();

        // Kills spread over the run, from the start of the process to its
        // commit, and one as soon as it reports (after the commit, before it
        // detaches and exits).
        const double kAlInforme = -1;
        int comoAntesVistas = 0, enCurso = 0;
        QStringList informe;
        for (const double parte : {0.1, 0.3, 0.5, 0.7, 0.85, 0.95, kAlInforme}) {
            QVERIFY(QFile::remove(fdb));
            QVERIFY(QFile::copy(copia, fdb));
            reloj.restart();
            QVERIFY(inicia());
            bool termino = false;
            if (parte == kAlInforme) {
                while (p.bytesAvailable() == 0 && p.state() == QProcess::Running)
                    p.waitForReadyRead(50);
                termino = p.state() != QProcess::Running;
            } else {
                termino = p.waitForFinished(int(total * parte));
            }
            const qint64 muerte = reloj.elapsed();
            if (!termino) {
                p.kill(); // SIGKILL
                QVERIFY(p.waitForFinished(30000));
                ++enCurso;
            }
            int avisos = 0;
            const QString validacion = valida(fdb, avisos);
            QVERIFY2(validacion.isEmpty(), qPrintable(validacion));

            base.abre();
            const QStringList ahora = instantanea(base, Tabla::biologicos());
            const QStringList ahoraSin = instantanea(base, Tabla::biologicos(), false);
            const QStringList historialAhora = historial();
            const bool comoAntes = ahora == antes && historialAhora == historialAntes;
            // The batch numbers of a second run differ; the rest must match.
            const auto sinLote = [](QStringList h) {
                for (QString &x : h)
                    x = x.section(u'|', 1);
                return h;
            };
            const bool comoArchivo =
                ahoraSin == despues &&
                base.valor("SELECT COUNT(*) FROM TBL_BIOLOGICOS WHERE MODIFICADO = 'I'").toInt() ==
                    kUnidades &&
                sinLote(historialAhora) == sinLote(historialDespues);
            base.cierra();
            informe << QStringLiteral("%1 ms%2%3: %4")
                           .arg(muerte)
                           .arg(parte == kAlInforme ? QStringLiteral(" (al informar)") : QString())
                           .arg(termino  ? QStringLiteral(" (ya había terminado)")
                                : avisos ? QStringLiteral(" (gfix: %1 avisos)").arg(avisos)
                                         : QString())
                           .arg(comoAntes     ? QStringLiteral("como antes")
                                : comoArchivo ? QStringLiteral("como el archivo")
                                              : QStringLiteral("MEZCLA"));
            if (!comoAntes && !comoArchivo) {
                // Row by row, to say how far it got.
                int filasAntes = 0, filasArchivo = 0;
                for (const QString &fila : ahoraSin) {
                    filasAntes += antesSin.contains(fila);
                    filasArchivo += despuesSin.contains(fila);
                }
                QFAIL(qPrintable(QStringLiteral("muerto a los %1 ms: %2 filas, %3 como antes, %4 "
                                                "como el archivo")
                                     .arg(muerte)
                                     .arg(ahoraSin.size())
                                     .arg(filasAntes)
                                     .arg(filasArchivo)));
            }
            comoAntesVistas += comoAntes;
            if (parte == kAlInforme && !termino)
                QVERIFY2(comoArchivo, "muerto tras confirmar, la base no quedó como el archivo");
        }
        qInfo("importación completa: %lld ms; muertes: %s", total,
              qPrintable(informe.join(QStringLiteral("; "))));
        // The kills have to land inside the import for the test to mean anything.
        QVERIFY2(enCurso >= 4, qPrintable(informe.join(QStringLiteral("; "))));
        QVERIFY(comoAntesVistas >= 1);
    }
};

int main(int argc, char *argv[])
{
    // Before the engine starts: its lock folder is read once.
    QTemporaryDir bloqueos;
    qputenv("FIREBIRD_LOCK", QFile::encodeName(bloqueos.path()));
    QCoreApplication app(argc, argv);
    TstImportaMatada prueba;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&prueba, argc, argv);
}
#include "tst_importamatada.moc"
