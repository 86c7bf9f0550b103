// virko.ini read and written as plain lines: values as they stand after the
// first "=", comments, order and line ends kept byte for byte on a save, and
// a file that can't be read is an error, never the defaults.

#include "basedeprueba.h"
#include "core/platform/configuracion.h"
#include "core/platform/fallo.h"
#include "core/model/esquema.h"
#include "core/platform/ini.h"

#include <QProcess>
#include <QtTest>

namespace
{
// Replaces whatever the file held. A failed QVERIFY leaves only this helper, and the caller
// continues with the test already marked as failed.
void escribe(const QString &ruta, const QByteArray &contenido)
{
    QFile f(ruta);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(contenido);
}

// A file that can't be opened gives the same empty array as an empty file.
QByteArray contenido(const QString &ruta)
{
    QFile f(ruta);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
} // namespace

// Works at three levels: ArchivoIni read straight from a path, Configuracion reading and saving
// virko.ini in the application folder, and the console programs run as processes. Cases that use
// Configuracion first call fijaRutaAplicacion() with a temporary folder; before that,
// Rutas::configuracion() would not name the test's file.
class TstConfiguracion : public QObject
{
    Q_OBJECT
private slots:
    void lee_data()
    {
        // "hay" tells a key that is absent from one that is present with an empty value.
        QTest::addColumn<QByteArray>("archivo");
        QTest::addColumn<QString>("seccion");
        QTest::addColumn<QString>("clave");
        QTest::addColumn<bool>("hay");
        QTest::addColumn<QString>("esperado");
        // Ends right after the "=", so a row only adds the value and its line end.
        const QByteArray bd = "[BASEDATOS]\nUsuario=SYSDBA\nContrasena=";
        // The comma is part of the value; a reader such as QSettings would make a list of it.
        QTest::newRow("coma") << bd + "a,b,c\n"
                              << "BASEDATOS"
                              << "Contrasena" << true << "a,b,c";
        // Inside a value ";" doesn't start a comment.
        QTest::newRow("punto y coma") << bd + "abc;def\n"
                                      << "BASEDATOS"
                                      << "Contrasena" << true << "abc;def";
        // Only the first "=" separates, so "Contrasena=a=b==" gives "a=b==".
        QTest::newRow("signos igual") << bd + "a=b==\n"
                                      << "BASEDATOS"
                                      << "Contrasena" << true << "a=b==";
        // Quotes are neither removed nor paired.
        QTest::newRow("comillas") << bd + "\"entre comillas\" y 'simples'\n"
                                  << "BASEDATOS"
                                  << "Contrasena" << true << "\"entre comillas\" y 'simples'";
        // Not even a blank before "#" or ";" turns the rest into a comment.
        QTest::newRow("almohadilla y punto y coma tras blanco")
            << bd + "abc#1 ; sigue\n"
            << "BASEDATOS"
            << "Contrasena" << true << "abc#1 ; sigue";
        // Blanks are trimmed at both ends of the value and kept between the words.
        QTest::newRow("blancos a los lados del igual")
            << QByteArray("[BASEDATOS]\nContrasena =  mi clave secreta  \n") << "BASEDATOS"
            << "Contrasena" << true << "mi clave secreta";
        QTest::newRow("UTF-8") << bd + "añoñ€\n"
                               << "BASEDATOS"
                               << "Contrasena" << true << "añoñ€";
        // The key exists with nothing after the "=", which is not the same as being absent.
        QTest::newRow("vacía") << bd + "\n"
                               << "BASEDATOS"
                               << "Contrasena" << true << "";
        QTest::newRow("sin fin de línea") << bd + "x"
                                          << "BASEDATOS"
                                          << "Contrasena" << true << "x";
        // Section and key are both found whatever their case.
        QTest::newRow("mayúsculas distintas")
            << QByteArray("[basedatos]\ncontrasena=x\n") << "BASEDATOS"
            << "Contrasena" << true << "x";
        // The carriage return belongs to the line end and must not stay in the value or in the
        // section name.
        QTest::newRow("CRLF") << QByteArray("[BASEDATOS]\r\nContrasena=x\r\n") << "BASEDATOS"
                              << "Contrasena" << true << "x";
        // The mark comes before the "[", so it has to be skipped for the first section to be
        // recognized.
        QTest::newRow("marca de orden de bytes")
            << QByteArray("\xEF\xBB\xBF[INSTALACION]\nClaveEntidad=17\n") << "INSTALACION"
            << "ClaveEntidad" << true << "17";
        // A key before any section belongs to none, with or without the mark. The literal is split
        // because the "C" of ClaveEntidad is a hexadecimal digit and would be read as part of the
        // \xBF escape.
        QTest::newRow("BOM antes de una clave sin sección") << QByteArray("\xEF\xBB\xBF"
                                                                          "ClaveEntidad=17\n")
                                                            << "INSTALACION"
                                                            << "ClaveEntidad" << false << "";
        // A comment may be indented, as the second one is.
        QTest::newRow("comentarios no son claves")
            << QByteArray("[BASEDATOS]\n;Contrasena=vieja\n  # Contrasena=otra\n") << "BASEDATOS"
            << "Contrasena" << false << "";
        QTest::newRow("en otra sección")
            << QByteArray("[OTRA]\nContrasena=x\n[BASEDATOS]\nUsuario=y\n") << "BASEDATOS"
            << "Contrasena" << false << "";
        // A repeated section counts as the same one, and the search stops at its first key.
        QTest::newRow("la primera gana")
            << QByteArray("[BASEDATOS]\nContrasena=1\n[BASEDATOS]\nContrasena=2\n") << "BASEDATOS"
            << "Contrasena" << true << "1";
        // Without "=" the line is no key at all, unlike the empty value above.
        QTest::newRow("línea sin igual") << QByteArray("[BASEDATOS]\nContrasena\n") << "BASEDATOS"
                                         << "Contrasena" << false << "";
    }
    void lee()
    {
        QFETCH(QByteArray, archivo);
        QFETCH(QString, seccion);
        QFETCH(QString, clave);
        QFETCH(bool, hay);
        QFETCH(QString, esperado);
        QTemporaryDir dir;
        const QString ruta = dir.filePath("virko.ini");
        escribe(ruta, archivo);
        // The value is read through the optional only when it is expected; if it is missing then,
        // the first QCOMPARE has already left the function.
        const auto v = ArchivoIni::lee(ruta).valor(seccion, clave);
        QCOMPARE(v.has_value(), hay);
        if (hay)
            QCOMPARE(*v, esperado);
    }

