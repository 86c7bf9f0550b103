// virko-cli calidad and virko-cli metas importa on a small year: the table
// as CSV, the workbook, the refusals of the line, and the targets' import
// with its refusal naming the line.

#include "basedeprueba.h"
#include "leelibro.h"
#include "muestra.h"

#include <QFile>
#include <QProcess>
#include <QtTest>

namespace
{
// What one run of the console left: its exit code and both output streams. The tests expect 0 for
// success and 2 for a refused line.
struct Corrida {
    int codigo = -1;
    QString salida, errores;
};
} // namespace

// Runs the real virko-cli as a separate process against a database made anew for each test, and
// checks exit codes, output and the files it writes.
class TstCliCalidad : public QObject
{
    Q_OBJECT

    std::unique_ptr<BaseDePrueba> m_base;

    // Adds the test's own folder to each line, so the console works on that database and not on an
    // installed one.
    Corrida corre(QStringList args)
    {
        args << QStringLiteral("--carpeta") << m_base->carpeta();
        QProcess p;
        p.start(QStringLiteral(VIRKO_DIR_BIN "/virko-cli"), args);
        if (!p.waitForFinished(60000))
            qWarning("virko-cli no terminó");
        // A crash is reported as -1, which can't be mistaken for either expected code.
        return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
                QString::fromUtf8(p.readAllStandardOutput()),
                QString::fromUtf8(p.readAllStandardError())};
    }

    // QVERIFY returns only from this helper, so after a failure to open the file the test is
    // marked as failed but still goes on. The file is closed on return, before the console reads
    // it.
    void escribe(const QString &nombre, const QByteArray &bytes)
    {
        QFile f(m_base->carpeta() + nombre);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }

