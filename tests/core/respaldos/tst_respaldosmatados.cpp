// Processes killed with SIGKILL at staggered moments:
// - a backup: no file under a backup's final name is ever less than whole,
//   the next backup works and the database passes Firebird's validation;
// - a restore: the database is wholly the old one or wholly the restored
//   one, and it opens;
// - processes attaching or creating a database, all through one lock
//   folder: every following start attaches within 10 seconds, and the
//   folder keeps no file of a dead process.
//
// Each killed backup or restore gets a lock folder of its own, and this test
// one no other program shares (see tst_importamatada.cpp); the attach kills
// share one on purpose.

#include "apoyorespaldos.h"
#include "core/firebird/carpetabloqueos.h"
#include "core/respaldos/respaldos.h"
#include "core/respaldos/restauracion.h"

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

namespace
{

// gfix -v -full by the embedded engine of the test's lock folder: "" when the
// file is sound (warnings of pointer-page bits a killed process left are
// mended and allowed).
QString valida(const QString &ruta)
{
    // gfix inherits this process's environment, so it works through the lock folder main() set and
    // not through one of a killed run.
    QProcess p;
    // Both channels go into one text, so a complaint printed to standard error is judged by the
    // loop below as well.
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral("gfix"), {QStringLiteral("-v"), QStringLiteral("-full"),
                                     QStringLiteral("-user"), QStringLiteral("SYSDBA"), ruta});
    // A gfix still running after a minute counts as a failure. It is killed and waited for, so
    // that no child outlives the QProcess.
    if (!p.waitForFinished(60000)) {
        p.kill();
        p.waitForFinished();
        return QStringLiteral("gfix no terminó");
    }
    const QString salida = QString::fromLocal8Bit(p.readAll()).trimmed();
    // The exit code alone does not decide: each non-blank line of output must also be the summary
    // title or a count of warnings.
    bool bien = p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    // "Number of data page warnings : 3" would match and be allowed; the same line with "errors"
    // would not, and makes the file unsound.
    static const QRegularExpression aviso(QStringLiteral("^Number of .* warnings\\s*: \\d+$"));
    for (const QString &l : salida.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        if (l.trimmed() != QStringLiteral("Summary of validation errors") &&
            !aviso.match(l.trimmed()).hasMatch())
            bien = false;
    return bien ? QString() : QStringLiteral("gfix (código %1): %2").arg(p.exitCode()).arg(salida);
}

// virko-cli with a lock folder of its own under `bloqueos`.
class Cli
{
public:
    explicit Cli(const QString &bloqueos) : m_bloqueos(bloqueos) {}

    // Without carpetaBloqueos each call makes the next numbered folder, m_bloqueos/1, then /2, so
    // a run never meets the locks of a killed one. The same QProcess serves all the runs, so the
    // earlier one must have ended before the next call.
    void inicia(const QStringList &args, const QString &programa = QStringLiteral("virko-cli"),
                const QString &carpetaBloqueos = {})
    {
        QString carpeta = carpetaBloqueos;
        if (carpeta.isEmpty()) {
            carpeta = m_bloqueos + QStringLiteral("/%1").arg(++m_corrida);
            QDir().mkpath(carpeta);
        }
        // The variable is set for the child alone and replaces the value main() gave this process.
        QProcessEnvironment ambiente = QProcessEnvironment::systemEnvironment();
        ambiente.insert(QStringLiteral("FIREBIRD_LOCK"), carpeta);
        p.setProcessEnvironment(ambiente);
        p.start(QStringLiteral(VIRKO_DIR_BIN "/") + programa, args);
        // Waiting for the start keeps the launch itself out of the delays the tests count before a
        // kill.
        p.waitForStarted();
    }
    // Kills it unless it ended first; true when it was killed.
    bool mata()
    {
        if (p.state() != QProcess::Running)
            return false;
        p.kill();
        // kill() only sends the signal. The wait makes sure the process is gone before the test
        // looks at its files or starts another.
        p.waitForFinished(30000);
        return true;
    }
    // Success needs both an end within the time and exit code 0; a run that takes longer than `ms`
    // counts as failed.
    bool termina(int ms = 120000) { return p.waitForFinished(ms) && p.exitCode() == 0; }