    // Where an installed program keeps its application folder; a test
    // binary runs from the build tree, which has no package folder.
    void carpetaDeDatosDelUsuario_data()
    {
        // An empty xdg stands for a variable that is not set.
        QTest::addColumn<QByteArray>("xdg");
        QTest::addColumn<QString>("esperada");
        const QString casa = QDir::homePath();
        QTest::newRow("sin XDG_DATA_HOME") << QByteArray() << casa + "/.local/share/virko/";
        // The trailing slash is not doubled in the result.
        QTest::newRow("XDG_DATA_HOME") << QByteArray("/srv/datos/") << "/srv/datos/virko/";
        // The XDG rules admit absolute paths only, so a relative one counts as not set.
        QTest::newRow("relativa, se ignora")
            << QByteArray("datos") << casa + "/.local/share/virko/";
    }
    void carpetaDeDatosDelUsuario()
    {
        QFETCH(QByteArray, xdg);
        QFETCH(QString, esperada);
        // The environment is shared by the whole process, so the value is kept to be put back.
        const QByteArray antes = qgetenv("XDG_DATA_HOME");
        if (xdg.isEmpty())
            qunsetenv("XDG_DATA_HOME");
        else
            qputenv("XDG_DATA_HOME", xdg);
        const QString r = Rutas::datosUsuario();
        // Restored before any check, because a failing QCOMPARE returns at once and the changed
        // variable would reach the next cases.
        qputenv("XDG_DATA_HOME", antes);
        QCOMPARE(r, esperada);
        QVERIFY(!Rutas::instalada());
        QCOMPARE(Rutas::compartida(), QString());
    }

