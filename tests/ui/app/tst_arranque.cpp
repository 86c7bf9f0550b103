// Start-up: the database must open and the installation constants must be
// sound before any window is usable; a refusal changes no file.

#include "ui/app/uarranque.h"
#include "ui/app/uprincipal.h"
#include "basedeprueba.h"
#include "ui/interchange/uexportadatos.h"
#include "ui/interchange/uimportadatos.h"
#include "mensajesguion.h"
#include "ui/kit/ucontroles.h"
#include "core/model/catalogos.h"
#include "core/firebird/conexion.h"
#include "core/platform/configuracion.h"
#include "core/model/esquema.h"
#include "core/model/modulotablas.h"
#include "core/respaldos/respaldos.h"
#include "core/respaldos/trabajoencurso.h"

#include <QCryptographicHash>
#include <QProcess>
#include <QSqlDatabase>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

#include <unistd.h>

namespace
{
// Fingerprint of a whole file, compared before and after a start to show that not one byte
// changed. A file that cannot be opened gives an empty result.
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
    // Comes first because the paths of Rutas used below are those of the application folder set
    // here. Left out, the settings and the database would go to whatever folder was set before.
    fijaRutaAplicacion(carpeta);
    if (!ini.isEmpty()) {
        QFile f(Rutas::configuracion());
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(ini.toUtf8());
    }
    // Runs after the settings file is written; the QFile above has gone out of scope by then, so
    // its text is already on disk.
    Esquema::construye(Rutas::baseDatos(), BaseDePrueba::catalogos());
}
} // namespace

