// virko-cli run as a user would run it, against a prepared application
// folder (--carpeta): exit codes, what it prints and the files it writes,
// which are the windows' files.

#include "archivosprueba.h"
#include "basedeprueba.h"
#include "escuchaprueba.h"
#include "leelibro.h"
#include "muestra.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

#include <csignal>

#include <sys/stat.h>

namespace
{

// What one finished run left behind. The codes the tests expect are 0 for done, 1 for a valid
// request with no records, 2 for refused arguments, 3 for a database, server or folder that can't
// be used, and 4 for an interrupted wait.
struct Corrida {
    // Starts at -1, the value corre also gives a process that crashed, so that a crash can't match
    // an exit code a test expects.
    int codigo = -1;
    QString salida;
    QString errores;
};

} // namespace

// Every test here starts the real program as a child process and judges it by exit code, both
// output streams and the files left on disk. The tests share one application folder, built in
// initTestCase and removed with m_base at the end, so a test that alters it (virko.ini, Envios,
// the attached database) has to put it back before the next one runs. Tests about an unresponsive
// server use a temporary folder of their own instead.
class TstVirkoCli : public QObject
{
    Q_OBJECT

    std::unique_ptr<BaseDePrueba> m_base;
    // Ends in a slash: the paths below are made by appending "Envios/", "Datos/..." or "virko.ini"
    // directly to it.
    QString m_carpeta;

    // Runs virko-cli to its end and collects what it printed. `conCarpeta` appends --carpeta with
    // the shared folder; pass false for options that must go alone or when the test names the
    // folder itself. `args` is taken by value, so appending leaves the caller's list as it was.
    Corrida corre(QStringList args, bool conCarpeta = true)
    {
        if (conCarpeta)
            args << QStringLiteral("--carpeta") << m_carpeta;
        QProcess p;
        p.start(QStringLiteral(VIRKO_DIR_BIN "/virko-cli"), args);
        // A run past 60 seconds is only warned about here; the caller's comparisons decide whether
        // the test fails.
        if (!p.waitForFinished(60000))
            qWarning("virko-cli no terminó");
        // exitCode() means something only after a normal exit, so a crash becomes -1. The streams
        // are decoded as UTF-8 because the expected messages carry accents.
        return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
                QString::fromUtf8(p.readAllStandardOutput()),
                QString::fromUtf8(p.readAllStandardError())};
    }

    // Keeps the final slash, which the program also prints when it names this folder in an error
    // (see sinba_enviosEsUnArchivo_codigo3SinArchivo).
    QString envios() const { return m_carpeta + QStringLiteral("Envios/"); }

    // An application folder whose settings name a server on this PC.
    static void escribeIniRemoto(const QString &carpeta, int puerto, int espera)
    {
        // Adds the slash itself, since callers pass QTemporaryDir::path(), which has none, unlike
        // m_carpeta.
        QFile ini(carpeta + QStringLiteral("/virko.ini"));
        QVERIFY(ini.open(QIODevice::WriteOnly));
        // EsperaConexion is in seconds: with 2 the program reports that the server did not answer
        // "en 2 segundos". The port is filled in at run time because the listener has to be
        // running before its number is known.
        ini.write(QStringLiteral("[TIPOCONEXION]\nServidor=127.0.0.1\nPuerto=%1\nRutaBD=virko\n"
                                 "EsperaConexion=%2\n")
                      .arg(puerto)
                      .arg(espera)
                      .toUtf8());
    }