    QProcess p;

private:
    QString m_bloqueos;
    int m_corrida = 0;
};

} // namespace

class TstRespaldosMatados : public QObject
{
    Q_OBJECT
private slots:
    // One whole backup is timed first and the kills are then placed at fractions of that time, so
    // they spread over the work on a slow or a fast machine alike.
    void respaldoMatado()
    {
        QVERIFY2(!QStandardPaths::findExecutable(QStringLiteral("gfix")).isEmpty(),
                 "gfix no está instalado (firebird3.0-utils; scripts/setup lo instala)");
        BaseDePrueba base;
        llenaBase(base, 2500);
        const QString carpeta = base.carpeta();
        const QString respaldos = carpeta + QStringLiteral("Respaldos");
        // The test's own connection is closed before the children start, since they use other lock
        // folders than this process.
        base.cierra();
        QTemporaryDir bloqueos;
        Cli cli(bloqueos.path());

        QElapsedTimer reloj;
        reloj.start();
        cli.inicia({QStringLiteral("respalda"), QStringLiteral("--carpeta"), carpeta});
        QVERIFY(cli.termina());
        const qint64 total = reloj.elapsed();

        QStringList informe;
        int enCurso = 0;
        // With a whole run of 2000 ms, the part 0.15 kills after 300 ms and 0.97 after 1940 ms.
        for (const double parte : {0.05, 0.15, 0.3, 0.45, 0.6, 0.75, 0.9, 0.97}) {
            cli.inicia({QStringLiteral("respalda"), QStringLiteral("--carpeta"), carpeta});
            QTest::qSleep(int(total * parte));
            const bool matado = cli.mata();
            // The bool adds 1 for a kill and 0 for a run that was over by then.
            enCurso += matado;
            // Every file under a backup's final name restores whole.
            int enteros = 0;
            // The backup of the timed run is there from the start, so the list has something to
            // check even after the earliest kill.
            for (const Respaldos::Respaldo &r : Respaldos::lista(respaldos)) {
                try {
                    // Constructing the Restauracion is the whole check: a Fallo thrown here means
                    // the listed file could not be restored. Nothing is put in the database's
                    // place.
                    Respaldos::Restauracion restauracion(r.ruta);
                    ++enteros;
                } catch (const Fallo &e) {
                    QFAIL(
                        qPrintable(QStringLiteral("matado al %1: %2").arg(parte).arg(e.mensaje())));
                }
            }
            informe << QStringLiteral("%1%2: %3 respaldos")
                           .arg(parte)
                           .arg(matado ? QString() : QStringLiteral(" (ya había terminado)"))
                           .arg(enteros);
            // The database is validated after each kill and not once at the end, so a failure
            // points to the moment that caused it.
            const QString validacion = valida(Rutas::baseDatos());
            QVERIFY2(validacion.isEmpty(), qPrintable(validacion));
        }
        // The next backup works.
        cli.inicia({QStringLiteral("respalda"), QStringLiteral("--carpeta"), carpeta});
        QVERIFY2(cli.termina(), cli.p.readAllStandardError().constData());
        QVERIFY(Respaldos::ultimoVerificado(respaldos).has_value());
        qInfo("respaldo completo: %lld ms; muertes: %s", total,
              qPrintable(informe.join(QStringLiteral("; "))));
        // At least five of the eight kills must have caught a backup at work; otherwise the
        // machine's timing left too little tested.
        QVERIFY2(enCurso >= 5, qPrintable(informe.join(QStringLiteral("; "))));
    }