    // A settings file that is not text stops the start with a message naming
    // it: read as no keys at all, it would put the defaults (state 12, prefix
    // GR, the default password) in place of the installation's own.
    void noEsTexto_detieneElArranque_data()
    {
        QTest::addColumn<QByteArray>("archivo");
        QTest::addColumn<QString>("motivo"); // "" when the file is taken
        // ASCII only, so adding a null byte after each character below yields valid little-endian
        // UTF-16: "[" becomes 5B 00.
        const QByteArray ini = "[INSTALACION]\r\nClaveEntidad=17\r\nPrefijoClues=MS\r\n";
        QByteArray utf16("\xFF\xFE");
        for (const char c : ini)
            utf16 += QByteArray(1, c) + QByteArray(1, '\0');
        QTest::newRow("UTF-16 con marca") << utf16 << "está en UTF-16";
        // The same bytes without the two of the mark. Nothing names the encoding now, so the
        // reason is the null bytes.
        QTest::newRow("UTF-16 sin marca") << utf16.mid(2) << "tiene bytes nulos";
        // The length is given because a QByteArray made from a literal alone stops at the first
        // null. The reason expected is the control characters, although the last three bytes are
        // nulls. "ELF" is a separate literal so that its E doesn't join the \x7F escape.
        QTest::newRow("binario") << QByteArray("\x7F" "ELF\x02\x01\x01\0\0\0", 10)
                                 << "tiene caracteres de control";
        // 28 bytes reach past the null to the "b". Every key before it is valid, and the file is
        // refused all the same.
        QTest::newRow("NUL en RESPALDOS/Carpeta")
            << ini + QByteArray("[RESPALDOS]\nCarpeta=/tmp/a\0b\n", 28) << "tiene bytes nulos";
        // The escape character stands in the middle of a value, where printing it would act on a
        // terminal.
        QTest::newRow("carácter de control") << ini + "Usuario=SYS\x1b[2JDBA\n"
                                             << "tiene caracteres de control";
        // F1 followed by "o" is not valid UTF-8, yet that alone doesn't make the file binary: it
        // is accepted and its other keys are read.
        QTest::newRow("texto de 8 bits se lee") << ini + "[BASEDATOS]\nContrasena=se\xF1or\n"
                                                << "";
    }
    void noEsTexto_detieneElArranque()
    {
        QFETCH(QByteArray, archivo);
        QFETCH(QString, motivo);
        QTemporaryDir dir;
        // Goes first, since Rutas::configuracion() on the next line depends on it.
        fijaRutaAplicacion(dir.path());
        escribe(Rutas::configuracion(), archivo);
        // validaInstalacion() returns the problem as text, empty when there is none; the getters
        // throw a Fallo for the same problem.
        const QString mensaje = Configuracion::validaInstalacion();
        if (motivo.isEmpty()) {
            QCOMPARE(mensaje, QString());
            // 17 comes from the file; the default 12 would mean that it was not read.
            QCOMPARE(Configuracion::claveEntidad(), QStringLiteral("17"));
            return;
        }
        // Only the start is compared, so the message may go on after the reason.
        QVERIFY2(mensaje.startsWith(QStringLiteral("No se pudo leer el archivo de configuración \"") +
                                    QDir::toNativeSeparators(Rutas::configuracion()) + "\": " +
                                    motivo),
                 qPrintable(mensaje));
        // A caller that skipped the validation still can't get a default out of an unreadable
        // file.
        QVERIFY_THROWS_EXCEPTION(Fallo, Configuracion::claveEntidad());
    }

    void credencialesDelArchivo()
    {
        QTemporaryDir dir;
        fijaRutaAplicacion(dir.path());
        // Blanks round the "=" in one line and a comma, ";", "=" and quotes in the other: the
        // rules of lee() have to hold through Configuracion as well.
        escribe(Rutas::configuracion(), "[BASEDATOS]\nUsuario = SYSDBA\nContrasena=x,y;z=\"w\"\n");
        QCOMPARE(Configuracion::credenciales().usuario, QStringLiteral("SYSDBA"));
        QCOMPARE(Configuracion::credenciales().contrasena, QStringLiteral("x,y;z=\"w\""));
        // A missing file keeps the defaults.
        QVERIFY(QFile::remove(Rutas::configuracion()));
        // Missing is not unreadable: the default comes back and the validation finds nothing
        // wrong.
        QCOMPARE(Configuracion::claveEntidad(), QStringLiteral("12"));
        QCOMPARE(Configuracion::validaInstalacion(), QString());
    }