// The start-up tests prepare a temporary folder, create a MensajesGuion and call iniciaModulos().
// They then look at its result, at the message shown and, for a refusal, at the global modules,
// which must be null, or at the file's fingerprint, which must not change. A test whose
// iniciaModulos() succeeds must call terminaModulos(), or the open session would reach the next
// test.
class TstArranque : public QObject
{
    Q_OBJECT
private slots:
    void carpetaDeDatosElegida_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<bool>("bien");
        QTest::addColumn<QString>("esperado"); // the folder, or the message
        // The temporary folder is used because it exists on the machine running the test, which
        // the accepted rows need.
        const QString existe = QDir::tempPath();
        // Giving no option is not an error: the call succeeds and leaves the folder empty.
        QTest::newRow("ninguna") << QStringList{"virko"} << true << QString();
        QTest::newRow("--datos CARPETA")
            << QStringList{"virko", "--datos", existe} << true << existe;
        QTest::newRow("--datos=CARPETA")
            << QStringList{"virko", "--datos=" + existe} << true << existe;
        QTest::newRow("sin valor")
            << QStringList{"virko", "--datos"} << false << "Falta la carpeta de la opción --datos.";
        QTest::newRow("no existe") << QStringList{"virko", "--datos", "/no/existe"} << false
                                   << "No existe la carpeta de datos \"/no/existe\".";
    }
    void carpetaDeDatosElegida()
    {
        QFETCH(QStringList, args);
        QFETCH(bool, bien);
        QFETCH(QString, esperado);
        QString carpeta, error;
        QCOMPARE(carpetaElegida(args, carpeta, error), bien);
        // The third column has two meanings: the folder when the arguments are accepted, the error
        // text when they are refused.
        QCOMPARE(bien ? carpeta : error, esperado);
    }

    void sinArchivoDeBaseDeDatos_avisaYNoCreaNada()
    {
        QTemporaryDir dir;
        MensajesGuion guion;
        QVERIFY(!iniciaModulos(dir.path()));
        QCOMPARE(guion.textos(), QStringList{"Error en la conexión a la Base de Datos"});
        QVERIFY(!DMcx && !MDcat && !MDtbl);
        // AllEntries lists folders as well as files, so even an empty "Datos" folder left behind
        // by the refused start would fail here.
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
        // 64 KiB of one repeated byte: the file exists and has a plausible size, so the refusal
        // has to come from its content and not from a missing or empty file.
        f.write(QByteArray(64 * 1024, '\x5a'));
        f.close();
        // Taken after close(), when the buffered bytes are on disk; an earlier fingerprint could
        // differ from the later one with nobody touching the file.
        const QByteArray antes = huella(ruta);
        MensajesGuion guion;
        QVERIFY(!iniciaModulos(dir.path()));
        QCOMPARE(guion.ultimo(), QStringLiteral("Error en la conexión a la Base de Datos"));
        QCOMPARE(huella(ruta), antes);
    }

    // The record of a large write whose process is gone (no process has
    // that number): the start validates before it attaches.
    void trabajoInterrumpido_data()
    {
        QTest::addColumn<QString>("estado");   // of the record
        QTest::addColumn<bool>("basura");      // the file is no database
        QTest::addColumn<int>("respuesta");    // to the restore question; -1 none asked
        QTest::addColumn<bool>("arranca");
        QTest::addColumn<QString>("mensaje");  // start of the first message
        QTest::newRow("sana: lo dice y sigue")
            << "en-curso" << false << -1 << true << "Se encontró interrumpida la importación";
        QTest::newRow("confirmado y sana")
            << "confirmado" << false << -1 << true << "La importación de un archivo CSV";
        // The two rows marked "danada" differ only in the answer: 1 restores the backup and the
        // start goes on, 0 leaves the file as it is and the start is refused.
        QTest::newRow("dañada: Sí restaura")
            << "danada" << false << 1 << true << "La base de datos \"";
        QTest::newRow("dañada: No, no arranca")
            << "danada" << false << 0 << false << "La base de datos \"";
        // With a file that is no database and no backup to offer, there is nothing to ask, so the
        // start refuses without a question.
        QTest::newRow("validación que falla, sin respaldo")
            << "en-curso" << true << -1 << false << "La base de datos \"";
    }
    // Builds a folder with a record left by a dead process, starts and checks message, record and
    // file. In the row answered No, a backup is made, the record says "danada", and false is
    // queued. The start then asks and returns false, the fingerprint stays equal and the record is
    // still there for the next start.
    void trabajoInterrumpido()
    {
        QFETCH(QString, estado);
        QFETCH(bool, basura);
        QFETCH(int, respuesta);
        QFETCH(bool, arranca);
        QFETCH(QString, mensaje);
        QTemporaryDir dir;
        preparaCarpeta(dir.path());
        QString respaldo;
        if (!basura) {
            // The backup is made from the healthy database before the record exists, and its path
            // goes into the record so that the question can offer that very file.
            respaldo =
                Respaldos::respalda(Respaldos::origenLocal(), Respaldos::ajustes()).respaldo.ruta;
        } else {
            QFile f(Rutas::baseDatos());
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(QByteArray(64 * 1024, '\x5a'));
        }
        QFile r(TrabajoEnCurso::ruta());
        QVERIFY(r.open(QIODevice::WriteOnly));
        // The process number is far above the 4194304 that Linux allows at most, so no running
        // process can be mistaken for the owner of this record.
        r.write(("Trabajo=importa\nArchivo=/tmp/marzo.csv\nRespaldo=" + respaldo.toUtf8() +
                 "\nProceso=1073741823\nInicio=2024-03-15T10:00:00\nEstado=" + estado.toUtf8() +
                 "\n"));
        r.close();
        // Taken once the database, damaged or not, is in its final state, so a later difference
        // can only come from the start.
        const QByteArray antes = huella(Rutas::baseDatos());
        MensajesGuion guion;
        // Only the rows that expect a question queue an answer. In the others an unexpected
        // question finds none, and verifica() reports it at the end.
        if (respuesta >= 0)
            guion.responde(respuesta == 1);
        QCOMPARE(iniciaModulos(dir.path()), arranca);
        if (arranca)
            terminaModulos();
        // value(0) gives an empty text when no message came, so the check fails and prints what
        // there was instead of stopping on a bad index.
        QVERIFY2(guion.textos().value(0).startsWith(mensaje), qPrintable(guion.textos().join("|")));
        // Splits the rows by outcome: a healthy file has its record removed and is said to be
        // well, while the two "danada" rows and the unreadable file are said to be damaged.
        if (estado != QStringLiteral("danada") && !basura) {
            QVERIFY(!QFileInfo::exists(TrabajoEnCurso::ruta()));
            QVERIFY(guion.textos().value(0).contains("la base de datos está bien"));
        } else {
            QVERIFY(guion.textos().value(0).contains("quedó dañada"));
        }
        if (respuesta >= 0) {
            // The empty second field means the application's own title. The default button matters
            // here: restoring replaces the database, so pressing Enter without reading must answer
            // No.
            QVERIFY2(guion.formas().value(0).startsWith("pregunta||pregunta|Sí/No (No por omisión)|"),
                     qPrintable(guion.formas().value(0)));
            QVERIFY(guion.textos().value(0).contains(respaldo));
        }
        if (respuesta == 1) {
            // The question is message 0, so the notice of the restore is message 1. The record
            // must be gone too, or the next start would ask again.
            QVERIFY(guion.textos().value(1).startsWith("Se restauró el respaldo"));
            QVERIFY(!QFileInfo::exists(TrabajoEnCurso::ruta()));
        } else if (!arranca) {
            // Nothing wrote to it, and it stays marked.
            QCOMPARE(huella(Rutas::baseDatos()), antes);
            // Checked on its own first because the next line dereferences the optional; QVERIFY
            // leaves the test when the record is missing.
            QVERIFY(TrabajoEnCurso::lee().has_value());
            // In the row with the unreadable file the record was written as "en-curso", and
            // whether the start marks it as damaged is left open here.
            QVERIFY(TrabajoEnCurso::lee()->danada || basura);
        }
        if (basura)
            QVERIFY(guion.textos().value(0).contains("No hay un respaldo verificado"));
        QCOMPARE(guion.verifica(), QString());
    }

    void archivoEnUsoPorOtraCopia_avisaYNoLoToca()
    {
        QTemporaryDir dir;
        preparaCarpeta(dir.path());
        const QString ruta = Rutas::baseDatos();
        // Another process holds the file (same lock folder as this one).
        QProcess otro;
        otro.start(QStringLiteral("isql-fb"),
                   {QStringLiteral("-q"), QStringLiteral("-u"), QStringLiteral("SYSDBA"), ruta});
        // A started process has not necessarily opened the database yet, so a query is sent and
        // its output awaited; without that, the start below could get to the file first.
        QVERIFY(otro.waitForStarted());
        otro.write("select count(*) from catmeses;\n");
        QVERIFY(otro.waitForReadyRead(15000)); // it answered: the file is attached
        // Taken with isql already attached, so whatever attaching writes to the file is not blamed
        // on the refused start.
        const QByteArray antes = huella(ruta);
        {
            // The block ends this MensajesGuion before the second one below is created, so the
            // first restores the Qt messages before the second installs itself.
            MensajesGuion guion;
            QVERIFY(!iniciaModulos(dir.path()));
            // The usual first line, then the cause in Spanish after a blank line (recognised by
            // the engine's code, not its English text).
            const QStringList lineas = guion.ultimo().split('\n');
            QCOMPARE(lineas.size(), 3);
            QCOMPARE(lineas.at(0), QStringLiteral("Error en la conexión a la Base de Datos"));
            QCOMPARE(lineas.at(1), QString());
            QCOMPARE(lineas.at(2), QStringLiteral("La base de datos \"%1\" está en uso por otro "
                                                  "programa o por otra copia de VIRKO. Ciérrelo y "
                                                  "vuelva a intentarlo.")
                                       .arg(QDir::toNativeSeparators(ruta)));
            QCOMPARE(huella(ruta), antes);
        }
        // Closing its input makes isql reach the end of its commands and exit, which releases the
        // database. The wait that follows is needed before trying to open it again.
        otro.closeWriteChannel();
        QVERIFY(otro.waitForFinished(15000));
        // Once the other copy is gone, the application opens normally.
        MensajesGuion guion;
        QVERIFY(iniciaModulos(dir.path()));
        QVERIFY(DMcx && MDcat && MDtbl);
        terminaModulos();
        QVERIFY(!DMcx && !MDcat && !MDtbl);
    }

    void constantesDeInstalacionInvalidas_data()
    {
        QTest::addColumn<QString>("ini");
        QTest::addColumn<QString>("inicio");
        QTest::newRow("entidad de un dígito") << "[INSTALACION]\nClaveEntidad=1\n"
                                              << "La clave de entidad de la instalación";
        // The value starts with a valid "12", so a check that looked only at its first two
        // characters would let it through. The quotes keep it as one value in the settings file.
        QTest::newRow("entidad con SQL") << "[INSTALACION]\nClaveEntidad=\"12 or 1=1\"\n"
                                         << "La clave de entidad de la instalación";
        QTest::newRow("prefijo con dígito") << "[INSTALACION]\nPrefijoClues=G1\n"
                                            << "El prefijo de CLUES de la instalación";
        QTest::newRow("prefijo con comilla") << "[INSTALACION]\nPrefijoClues=\"G'\"\n"
                                             << "El prefijo de CLUES de la instalación";
        // One bad year is enough: 2025 is valid and 25 is not, and the whole list is refused
        // instead of being used without the bad item.
        QTest::newRow("año de dos dígitos") << "[INSTALACION]\nAnios=2025,25\n"
                                            << "La lista de años de la instalación";
        QTest::newRow("año de letras") << "[INSTALACION]\nAnios=abcd\n"
                                       << "La lista de años de la instalación";
        // A key that is present but empty is an error, unlike a missing key, which falls back to
        // the default.
        QTest::newRow("años vacío") << "[INSTALACION]\nAnios=\n"
                                    << "La lista de años de la instalación";
        // A huge value is echoed cut, not whole.
        QTest::newRow("entidad enorme")
            << "[INSTALACION]\nClaveEntidad=" + QString(100000, '9') + "\n"
            << "La clave de entidad de la instalación (ClaveEntidad = \"" + QString(79, '9') +
                   "…\") no es válida";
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
        // Exactly one message: the refusal names the constant at fault and nothing else follows
        // it.
        QCOMPARE(guion.registro().size(), 1);
        QVERIFY2(guion.ultimo().startsWith(inicio), qPrintable(guion.ultimo()));
        // Bounds the text for the row with 100000 digits, which must be echoed as 79 nines and an
        // ellipsis. The length of the settings path is added because it varies with the temporary
        // folder.
        QVERIFY2(guion.ultimo().size() < 300 + Rutas::configuracion().size(),
                 qPrintable(guion.ultimo()));
        QVERIFY(!DMcx && !MDcat && !MDtbl);
        QCOMPARE(huella(Rutas::baseDatos()), antes);
    }

    // A settings file that exists but can't be read is not taken for a
    // missing one: the defaults would be another state's.
    void configuracionIlegible_avisaAntesDeAbrirLaBase_data()
    {
        QTest::addColumn<bool>(
            "carpeta"); // a folder in its place, or a file without read permission
        QTest::addColumn<QString>("motivo");
        QTest::newRow("carpeta") << true << "en su lugar hay una carpeta";
        QTest::newRow("sin permiso de lectura") << false << "no hay permiso para leerlo";
    }
    void configuracionIlegible_avisaAntesDeAbrirLaBase()
    {
        QFETCH(bool, carpeta);
        QFETCH(QString, motivo);
        // Root can read a file whatever its permissions, so that row would prove nothing there.
        // The row with a folder in place of the file still runs.
        if (!carpeta && geteuid() == 0)
            QSKIP("root lee cualquier archivo");
        QTemporaryDir dir;
        // No settings are written when a folder must take the file's name, since mkdir() would
        // fail. The other row uses 17, a key unlike the default 12, so going on with the defaults
        // would mean working as a different state.
        preparaCarpeta(dir.path(),
                       carpeta ? QString() : QStringLiteral("[INSTALACION]\nClaveEntidad=17\n"));
        if (carpeta)
            QVERIFY(QDir().mkdir(Rutas::configuracion()));
        else
            QVERIFY(QFile::setPermissions(Rutas::configuracion(), QFileDevice::WriteOwner));
        MensajesGuion guion;
        QVERIFY(!iniciaModulos(dir.path()));
        QCOMPARE(
            guion.textos(),
            QStringList{QStringLiteral("No se pudo leer el archivo de configuración \"%1\": %2.")
                            .arg(QDir::toNativeSeparators(Rutas::configuracion()), motivo)});
        QVERIFY(!DMcx && !MDcat && !MDtbl);
        // Qt knows no connection by this name, so the refusal came before the database was opened,
        // not after a failed attempt.
        QVERIFY(!QSqlDatabase::contains(TDMcx::kConexion));
    }

    // The lock folder is set up once per process, so the refusal runs in a
    // child process of this test, with a link planted where the folder goes.
    void carpetaDeBloqueosPlantada_noArranca()
    {
        // This function runs twice. In the parent the variable is unset, so it prepares the
        // folders and starts its own program again; in the child the variable holds the folder, so
        // only this block runs. The return at its end keeps the child from starting another child.
        if (const QString carpeta = qEnvironmentVariable("VIRKO_PRUEBA_CARPETA");
            !carpeta.isEmpty()) {
            MensajesGuion guion;
            QVERIFY(!iniciaModulos(carpeta));
            const QStringList lineas = guion.ultimo().split('\n');
            QCOMPARE(lineas.size(), 3);
            QCOMPARE(lineas.at(0), QStringLiteral("Error en la conexión a la Base de Datos"));
            QCOMPARE(lineas.at(1), QString());
            QVERIFY2(lineas.at(2).startsWith(
                         QStringLiteral(
                             "La carpeta de bloqueos de Firebird \"%1\" es un enlace simbólico")
                             .arg(qEnvironmentVariable("VIRKO_PRUEBA_PLANTADA"))),
                     qPrintable(lineas.at(2)));
            QVERIFY(!DMcx && !MDcat && !MDtbl);
            return;
        }
        QTemporaryDir dir;
        preparaCarpeta(dir.path());
        QTemporaryDir tmp;
        QTemporaryDir blanco;
        // The name has to be the one the application builds for its lock folder, effective user
        // number included; with another name the link would go unnoticed and the start would
        // succeed.
        const QString plantada = tmp.filePath(QStringLiteral("virko-firebird-%1").arg(geteuid()));
        QVERIFY(QFile::link(blanco.path(), plantada));
        QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
        // Points the child's temporary folder at the one with the link. The two variables removed
        // next could otherwise send the lock folder somewhere else, and the link would not be met.
        e.insert("TMPDIR", tmp.path());
        e.remove("XDG_RUNTIME_DIR");
        e.remove("FIREBIRD_LOCK");
        e.insert("VIRKO_PRUEBA_CARPETA", dir.path());
        e.insert("VIRKO_PRUEBA_PLANTADA", plantada);
        QProcess hijo;
        hijo.setProcessEnvironment(e);
        hijo.setProcessChannelMode(QProcess::MergedChannels);
        // Qt Test takes function names as arguments, so the child runs this test alone.
        hijo.start(QCoreApplication::applicationFilePath(),
                   {"carpetaDeBloqueosPlantada_noArranca"});
        QVERIFY(hijo.waitForFinished(60000));
        const QString salida = QString::fromUtf8(hijo.readAll());
        // The exit code counts failures, so it is also 0 when a test is skipped. The PASS line is
        // required as well, to be sure that the child's checks ran.
        QVERIFY2(hijo.exitCode() == 0 &&
                     salida.contains("PASS   : TstArranque::carpetaDeBloqueosPlantada_noArranca()"),
                 qPrintable(salida));
        // The link pointed to this folder, so finding it empty shows that nothing was written
        // through the link.
        QVERIFY(QDir(blanco.path()).isEmpty());
    }

    void configuracionPorOmision_yCredencialesDelArchivo()
    {
        QTemporaryDir dir;
        preparaCarpeta(dir.path(),
                       QStringLiteral("[BASEDATOS]\nUsuario=SYSDBA\nContrasena=otra\n"));
        // The settings file has only the database section, so the password comes from it, while
        // the entity key "12" and the prefix "GR" must be the defaults.
        QCOMPARE(Configuracion::credenciales().contrasena, QStringLiteral("otra"));
        QCOMPARE(Configuracion::claveEntidad(), QStringLiteral("12"));
        QCOMPARE(Configuracion::prefijoClues(), QStringLiteral("GR"));
        QCOMPARE(Configuracion::validaInstalacion(), QString());
        MensajesGuion guion;
        QVERIFY(iniciaModulos(dir.path()));
        QCOMPARE(MDcat->meses().size(), 12);
        terminaModulos();
        // A normal start says nothing: even a harmless notice would fail here.
        QVERIFY(guion.registro().isEmpty());
    }

    // The transfer windows are made at start-up, after the main window, and
    // stay hidden; so do their ribbon buttons.
    void arranque_ventanasDeTransferenciaOcultas()
    {
        QTemporaryDir dir;
        preparaCarpeta(dir.path());
        MensajesGuion guion;
        QStringList visto;
        // A timer of 0 ms waits for the event loop, so the lambda runs inside ejecutaAplicacion(),
        // after the windows are made. It has to be set first because that call returns only when
        // the application ends.
        QTimer::singleShot(0, [&] {
            // The main window is made inside ejecutaAplicacion() and not handed out, so it is
            // looked for among the top-level windows. If it is not there, visto stays empty and
            // the comparison below fails.
            for (QWidget *w : QApplication::topLevelWidgets())
                if (auto *p = qobject_cast<TFrmPrincipal *>(w)) {
                    const auto *e = p->findChild<TFrmExportaDatos *>();
                    const auto *i = p->findChild<TFrmImportaDatos *>();
                    // Each check is stored as "1" or "0" instead of asserted, because a QVERIFY
                    // here would leave only the lambda. The pointer is tested first, so a window
                    // that was not made gives "0" instead of a crash.
                    visto << QString::number(e && !e->isVisible() && e->CmbJuris->count() == 3)
                          << QString::number(i && !i->isVisible())
                          << QString::number(p->Spk_ExportarDatos->isHidden() &&
                                             p->Spk_ImportarDatos->isHidden());
                }
            // Placed outside the loop so that the application ends even when no main window was
            // found; otherwise the test would hang.
            QCoreApplication::exit(0);
        });
        QCOMPARE(ejecutaAplicacion(*qApp), 0);
        QCOMPARE(visto, (QStringList{"1", "1", "1"}));
        QCOMPARE(guion.verifica(), QString());
    }
};

// This main also reads function names from the command line, which the test that starts itself as
// a child process depends on.
QTEST_MAIN(TstArranque)
#include "tst_arranque.moc"