    void restauracionMatada()
    {
        BaseDePrueba base;
        llenaBase(base, 2500);
        // What both tables hold at the time of the backup: the state a finished restore must give
        // back.
        const QStringList respaldadas = ambas(base.db());
        const QString carpeta = base.carpeta();
        const QString respaldo =
            Respaldos::respalda(Respaldos::origenLocal(), Respaldos::ajustes()).respaldo.ruta;
        // Each table gets a change of its own after the backup. A database with one table old and
        // the other restored would then equal neither reference.
        base.ejecuta(QStringLiteral("DELETE FROM TBL_INFLUENZA WHERE MES = '05'"));
        base.ejecuta(QStringLiteral("UPDATE TBL_BIOLOGICOS SET VBC01 = '1' WHERE MES = '06'"));
        const QStringList actuales = ambas(base.db());
        base.cierra();
        const QString fdb = Rutas::baseDatos();
        // The copy has to be outside Rutas::datos(), because reponeBase() deletes every file in
        // that folder before it copies this one back.
        const QString copia = carpeta + QStringLiteral("actual.fdb");
        QVERIFY(QFile::copy(fdb, copia));
        QTemporaryDir bloqueos;
        Cli cli(bloqueos.path());
        const auto reponeBase = [&] {
            // Earlier runs' leftovers: the kept database, a restored copy.
            for (const QString &n : QDir(Rutas::datos()).entryList(QDir::Files | QDir::Hidden))
                QFile::remove(Rutas::datos() + n);
            // QFile::copy() does not overwrite, so this works only because the loop above has
            // removed the earlier database.
            return QFile::copy(copia, fdb);
        };
        const QStringList args = {QStringLiteral("restaura"), respaldo, QStringLiteral("--carpeta"),
                                  carpeta};

        QElapsedTimer reloj;
        reloj.start();
        cli.inicia(args);
        QVERIFY(cli.termina());
        const qint64 total = reloj.elapsed();

        // Negative marks cannot be mistaken for a fraction of the whole time. The same constants
        // stand in the list below, so comparing them with == is exact.
        const double kAlInformar = -1;   // once it printed what changes: it replaces next
        const double kAlReemplazar = -2; // once it said it replaced the file
        int comoAntes = 0, restaurada = 0, enCurso = 0;
        QStringList informe;
        // The moment after the report is tried twice, which gives a second chance to hit the
        // replacement that follows it.
        for (const double parte :
             {0.1, 0.3, 0.5, 0.7, 0.85, 0.95, kAlInformar, kAlInformar, kAlReemplazar}) {
            QVERIFY(reponeBase());
            cli.inicia(args);
            if (parte == kAlInformar) {
                // The wait goes in slices of 5 ms to kill soon after the first output. The check
                // of the state ends the loop when the process finishes without printing.
                while (cli.p.bytesAvailable() == 0 && cli.p.state() == QProcess::Running)
                    cli.p.waitForReadyRead(5);
            } else if (parte == kAlReemplazar) {
                QByteArray leido;
                while (!leido.contains("Restaurada: ") && cli.p.state() == QProcess::Running) {
                    cli.p.waitForReadyRead(5);
                    // The output may arrive in pieces that split the word looked for, so it is
                    // gathered and searched as a whole.
                    leido += cli.p.readAllStandardOutput();
                }
            } else {
                QTest::qSleep(int(total * parte));
            }
            const bool matado = cli.mata();
            enCurso += matado;
            // The file is validated before the test opens it, so gfix sees it as the killed
            // process left it.
            const QString validacion = valida(fdb);
            QVERIFY2(validacion.isEmpty(), qPrintable(validacion));
            base.abre();
            const QStringList ahora = ambas(base.db());
            base.cierra();
            // The two references differ, so at most one of these is true; neither being true means
            // a mixture.
            const bool antes = ahora == actuales;
            const bool nueva = ahora == respaldadas;
            QVERIFY2(antes || nueva,
                     qPrintable(QStringLiteral("matado al %1: una mezcla").arg(parte)));
            comoAntes += antes;
            restaurada += nueva;
            informe << QStringLiteral("%1%2: %3")
                           .arg(parte == kAlInformar     ? QStringLiteral("al informar")
                                : parte == kAlReemplazar ? QStringLiteral("al reemplazar")
                                                         : QString::number(parte))
                           .arg(matado ? QString() : QStringLiteral(" (ya había terminado)"))
                           .arg(antes ? QStringLiteral("la de antes")
                                      : QStringLiteral("restaurada"));
        }
        qInfo("restauración completa: %lld ms; muertes: %s", total,
              qPrintable(informe.join(QStringLiteral("; "))));
        QVERIFY2(enCurso >= 5, qPrintable(informe.join(QStringLiteral("; "))));
        // Both outcomes must occur. Eight databases as before and one restored pass; nine and none
        // would mean that no kill came after the replacement.
        QVERIFY(comoAntes >= 1);
        QVERIFY(restaurada >= 1);
    }