private slots:
    void init()
    {
        m_base = std::make_unique<BaseDePrueba>();
        const QString t = QStringLiteral("TBL_BIOLOGICOS");
        // The two rows add up to 38, 40 and 41 for the three doses: 20 + 18, 10 + 30 and 5 + 36.
        // The third dose ends above the first, which is the problem the tests look for.
        insertaFila(*m_base, t, "GRSSA000110", "01", "01", "2024", "VAC67, VAC68, VAC69",
                    "'20', '10', '5'");
        insertaFila(*m_base, t, "GRSSA000110", "01", "02", "2024", "VAC67, VAC68, VAC69",
                    "'18', '30', '36'");
        m_base->cierra(); // the console opens the file itself
    }
    void cleanup() { m_base.reset(); }

    void tablaCsvYLibro()
    {
        const QStringList base{"calidad", "--jurisdiccion", "TIERRA CALIENTE", "--anio", "2024",
                               "--hasta", "MARZO"};
        const Corrida c = corre(base + QStringList{"--csv"});
        QCOMPARE(c.codigo, 0);
        // The dropout is (38 - 41) / 38 = -7.9 %, negative because more last doses than first ones
        // were given.
        QVERIFY2(c.salida.contains("GRSSA000110,CENTRO DE SALUD RURAL TANGANHUATO,"
                                   "\"Hexavalente acelular, Total: 1ª → 3ª\",38,41,-7.9 %,"
                                   "Datos: 3ª (41) mayor que 1ª (38)\n"),
                 qPrintable(c.salida));
        QVERIFY(c.salida.startsWith("CLUES,Unidad,Serie,Primera,Última,Abandono,Problema\n"));
        const Corrida texto = corre(base + QStringList{"--unidad", "GRSSA000110"});
        QCOMPARE(texto.codigo, 0);
        QVERIFY(texto.salida.startsWith("1 unidades en operación; 1 con dosis que no cuadran"));
        // No targets were imported in this test, so the text says what coverage needs.
        QVERIFY(texto.salida.contains("La cobertura necesita las metas de población"));

        const QString libro = m_base->carpeta() + "calidad.xls";
        const Corrida x = corre(base + QStringList{"--salida", libro});
        QCOMPARE(x.codigo, 0);
        // Row 0 of the sheet is the title and row 1 the column headings.
        const QJsonArray filas = leeLibro(libro).at(0).toObject().value("filas").toArray();
        QVERIFY(filas.at(0).toArray().at(0).toString().startsWith(
            "Calidad de Datos - Jurisdicción: TIERRA CALIENTE - Año: 2024 - Hasta: MARZO"));
        QCOMPARE(filas.at(1).toArray().at(4).toString(), "Dosis que no cuadran");
        // The same line gave 0 a moment ago; now that the workbook is there it is refused instead
        // of written over.
        QCOMPARE(corre(base + QStringList{"--salida", libro}).codigo, 2); // exists
    }

    // Each row is a line the console must refuse, with the words its error must contain. b leaves
    // out --hasta, so that each row can give its own.
    void rechazos_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("error");
        const QStringList b{"calidad", "--anio", "2024"};
        QTest::newRow("mes") << b + QStringList{"--hasta", "MARZ"}
                             << "Debe seleccionar un mes (\"MARZ\" no está en la lista).";
        // The message lists only 2024 because that is the year of the rows init inserted.
        QTest::newRow("año") << QStringList{"calidad", "--anio", "2023", "--hasta", "MARZO"}
                             << "Debe seleccionar un año (años de la instalación: 2024).";
        QTest::newRow("unidad") << b + QStringList{"--hasta",         "MARZO",    "--jurisdiccion",
                                                   "TIERRA CALIENTE", "--unidad", "GRSSA000220"}
                                << "La CLUES \"GRSSA000220\" no está en la lista de la "
                                   "jurisdicción TIERRA CALIENTE.";
        QTest::newRow("csv y libro")
            << b + QStringList{"--hasta", "MARZO", "--csv", "--salida", "x.xls"}
            << "Use --csv o --salida, no las dos.";
        QTest::newRow("acción") << QStringList{"metas", "borra", "x.csv"}
                                << "Acción desconocida: \"borra\".";
        QTest::newRow("sin archivo")
            << QStringList{"metas"} << "Falta la acción (importa) y el archivo de metas.";
    }
    // Looks for the message on the error stream, and only as a part of it, so other text around it
    // does not matter.
    void rechazos()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, error);
        const Corrida c = corre(args);
        QCOMPARE(c.codigo, 2);
        QVERIFY2(c.errores.contains(error), qPrintable(c.errores));
    }

    void metasImporta()
    {
        escribe("malas.csv", "CLUES,ANIO,MENORES_DE_1,DE_1_ANIO\nGRSSA000110,2024,120,110\n"
                             "GRSSA000110,2024,1,1\n");
        const Corrida mala = corre({"metas", "importa", m_base->carpeta() + "malas.csv"});
        QCOMPARE(mala.codigo, 2);
        QVERIFY2(mala.errores.contains("Línea 3: la CLUES GRSSA000110 y el año 2024 ya están en "
                                       "la línea 2."),
                 qPrintable(mala.errores));
        escribe("metas.csv", "CLUES,ANIO,MENORES_DE_1,DE_1_ANIO\nGRSSA000110,2024,120,110\n");
        const Corrida buena = corre({"metas", "importa", m_base->carpeta() + "metas.csv"});
        QCOMPARE(buena.codigo, 0);
        // One new target fits a refused file that stored nothing, since it held this same unit and
        // year.
        QVERIFY(buena.salida.contains("Metas nuevas: 1\n"));
        const Corrida c = corre({"calidad", "--anio", "2024", "--hasta", "MARZO", "--csv"});
        // Coverage uses the part of the yearly target up to March: 120 * 3 / 12 = 30, so 38 / 30
        // gives 126.7 % and 41 / 30 gives 136.7 %.
        QVERIFY2(c.salida.contains("38,41,-7.9 %,126.7 %,136.7 %,"), qPrintable(c.salida));
    }
};

// Makes an application object without a GUI, so the test needs no display.
QTEST_GUILESS_MAIN(TstCliCalidad)
#include "tst_clicalidad.moc"
