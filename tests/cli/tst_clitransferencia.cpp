// virko-cli envia and incorpora, run as a user would: what they print, their
// exit codes, and the database and files they leave.

#include "apoyotransferencia.h"
#include "basedeprueba.h"
#include "core/platform/configuracion.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace
{

// Runs the built virko-cli as a child process on one prepared application folder and checks its
// output, its error text and its exit code. The first step fills two tables and closes the
// database, because the child has to attach the same file. corre() launches the program and
// gathers its results in a Corrida; filas() reads both tables back, so a test can compare them
// before and after a run. The send writes a transfer file holding the rows already stored, so
// incorporating it replaces them with equal ones and the comparison still holds.
struct Corrida {
    int codigo = -1;
    QString salida;
    QString errores;
};

} // namespace

class TstCliTransferencia : public QObject
{
    Q_OBJECT

    std::unique_ptr<BaseDePrueba> m_base;
    // Ends in a slash: archivo() appends "Envios/..." to it directly.
    QString m_carpeta;

    Corrida corre(QStringList args)
    {
        // Every run gets the test's folder, so it works on the prepared database and not on an
        // installed one.
        args << "--carpeta" << m_carpeta;
        QProcess p;
        p.start(QStringLiteral(VIRKO_DIR_BIN "/virko-cli"), args);
        if (!p.waitForFinished(60000))
            qWarning("virko-cli no terminó");
        // -1 marks a process that crashed, since exitCode() has no meaning then; the program's own
        // codes expected here are 0, 2 and 3.
        return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
                QString::fromUtf8(p.readAllStandardOutput()),
                QString::fromUtf8(p.readAllStandardError())};
    }

    // The rows as the database holds them (the session is opened and
    // closed again: one process at a time attaches the file).
    QStringList filas()
    {
        m_base->abre();
        // The rows are copied into a list before the session closes, biologicos first and
        // influenza after, so two calls give lists that compare directly.
        const QStringList r = instantanea(m_base->db(), Tabla::biologicos()) +
                              instantanea(m_base->db(), Tabla::influenza());
        m_base->cierra();
        return r;
    }

    QString archivo() const { return m_carpeta + "Envios/Biologico-DS01-MAR2024.FDB"; }

