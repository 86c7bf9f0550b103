// Start-up: the database must open and the installation constants must be
// sound before any window is usable; a refusal changes no file.

#include "basedeprueba.h"
#include "mensajesguion.h"
#include "shell/uarranque.h"
#include "store/catalogos.h"
#include "store/conexion.h"
#include "store/configuracion.h"
#include "store/esquema.h"
#include "store/tablas.h"

#include <QCryptographicHash>
#include <QProcess>
#include <QtTest>

namespace {
// Hashes the whole content of a file, so that two calls show whether anything changed in between.
// A file that cannot be opened gives an empty array, so the comparison means something only for a
// file known to exist.
QByteArray huella(const QString &ruta)
{
    QFile f(ruta);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

// A database folder built and closed again, as the application finds it.
void preparaCarpeta(const QString &carpeta, const QString &ini = {})
{
    // The folder must be set first, because the paths given by Rutas below depend on it.
    fijaRutaAplicacion(carpeta);
    // Without ini text no configuration file is written and the defaults apply. The inner block
    // closes the file, and so flushes it, before the database is built.
    if (!ini.isEmpty()) {
        QFile f(Rutas::configuracion());
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(ini.toUtf8());
    }
    Esquema::construye(Rutas::baseDatos(), BaseDePrueba::catalogos());
}
} // namespace

// The tests call iniciaModulos on a temporary folder. DMcx, MDcat and MDtbl are global, so a test
// whose start-up succeeds must call terminaModulos before it ends, or the next test would begin
// with modules already open.
class TstArranque : public QObject {
    Q_OBJECT
private slots:
    void sinArchivoDeBaseDeDatos_avisaYNoCreaNada()
    {
        QTemporaryDir dir;
        MensajesGuion guion;
        QVERIFY(!iniciaModulos(dir.path()));
        QCOMPARE(guion.textos(), QStringList{"Error en la conexión a la Base de Datos"});
        QVERIFY(!DMcx && !MDcat && !MDtbl);
        // The folder is still empty: a failed start creates neither a database nor a Datos folder.
        QVERIFY(QDir(dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty());
        QCOMPARE(guion.verifica(), QString());
    }

    void archivoDanado_avisaYNoLoToca()
    {
        QTemporaryDir dir;
        QDir(dir.path()).mkdir(QStringLiteral("Datos"));
        const QString ruta = dir.filePath(QStringLiteral("Datos/VIRKO24.FDB"));
        QFile f(ruta);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // 64 KB of one repeated byte: the file exists and has a plausible size, but it has no
        // database header.
        f.write(QByteArray(64 * 1024, '\x5a'));
        // Closed before hashing, so that the buffered bytes are on disk and the first hash covers
        // the full content.
        f.close();
        const QByteArray antes = huella(ruta);
        MensajesGuion guion;
        QVERIFY(!iniciaModulos(dir.path()));
        QCOMPARE(guion.ultimo(), QStringLiteral("Error en la conexión a la Base de Datos"));
        QCOMPARE(huella(ruta), antes);
    }

    void archivoEnUsoPorOtraCopia_avisaYNoLoToca()
    {
        QTemporaryDir dir;
        preparaCarpeta(dir.path());
        const QString ruta = Rutas::baseDatos();
        // Another process holds the file (same lock folder as this one).
        QProcess otro;
        // Firebird's command-line tool plays the other copy, so it must be installed and on the
        // path for this test to run.
        otro.start(QStringLiteral("isql-fb"), {QStringLiteral("-q"), QStringLiteral("-u"),
                                               QStringLiteral("SYSDBA"), ruta});
        QVERIFY(otro.waitForStarted());
        otro.write("select count(*) from catmeses;\n");
        QVERIFY(otro.waitForReadyRead(15000)); // it answered: the file is attached
        // Taken only after the other process has attached, so that a change made by its own
        // connection is not blamed on the refused start.
        const QByteArray antes = huella(ruta);
        {
            // The block ends this script before a second one is created for the successful start.
            MensajesGuion guion;
            QVERIFY(!iniciaModulos(dir.path()));
            // The usual first line, then the cause in Spanish (recognised by
            // the engine's code, not its English text).
            const QStringList lineas = guion.ultimo().split('\n');
            QCOMPARE(lineas.size(), 2);
            QCOMPARE(lineas.at(0), QStringLiteral("Error en la conexión a la Base de Datos"));
            QCOMPARE(lineas.at(1), QStringLiteral("La base de datos \"%1\" está en uso por otro "
                                                  "programa o por otra copia de VIRKO. Ciérrelo y "
                                                  "vuelva a intentarlo.")
                                       .arg(QDir::toNativeSeparators(ruta)));
            QCOMPARE(huella(ruta), antes);
        }
        // End of input makes the tool quit, and with that it releases the database. The wait below
        // is needed because the file stays held until the process has gone.
        otro.closeWriteChannel();
        QVERIFY(otro.waitForFinished(15000));
        // Once the other copy is gone, the application opens normally.
        MensajesGuion guion;
        QVERIFY(iniciaModulos(dir.path()));
        QVERIFY(DMcx && MDcat && MDtbl);
        terminaModulos();
        QVERIFY(!DMcx && !MDcat && !MDtbl);
    }

    // Each row gives a configuration with one bad constant and the beginning of the message
    // expected for it. The rows cover a wrong length, a wrong kind of character and text that
    // would alter a statement.
    void constantesDeInstalacionInvalidas_data()
    {
        QTest::addColumn<QString>("ini");
        QTest::addColumn<QString>("inicio");
        QTest::newRow("entidad de un dígito") << "[INSTALACION]\nClaveEntidad=1\n"
                                              << "La clave de entidad de la instalación";
        QTest::newRow("entidad con SQL") << "[INSTALACION]\nClaveEntidad=\"12 or 1=1\"\n"
                                         << "La clave de entidad de la instalación";
        QTest::newRow("prefijo con dígito") << "[INSTALACION]\nPrefijoClues=G1\n"
                                            << "El prefijo de CLUES de la instalación";
        QTest::newRow("prefijo con comilla") << "[INSTALACION]\nPrefijoClues=\"G'\"\n"
                                             << "El prefijo de CLUES de la instalación";
    }
    void constantesDeInstalacionInvalidas()
    {
        QFETCH(QString, ini);
        QFETCH(QString, inicio);
        QTemporaryDir dir;
        preparaCarpeta(dir.path(), ini);
        const QByteArray antes = huella(Rutas::baseDatos());
        MensajesGuion guion;
        QVERIFY(!iniciaModulos(dir.path()));
        // One message only: start-up stops at the bad constant and does not go on to report
        // anything else.
        QCOMPARE(guion.registro().size(), 1);
        QVERIFY2(guion.ultimo().startsWith(inicio), qPrintable(guion.ultimo()));
        QVERIFY(!DMcx && !MDcat && !MDtbl);
        QCOMPARE(huella(Rutas::baseDatos()), antes);
    }

    void configuracionPorOmision_yCredencialesDelArchivo()
    {
        QTemporaryDir dir;
        preparaCarpeta(dir.path(), QStringLiteral("[BASEDATOS]\nUsuario=SYSDBA\nContrasena=otra\n"));
        // The password comes from the file, while the entity key and the prefix, for which there
        // is no section, fall back to 12 and GR.
        QCOMPARE(Configuracion::credenciales().contrasena, QStringLiteral("otra"));
        QCOMPARE(Configuracion::claveEntidad(), QStringLiteral("12"));
        QCOMPARE(Configuracion::prefijoClues(), QStringLiteral("GR"));
        // An empty string means that the constants are valid.
        QCOMPARE(Configuracion::validaInstalacion(), QString());
        MensajesGuion guion;
        QVERIFY(iniciaModulos(dir.path()));
        QCOMPARE(MDcat->lista(Consultas::ListaMeses()).size(), 12);
        terminaModulos();
        // A normal start shows no message at all.
        QVERIFY(guion.registro().isEmpty());
    }
};

QTEST_MAIN(TstArranque)
#include "tst_arranque.moc"
