// The import jobs as their drivers run them, with scripted hooks: the file
// is checked before anything else, the questions come before the backup, no
// backup is made when nothing will be written, and the record of the job is
// on disk before the first row is written.

#include "apoyoimporta.h"
#include "apoyotransferencia.h"
#include "basedeprueba.h"
#include "core/interchange/incorpora.h"
#include "core/interchange/trabajoimporta.h"
#include "core/interchange/trabajoincorpora.h"
#include "core/platform/fallo.h"
#include "core/respaldos/trabajoencurso.h"

#include <QFileInfo>
#include <QtTest>

namespace
{

// Answers from the script and writes down each step as the job takes it.
class Guion : public Intercambio::Ganchos
{
public:
    // The tests join this list with commas and compare it with the expected text, so a missing,
    // extra or misplaced step fails the row.
    QStringList pasos;
    bool temporada = false;     // the answer to the out-of-season question
    bool fallaRespaldo = false; // the backup fails
    bool sigue = false;         // and the job goes on without one
    bool respaldoReal = false;  // the backup is made for real

    // Logs the question and gives the scripted answer. In the data rows a No ends the job as
    // Cancelado before any backup step is logged.
    bool fueraDeTemporada(const QStringList &, const QStringList &) override
    {
        pasos << QStringLiteral("pregunta");
        return temporada;
    }
    // Not a hook of the job: the tests call it from their progress callbacks when writing begins.
    // It reads the record at that moment, so the logged step tells whether the record was already
    // on disk.
    void escribe()
    {
        pasos << (TrabajoEnCurso::lee() ? QStringLiteral("registro y escribe")
                                        : QStringLiteral("escribe sin registro"));
        // The path is kept here because a job run with `asienta` has removed its record by the
        // time it returns.
        if (const auto r = TrabajoEnCurso::lee())
            respaldoDelRegistro = r->respaldo;
    }
    QString respaldoDelRegistro;

protected:
    // The job hands over its backup as a function and this hook decides whether it runs. The step
    // is logged first, so a backup that fails still shows as "respalda". A record present this
    // early would change the step's text and fail the comparison.
    void corre(const std::function<void(const Respaldos::Progreso &)> &respaldo) override
    {
        pasos << (TrabajoEnCurso::lee() ? QStringLiteral("respalda con registro")
                                        : QStringLiteral("respalda"));
        // Thrown before `respaldo` is called, so no backup file exists when the job goes on to ask
        // sinRespaldo.
        if (fallaRespaldo)
            throw Fallo::archivo(QStringLiteral("disco lleno"));
        // When this is false the hook returns normally without making a file, and the job carries
        // on as if the backup had succeeded.
        if (respaldoReal)
            respaldo({});
    }
    bool sinRespaldo(const Fallo &) override
    {
        pasos << QStringLiteral("sin respaldo");
        return sigue;
    }
};

// A transfer file of jurisdiction 01 and that month: two routine-vaccine
// rows and one of influenza, copied into `carpeta`.
QString archivoEnvio(const QTemporaryDir &carpeta, const QString &mes, const QString &etiqueta)
{
    const QString copia =
        carpeta.filePath(QStringLiteral("Biologico-DS01-") + etiqueta + QStringLiteral(".FDB"));
    BaseDePrueba origen;
    const QString anio = QStringLiteral("2024");
    // Two routine rows and one of influenza make the 3 rows that incorpora_orden expects after a
    // full write.
    insertaCompleta(origen.db(), Tabla::biologicos(), kClues1, "01", mes, anio, 1);
    insertaCompleta(origen.db(), Tabla::biologicos(), "GRSSA000120", "01", mes, anio, 2);
    insertaCompleta(origen.db(), Tabla::influenza(), kClues1, "01", mes, anio, 3);
    const Transferencia::Resultado r =
        Transferencia::envia(origen.db(), {QStringLiteral("01"), mes, anio, etiqueta});
    // An empty path reports the failed copy; incorpora_orden checks for it before using the file.
    // The copy is made while `origen` still exists, because the caller uses the file after that
    // database is gone.
    if (!copiaArchivo(r.ruta, copia))
        return {};
    return copia;
}

} // namespace

