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

// What one run of the program left behind, filled by corre(). A codigo of -1 marks a crash, and no
// test expects it, so a crash cannot pass for one of the program's own exit codes.
struct Corrida {
    int codigo = -1;
    QString salida;
    QString errores;
};

} // namespace

// Runs the real executable as a child process against one database shared by the whole class, then
// compares its exit code, its two outputs and the table contents. The pattern in most tests is
// filas(), corre(), filas(): equal snapshots show that the run left the rows as they were. The
// session on the shared database must stay closed while the child runs, so initTestCase() closes
// it after seeding and filas() reopens it only for its own reading.
class TstCliTransferencia : public QObject
{
    Q_OBJECT

    std::unique_ptr<BaseDePrueba> m_base;
    // Data folder handed to the program with --carpeta. It must end in a separator, because
    // archivo() appends "Envios/" to it directly.
    QString m_carpeta;

    // Runs virko-cli with the given arguments on the shared data folder and blocks for up to 60
    // seconds. The arguments come in by value, so the added --carpeta does not reach the caller's
    // list; avanceEnTerminal() relies on that when it uses the same list again.
    Corrida corre(QStringList args)
    {
        args << "--carpeta" << m_carpeta;
        QProcess p;
        p.start(QStringLiteral(VIRKO_DIR_BIN "/virko-cli"), args);
        if (!p.waitForFinished(60000))
            qWarning("virko-cli no terminó");
        // An exit code means something only after a normal exit, so a crash is turned into -1.
        return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
                QString::fromUtf8(p.readAllStandardOutput()),
                QString::fromUtf8(p.readAllStandardError())};
    }

    // The rows as the database holds them (the session is opened and
    // closed again: one process at a time attaches the file).
    QStringList filas()
    {
        m_base->abre();
        // Both tables go into one list in a fixed order, so a single comparison notices a change
        // in either.
        const QStringList r = instantanea(m_base->db(), Tabla::biologicos()) +
                              instantanea(m_base->db(), Tabla::influenza());
        m_base->cierra();
        return r;
    }

    // Where envia leaves the file for jurisdiction 01, March 2024. The file exists only once that
    // job has run; envia_eIncorpora() uses the path first as expected output and then as input.
    QString archivo() const { return m_carpeta + "Envios/Biologico-DS01-MAR2024.FDB"; }