private slots:
    // Runs once, before every test. The sample has to be loaded while the database is open, and
    // the database closed before the first child process starts.
    void initTestCase()
    {
        m_base = std::make_unique<BaseDePrueba>();
        // The counts expected further down rest on this sample: 3 units of biologicos in March, 5
        // rows of biologicos for March and April, 3 rows of influenza in March.
        cargaMuestra(*m_base);
        m_carpeta = m_base->carpeta();
        // The embedded engine lets one process at a time attach the file.
        m_base->cierra();
    }
    // QtTest calls this after each test function and after each data row, so every run starts
    // without Envios. The refusal test relies on it when it checks that the folder was not
    // created.
    void cleanup() { QDir(envios()).removeRecursively(); }
    void cleanupTestCase() { m_base.reset(); }

    // Runs without --carpeta, so the help has to work with no application folder named.
    void ayuda_enEspanolSinTocarLaBase()
    {
        const Corrida c = corre({QStringLiteral("--help")}, false);
        QCOMPARE(c.codigo, 0);
        QCOMPARE(c.errores, QString());
        QVERIFY(c.salida.startsWith(
            QStringLiteral("virko-cli: reportes de VIRKO Vacunación sin ventanas.\n")));
        // Only a few fragments are looked for, so the help can be reworded around them. A missing
        // fragment is printed as the failure message.
        for (const char *parte :
             {"virko-cli sinba --jurisdiccion NOMBRE", "virko-cli xls --mes-inicial",
              "--carpeta DIR", "Códigos de salida"})
            QVERIFY2(c.salida.contains(QString::fromUtf8(parte)), parte);
    }

    void version_yCarpetaDeDatos()
    {
        const Corrida v = corre({QStringLiteral("--version")}, false);
        QCOMPARE(v.codigo, 0);
        // VIRKO_VERSION is joined to the text at compile time, so test and program have to be
        // built with the same version.
        QCOMPARE(v.salida, QStringLiteral("virko-cli " VIRKO_VERSION "\n"));
        QCOMPARE(corre({"sinba", "--version"}, false).errores,
                 "La opción --version va sola. Use virko-cli --help para ver las opciones.\n");
        // --datos is the window application's name for --carpeta.
        const QStringList sinba = {"sinba", "--jurisdiccion", "TIERRA CALIENTE",
                                   "--mes", "MARZO",          "--anio",
                                   "2024",  "--tipo",         "biologicos"};
        const Corrida d = corre(sinba + QStringList{"--datos", m_carpeta}, false);
        // The error text is compared before the exit code here and in most tests: QCOMPARE leaves
        // the function at the first mismatch, and the message says more about what went wrong than
        // a number.
        QCOMPARE(d.errores, QString());
        QCOMPARE(d.codigo, 0);
        QVERIFY(d.salida.startsWith("Archivo: " + QDir::toNativeSeparators(envios())));
        // This time corre adds its own --carpeta, so the program gets both names of the option,
        // even with the same folder, and has to refuse them.
        const Corrida dos = corre(sinba + QStringList{"--datos", m_carpeta});
        QCOMPARE(dos.errores, "Use --datos o --carpeta, no las dos. Use virko-cli --help para "
                              "ver las opciones.\n");
        QCOMPARE(dos.codigo, 2);
        // A folder that doesn't exist is an error of its own: the message names the path as it was
        // given.
        QCOMPARE(corre(sinba + QStringList{"--datos", m_carpeta + "no-existe"}, false).errores,
                 "No existe la carpeta \"" + m_carpeta + "no-existe\".\n");
    }

    // Rows for the test of the same name below. `mensaje` is the whole of stderr without its final
    // newline. Code 2 marks arguments that are refused, code 1 a correct request that finds
    // nothing to export.
    void rechazos_mensajeEnEspanolYCodigo_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("codigo");
        QTest::addColumn<QString>("mensaje");
        const QString tc = QStringLiteral("TIERRA CALIENTE");
        QTest::newRow("sin trabajo")
            << QStringList() << 2
            << "Indique el trabajo: sinba, xls, envia, incorpora, importa, avance, calidad, "
               "metas, respalda, restaura, revisa, historial o deshace. Use virko-cli "
               "--help para ver las opciones.";
        QTest::newRow("opción desconocida")
            << QStringList{"sinba", "--color", "rojo"} << 2
            << "Opción desconocida: --color. Use virko-cli --help para ver las opciones.";
        // Several rows leave out more than one value, which also fixes the order of the checks.
        // Here year and type are missing too, yet the jurisdiction is asked for first; "sin mes"
        // lacks the type as well and is told about the month.
        QTest::newRow("sin jurisdicción")
            << QStringList{"sinba", "--mes", "MARZO"} << 2 << "Debe seleccionar una Jurisdicción";
        QTest::newRow("jurisdicción de otro estado")
            << QStringList{"sinba", "--jurisdiccion", "CUERNAVACA"} << 2
            << "Debe seleccionar una Jurisdicción (\"CUERNAVACA\" no está en la lista).";
        // The list in the message holds only 2024, so this row depends on virko.ini naming no
        // other years. anio_deLaListaDeLaInstalacion runs earlier and restores the file for that
        // reason.
        QTest::newRow("año fuera de la lista")
            << QStringList{"sinba", "--jurisdiccion", tc, "--anio", "2023"} << 2
            << "Debe seleccionar un año (\"2023\" no está en la lista: 2024).";
        QTest::newRow("sin mes") << QStringList{"sinba", "--jurisdiccion", tc, "--anio", "2024"}
                                 << 2 << "Debe seleccionar un mes";
        QTest::newRow("tipo desconocido")
            << QStringList{"sinba", "--jurisdiccion", tc,       "--anio", "2024",
                           "--mes", "MARZO",          "--tipo", "otra"}
            << 2 << "No ha seleccionado el tipo de Vacuna (\"otra\" no está en la lista).";
        // The CLUES is checked against the chosen jurisdiction, so a code can be refused even
        // though all the other values are valid.
        QTest::newRow("CLUES de otra jurisdicción")
            << QStringList{"sinba",      "--jurisdiccion", tc,           "--anio",
                           "2024",       "--mes",          "MARZO",      "--tipo",
                           "biologicos", "--clues",        "GRSSA000220"}
            << 2
            << "La CLUES \"GRSSA000220\" no está en la lista de la jurisdicción TIERRA CALIENTE.";
        // Every argument is acceptable and the query comes back empty, hence code 1 and not 2.
        QTest::newRow("sin registros")
            << QStringList{"sinba", "--jurisdiccion", tc,       "--anio",   "2024",
                           "--mes", "MAYO",           "--tipo", "influenza"}
            << 1 << "No hay registros que exportar";
        // For xls the type is asked for first, then the final month, and the output file after the
        // rest: the next two rows add the values one step at a time.
        QTest::newRow("xls sin tipo") << QStringList{"xls", "--mes-inicial", "MARZO"} << 2
                                      << "No ha seleccionado tipo de vacuna";
        QTest::newRow("xls sin mes final")
            << QStringList{"xls", "--mes-inicial", "MARZO", "--tipo", "influenza"} << 2
            << "Debe seleccionar el mes final";
        QTest::newRow("xls sin salida")
            << QStringList{"xls",         "--mes-inicial", "MARZO",  "--tipo", "influenza",
                           "--mes-final", "MARZO",         "--anio", "2024"}
            << 2 << "Debe indicar el archivo que se escribe (--salida ARCHIVO.xls).";
        // Each job takes its own options only; a missing value is named.
        QTest::newRow("sinba con --salida")
            << QStringList{"sinba", "--jurisdiccion", tc, "--salida", "x.csv"} << 2
            << "El trabajo sinba no acepta la opción --salida. Use virko-cli --help para ver las "
               "opciones.";
        QTest::newRow("xls con --jurisdiccion")
            << QStringList{"xls", "--mes-inicial", "MARZO", "--jurisdiccion", tc} << 2
            << "El trabajo xls no acepta la opción --jurisdiccion. Use virko-cli --help para ver "
               "las opciones.";
        QTest::newRow("sinba con --reemplaza")
            << QStringList{"sinba", "--reemplaza"} << 2
            << "El trabajo sinba no acepta la opción --reemplaza. Use virko-cli --help para ver "
               "las opciones.";
        // A word that begins like an option is not taken as the value of the one before it;
        // otherwise "--anio" would be read as a month and 2024 left over.
        QTest::newRow("opción sin valor antes de otra")
            << QStringList{"sinba", "--mes", "--anio", "2024"} << 2
            << "Falta el valor de la opción --mes. Use virko-cli --help para ver las opciones.";
        QTest::newRow("opción sin valor al final")
            << QStringList{"xls", "--tipo"} << 2
            << "Falta el valor de la opción --tipo. Use virko-cli --help para ver las opciones.";
        QTest::newRow("bandera con valor")
            << QStringList{"xls", "--reemplaza=si"} << 2
            << "La opción --reemplaza no lleva valor. Use virko-cli --help para ver las opciones.";
        // The range runs backwards, from April to March, so no month falls inside it. That counts
        // as an empty result (code 1), not as a wrong argument, and the named file must not
        // appear.
        QTest::newRow("xls sin registros")
            << QStringList{"xls",       "--mes-inicial", "ABRIL",         "--tipo",
                           "influenza", "--mes-final",   "MARZO",         "--anio",
                           "2024",      "--salida",      "/tmp/nunca.xls"}
            << 1 << "No hay registros que exportar";
    }
    // --anio takes the installation's years; a refusal names them.
    void anio_deLaListaDeLaInstalacion()
    {
        // The shared virko.ini is changed for three runs and then restored. Its content is kept in
        // memory, and whether it existed at all is remembered, so that a file created here is
        // removed again.
        const QString ini = m_carpeta + QStringLiteral("virko.ini");
        QFile f(ini);
        const bool habia = f.exists();
        QByteArray antes;
        if (habia) {
            QVERIFY(f.open(QIODevice::ReadOnly));
            antes = f.readAll();
            f.close();
        }
        // Appending keeps the settings already there and adds a section after them; the leading
        // newline guards against a last line without an end.
        QVERIFY(f.open(QIODevice::Append));
        f.write("\n[INSTALACION]\nAnios=2025,2024\n");
        f.close();
        const QStringList sinba = {"sinba", "--jurisdiccion", "TIERRA CALIENTE", "--mes",
                                   "MARZO", "--tipo",         "biologicos"};
        // The three runs are made first and compared only after the file is restored. A QCOMPARE
        // that fails returns at once, and would otherwise leave the changed list of years to the
        // following tests.
        const Corrida aceptado = corre(sinba + QStringList{"--anio", "2025"});
        const Corrida fuera = corre(sinba + QStringList{"--anio", "2023"});
        const Corrida sinAnio = corre(sinba);
        if (habia) {
            QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(antes);
            f.close();
        } else {
            QVERIFY(f.remove());
        }
        // Year 2025 has no data in the sample. The answer "no records" with code 1 is the proof
        // that the year passed the list; 2023 stops earlier, with code 2.
        QCOMPARE(aceptado.errores, QStringLiteral("No hay registros que exportar\n"));
        QCOMPARE(aceptado.codigo, 1);
        // The years are listed in the order of the setting, 2025 before 2024, not sorted.
        QCOMPARE(fuera.errores,
                 QStringLiteral(
                     "Debe seleccionar un año (\"2023\" no está en la lista: 2025, 2024).\n"));
        QCOMPARE(fuera.codigo, 2);
        QCOMPARE(sinAnio.errores,
                 QStringLiteral("Debe seleccionar un año (años de la instalación: 2025, 2024).\n"));
    }

    // Runs each refusal and checks that it had no effect: nothing on stdout, no Envios folder and
    // no output file. corre always adds --carpeta, so even the row without a job has a folder to
    // work on.
    void rechazos_mensajeEnEspanolYCodigo()
    {
        QFETCH(QStringList, args);
        QFETCH(int, codigo);
        QFETCH(QString, mensaje);
        const Corrida c = corre(args);
        QCOMPARE(c.errores, mensaje + QLatin1Char('\n'));
        QCOMPARE(c.codigo, codigo);
        QCOMPARE(c.salida, QString());
        QVERIFY(!QFileInfo::exists(envios()));
        QVERIFY(!QFileInfo::exists(QStringLiteral("/tmp/nunca.xls")));
    }

    // `archivo` is both the name the program has to choose and the name of the reference file it
    // is compared with. The prefix tells a whole jurisdiction (JS) from a single unit (UM).
    void sinba_escribeElMismoArchivoQueLaVentana_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("archivo");
        QTest::addColumn<int>("unidades");
        QTest::newRow("jurisdicción, biológicos")
            << QStringList{"sinba",  "--jurisdiccion", "TIERRA CALIENTE", "--mes",     "MARZO",
                           "--anio", "2024",           "--tipo",          "biologicos"}
            << "JS-Biologico-TIERRA CALIENTE-MARZO-2024.csv" << 3;
        // The options come in another order and partly as --name=value, so the row also covers
        // that way of writing them.
        QTest::newRow("unidad, influenza") << QStringList{"sinba",
                                                          "--tipo=influenza",
                                                          "--clues",
                                                          "GRSSA000120",
                                                          "--jurisdiccion=TIERRA CALIENTE",
                                                          "--anio",
                                                          "2024",
                                                          "--mes",
                                                          "MARZO"}
                                           << "UM-Influenza-GRSSA000120-MARZO-2024.csv" << 1;
    }
    void sinba_escribeElMismoArchivoQueLaVentana()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, archivo);
        QFETCH(int, unidades);
        const Corrida c = corre(args);
        QCOMPARE(c.errores, QString());
        QCOMPARE(c.codigo, 0);
        QCOMPARE(c.salida, QStringLiteral("Archivo: %1\nUnidades: %2\n")
                               .arg(QDir::toNativeSeparators(envios() + archivo))
                               .arg(unidades));
        // The whole content has to match the stored reference of the same name, so a change to the
        // CSV layout has to be made in that file as well.
        QCOMPARE(lee(envios() + archivo),
                 lee(QStringLiteral(VIRKO_DIR_PRUEBAS "/core/reports/sinba/") + archivo));
    }

    // A plain file takes the name of the output folder, so the folder can't be created. This is a
    // failure of the work, code 3, since the arguments are correct.
    void sinba_enviosEsUnArchivo_codigo3SinArchivo()
    {
        QFile estorbo(m_carpeta + QStringLiteral("Envios"));
        QVERIFY(estorbo.open(QIODevice::WriteOnly));
        estorbo.close();
        const Corrida c =
            corre({QStringLiteral("sinba"), QStringLiteral("--jurisdiccion"),
                   QStringLiteral("TIERRA CALIENTE"), QStringLiteral("--mes"),
                   QStringLiteral("MARZO"), QStringLiteral("--anio"), QStringLiteral("2024"),
                   QStringLiteral("--tipo"), QStringLiteral("biologicos")});
        // Removed before the comparisons, because cleanup only deletes a folder: a file left here
        // after a failed check would block every later run that writes to Envios.
        QVERIFY(estorbo.remove());
        QCOMPARE(c.codigo, 3);
        QCOMPARE(c.errores, QStringLiteral("No se pudo crear la carpeta \"%1\".\n")
                                .arg(QDir::toNativeSeparators(envios())));
        QCOMPARE(c.salida, QString());
    }

    // The name decides the format: ".xls" is added to one without extension;
    // ".xlsx" gives every column on one sheet.
    void xls_escribeElLibroYCuentaLasFilas_data()
    {
        // `salida` is what the user types after --salida, `escrito` the name expected on disk.
        // They differ only when the program has to add the extension.
        QTest::addColumn<QString>("salida");
        QTest::addColumn<QString>("escrito");
        QTest::addColumn<int>("hojas");
        QTest::newRow("sin extensión: .xls") << "marzo-abril"
                                             << "marzo-abril.xls" << 2;
        QTest::newRow(".xlsx") << "marzo-abril.xlsx"
                               << "marzo-abril.xlsx" << 1;
    }
    void xls_escribeElLibroYCuentaLasFilas()
    {
        QFETCH(QString, salida);
        QFETCH(QString, escrito);
        QFETCH(int, hojas);
        QTemporaryDir dir;
        const Corrida c =
            corre({QStringLiteral("xls"), QStringLiteral("--mes-inicial"), QStringLiteral("MARZO"),
                   QStringLiteral("--mes-final"), QStringLiteral("ABRIL"), QStringLiteral("--anio"),
                   QStringLiteral("2024"), QStringLiteral("--tipo"), QStringLiteral("biologicos"),
                   QStringLiteral("--salida"), dir.filePath(salida)});
        const QString ruta = dir.filePath(escrito);
        QCOMPARE(c.errores, QString());
        QCOMPARE(c.codigo, 0);
        QCOMPARE(c.salida,
                 QStringLiteral("Archivo: %1\nFilas: 5\n").arg(QDir::toNativeSeparators(ruta)));
        QString quejas;
        // The two formats need different readers. `hojas` picks one because only the .xlsx row
        // expects a single sheet.
        const QJsonArray leidas =
            hojas == 1 ? leeLibroXlsx(ruta, &quejas) : leeLibro(ruta, &quejas);
        QCOMPARE(quejas, QString());
        QCOMPARE(leidas.size(), hojas);
        // Six rows are the heading and the 5 data rows the program reported.
        QCOMPARE(leidas[0][QStringLiteral("filas")].toArray().size(), 6);
        // Row 1 is the first one after the heading. Its key joins the unit's CLUES, the month as
        // two digits and the year: March 2024 gives "-03-2024".
        QCOMPARE(leidas[0][QStringLiteral("filas")][1][0].toString(),
                 QStringLiteral("GRSSA000110-03-2024"));
        // An .xls sheet holds at most 256 columns, so 261 need two sheets while .xlsx takes them
        // in one. Counted through leeCeldas, both formats have to give the same 261.
        QCOMPARE(leeCeldas(ruta)[0].toArray().size(), 261);
    }

    // What --salida may name: never a file of the application nor anything
    // that is not a regular file; an existing file only with --reemplaza.
    void xls_destinos_data()
    {
        // `destino` is a keyword and not a path: the temporary folder doesn't exist yet when the
        // rows are built, so xls_destinos turns the word into a file, link, folder or pipe.
        QTest::addColumn<QString>("destino");
        QTest::addColumn<bool>("reemplaza");
        QTest::addColumn<int>("codigo");
        QTest::addColumn<QString>("motivo"); // after "No se puede escribir en "<path>": "
        QTest::addColumn<QString>("nombre"); // of the file in the test's folder
        // An .xlsx name is refused, or replaced, as an .xls is.
        for (const char *nombre : {"libro.xls", "libro.xlsx"}) {
            // Adds a row named after the case and the file name, e.g. "carpeta, libro.xlsx". It
            // returns a reference so that the values streamed after the call go into the row
            // QtTest keeps.
            const auto fila = [nombre](const char *caso) -> QTestData & {
                return QTest::addRow("%s, %s", caso, nombre);
            };
            // Most refusals pass --reemplaza: the target has to be rejected for what it is, and
            // the option must not get around that.
            fila("enlace a la base de datos")
                << "enlacebd" << true << 2
                << "es una base de datos de la aplicación. Elija otro nombre." << nombre;
            fila("carpeta") << "carpeta" << true << 2 << "es una carpeta, no un archivo." << nombre;
            fila("archivo existente") << "existente" << false << 2 << "" << nombre;
            fila("archivo existente, --reemplaza") << "existente" << true << 0 << "" << nombre;
            fila("archivo nuevo") << "nuevo" << false << 0 << "" << nombre;
        }
        QTest::newRow("la base de datos")
            << "bd" << true << 2 << "es una base de datos de la aplicación. Elija otro nombre."
            << "libro.xls";
        // The test doesn't create this file, so the refusal rests on its folder and extension,
        // here in lower case, and not on its content.
        QTest::newRow("otra FDB en Datos")
            << "otrafdb" << true << 2 << "es una base de datos de la aplicación. Elija otro nombre."
            << "libro.xls";
        QTest::newRow("virko.ini")
            << "ini" << true << 2
            << "es el archivo de configuración de la aplicación. Elija otro nombre."
            << "libro.xls";
        QTest::newRow("enlace al programa")
            << "enlacecli" << true << 2 << "es un programa de la aplicación. Elija otro nombre."
            << "libro.xls";
        QTest::newRow("enlace a /dev/null")
            << "dispositivo" << true << 2 << "es un dispositivo, no un archivo."
            << "libro.xls";
        QTest::newRow("tubería") << "fifo" << true << 2 << "es una tubería (FIFO), no un archivo."
                                 << "libro.xls";
        QTest::newRow("carpeta con barra final")
            << "carpetabarra" << true << 2 << "es una carpeta, no un archivo."
            << "libro.xls";
    }
    // Prepares the target the row asks for, runs the same export of March influenza into it and
    // then checks the answer, the target and the application's own files.
    void xls_destinos()
    {
        QFETCH(QString, destino);
        QFETCH(bool, reemplaza);
        QFETCH(int, codigo);
        QFETCH(QString, motivo);
        QFETCH(QString, nombre);
        QTemporaryDir dir;
        const QString bd = m_carpeta + QStringLiteral("Datos/VIRKO24.FDB");
        const qint64 tamBd = QFileInfo(bd).size();
        // Default target, used as it stands by "nuevo". The branches below either choose another
        // path or put something at this one.
        QString ruta = dir.filePath(nombre);
        if (destino == QStringLiteral("bd"))
            ruta = bd;
        else if (destino == QStringLiteral("otrafdb"))
            ruta = m_carpeta + QStringLiteral("Datos/COPIA.fdb");
        else if (destino == QStringLiteral("ini"))
            ruta = m_carpeta + QStringLiteral("virko.ini");
        else if (destino == QStringLiteral("enlacebd"))
            QVERIFY(QFile::link(bd, ruta));
        else if (destino == QStringLiteral("enlacecli"))
            QVERIFY(QFile::link(QStringLiteral(VIRKO_DIR_BIN "/virko-cli"), ruta));
        else if (destino == QStringLiteral("dispositivo"))
            QVERIFY(QFile::link(QStringLiteral("/dev/null"), ruta));
        else if (destino == QStringLiteral("fifo"))
            QCOMPARE(mkfifo(QFile::encodeName(ruta).constData(), 0600), 0);
        else if (destino == QStringLiteral("carpeta"))
            QVERIFY(QDir().mkpath(ruta));
        else if (destino == QStringLiteral("carpetabarra"))
            ruta = dir.path() + QLatin1Char('/');
        else if (destino == QStringLiteral("existente")) {
            QFile f(ruta);
            // write returns the number of bytes, 8 for "anterior". The file is closed at the end
            // of this block, so the text is on disk before the program starts.
            QVERIFY(f.open(QIODevice::WriteOnly) && f.write("anterior") == 8);
        }
        const QFileInfo antes(ruta);
        // Read before the run and compared afterwards in every row, not only in the one that names
        // virko.ini as the target.
        const QByteArray iniAntes = lee(m_carpeta + QStringLiteral("virko.ini"));

        QStringList args{QStringLiteral("xls"),
                         QStringLiteral("--mes-inicial"),
                         QStringLiteral("MARZO"),
                         QStringLiteral("--mes-final"),
                         QStringLiteral("MARZO"),
                         QStringLiteral("--anio"),
                         QStringLiteral("2024"),
                         QStringLiteral("--tipo"),
                         QStringLiteral("influenza"),
                         QStringLiteral("--salida"),
                         ruta};
        if (reemplaza)
            args << QStringLiteral("--reemplaza");
        const Corrida c = corre(args);
        QCOMPARE(c.codigo, codigo);
        const QString mostrada = QDir::toNativeSeparators(ruta);
        if (codigo == 0) {
            QCOMPARE(c.errores, QString());
            QCOMPARE(c.salida, QStringLiteral("Archivo: %1\nFilas: 3\n").arg(mostrada));
            QString quejas;
            // Four rows are the heading and the 3 rows the program reported. Reading the file back
            // also proves that "existente" was replaced by a real workbook.
            QCOMPARE(leeCeldas(ruta, &quejas).size(), 4);
            QCOMPARE(quejas, QString());
        } else if (destino == QStringLiteral("existente")) {
            QCOMPARE(
                c.errores,
                QStringLiteral("El archivo \"%1\" ya existe; use --reemplaza para reemplazarlo.\n")
                    .arg(mostrada));
            // A refused replacement leaves the earlier text untouched.
            QCOMPARE(lee(ruta), QByteArray("anterior"));
        } else {
            QCOMPARE(c.errores,
                     QStringLiteral("No se puede escribir en \"%1\": %2\n").arg(mostrada, motivo));
            QCOMPARE(c.salida, QString());
        }
        // Nothing of the application changed, and what was there is still there.
        // (Each attach rewrites counters of the header page, so the whole file can't be compared.)
        QCOMPARE(lee(bd).left(4),
                 QByteArray("\x01\x00\x00\x00", 4)); // still a Firebird header page
        // Size and the first header bytes stand in for a full comparison of the database.
        QCOMPARE(QFileInfo(bd).size(), tamBd);
        QCOMPARE(lee(m_carpeta + QStringLiteral("virko.ini")), iniAntes);
        const QFileInfo despues(ruta);
        if (codigo != 0) {
            QCOMPARE(despues.isSymLink(), antes.isSymLink());
            QCOMPARE(despues.isDir(), antes.isDir());
            QCOMPARE(despues.exists(), antes.exists());
        }
        // The keyword `struct` is needed because a function is also called stat and would hide the
        // type.
        struct stat nulo {
        };
        // The link to /dev/null must not have led to the device being replaced by an ordinary
        // file, so it still has to be a character device.
        QVERIFY(stat("/dev/null", &nulo) == 0 && S_ISCHR(nulo.st_mode));
        // No work file of the writer may remain, whether the export succeeded or was refused.
        // QDir::Hidden is needed because names that begin with a dot are otherwise left out of the
        // list.
        QCOMPARE(QDir(dir.path())
                     .entryList(QDir::Hidden | QDir::Files | QDir::NoDotAndDotDot)
                     .filter(QStringLiteral(".virko-")),
                 QStringList());
        QFile::remove(m_carpeta + QStringLiteral("Datos/COPIA.fdb"));
    }

    // Something at the server's port that takes the call and says nothing,
    // or answers another protocol: a Spanish message once the connect
    // timeout (EsperaConexion) passes, or at once, and the call is not made
    // a second time to tell why. The backup and the check of the server PC
    // reach its server through the services manager, whose attach has no
    // wait of its own: they ask first.
    void servidorQueNoContesta_data()
    {
        // The mode travels as an int, a type QtTest already knows, and is turned back into the
        // enum in the test.
        QTest::addColumn<int>("modo");
        QTest::addColumn<QStringList>("trabajo");
        QTest::addColumn<QString>("mensaje");
        // "%1" stands for the port, known only once the listener runs. The 2 seconds have to agree
        // with the wait servidorQueNoContesta writes to virko.ini.
        const QString calla = "El servidor de base de datos en 127.0.0.1:%1 no contestó en 2 "
                              "segundos. ";
        const QString basura = "En 127.0.0.1:%1 contesta un programa, pero no es un servidor "
                               "Firebird. ";
        // Only avance puts this in front of the reason; respalda and revisa begin with the reason
        // itself.
        const QString conexion = "Error en la conexión a la Base de Datos: ";
        const QStringList avance{"avance"}, revisa{"revisa"};
        const QStringList respalda{"respalda", "--servidor", "127.0.0.1", "--puerto", "%1"};
        QTest::newRow("acepta y calla") << int(EscuchaPrueba::Modo::Calla) << avance
                                        << conexion + calla;
        QTest::newRow("contesta otro protocolo")
            << int(EscuchaPrueba::Modo::Basura) << avance << conexion + basura;
        QTest::newRow("respalda, acepta y calla")
            << int(EscuchaPrueba::Modo::Calla) << respalda << calla;
        QTest::newRow("respalda, otro protocolo")
            << int(EscuchaPrueba::Modo::Basura) << respalda << basura;
        QTest::newRow("revisa, acepta y calla") << int(EscuchaPrueba::Modo::Calla) << revisa
                                                << calla;
    }
    void servidorQueNoContesta()
    {
        QFETCH(int, modo);
        QFETCH(QStringList, trabajo);
        QFETCH(QString, mensaje);
        // The braces matter: with parentheses this line would declare a function with a parameter
        // called modo instead of creating the listener.
        EscuchaPrueba escucha{EscuchaPrueba::Modo(modo)};
        QTemporaryDir dir;
        escribeIniRemoto(dir.path(), escucha.puerto(), 2);
        // Puts the port into the row's arguments. Only respalda carries the placeholder; avance
        // and revisa find the server through virko.ini.
        trabajo.replaceInStrings(QStringLiteral("%1"), QString::number(escucha.puerto()));
        QProcess p;
        p.start(QStringLiteral(VIRKO_DIR_BIN "/virko-cli"),
                trabajo + QStringList{QStringLiteral("--carpeta"), dir.path()});
        QVERIFY(p.waitForFinished(60000));
        const QString errores = QString::fromUtf8(p.readAllStandardError());
        QVERIFY2(errores.startsWith(mensaje.arg(escucha.puerto())), qPrintable(errores));
        QCOMPARE(p.exitCode(), 3);
        // The reachability probe and one attach.
        QCOMPARE(escucha.llamadas(), 2);
    }

    // Ctrl+C or a termination signal while the attach waits ends the job at
    // once, as an interrupted one.
    void interrumpidoMientrasEspera_data()
    {
        QTest::addColumn<int>("senal");
        QTest::newRow("SIGINT") << SIGINT;
        QTest::newRow("SIGTERM") << SIGTERM;
    }
    void interrumpidoMientrasEspera()
    {
        QFETCH(int, senal);
        EscuchaPrueba escucha(EscuchaPrueba::Modo::Calla);
        QTemporaryDir dir;
        // A wait of 120 seconds, so that an end within the 15 seconds allowed below can only come
        // from the signal.
        escribeIniRemoto(dir.path(), escucha.puerto(), 120);
        QProcess p;
        p.start(QStringLiteral(VIRKO_DIR_BIN "/virko-cli"),
                {QStringLiteral("avance"), QStringLiteral("--carpeta"), dir.path()});
        // The process id is valid only once the program has started, and kill needs it.
        QVERIFY(p.waitForStarted());
        // The first call is the reachability probe and the second the attach. Waiting for both
        // makes sure that the signal arrives during the wait under test.
        QVERIFY(QTest::qWaitFor([&] { return escucha.llamadas() >= 2; }, 20000));
        ::kill(pid_t(p.processId()), senal);
        QVERIFY(p.waitForFinished(15000)); // far from the 120 s of the wait
        // A signal left to its default action would count as a crash. A normal exit shows that the
        // program caught it and ended by itself.
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        QCOMPARE(QString::fromUtf8(p.readAllStandardError()),
                 QStringLiteral("Trabajo interrumpido mientras se conectaba al servidor; no se "
                                "escribió nada.\n"));
        QCOMPARE(p.exitCode(), 4);
    }

    // The same arguments, without a type, get code 2 in the row "xls sin tipo". Code 3 here shows
    // that the database is opened before the values are checked.
    void baseOcupadaPorOtroProceso_codigo3()
    {
        // The window application (here: this test) holds the file.
        m_base->abre();
        QVERIFY(m_base->db().isOpen());
        const Corrida c = corre(
            {QStringLiteral("xls"), QStringLiteral("--mes-inicial"), QStringLiteral("MARZO")});
        // Closed before the comparisons, so that a failed one doesn't leave the file held by this
        // process.
        m_base->cierra();
        QCOMPARE(c.codigo, 3);
        QVERIFY2(c.errores.startsWith(QStringLiteral("Error en la conexión a la Base de Datos: ")),
                 qPrintable(c.errores));
    }
};

// Supplies a main with a QCoreApplication, so no display is needed. The .moc include after it is
// required because a Q_OBJECT class is defined in this .cpp.
QTEST_GUILESS_MAIN(TstVirkoCli)
#include "tst_virkocli.moc"