// Runs the CSV import and the incorporation of a transfer file against Guion. The data-driven
// tests compare the steps taken, the way the job ended and the rows really stored, then look at
// the job record left behind.
class TstTrabajos : public QObject
{
    Q_OBJECT
private slots:
    // After the file, the four booleans are simulacro, temporada, fallaRespaldo and sigue, in that
    // order; `false, false, true, true` is a real run whose backup fails and which goes on without
    // it.
    void importa_orden_data()
    {
        QTest::addColumn<QByteArray>("archivo");
        QTest::addColumn<bool>("simulacro");
        QTest::addColumn<bool>("temporada");
        QTest::addColumn<bool>("fallaRespaldo");
        QTest::addColumn<bool>("sigue");
        QTest::addColumn<QString>("pasos");
        QTest::addColumn<int>("fin");
        QTest::addColumn<int>("filas");
        const QByteArray sano = bio(kClues1) + bio(kClues2);
        const QByteArray mayo = bloque(Tabla::influenza(), kClues1, QStringLiteral("05"));
        using F = ImportaCsv::Fin;
        QTest::newRow("sano") << sano << false << false << false << false
                              << "revisa,respalda,registro y escribe" << int(F::Escrito) << 2;
        // The check still reports, hence "revisa", but the refusal comes before any question,
        // backup or write.
        QTest::newRow("con falla") << quitaLinea(sano, 300) << false << false << false << false
                                   << "revisa" << int(F::Rechazado) << 0;
        // An empty file is refused like a faulty one; it does not count as a successful import of
        // zero rows.
        QTest::newRow("vacío") << QByteArray() << false << false << false << false << "revisa"
                               << int(F::Rechazado) << 0;
        QTest::newRow("fuera de temporada, No") << mayo << false << false << false << false
                                                << "revisa,pregunta" << int(F::Cancelado) << 0;
        QTest::newRow("fuera de temporada, Sí")
            << mayo << false << true << false << false
            << "revisa,pregunta,respalda,registro y escribe" << int(F::Escrito) << 1;
        // A trial run reaches the write stage and ends as Escrito, yet it makes no backup, leaves
        // no record and stores no rows.
        QTest::newRow("simulacro") << sano << true << false << false << false
                                   << "revisa,escribe sin registro" << int(F::Escrito) << 0;
        QTest::newRow("respaldo que falla, No")
            << sano << false << false << true << false << "revisa,respalda,sin respaldo"
            << int(F::SinRespaldo) << 0;
        QTest::newRow("respaldo que falla, Sí")
            << sano << false << false << true << true
            << "revisa,respalda,sin respaldo,registro y escribe" << int(F::Escrito) << 2;
    }
    void importa_orden()
    {
        QFETCH(QByteArray, archivo);
        QFETCH(bool, simulacro);
        QFETCH(bool, temporada);
        QFETCH(bool, fallaRespaldo);
        QFETCH(bool, sigue);
        QFETCH(QString, pasos);
        QFETCH(int, fin);
        QFETCH(int, filas);
        BaseDePrueba base;
        Guion g;
        g.temporada = temporada;
        g.fallaRespaldo = fallaRespaldo;
        g.sigue = sigue;
        ImportaCsv::Opciones o;
        // The content is passed in memory through Archivo. The path serves here as the name that
        // the record must repeat.
        o.ruta = QStringLiteral("/tmp/archivo.csv");
        o.simulacro = simulacro;
        // The check logs into the same list as the hooks, so its place before them can be
        // compared.
        o.revisado = [&](const ImportaCsv::Revision &) { g.pasos << QStringLiteral("revisa"); };
        const ImportaCsv::Trabajo t = ImportaCsv::importa(
            base.almacen(), ImportaCsv::Archivo(archivo), o, g, [&](const ImportaCsv::Marcha &a) {
                // Only the write-stage report with row 0 counts as the start; without that test,
                // later row reports would add more steps.
                if (a.etapa == ImportaCsv::Etapa::Escritura && !a.fila)
                    g.escribe();
            });
        QCOMPARE(g.pasos.join(QLatin1Char(',')), pasos);
        QCOMPARE(int(t.fin), fin);
        // A case may write to either table, so both are counted.
        const int escritas =
            base.valor(QStringLiteral("SELECT COUNT(*) FROM TBL_BIOLOGICOS")).toInt() +
            base.valor(QStringLiteral("SELECT COUNT(*) FROM TBL_INFLUENZA")).toInt();
        QCOMPARE(escritas, filas);
        // The record stays, committed, until the process closes the database;
        // a job that wrote nothing leaves none.
        const std::optional<TrabajoEnCurso::Registro> r = TrabajoEnCurso::lee();
        // The test is on the rows and not on `fin`, because a trial run also ends as Escrito but
        // leaves no record.
        QCOMPARE(r.has_value(), filas > 0);
        if (r) {
            QVERIFY(r->confirmado);
            QCOMPARE(r->trabajo, QStringLiteral("importa"));
            QCOMPARE(r->archivo, o.ruta);
        }
        // Clears the record; otherwise the next data row would find it and log "respalda con
        // registro".
        TrabajoEnCurso::baseCerrada();
        QVERIFY(!TrabajoEnCurso::lee());
    }

    // The backup is made for real: the record left before the write names
    // it, and a process that keeps the database open sees the record go
    // right after the commit.
    void importa_registroNombraElRespaldo()
    {
        BaseDePrueba base;
        Guion g;
        g.respaldoReal = true;
        ImportaCsv::Opciones o;
        o.ruta = QStringLiteral("/tmp/archivo.csv");
        // With this set the job removes its own record after the commit, so the last check passes
        // without a call to baseCerrada.
        o.asienta = true;
        const ImportaCsv::Trabajo t =
            ImportaCsv::importa(base.almacen(), ImportaCsv::Archivo(bio(kClues1)), o, g,
                                [&](const ImportaCsv::Marcha &a) {
                                    if (a.etapa == ImportaCsv::Etapa::Escritura && !a.fila)
                                        g.escribe();
                                });
        QCOMPARE(int(t.fin), int(ImportaCsv::Fin::Escrito));
        QVERIFY(QFileInfo(t.respaldo).isFile());
        // Compares the path read from the record during the write with the one the job returns,
        // since the record itself is already gone.
        QCOMPARE(g.respaldoDelRegistro, t.respaldo);
        QVERIFY(!TrabajoEnCurso::lee());
    }

