// virko-cli historial and virko-cli deshace on a small history: the entries
// as CSV with each filter, an import's batch undone with its conflict
// listed, and the refusals of the line.

#include "basedeprueba.h"
#include "escribefilas.h"

#include "core/model/almacenunidades.h"
#include "core/model/capturaunidad.h"
#include "core/model/historial.h"

#include <QProcess>
#include <QtTest>

namespace
{
// A process that did not exit normally is reported as -1, a code that no check here expects, so a
// crash can't pass for one of the refusals, which exit with 2.
struct Corrida {
    int codigo = -1;
    QString salida, errores;
};

// The unit-month that the capture creates and the import then changes. It is spelled as the
// history prints it, CLUES-month-year, so the rows can compare it with the CSV as it stands.
const QString kId = QStringLiteral("GRSSA000110-03-2024");

// Two rows made with the same clues differ just in their first count, so a replacement of one by
// the other gives a single "cambio" entry. The date in April 2024 belongs to the row; the entries
// of the history carry the day the test runs.
Filas::Fila fila(const QString &clues, const QString &primero)
{
    return filaDePrueba(clues, QStringLiteral("03"), primero, QStringLiteral("1"), QStringLiteral("I"),
                        QDateTime(QDate(2024, 4, 2), QTime(9, 0)));
}
} // namespace

// Each test starts from its own database: init writes a capture and an import and closes the file,
// corre runs the console on that folder, and cleanup drops it. That lets deshaceConConflicto alter
// the data without touching what the other tests expect. A test that opens the database itself
// must close it again before the next corre.
class TstCliHistorial : public QObject
{
    Q_OBJECT

    std::unique_ptr<BaseDePrueba> m_base;
    // The number of the import's batch, set afresh by init. It is what deshace takes on its line.
    qint64 m_importacion = 0;

    Corrida corre(QStringList args)
    {
        args << QStringLiteral("--carpeta") << m_base->carpeta();
        QProcess p;
        p.start(QStringLiteral(VIRKO_DIR_BIN "/virko-cli"), args);
        if (!p.waitForFinished(60000))
            qWarning("virko-cli no terminó");
        // The exit code counts only after a normal exit. Both outputs are decoded as UTF-8 because
        // the checks look for accented words such as "importación".
        return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
                QString::fromUtf8(p.readAllStandardOutput()),
                QString::fromUtf8(p.readAllStandardError())};
    }