    // The years: absent gives "2024"; a list keeps its order; anything but
    // distinct four-digit years is refused with the value named.
    void anios_data()
    {
        QTest::addColumn<QByteArray>("archivo");
        QTest::addColumn<QStringList>("anios"); // empty: refused
        // The section exists but the key doesn't; only then does the default apply.
        QTest::newRow("sin la clave")
            << QByteArray("[INSTALACION]\nClaveEntidad=12\n") << QStringList{"2024"};
        QTest::newRow("dos años") << QByteArray("[INSTALACION]\nAnios=2025,2024\n")
                                  << QStringList{"2025", "2024"};
        // Blanks round each year are dropped, and so is the carriage return.
        QTest::newRow("con blancos") << QByteArray("[instalacion]\nanios =  2026 , 2025 \r\n")
                                     << QStringList{"2026", "2025"};
        QTest::newRow("uno") << QByteArray("[INSTALACION]\nAnios=2030\n") << QStringList{"2030"};
        // The refused values, which also name their rows: a short or long number, letters, an
        // empty list, an empty element, a repeated year, the wrong separator, a letter O for a
        // zero, and Arabic-Indic digits. These last are digits to Unicode, so a test with
        // QChar::isDigit() would let them through. The empty list is refused although a missing
        // key is not.
        for (const char *malo : {"2025,25", "abcd", "", "2025,,2024", "2024,2024", "2025;2024",
                                 "20251", "2O25", "٢٠٢٥"})
            QTest::newRow(malo) << QByteArray("[INSTALACION]\nAnios=") + malo + "\n"
                                << QStringList();
    }
    void anios()
    {
        QFETCH(QByteArray, archivo);
        QFETCH(QStringList, anios);
        QTemporaryDir dir;
        fijaRutaAplicacion(dir.path());
        escribe(Rutas::configuracion(), archivo);
        const QString problema = Configuracion::validaInstalacion();
        // An empty list in the row marks a file that must be refused.
        if (!anios.isEmpty()) {
            QCOMPARE(problema, QString());
            QCOMPARE(Configuracion::anios(), anios);
            return;
        }
        // The text goes up to the opening quote, where the refused value begins.
        QVERIFY2(problema.startsWith("La lista de años de la instalación (Anios = \""),
                 qPrintable(problema));
        // The getter doesn't fall back to 2024 or to the valid part of the list.
        QVERIFY_THROWS_EXCEPTION(Fallo, Configuracion::anios());
    }