    // Six booleans come before the expected values. The check has no step of its own in this job,
    // so a refused file expects an empty list.
    void incorpora_orden_data()
    {
        QTest::addColumn<bool>("mayo"); // influenza outside the season
        QTest::addColumn<bool>("malo"); // a count that is no count
        QTest::addColumn<bool>("simulacro");
        QTest::addColumn<bool>("temporada");
        QTest::addColumn<bool>("fallaRespaldo");
        QTest::addColumn<bool>("sigue");
        QTest::addColumn<QString>("pasos");
        QTest::addColumn<int>("fin");
        QTest::addColumn<int>("filas");
        using F = Incorpora::Fin;
        QTest::newRow("sano") << false << false << false << false << false << false
                              << "respalda,registro y escribe" << int(F::Escrito) << 3;
        QTest::newRow("con falla")
            << false << true << false << false << false << false << "" << int(F::Rechazado) << 0;
        // The whole file is of May, routine rows included, and a No cancels all three rows, not
        // just the influenza one.
        QTest::newRow("fuera de temporada, No") << true << false << false << false << false << false
                                                << "pregunta" << int(F::Cancelado) << 0;
        QTest::newRow("fuera de temporada, Sí")
            << true << false << false << true << false << false
            << "pregunta,respalda,registro y escribe" << int(F::Escrito) << 3;
        QTest::newRow("simulacro") << false << false << true << false << false << false
                                   << "escribe sin registro" << int(F::Escrito) << 0;
        QTest::newRow("respaldo que falla, No")
            << false << false << false << false << true << false << "respalda,sin respaldo"
            << int(F::SinRespaldo) << 0;
        QTest::newRow("respaldo que falla, Sí")
            << false << false << false << false << true << true
            << "respalda,sin respaldo,registro y escribe" << int(F::Escrito) << 3;
    }
    void incorpora_orden()
    {
        QFETCH(bool, mayo);
        QFETCH(bool, malo);
        QFETCH(bool, simulacro);
        QFETCH(bool, temporada);
        QFETCH(bool, fallaRespaldo);
        QFETCH(bool, sigue);
        QFETCH(QString, pasos);
        QFETCH(int, fin);
        QFETCH(int, filas);
        QTemporaryDir fuera;
        const QString ruta =
            mayo ? archivoEnvio(fuera, QStringLiteral("05"), QStringLiteral("MAY2024"))
                 : archivoEnvio(fuera, QStringLiteral("03"), QStringLiteral("MAR2024"));
        QVERIFY(!ruta.isEmpty());
        // Puts a text that is not a number in the routine rows of the file, which the job must
        // refuse before asking or backing up.
        if (malo)
            alteraArchivo(ruta, {QStringLiteral("UPDATE TBL_BIOLOGICOSTMP SET VBC01 = 'x'")});
        BaseDePrueba base;
        Guion g;
        g.temporada = temporada;
        g.fallaRespaldo = fallaRespaldo;
        g.sigue = sigue;
        Incorpora::ArchivoEnvio archivo(ruta);
        Incorpora::OpcionesTrabajo o;
        o.ruta = ruta;
        o.simulacro = simulacro;
        // Lets only the first table started log the write, so the step appears once however many
        // tables follow.
        bool empezada = false;
        const Incorpora::Trabajo t = Incorpora::incorpora(
            base.almacen(), archivo.db(), o, g, [&](const Incorpora::Marcha &a) {
                if (a.paso == Incorpora::Paso::IniciaTabla && !empezada) {
                    empezada = true;
                    g.escribe();
                }
            });
        QCOMPARE(g.pasos.join(QLatin1Char(',')), pasos);
        QCOMPARE(int(t.fin), fin);
        // Only a faulty file carries a refusal; a cancelled job or a failed backup leaves it
        // unset.
        QCOMPARE(t.rechazo.has_value(), malo);
        const int escritas =
            base.valor(QStringLiteral("SELECT COUNT(*) FROM TBL_BIOLOGICOS")).toInt() +
            base.valor(QStringLiteral("SELECT COUNT(*) FROM TBL_INFLUENZA")).toInt();
        QCOMPARE(escritas, filas);
        const std::optional<TrabajoEnCurso::Registro> r = TrabajoEnCurso::lee();
        QCOMPARE(r.has_value(), filas > 0);
        if (r) {
            QVERIFY(r->confirmado);
            QCOMPARE(r->trabajo, QStringLiteral("incorpora"));
            QCOMPARE(r->archivo, ruta);
        }
        TrabajoEnCurso::baseCerrada();
    }
};

// Runs the tests under QCoreApplication, so no display is needed. The moc file is included below
// because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TstTrabajos)
#include "tst_trabajos.moc"