private slots:
    // A capture of GRSSA000110's March, then an import that changes its
    // first count and creates GRSSA000120's.
    void init()
    {
        m_base = std::make_unique<BaseDePrueba>();
        {
            AlmacenUnidades::Lote l(m_base->almacen(), {Historial::kCaptura, {}});
            // The capture inserts a new row with a first count of 5. When the import replaces it
            // with 9, the history gets "cambio,5,9"; the import's row for GRSSA000120 replaces
            // nothing, so it appears as "alta" with both values empty.
            l.inserta(Tabla::biologicos(), fila(QStringLiteral("GRSSA000110"), QStringLiteral("5")));
            l.confirma();
        }
        AlmacenUnidades::Lote l(m_base->almacen(),
                                {Historial::kImportacion, QStringLiteral("marzo.csv")});
        l.reemplaza(Tabla::biologicos(), fila(QStringLiteral("GRSSA000110"), QStringLiteral("9")));
        l.reemplaza(Tabla::biologicos(), fila(QStringLiteral("GRSSA000120"), QStringLiteral("3")));
        l.confirma();
        m_importacion = l.numero();
        m_base->cierra(); // the console opens the file itself
    }
    void cleanup() { m_base.reset(); }

    void filtros_data()
    {
        QTest::addColumn<QStringList>("opciones");
        QTest::addColumn<QStringList>("renglones"); // ID_UNIDAD,QUE,DE,A of each entry
        // The newest come first: the import's change, the import's new unit-month, then the
        // capture's. The rows below pick from this list by position, so a new entry in init means
        // revising at(0), at(2) and mid(0, 2).
        const QStringList todo{kId + ",cambio,5,9", "GRSSA000120-03-2024,alta,,",
                               kId + ",alta,,"};
        QTest::newRow("todo") << QStringList{} << todo;
        // The identifier goes in lower case and must still match. Positions 0 and 2 are the two
        // entries of GRSSA000110, the change and its creation; the one left out is GRSSA000120's.
        QTest::newRow("unidad") << QStringList{"--unidad", kId.toLower()}
                                << QStringList{todo.at(0), todo.at(2)};
        // "importacion" has to find the origin even though the accent is missing. The first two
        // entries are the import's; the capture's is filtered out.
        QTest::newRow("origen sin acento") << QStringList{"--origen", "importacion"}
                                           << todo.mid(0, 2);
        QTest::newRow("jurisdiccion por nombre") << QStringList{"--jurisdiccion", "TIERRA CALIENTE"}
                                                 << todo;
        QTest::newRow("otra jurisdicción") << QStringList{"--jurisdiccion", "NORTE"} << QStringList{};
        QTest::newRow("usuario") << QStringList{"--usuario", Historial::usuarioDelSistema()} << todo;
        QTest::newRow("otro usuario") << QStringList{"--usuario", "NADIE"} << QStringList{};
        // The entries are dated when init writes them, so a limit of yesterday leaves none,
        // whatever the 2024 date of the rows. This row writes the day as dd/MM/yyyy and the next
        // as yyyy-MM-dd: both forms must be accepted.
        QTest::newRow("hasta ayer")
            << QStringList{"--hasta", QDate::currentDate().addDays(-1).toString("dd/MM/yyyy")}
            << QStringList{};
        QTest::newRow("desde hoy")
            << QStringList{"--desde", QDate::currentDate().toString("yyyy-MM-dd")} << todo;
    }
    void filtros()
    {
        QFETCH(QStringList, opciones);
        QFETCH(QStringList, renglones);
        const Corrida r = corre(QStringList{"historial", "--csv"} + opciones);
        // A filter that matches nothing is told apart by its exit code: 1, with "No hay cambios"
        // on the error output, against 0 when there are entries and 2 for a line that is refused.
        QCOMPARE(r.codigo, renglones.isEmpty() ? 1 : 0);
        QStringList lineas = r.salida.split(u'\n', Qt::SkipEmptyParts);
        if (renglones.isEmpty()) {
            QVERIFY2(r.errores.contains("No hay cambios"), qPrintable(r.errores));
            return;
        }
        // takeFirst also removes the title, so the loop below sees entries alone.
        QVERIFY(lineas.takeFirst().startsWith("FECHA,LOTE,USUARIO,EQUIPO,ORIGEN,UNIDAD-MES"));
        QStringList vistos;
        for (const QString &l : lineas) {
            // A plain split is enough while no field up to the eleventh holds a comma. Counting
            // from 0, column 5 is the unit-month, and 8, 9 and 10 are what happened, the old value
            // and the new one. The change therefore comes out as "GRSSA000110-03-2024,cambio,5,9".
            const QStringList c = l.split(u',');
            vistos << QStringList{c.at(5), c.at(8), c.at(9), c.at(10)}.join(u',');
        }
        QCOMPARE(vistos, renglones);
    }

    void textoYRechazos()
    {
        const Corrida t = corre({"historial", "--unidad", kId});
        QCOMPARE(t.codigo, 0);
        // Without --csv the answer is text, headed by the day the history starts. Here that is
        // today, because init has just written the first entry.
        QVERIFY(t.salida.startsWith("historial desde " +
                                    QDate::currentDate().toString("dd/MM/yyyy") + "\n"));
        QVERIFY2(t.salida.contains("(nada)"), qPrintable(t.salida));
        QVERIFY(t.salida.contains("importación CSV marzo.csv"));
        // Every one of these must end with 2 and say something on the error output: a day that is
        // not in the calendar, an unknown origin, an unknown jurisdiction, a batch that is not a
        // number, one that does not exist, and the number just before the import's.
        for (const QStringList &mal :
             {QStringList{"historial", "--desde", "31/02/2024"},
              QStringList{"historial", "--origen", "fax"},
              QStringList{"historial", "--jurisdiccion", "ATLANTIDA"},
              QStringList{"deshace", "uno"}, QStringList{"deshace", "999"},
              QStringList{"deshace", QString::number(m_importacion - 1)}}) {
            const Corrida r = corre(mal);
            QVERIFY2(r.codigo == 2 && !r.errores.isEmpty(), qPrintable(mal.join(' ') + r.errores));
        }
    }

    void deshaceConConflicto()
    {
        const QString lote = QString::number(m_importacion);
        // The simulation announces both effects of undoing the import: the count of GRSSA000110
        // goes back from 9 to 5 and the unit-month of GRSSA000120 is removed. It must not mark the
        // batch as undone, since the real run below still has to work.
        const Corrida s = corre({"deshace", lote, "--simulacro"});
        QCOMPARE(s.codigo, 0);
        QVERIFY2(s.salida.contains("1 conteo a su valor anterior, 1 unidad-mes quitada"),
                 qPrintable(s.salida));
        // A clerk changes the unit-month the import created.
        m_base->abre();
        // The change is made with SQL and not through a Lote. The batch left 3 in this count and
        // the table now holds 4, which is the difference that deshace has to notice.
        m_base->ejecuta(QStringLiteral("UPDATE TBL_BIOLOGICOS SET %1 = '4' WHERE CLUES = "
                                       "'GRSSA000120'")
                            .arg(Tabla::biologicos().conteos().first()));
        m_base->cierra();
        const Corrida d = corre({"deshace", lote});
        QCOMPARE(d.codigo, 0);
        // A verified backup first, as before an import.
        QVERIFY2(d.salida.contains("\nRespaldo previo: "), qPrintable(d.salida));
        // The count of GRSSA000110 still goes back, but the unit-month changed since is kept, so
        // the second figure drops from 1 to 0. A conflict does not fail the run: the code is 0 and
        // the conflict is listed with both values.
        QVERIFY2(d.salida.contains("1 conteo a su valor anterior, 0 unidades-mes quitadas"),
                 qPrintable(d.salida));
        QVERIFY2(d.salida.contains("GRSSA000120-03-2024 TBL_BIOLOGICOS " +
                                   Tabla::biologicos().conteos().first() + ": del lote 3, hoy 4"),
                 qPrintable(d.salida));
        // A batch can be undone once, even if a conflict left part of it in place.
        const Corrida otra = corre({"deshace", lote});
        QCOMPARE(otra.codigo, 2);
        QVERIFY2(otra.errores.contains("ya se deshizo"), qPrintable(otra.errores));
        const Corrida h = corre({"historial", "--csv", "--origen", "deshacer"});
        QCOMPARE(h.salida.count(u'\n'), 2); // the title and the count put back
        QVERIFY(h.salida.contains(",deshacer lote " + lote + ","));
    }
};

QTEST_GUILESS_MAIN(TstCliHistorial)
#include "tst_clihistorial.moc"