    // Saving the server touches that one value and nothing else.
    void guardaServidor_data()
    {
        // With "existe" false no file is written before the save, and "antes" is not used.
        QTest::addColumn<bool>("existe");
        QTest::addColumn<QByteArray>("antes");
        QTest::addColumn<QString>("servidor");
        QTest::addColumn<QByteArray>("despues");
        QTest::newRow("cambia en su línea")
            << true
            << QByteArray(
                   "; cabecera\n[BASEDATOS]\n; credenciales\nUsuario=SYSDBA\nContrasena=a,b;c\n"
                   "\n[tipoconexion]\n# servidor\nservidor = viejo   \nHostRed=1.2.3.4\n")
            << "10.0.0.5"
            << QByteArray(
                   "; cabecera\n[BASEDATOS]\n; credenciales\nUsuario=SYSDBA\nContrasena=a,b;c\n"
                   "\n[tipoconexion]\n# servidor\nservidor = 10.0.0.5\nHostRed=1.2.3.4\n");
        // An empty server keeps its line, with nothing after the "=".
        QTest::newRow("vacío") << true << QByteArray("[TIPOCONEXION]\nServidor=viejo\n") << ""
                               << QByteArray("[TIPOCONEXION]\nServidor=\n");
        // The new line goes after the last key and before the blank line, so the comment that
        // introduces [OTRA] stays next to it.
        QTest::newRow("al final de su sección")
            << true << QByteArray("[TIPOCONEXION]\nHostRed=1\n\n; la siguiente\n[OTRA]\nx=1\n")
            << "s"
            << QByteArray("[TIPOCONEXION]\nHostRed=1\nServidor=s\n\n; la siguiente\n[OTRA]\nx=1\n");
        // With no key to follow, the line goes right under the section's header.
        QTest::newRow("sección sin claves")
            << true << QByteArray("[TIPOCONEXION]\n[OTRA]\nx=1\n") << "s"
            << QByteArray("[TIPOCONEXION]\nServidor=s\n[OTRA]\nx=1\n");
        // The last line is first given the end it lacked, or the new header would be glued to
        // "SYSDBA". A blank line then sets the new section apart.
        QTest::newRow("sección nueva al final, sin fin de línea")
            << true << QByteArray("[BASEDATOS]\nUsuario=SYSDBA") << "s"
            << QByteArray("[BASEDATOS]\nUsuario=SYSDBA\n\n[TIPOCONEXION]\nServidor=s\n");
        // The lines added take the line end that the file already uses.
        QTest::newRow("CRLF")
            << true << QByteArray("[BASEDATOS]\r\nUsuario=SYSDBA\r\n") << "s"
            << QByteArray("[BASEDATOS]\r\nUsuario=SYSDBA\r\n\r\n[TIPOCONEXION]\r\nServidor=s\r\n");
        QTest::newRow("CRLF en su línea")
            << true << QByteArray("[TIPOCONEXION]\r\nServidor=x\r\nHostWeb=w\r\n") << "y"
            << QByteArray("[TIPOCONEXION]\r\nServidor=y\r\nHostWeb=w\r\n");
        // A new file has no blank line before its first section and uses plain line feeds.
        QTest::newRow("archivo que no existe")
            << false << QByteArray() << "s" << QByteArray("[TIPOCONEXION]\nServidor=s\n");
    }
    void guardaServidor()
    {
        QFETCH(bool, existe);
        QFETCH(QByteArray, antes);
        QFETCH(QString, servidor);
        QFETCH(QByteArray, despues);
        QTemporaryDir dir;
        fijaRutaAplicacion(dir.path());
        const QString ruta = Rutas::configuracion();
        // The file starts out readable by group and others, so the permission check below proves
        // that a save tightens them and doesn't merely keep them. That check masks the User flags
        // because Qt reports the current user's access in them besides the owner's.
        if (existe) {
            escribe(ruta, antes);
            QVERIFY(QFile::setPermissions(ruta, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                    QFileDevice::ReadGroup |
                                                    QFileDevice::ReadOther));
        }
        Configuracion::guardaServidor(servidor);
        QCOMPARE(contenido(ruta), despues);
        // It holds the password: its owner's only, and nothing left beside it.
        QCOMPARE(QFile::permissions(ruta) & ~(QFileDevice::ReadUser | QFileDevice::WriteUser),
                 QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        // The listing includes hidden entries, so a temporary whose name starts with a dot would
        // show up.
        QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList{"virko.ini"});
    }

    void archivoEntregado_soloCambiaElServidor()
    {
        QTemporaryDir dir;
        fijaRutaAplicacion(dir.path());
        // Takes the virko.ini from the resources folder, so the save is also tried on its real
        // comments and layout.
        const QByteArray entregado =
            contenido(QStringLiteral(VIRKO_DIR_PRUEBAS "/../resources/virko.ini"));
        // The replacement below depends on this exact line, with an empty value and plain line
        // feeds. Without it, esperado would stay equal to the original.
        QVERIFY(entregado.contains("\nServidor=\n"));
        escribe(Rutas::configuracion(), entregado);
        Configuracion::guardaServidor(QStringLiteral("192.168.1.10"));
        QByteArray esperado = entregado;
        // Done on the bytes, apart from the code under test, so any other change in the file makes
        // the comparison fail.
        esperado.replace("\nServidor=\n", "\nServidor=192.168.1.10\n");
        QCOMPARE(contenido(Rutas::configuracion()), esperado);
    }