    // Twenty rounds through one lock folder, each with two processes: the first is killed, the
    // second must attach and end on its own.
    void arranquesMatados_elSiguienteConectaYNoQuedanRestos()
    {
        BaseDePrueba base;
        const QString carpeta = base.carpeta();
        base.cierra();
        // One lock folder for everyone, as on a clerk's PC.
        QTemporaryDir compartida;
        const QString bloqueos = compartida.path();
        Cli cli(bloqueos);
        const QStringList avance = {QStringLiteral("avance"),
                                    QStringLiteral("--jurisdiccion"),
                                    QStringLiteral("TIERRA CALIENTE"),
                                    QStringLiteral("--mes"),
                                    QStringLiteral("MARZO"),
                                    QStringLiteral("--anio"),
                                    QStringLiteral("2024"),
                                    QStringLiteral("--carpeta"),
                                    carpeta};
        QStringList informe;
        for (int i = 0; i < 20; ++i) {
            // The delays go from 10 ms to 485 ms in steps of 25. Even rounds kill an attach (10,
            // 60, 110...) and odd ones a creation (35, 85, 135...).
            const int demora = 10 + i * 25;
            const bool crea = i % 2 == 1;
            // Each creation writes under a folder of its own, nueva-1, nueva-3 and so on, so what
            // a killed one leaves cannot stand in the way of the next.
            if (crea)
                cli.inicia({QStringLiteral("--catalogos"), BaseDePrueba::catalogos(),
                            QStringLiteral("--salida"),
                            carpeta + QStringLiteral("nueva-%1/Datos/VIRKO24.FDB").arg(i)},
                           QStringLiteral("virko-creabd"), bloqueos);
            else
                cli.inicia(avance, QStringLiteral("virko-cli"), bloqueos);
            QTest::qSleep(demora);
            const bool matado = cli.mata();

            // The clock starts before the process does, so the time reported includes its launch.
            QElapsedTimer reloj;
            reloj.start();
            cli.inicia(avance, QStringLiteral("virko-cli"), bloqueos);
            const bool conecto = cli.p.waitForFinished(10000) && cli.p.exitCode() == 0;
            // A process that hangs is ended here, before the check below leaves the test with it
            // still running.
            if (!conecto)
                cli.mata();
            QVERIFY2(conecto, qPrintable(QStringLiteral("tras matar %1 a los %2 ms, el siguiente "
                                                        "no conectó en 10 s")
                                             .arg(crea ? "una creación" : "una conexión")
                                             .arg(demora)));
            // By now the second process has ended too, so an engine file still here belongs to
            // nobody alive. Only fb_init may stay.
            QStringList restos;
            for (const QString &n : QDir(bloqueos).entryList(QDir::Files))
                if (CarpetaBloqueos::delMotor(n) && n != QStringLiteral("fb_init"))
                    restos << n;
            QVERIFY2(restos.isEmpty(), qPrintable(restos.join(QStringLiteral(", "))));
            informe << QStringLiteral("%1 %2 ms%3: %4 ms")
                           .arg(crea ? "crea" : "conecta")
                           .arg(demora)
                           .arg(matado ? QString() : QStringLiteral(" (ya había terminado)"))
                           .arg(reloj.elapsed());
        }
        qInfo("%s", qPrintable(informe.join(QStringLiteral("; "))));
    }
};

int main(int argc, char *argv[])
{
    // Before the engine starts: its lock folder is read once.
    QTemporaryDir bloqueos;
    // The gfix runs inherit this folder, while Cli gives its children another. The folder is
    // declared before the application and the test object, so it is removed after both.
    qputenv("FIREBIRD_LOCK", QFile::encodeName(bloqueos.path()));
    QCoreApplication app(argc, argv);
    TstRespaldosMatados prueba;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&prueba, argc, argv);
}
#include "tst_respaldosmatados.moc"