private slots:
    void initTestCase()
    {
        m_base = std::make_unique<BaseDePrueba>();
        const QSqlDatabase db = m_base->db();
        // Two rows of biologicos and one of influenza, all for March 2024: the source of the
        // counts 2 and 1 that the send and the incorporation print.
        insertaCompleta(db, Tabla::biologicos(), "GRSSA000110", "01", "03", "2024", 1);
        insertaCompleta(db, Tabla::biologicos(), "GRSSA000120", "01", "03", "2024", 2);
        insertaCompleta(db, Tabla::influenza(), "GRSSA000110", "01", "03", "2024", 3);
        m_carpeta = m_base->carpeta();
        // Without this close the first run would find the database held by the test.
        m_base->cierra();
    }
    void cleanupTestCase() { m_base.reset(); }

    void rechazos_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("mensaje");
        const QString tc = "TIERRA CALIENTE";
        // Ends the messages about a misused command line; a well-formed option with a value
        // outside its list gets no such hint.
        const QString ayuda = " Use virko-cli --help para ver las opciones.";
        QTest::newRow("jurisdicción de otro estado")
            << QStringList{"envia", "--jurisdiccion", "CUERNAVACA"}
            << "Debe seleccionar Jurisdiccion (\"CUERNAVACA\" no está en la lista).";
        QTest::newRow("año fuera de la lista")
            << QStringList{"envia", "--jurisdiccion", tc, "--anio", "2023"}
            << "Debe seleccionar Año (\"2023\" no está en la lista: 2024).";
        // Months are matched as written in the list: "MARZO" is accepted further down, "Marzo" is
        // refused.
        QTest::newRow("mes escrito de otra forma")
            << QStringList{"envia", "--jurisdiccion", tc, "--anio", "2024", "--mes", "Marzo"}
            << "Debe seleccionar Mes (\"Marzo\" no está en la lista).";
        QTest::newRow("envia con --simulacro")
            << QStringList{"envia", "--simulacro"}
            << "El trabajo envia no acepta la opción --simulacro." + ayuda;
        QTest::newRow("incorpora sin archivo")
            << QStringList{"incorpora"} << "Falta el archivo de envío que se incorpora." + ayuda;
        QTest::newRow("incorpora con dos archivos") << QStringList{"incorpora", "a.FDB", "b.FDB"}
                                                    << "Argumento inesperado: \"b.FDB\"." + ayuda;
        QTest::newRow("sinba con un archivo")
            << QStringList{"sinba", "a.FDB"} << "Argumento inesperado: \"a.FDB\"." + ayuda;
        // This path has 37 characters, fewer than the 40 a transfer file needs, yet the message is
        // about the missing file: existence is looked at before length.
        QTest::newRow("archivo que no existe")
            << QStringList{"incorpora", "/no/existe/Biologico-DS01-MAR2024.FDB"}
            << "No existe el archivo \"/no/existe/Biologico-DS01-MAR2024.FDB\".";
    }
    void rechazos()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, mensaje);
        const Corrida c = corre(args);
        // Code 2 is a refusal of the arguments. The message goes whole to the error output and the
        // normal output stays empty.
        QCOMPARE(c.codigo, 2);
        QCOMPARE(c.errores, mensaje + "\n");
        QCOMPARE(c.salida, QString());
    }

    // The steps depend on their order: the send creates the file that the short copy, the dry run
    // and the real incorporation then use.
    void envia_eIncorpora()
    {
        const QStringList antes = filas();
        Corrida c = corre(
            {"envia", "--jurisdiccion", "TIERRA CALIENTE", "--mes", "MARZO", "--anio", "2024"});
        QCOMPARE(c.errores, QString());
        QCOMPARE(c.codigo, 0);
        QCOMPARE(c.salida, "Archivo: " + archivo() + "\nBiologicos: 2\nInfluenza: 1\n");

        // A path shorter than 40 characters is no transfer file.
        QTemporaryDir corta(QDir::tempPath() + "/c-XXXXXX");
        const QString breve = corta.filePath("a.FDB");
        // With /tmp as temporary folder the path is 4 + 9 + 6 = 19 characters. The check stops the
        // test where a longer temporary folder would make the next refusal meaningless.
        QVERIFY(breve.size() < 40);
        // A copy of a good transfer file, so its path is what gets it refused.
        QVERIFY(copiaArchivo(archivo(), breve));
        c = corre({"incorpora", breve});
        QCOMPARE(c.codigo, 2);
        QVERIFY2(c.errores.startsWith("El nombre del Archivo de envío no es correcto"),
                 qPrintable(c.errores));

        c = corre({"incorpora", archivo(), "--simulacro"});
        QCOMPARE(c.errores, QString());
        QCOMPARE(c.codigo, 0);
        // The three keys are already in the database, hence 0 insertions and 2 + 1 replacements.
        QCOMPARE(c.salida, "Archivo: " + archivo() +
                               "\nBiologicos: 2 filas; se insertarían 0 y se reemplazarían 2"
                               "\nInfluenza: 1 filas; se insertarían 0 y se reemplazarían 1"
                               "\nSimulacro: la base de datos no se modificó.\n");
        QCOMPARE(filas(), antes);

        c = corre({"incorpora", archivo()});
        QCOMPARE(c.codigo, 0);
        // The backup made before, named last.
        const QString respaldo = c.salida.section("\nRespaldo previo: ", 1).trimmed();
        // The backup's name is taken from the output itself. If the label is missing, section()
        // gives an empty string, isFile() is false and the failure shows what was printed.
        QVERIFY2(QFileInfo(respaldo).isFile(), qPrintable(c.salida));
        QCOMPARE(c.salida, "Archivo: " + archivo() +
                               "\nBiologicos: 2 filas; 0 insertadas, 2 reemplazadas"
                               "\nInfluenza: 1 filas; 0 insertadas, 1 reemplazadas"
                               "\nRespaldo previo: " +
                               respaldo + "\n");
        // The real run did write, but each row was replaced by its own copy.
        QCOMPARE(filas(), antes);
    }

    // Influenza of months outside the season is incorporated and named; a
    // row whose key is not its own unit-month refuses the whole file.
    void incorpora_fueraDeTemporadaYFilaAjena_data()
    {
        // cambio is the SQL applied to the transfer file before the run; %1 in salida stands for
        // the file's path, known once the test has its folder.
        QTest::addColumn<QString>("cambio");
        QTest::addColumn<int>("codigo");
        QTest::addColumn<QString>("salida");
        QTest::addColumn<QString>("errores");
        // Month and key change together, so the key still agrees with its columns.
        // GRSSA000110-05-2024 is not in the database, which turns the replacement into 1
        // insertion.
        QTest::newRow("influenza de mayo")
            << "UPDATE TBL_INFLUENZATMP SET MES = '05', ID_UNIDAD = CLUES || '-05-2024'" << 0
            << "Archivo: %1\nBiologicos: 2 filas; se insertarían 0 y se reemplazarían 2"
               "\nInfluenza: 1 filas; se insertarían 1 y se reemplazarían 0"
               "\nInfluenza de meses fuera de la temporada (MAYO): 1 unidad-mes se escribiría: "
               "GRSSA000110-05-2024\nSimulacro: la base de datos no se modificó.\n"
            << QString();
        // The key alone changes: the row of GRSSA000120 now carries that of GRSSA000110. The dry
        // run refuses it with code 3, as a fault of the file's contents and not of the arguments.
        QTest::newRow("clave de otra unidad-mes")
            << "UPDATE TBL_BIOLOGICOSTMP SET ID_UNIDAD = 'GRSSA000110-03-2024' WHERE CLUES = "
               "'GRSSA000120'"
            << 3 << QString()
            << "La tabla TBL_BIOLOGICOSTMP del archivo de envío tiene en la fila 2 el ID_UNIDAD "
               "\"GRSSA000110-03-2024\", que no es CLUES-MES-ANNIO de sus columnas "
               "(\"GRSSA000120-03-2024\"). No se incorporó ningún registro.\n";
    }
    void incorpora_fueraDeTemporadaYFilaAjena()
    {
        QFETCH(QString, cambio);
        QFETCH(int, codigo);
        QFETCH(QString, salida);
        QFETCH(QString, errores);
        QTemporaryDir dir;
        // The part below the temporary folder already has 44 characters, so the length rule can't
        // be what refuses the file.
        const QString ruta = dir.filePath("una-carpeta-larga/Biologico-DS01-MAR2024.FDB");
        QDir().mkpath(QFileInfo(ruta).path());
        {
            // The file as a send of this installation writes it.
            BaseDePrueba origen;
            // The same three rows as the shared database, in a database of their own that is gone
            // before the program runs.
            insertaCompleta(origen.db(), Tabla::biologicos(), "GRSSA000110", "01", "03", "2024", 1);
            insertaCompleta(origen.db(), Tabla::biologicos(), "GRSSA000120", "01", "03", "2024", 2);
            insertaCompleta(origen.db(), Tabla::influenza(), "GRSSA000110", "01", "03", "2024", 3);
            QVERIFY(copiaArchivo(
                Transferencia::envia(origen.db(), {"01", "03", "2024", "MAR2024"}).ruta, ruta));
            // The change goes to the copy, after the send, so the send itself works on consistent
            // rows.
            alteraArchivo(ruta, {cambio});
        }
        const QStringList antes = filas();
        const Corrida c = corre({"incorpora", ruta, "--simulacro"});
        QCOMPARE(c.errores, errores);
        // In the refused case salida is empty and the replacement does nothing.
        QCOMPARE(c.salida, salida.replace("%1", ruta));
        QCOMPARE(c.codigo, codigo);
        QCOMPARE(filas(), antes);
    }

    void incorpora_archivoDanado()
    {
        QTemporaryDir dir;
        // Long folder and regular name again: the file has to get past the path check for its
        // contents to be read.
        const QString ruta = dir.filePath("otra-carpeta-larga/Biologico-DS01-MAR2024.FDB");
        QDir().mkpath(QFileInfo(ruta).path());
        QFile f(ruta);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(20000, 'z'));
        // Closing puts the bytes on disk before the child opens the file.
        f.close();
        const QStringList antes = filas();
        const Corrida c = corre({"incorpora", ruta});
        // 3 and not 2: the arguments are good, the file is not.
        QCOMPARE(c.codigo, 3);
        QVERIFY2(c.errores.startsWith("El archivo \"" + ruta +
                                      "\" no es una base de datos de envío o está dañado: "),
                 qPrintable(c.errores));
        QCOMPARE(c.salida, QString());
        // This run has no --simulacro, so equal rows show that the refusal came before any change
        // to them.
        QCOMPARE(filas(), antes);
    }
};

// Needs no display: it runs with a QCoreApplication. The .moc below is included because the
// Q_OBJECT class lives in this source file.
QTEST_GUILESS_MAIN(TstCliTransferencia)
#include "tst_clitransferencia.moc"