    void valorEnVariasLineas_noSeEscribe()
    {
        QTemporaryDir dir;
        fijaRutaAplicacion(dir.path());
        escribe(Rutas::configuracion(), "[TIPOCONEXION]\nServidor=a\n");
        // Written as it is, this value would end its line and open a second [BASEDATOS] section.
        // It is refused as a whole, not cut at the line break.
        QVERIFY_THROWS_EXCEPTION(Fallo,
                                 Configuracion::guardaServidor(QStringLiteral("a\n[BASEDATOS]")));
        // The refusal comes before the file is touched.
        QCOMPARE(contenido(Rutas::configuracion()), QByteArray("[TIPOCONEXION]\nServidor=a\n"));
    }

    // The console tools say what is wrong with the file and stop before the
    // database is opened or created; a huge value is echoed cut.
    void consola_data()
    {
        // The exit code for a bad configuration differs between the programs: 3 for virko-cli and
        // 1 for virko-creabd.
        QTest::addColumn<QString>("programa");
        QTest::addColumn<bool>("carpeta"); // a folder in place of virko.ini, or a huge value
        QTest::addColumn<int>("codigo");
        QTest::addColumn<QString>("fragmento");
        QTest::newRow("virko-cli, carpeta")
            << "virko-cli" << true << 3 << "No se pudo leer el archivo de configuración";
        QTest::newRow("virko-creabd, carpeta")
            << "virko-creabd" << true << 1 << "No se pudo leer el archivo de configuración";
        // Of the 100000 nines in the file the message shows 79 and an ellipsis, 80 characters in
        // all.
        QTest::newRow("virko-cli, valor enorme")
            << "virko-cli" << false << 3 << "(ClaveEntidad = \"" + QString(79, '9') + "…\")";
    }
    void consola()
    {
        QFETCH(QString, programa);
        QFETCH(bool, carpeta);
        QFETCH(int, codigo);
        QFETCH(QString, fragmento);
        QTemporaryDir dir;
        fijaRutaAplicacion(dir.path());
        // virko-cli gets a real database, so that it can't be the lack of one that stops it.
        // virko-creabd would create its own.
        if (programa == "virko-cli")
            Esquema::construye(Rutas::baseDatos(), BaseDePrueba::catalogos());
        // A folder can't be opened as a file by anyone, so this also fails when the tests run as
        // root, whom permissions would not stop.
        if (carpeta)
            QVERIFY(QDir().mkdir(Rutas::configuracion()));
        else
            escribe(Rutas::configuracion(),
                    "[INSTALACION]\nClaveEntidad=" + QByteArray(100000, '9') + "\n");
        // The programs are other processes, which fijaRutaAplicacion() doesn't reach, so their
        // paths go in the arguments.
        const QStringList args =
            programa == "virko-cli"
                ? QStringList{"sinba", "--carpeta", dir.path(), "--jurisdiccion",
                              "NORTE", "--mes",     "ENERO",    "--anio",
                              "2024",  "--tipo",    "influenza"}
                : QStringList{"--catalogos", BaseDePrueba::catalogos(), "--salida",
                              dir.filePath("Datos/VIRKO24.FDB")};
        QProcess p;
        p.start(QStringLiteral(VIRKO_DIR_BIN "/") + programa, args);
        // False also when the program could not be started, so the exit code below is that of a
        // real run.
        QVERIFY(p.waitForFinished(60000));
        const QString errores = QString::fromUtf8(p.readAllStandardError());
        QCOMPARE(p.exitCode(), codigo);
        // A fragment is enough, because the message also holds the path of a temporary folder.
        QVERIFY2(errores.contains(fragmento), qPrintable(errores));
        // Far below the 100000 characters of the value: this fails if any message on the way
        // echoes it whole.
        QVERIFY2(errores.size() < 500, qPrintable(errores));
        // The output path lies inside Datos. That not even the folder exists shows that the
        // program stopped before it began to create anything.
        if (programa == "virko-creabd")
            QVERIFY(!QFileInfo::exists(dir.filePath("Datos")));
    }
};

// Runs without a display; QProcess needs no more than the QCoreApplication that this macro
// creates.
QTEST_GUILESS_MAIN(TstConfiguracion)
#include "tst_configuracion.moc"