private slots:
    void initTestCase()
    {
        m_base = std::make_unique<BaseDePrueba>();
        const QSqlDatabase db = m_base->db();
        // These rows set the numbers the tests expect: two biologicos and one influenza give
        // "Biologicos: 2" and "Influenza: 1". A row added here changes those counts and the
        // snapshots.
        insertaCompleta(db, Tabla::biologicos(), "GRSSA000110", "01", "03", "2024", 1);
        insertaCompleta(db, Tabla::biologicos(), "GRSSA000120", "01", "03", "2024", 2);
        insertaCompleta(db, Tabla::influenza(), "GRSSA000110", "01", "03", "2024", 3);
        m_carpeta = m_base->carpeta();
        m_base->cierra();
    }
    // Destroys the database at the end of the run instead of leaving it to the destructor of the
    // test object.
    void cleanupTestCase() { m_base.reset(); }

    // Each row has one mistake to be named, with the arguments before it valid where order
    // matters: the wrong year comes with a good jurisdiction, and the wrong month with a good
    // jurisdiction and year. Messages that end in the help hint are about the shape of the command
    // line; the others are about a value.
    void rechazos_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("mensaje");
        const QString tc = "TIERRA CALIENTE";
        const QString ayuda = " Use virko-cli --help para ver las opciones.";
        QTest::newRow("jurisdicción de otro estado")
            << QStringList{"envia", "--jurisdiccion", "CUERNAVACA"}
            << "Debe seleccionar Jurisdiccion (\"CUERNAVACA\" no está en la lista).";
        // The seeded rows are all of 2024, and that is the one year the message offers.
        QTest::newRow("año fuera de la lista")
            << QStringList{"envia", "--jurisdiccion", tc, "--anio", "2023"}
            << "Debe seleccionar Año (\"2023\" no está en la lista: 2024).";
        // Months match by exact spelling: envia_eIncorpora() passes "MARZO" and is accepted, while
        // "Marzo" is refused.
        QTest::newRow("mes escrito de otra forma")
            << QStringList{"envia", "--jurisdiccion", tc, "--anio", "2024", "--mes", "Marzo"}
            << "Debe seleccionar Mes (\"Marzo\" no está en la lista).";
        // The jurisdiction is missing here too, yet the message is about the option, so options a
        // job does not take are refused before its missing values are reported.
        QTest::newRow("envia con --simulacro")
            << QStringList{"envia", "--simulacro"}
            << "El trabajo envia no acepta la opción --simulacro." + ayuda;
        QTest::newRow("incorpora sin archivo")
            << QStringList{"incorpora"} << "Falta el archivo de envío que se incorpora." + ayuda;
        // Neither file exists, and the complaint is still about the extra argument: the count is
        // checked before the disk is looked at.
        QTest::newRow("incorpora con dos archivos") << QStringList{"incorpora", "a.FDB", "b.FDB"}
                                                    << "Argumento inesperado: \"b.FDB\"." + ayuda;
        QTest::newRow("sinba con un archivo")
            << QStringList{"sinba", "a.FDB"} << "Argumento inesperado: \"a.FDB\"." + ayuda;
        // This path has 37 characters, fewer than the 40 a transfer file needs, and still gets the
        // "no existe" message. Existence is therefore checked before length.
        QTest::newRow("archivo que no existe")
            << QStringList{"incorpora", "/no/existe/Biologico-DS01-MAR2024.FDB"}
            << "No existe el archivo \"/no/existe/Biologico-DS01-MAR2024.FDB\".";
    }
    void rechazos()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, mensaje);
        const Corrida c = corre(args);
        QCOMPARE(c.codigo, 2);
        // The whole error output is compared, so even one extra warning line from the program
        // fails the row.
        QCOMPARE(c.errores, mensaje + "\n");
        QCOMPARE(c.salida, QString());
    }

    // A round trip whose steps depend on their order: envia writes archivo(), and the later steps
    // read it. The file holds the same rows as the database, so incorporating it replaces them
    // with equal values and the snapshot taken first must still match at the end.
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
        // With /tmp as the temporary folder this path has 19 characters: 4, plus 9 for "/c-" and
        // its six random characters, plus 6 for "/a.FDB". The check below stops the test where a
        // longer temporary folder would make the case meaningless.
        const QString breve = corta.filePath("a.FDB");
        QVERIFY(breve.size() < 40);
        QVERIFY(copiaArchivo(archivo(), breve));
        // The copy has the content of a good transfer file, so only its path can be the reason for
        // the refusal. The exit code is 2, as for wrong arguments.
        c = corre({"incorpora", breve});
        QCOMPARE(c.codigo, 2);
        QVERIFY2(c.errores.startsWith("El nombre del Archivo de envío no es correcto"),
                 qPrintable(c.errores));

        // A dry run reports in the conditional what it would do. The three rows are already in the
        // database, so nothing would be inserted and all would be replaced.
        c = corre({"incorpora", archivo(), "--simulacro"});
        QCOMPARE(c.errores, QString());
        QCOMPARE(c.codigo, 0);
        QCOMPARE(c.salida, "Archivo: " + archivo() +
                               "\nBiologicos: 2 filas; se insertarían 0 y se reemplazarían 2"
                               "\nInfluenza: 1 filas; se insertarían 0 y se reemplazarían 1"
                               "\nSimulacro: la base de datos no se modificó.\n");
        QCOMPARE(filas(), antes);

        c = corre({"incorpora", archivo()});
        QCOMPARE(c.codigo, 0);
        // The backup made before, named last.
        const QString respaldo = c.salida.section("\nRespaldo previo: ", 1).trimmed();
        // If the marker were missing from the output, section() would give an empty string and
        // this check would fail. The backup's path is read from the output and put back into the
        // expected text below, so the rest can be compared exactly.
        QVERIFY2(QFileInfo(respaldo).isFile(), qPrintable(c.salida));
        QCOMPARE(c.salida, "Archivo: " + archivo() +
                               "\nBiologicos: 2 filas; 0 insertadas, 2 reemplazadas"
                               "\nInfluenza: 1 filas; 0 insertadas, 1 reemplazadas"
                               // The same rows again: nothing for the change history.
                               "\nHistorial: sin cambios"
                               "\nRespaldo previo: " +
                               respaldo + "\n");
        QCOMPARE(filas(), antes);
    }

    // Influenza of months outside the season is incorporated and named; a
    // row whose key is not its own unit-month refuses the whole file.
    void incorpora_fueraDeTemporadaYFilaAjena_data()
    {
        // In salida and errores, "%1" stands for the path of the file, known only once the test
        // has made its temporary folder. cambio holds SQL run on the transfer file, with several
        // statements separated by "; ".
        QTest::addColumn<QString>("cambio");
        QTest::addColumn<int>("codigo");
        QTest::addColumn<QString>("salida");
        QTest::addColumn<QString>("errores");
        // The key is rebuilt along with the month, so the row stays consistent with itself. The
        // shared database has no GRSSA000110-05-2024, which is why this row counts as an insertion
        // while the biologicos stay replacements.
        QTest::newRow("influenza de mayo")
            << "UPDATE TBL_INFLUENZATMP SET MES = '05', ID_UNIDAD = CLUES || '-05-2024'" << 0
            << "Archivo: %1\nBiologicos: 2 filas; se insertarían 0 y se reemplazarían 2"
               "\nInfluenza: 1 filas; se insertarían 1 y se reemplazarían 0"
               "\nInfluenza de meses fuera de la temporada (MAYO): 1 unidad-mes se escribiría: "
               "GRSSA000110-05-2024\nSimulacro: la base de datos no se modificó.\n"
            << QString();
        QTest::newRow("clave de otra unidad-mes")
            << "UPDATE TBL_BIOLOGICOSTMP SET ID_UNIDAD = 'GRSSA000110-03-2024' WHERE CLUES = "
               "'GRSSA000120'"
            << 3 << QString()
            << "La tabla TBL_BIOLOGICOSTMP del archivo de envío tiene en la fila 2 el ID_UNIDAD "
               "\"GRSSA000110-03-2024\", que no es CLUES-MES-ANNIO de sus columnas "
               "(\"GRSSA000120-03-2024\"). No se incorporó ningún registro.\n";
        // Rows that would land in the wrong place.
        const QString ins = "INSERT INTO TBL_BIOLOGICOSTMP (ID_UNIDAD, CLUES, JS, MPO, MES, "
                            "ANNIO, MODIFICADO) VALUES ";
        const QString nada = " No se incorporó ningún registro.\n";
        // The file starts with two biologicos rows, so a row added by cambio is reported as row 3.
        const QString fila3 = "La tabla TBL_BIOLOGICOSTMP del archivo de envío tiene en la fila 3 ";
        // Only JS is altered; the key still matches its columns, so the row gets as far as the
        // comparison with the catalogue.
        QTest::newRow("JS cambiado")
            << "UPDATE TBL_BIOLOGICOSTMP SET JS = '02' WHERE CLUES = 'GRSSA000120'" << 3
            << QString()
            << "La tabla TBL_BIOLOGICOSTMP del archivo de envío tiene en la fila 2 (ID_UNIDAD "
               "\"GRSSA000120-03-2024\") JS \"02\" y MPO \"050\", y el catálogo da a la CLUES "
               "\"GRSSA000120\" JS \"01\" y MPO \"050\"." +
                   nada;
        // The key agrees with the columns, so what refuses the row is its jurisdiction, 02 in a
        // file of 01.
        QTest::newRow("fila de otra jurisdicción")
            << ins + "('GRSSA000220-03-2024', 'GRSSA000220', '02', '055', '03', '2024', 'A')" << 3
            << QString()
            << fila3 + "(ID_UNIDAD \"GRSSA000220-03-2024\") una unidad de la jurisdicción "
                       "\"02\", y el archivo es de la jurisdicción \"01\": un archivo de envío "
                       "lleva una sola jurisdicción." +
                   nada;
        // The CLUES has the right form, 11 letters and digits, so the refusal comes from the
        // catalogue and not from the format check.
        QTest::newRow("CLUES fuera del catálogo")
            << ins + "('GRSSA999999-03-2024', 'GRSSA999999', '01', '050', '03', '2024', 'A')" << 3
            << QString()
            << fila3 + "(ID_UNIDAD \"GRSSA999999-03-2024\") la CLUES \"GRSSA999999\", que no "
                       "está en el catálogo de unidades de esta instalación." +
                   nada;
        // The first four begin with characters that open a formula in a spreadsheet. "+GRSSA00011"
        // and "GRSSA00011 " with its trailing space are exactly 11 characters long, so a check of
        // length alone would let them through. ID_UNIDAD is rebuilt from the same text, which
        // keeps the key consistent and leaves the CLUES as the only fault.
        for (const char *formula : {"=1+1", "@SUM(A1)", "+GRSSA00011", "-2+3", "GRSSA00011 "})
            QTest::addRow("CLUES %s", formula)
                << QStringLiteral("UPDATE TBL_BIOLOGICOSTMP SET CLUES = '%1', ID_UNIDAD = '%1' || "
                                  "'-03-2024' WHERE CLUES = 'GRSSA000120'")
                       .arg(QString::fromLatin1(formula))
                << 3 << QString()
                << QStringLiteral("La tabla TBL_BIOLOGICOSTMP del archivo de envío tiene en la "
                                  "fila 2 (ID_UNIDAD \"%1-03-2024\") la CLUES \"%1\"; se "
                                  "esperaba una CLUES de 11 letras y dígitos.")
                           .arg(QString::fromLatin1(formula)) +
                       nada;
        // The whole row is copied, so nothing is wrong with it except that it comes twice.
        QTest::newRow("unidad-mes repetida")
            << "INSERT INTO TBL_BIOLOGICOSTMP SELECT * FROM TBL_BIOLOGICOSTMP WHERE CLUES = "
               "'GRSSA000110'"
            << 3 << QString()
            << fila3 + "(ID_UNIDAD \"GRSSA000110-03-2024\") una unidad-mes que ya viene en la "
                       "fila 1; cada unidad-mes debe venir una sola vez." +
                   nada;
        // CUERNAVACA (state 17) shares the key "01" with TIERRA CALIENTE.
        QTest::newRow("unidad de otra entidad")
            << ins + "('MSSSA000410-03-2024', 'MSSSA000410', '01', '007', '03', '2024', 'A')" << 0
            << "Archivo: %1\nBiologicos: 2 filas; se insertarían 0 y se reemplazarían 2"
               "\nInfluenza: 1 filas; se insertarían 0 y se reemplazarían 1"
               "\nEl archivo trae 1 unidad-mes de unidades de otra entidad (así lo dice el "
               "catálogo); no se incorporó: MSSSA000410.\nSimulacro: la base de datos no se "
               "modificó.\n"
            << QString();
        // Two statements, split by the test at "; ". An empty file has its own exit code, 1, apart
        // from the 3 of a file that is refused.
        QTest::newRow("sin registros")
            << "DELETE FROM TBL_BIOLOGICOSTMP; DELETE FROM TBL_INFLUENZATMP" << 1 << QString()
            << "El archivo de envío \"%1\" no tiene registros; no se incorporó nada.\n";
    }
    // Builds a good transfer file, alters it with cambio and does a dry run on it. As every row
    // uses --simulacro, the shared database must be unchanged even where the file is accepted, and
    // the rows do not affect one another.
    void incorpora_fueraDeTemporadaYFilaAjena()
    {
        QFETCH(QString, cambio);
        QFETCH(int, codigo);
        QFETCH(QString, salida);
        QFETCH(QString, errores);
        QTemporaryDir dir;
        // The folder and file names alone make 44 characters, so the path passes the 40-character
        // rule wherever the temporary folder is. QTemporaryDir creates only its own directory,
        // hence the mkpath() below.
        const QString ruta = dir.filePath("una-carpeta-larga/Biologico-DS01-MAR2024.FDB");
        QDir().mkpath(QFileInfo(ruta).path());
        {
            // The file as a send of this installation writes it.
            BaseDePrueba origen;
            // The same three rows that initTestCase() seeds, so an unaltered row counts as
            // replaced and not as inserted. The block ends this second database before the program
            // is run.
            insertaCompleta(origen.db(), Tabla::biologicos(), "GRSSA000110", "01", "03", "2024", 1);
            insertaCompleta(origen.db(), Tabla::biologicos(), "GRSSA000120", "01", "03", "2024", 2);
            insertaCompleta(origen.db(), Tabla::influenza(), "GRSSA000110", "01", "03", "2024", 3);
            QVERIFY(copiaArchivo(
                Transferencia::envia(origen.db(), {"01", "03", "2024", "MAR2024"}).ruta, ruta));
            alteraArchivo(ruta, cambio.split("; "));
        }
        const QStringList antes = filas();
        const Corrida c = corre({"incorpora", ruta, "--simulacro"});
        // replace() leaves a text without "%1" as it is, which suits the rows where one of the two
        // outputs is empty.
        QCOMPARE(c.errores, errores.replace("%1", ruta));
        QCOMPARE(c.salida, salida.replace("%1", ruta));
        QCOMPARE(c.codigo, codigo);
        QCOMPARE(filas(), antes);
    }

    // What is given as a transfer file or a backup may be no file, a file of
    // another version, a damaged one, one that can't be written or one with
    // an odd name: a Spanish message that says which, nothing written.
    void archivoQueNoEs_data()
    {
        QTest::addColumn<QString>("trabajo");
        QTest::addColumn<QString>("caso");
        QTest::addColumn<int>("codigo");
        QTest::addColumn<QString>("mensaje"); // start of stderr; "" when it incorporates
        // Filled in two steps. Passing "%1" as the first argument writes the marker back, and
        // since both arguments are placed in one pass it is not substituted again; the test later
        // puts the path there.
        const QString comun = "No es un archivo común: \"%1\" no puede ser %2.";
        // The case names also tell the test what to build. Opening a fifo to read can wait forever
        // for a writer, and /dev/zero never ends, so the program has to refuse these before it
        // reads them.
        for (const char *caso : {"fifo", "carpeta", "/dev/zero"}) {
            QTest::addRow("incorpora %s", caso)
                << "incorpora" << caso << 2 << comun.arg("%1", "un archivo de envío");
            QTest::addRow("restaura %s", caso)
                << "restaura" << caso << 2 << comun.arg("%1", "un respaldo");
        }
        const QString abrir = "No se pudo abrir el archivo de envío \"%1\": ";
        QTest::newRow("otra versión en disco")
            << "incorpora"
            << "ods" << 3
            << abrir + "es una base de datos de otra versión de Firebird (su estructura en disco "
                       "no es la que usa esta instalación, Firebird 3); pida al remitente que lo "
                       "genere de nuevo con VIRKO.";
        QTest::newRow("bits cambiados")
            << "incorpora"
            << "bits" << 3
            << abrir + "el archivo está dañado (sus páginas no pasan la revisión de Firebird); "
                       "pida al remitente que lo envíe de nuevo.";
        // An empty mensaje means the file must be accepted, here without write permission on it.
        QTest::newRow("solo lectura") << "incorpora"
                                      << "444" << 0 << QString();
        // Two leading dots are part of an ordinary file name here, not a step to the parent
        // folder.
        QTest::newRow("nombre que empieza con ..") << "incorpora"
                                                   << "puntos" << 0 << QString();
    }
    // Sends a good file, turns it into what caso asks for, and runs trabajo on it as a dry run.
    // Besides the message, it checks that neither the database nor the given file has changed.
    void archivoQueNoEs()
    {
        QFETCH(QString, trabajo);
        QFETCH(QString, caso);
        QFETCH(int, codigo);
        QFETCH(QString, mensaje);
        QTemporaryDir dir;
        const QString carpeta = dir.filePath("una-carpeta-larga");
        QDir().mkpath(carpeta);
        QString ruta = carpeta + (caso == "puntos" ? "/..Biologico-DS01-MAR2024.FDB"
                                                   : "/Biologico-DS01-MAR2024.FDB");
        {
            BaseDePrueba origen;
            // A single row, which is where the "Biologicos: 1 filas" expected of the accepted
            // cases comes from.
            insertaCompleta(origen.db(), Tabla::biologicos(), "GRSSA000110", "01", "03", "2024", 1);
            QVERIFY(copiaArchivo(
                Transferencia::envia(origen.db(), {"01", "03", "2024", "MAR2024"}).ruta, ruta));
        }
        QByteArray bytes;
        {
            QFile f(ruta);
            QVERIFY(f.open(QIODevice::ReadOnly));
            bytes = f.readAll();
        }
        // Replaces the content of the file. The QFile closes when the lambda returns, so the bytes
        // are on disk before the program opens it.
        const auto reescribe = [&](const QByteArray &b) {
            QFile f(ruta);
            QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(b);
        };
        if (caso == "fifo") {
            // mkfifo fails if the name is taken, so the regular file has to go first; the folder
            // case below needs the same.
            QFile::remove(ruta);
            QCOMPARE(QProcess::execute("mkfifo", {ruta}), 0);
        } else if (caso == "carpeta") {
            QFile::remove(ruta);
            QVERIFY(QDir().mkpath(ruta));
        } else if (caso == "/dev/zero") {
            ruta = caso;
        } else if (caso == "ods") {
            bytes[18] = 11; // the header's on-disk version: 11 (Firebird 2.5)
            reescribe(bytes);
        } else if (caso == "bits") {
            // Starts at byte 24676, 100 bytes into the fourth block of 8192, so the first three
            // blocks stay intact and the file still begins like a database. The step of 4099 is a
            // little over half a block, so each full block from there on is hit at least once, at
            // shifting offsets. Flipping one bit with XOR is certain to change the byte.
            for (qsizetype i = 3 * 8192 + 100; i < bytes.size(); i += 4099)
                bytes[i] = char(bytes[i] ^ 0x10);
            reescribe(bytes);
        } else if (caso == "444") {
            QVERIFY(QFile::setPermissions(ruta, QFileDevice::ReadOwner | QFileDevice::ReadGroup |
                                                    QFileDevice::ReadOther));
        }
        // Empty for the fifo, the folder and /dev/zero, which skips the byte comparison at the
        // end, since reading those back could block or never finish. For the altered files, bytes
        // already holds the altered content.
        const QByteArray antesDelArchivo = QFileInfo(ruta).isFile() ? bytes : QByteArray();
        const QStringList antes = filas();
        const Corrida c = corre({trabajo, ruta, "--simulacro"});
        QCOMPARE(c.codigo, codigo);
        if (mensaje.isEmpty()) {
            QCOMPARE(c.errores, QString());
            QVERIFY2(c.salida.startsWith("Archivo: " + ruta + "\nBiologicos: 1 filas"),
                     qPrintable(c.salida));
        } else {
            // Only the start is compared, so the program may add detail after the expected text.
            QVERIFY2(c.errores.startsWith(mensaje.arg(ruta)), qPrintable(c.errores));
        }
        QCOMPARE(filas(), antes);
        // Only read: the sender's file stays byte for byte.
        if (!antesDelArchivo.isEmpty()) {
            QFile f(ruta);
            QVERIFY(f.open(QIODevice::ReadOnly));
            QVERIFY(f.readAll() == antesDelArchivo);
        }
    }

    // A file with no database structure at all. The run has no --simulacro, so unchanged rows here
    // show that the refusal came before any write. The exit code is 3, for a bad file, and not the
    // 2 of a bad path.
    void incorpora_archivoDanado()
    {
        QTemporaryDir dir;
        const QString ruta = dir.filePath("otra-carpeta-larga/Biologico-DS01-MAR2024.FDB");
        QDir().mkpath(QFileInfo(ruta).path());
        QFile f(ruta);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(20000, 'z'));
        // Closing flushes the buffered bytes; until then the program could see a shorter file.
        f.close();
        const QStringList antes = filas();
        const Corrida c = corre({"incorpora", ruta});
        QCOMPARE(c.codigo, 3);
        QVERIFY2(c.errores.startsWith("El archivo \"" + ruta +
                                      "\" no es una base de datos de envío o está dañado: "),
                 qPrintable(c.errores));
        QCOMPARE(c.salida, QString());
        QCOMPARE(filas(), antes);
    }

    // On a terminal the long jobs show a line that updates (phase, rows,
    // percent) on the error output and clear it before their report; off a
    // terminal they print nothing more than their report.
    void avanceEnTerminal_data()
    {
        // "%d" stands for the temporary folder and "%e" for the transfer file in it; the test
        // fills both in args and informe.
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("fase"); // a line drawn, up to its count at 100 %
        QTest::addColumn<QString>("informe"); // the start of the report
        // The test writes one CSV line for each entry of Tabla::biologicos().conteos() and no
        // heading, so 229 has to follow the length of that list.
        QTest::newRow("importa") << QStringList{"importa", "%d/mayo.csv", "--sin-respaldo"}
                                 << "Revisando el archivo: 229 de 229 líneas"
                                 << "Archivo: %d/mayo.csv";
        QTest::newRow("incorpora") << QStringList{"incorpora", "%e", "--simulacro"}
                                   << "Incorporando biológicos: 2 de 2 filas"
                                   << "Archivo: %e";
        // The test runs each command twice with the same arguments, so the second run finds the
        // book written by the first; --reemplaza is there for that.
        QTest::newRow("xls a .xlsx")
            << QStringList{"xls", "--mes-inicial", "ENERO", "--mes-final", "DICIEMBRE", "--anio",
                           "2024", "--tipo", "biologicos", "--salida", "%d/libro.xlsx",
                           "--reemplaza"}
            << "Escribiendo el libro: "
            << "Archivo: %d/libro.xlsx";
        // The report is expected only up to the folder, because the backup's own name is not known
        // beforehand.
        QTest::newRow("respalda") << QStringList{"respalda", "--destino", "%d/respaldos"}
                                  << "Respaldo: restaurando la copia aparte: "
                                  << "Respaldo: %d/respaldos/";
    }
    // Runs the same command off and on a terminal. The first run gives the plain report, and its
    // line count is then the measure for the second.
    void avanceEnTerminal()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, fase);
        QFETCH(QString, informe);
        QTemporaryDir dir;
        const QString envio = dir.filePath("una-carpeta-larga/Biologico-DS01-MAR2024.FDB");
        QDir().mkpath(QFileInfo(envio).path());
        {
            BaseDePrueba origen;
            insertaCompleta(origen.db(), Tabla::biologicos(), "GRSSA000110", "01", "03", "2024", 1);
            insertaCompleta(origen.db(), Tabla::biologicos(), "GRSSA000120", "01", "03", "2024", 2);
            QVERIFY(copiaArchivo(
                Transferencia::envia(origen.db(), {"01", "03", "2024", "MAR2024"}).ruta, envio));
        }
        QFile csv(dir.filePath("mayo.csv"));
        QVERIFY(csv.open(QIODevice::WriteOnly));
        // Each line reads like "GRSSA000140,<count name>,7,05,2024", ending in CR LF.
        for (const QString &c : Tabla::biologicos().conteos())
            csv.write(("GRSSA000140," + c + ",7,05,2024\r\n").toUtf8());
        csv.close();
        // The list is changed in place, so both runs get the same paths.
        for (QString &a : args)
            a.replace("%d", dir.path()).replace("%e", envio);
        informe.replace("%d", dir.path()).replace("%e", envio);

        // Off a terminal: the report alone.
        const Corrida sin = corre(args);
        QCOMPARE(sin.codigo, 0);
        QCOMPARE(sin.errores, QString());
        QVERIFY2(sin.salida.startsWith(informe), qPrintable(sin.salida));

        // On one (script gives the job a terminal; both outputs reach it).
        QStringList linea{QStringLiteral(VIRKO_DIR_BIN "/virko-cli")};
        // This run does not go through corre(), so --carpeta has to be added by hand.
        linea << args << "--carpeta" << m_carpeta;
        QStringList citada;
        // script takes the command as one shell string, so each argument goes in single quotes. A
        // quote inside closes the string, adds an escaped quote and opens it again: a'b becomes
        // 'a'\''b'.
        for (const QString &a : std::as_const(linea))
            citada << "'" + QString(a).replace("'", "'\\''") + "'";
        QProcess p;
        // -q leaves out script's own messages, -e makes it return the exit code of the command,
        // which is what the check below reads, and /dev/null receives the recording.
        p.start("script", {"-qec", citada.join(' '), "/dev/null"});
        QVERIFY(p.waitForFinished(60000));
        QCOMPARE(p.exitCode(), 0);
        const QString visto = QString::fromUtf8(p.readAllStandardOutput());
        // A drawn progress line begins with a carriage return, which takes the cursor back to the
        // start of the line.
        const qsizetype en = visto.indexOf("\r" + fase);
        QVERIFY2(en >= 0, qPrintable(visto));
        // ESC [K erases to the end of the line, so remains of a longer earlier text disappear.
        // Searching from en requires the 100 % after the phase was first drawn; a missing one
        // gives -1 and fails.
        QVERIFY2(visto.indexOf(" (100 %)\x1b[K", en) > en, qPrintable(visto));
        // The line is cleared before the report, which comes whole.
        QVERIFY2(visto.contains("\r\x1b[K" + informe), qPrintable(visto));
        // The 4 skips the clearing sequence itself: CR, ESC, "[" and "K".
        const QString informeVisto = visto.mid(visto.indexOf("\r\x1b[K" + informe) + 4);
        // The terminal turns each "\n" into "\r\n", so equal counts mean that the report has as
        // many lines as off a terminal.
        QCOMPARE(informeVisto.count("\r\n"), sin.salida.count('\n'));
        // An escape after the report has begun would mean that progress was drawn over or below
        // it.
        QVERIFY(!informeVisto.contains("\x1b"));
    }
};

// Uses a core application without a GUI, so the tests need no display.
QTEST_GUILESS_MAIN(TstCliTransferencia)
#include "tst_clitransferencia.moc"
