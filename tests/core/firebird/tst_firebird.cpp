// The engine's set-up: the lock folder can't be planted by another local
// user, and a file held by another program is recognised by the engine's
// code.

#include "basedeprueba.h"
#include "core/firebird/conexion.h"
#include "core/platform/configuracion.h"
#include "core/model/esquema.h"
#include "core/firebird/firebird.h"

#include <QProcess>
#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

namespace
{
// What is put at the lock folder's path before the check runs. The enum is unscoped and travels
// through the data table as int, so the switch in carpetaDeBloqueos compares plain numbers.
enum Plantado { Nada, Propia, Enlace, Archivo, Modo755, Modo770, Ajena, PadreAbierto, SinPadre };

// Uses lstat so that a link reports its own mode and not its target's. The mask drops the file
// type and keeps the permission, setuid, setgid and sticky bits. If the path is missing, st stays
// zeroed and the result is 0, which matches none of the modes expected below.
mode_t modo(const QString &ruta)
{
    struct stat st {
    };
    lstat(QFile::encodeName(ruta).constData(), &st);
    return st.st_mode & 07777;
}
} // namespace

class TstFirebird : public QObject
{
    Q_OBJECT
private slots:
    void carpetaDeBloqueos_data()
    {
        // The column is int because the enum isn't registered as a metatype; each row casts its
        // value.
        QTest::addColumn<int>("plantado");
        QTest::addColumn<QString>("fragmento"); // "" when the folder is accepted
        QTest::newRow("falta: se crea") << int(Nada) << QString();
        QTest::newRow("propia") << int(Propia) << QString();
        QTest::newRow("enlace a una carpeta 0700") << int(Enlace) << "es un enlace simbólico";
        QTest::newRow("archivo") << int(Archivo) << "no es una carpeta";
        QTest::newRow("permisos 0755") << int(Modo755) << "tiene permisos 0755 y deben ser 0700";
        QTest::newRow("permisos 0770") << int(Modo770) << "tiene permisos 0770 y deben ser 0700";
        // The uid in this text must match the one given to chown in the Ajena case.
        QTest::newRow("de otro usuario") << int(Ajena) << "pertenece a otro usuario (uid 65534)";
        QTest::newRow("en una carpeta abierta a todos")
            << int(PadreAbierto)
            << "está dentro de una carpeta donde otros usuarios pueden reemplazarla";
        QTest::newRow("sin carpeta que la contenga")
            << int(SinPadre) << "No se pudo crear la carpeta de bloqueos";
    }
    void carpetaDeBloqueos()
    {
        QFETCH(int, plantado);
        QFETCH(QString, fragmento);
        QTemporaryDir dir;
        QString carpeta = dir.filePath("virko-firebird-1000");
        // Target for the planted link. It belongs to the current user and is 0700, so it would
        // pass as a lock folder itself and only the link can be the reason for refusal.
        const QString blanco = dir.filePath("de-otro");
        QVERIFY(QDir().mkdir(blanco));
        QVERIFY(QFile::setPermissions(blanco, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                  QFileDevice::ExeOwner));
        switch (plantado) {
        case Propia:
            QVERIFY(mkdir(QFile::encodeName(carpeta).constData(), 0700) == 0);
            break;
        case Enlace:
            QVERIFY(QFile::link(blanco, carpeta));
            break;
        case Archivo: {
            QFile f(carpeta);
            QVERIFY(f.open(QIODevice::WriteOnly));
            break;
        }
        case Modo755:
        case Modo770:
            QVERIFY(mkdir(QFile::encodeName(carpeta).constData(), 0700) == 0);
            // mkdir's mode is cut by the umask (0770 under 022 gives 0750), so chmod sets the
            // exact bits that the expected message quotes.
            QVERIFY(chmod(QFile::encodeName(carpeta).constData(),
                          plantado == Modo755 ? 0755 : 0770) == 0);
            break;
        // Only root can give a folder away. For anyone else QSKIP leaves the function here, and
        // the other rows still run.
        case Ajena:
            if (geteuid() != 0)
                QSKIP("solo root puede dar la carpeta a otro usuario");
            QVERIFY(mkdir(QFile::encodeName(carpeta).constData(), 0700) == 0);
            QVERIFY(chown(QFile::encodeName(carpeta).constData(), 65534, 65534) == 0);
            break;
        case PadreAbierto: {
            const QString abierta = dir.filePath("abierta");
            // chmod follows because a umask of 022 would leave this at 0755. With write permission
            // for all and no sticky bit, any user could rename or delete the entry inside, whoever
            // owns it.
            QVERIFY(mkdir(QFile::encodeName(abierta).constData(), 0777) == 0);
            QVERIFY(chmod(QFile::encodeName(abierta).constData(), 0777) == 0); // no sticky bit
            carpeta = abierta + "/virko-firebird-1000";
            break;
        }
        case SinPadre:
            // The parent is never created, so making the last folder alone must fail.
            carpeta = dir.filePath("no-existe/virko-firebird-1000");
            break;
        // Nada lands here: the path is left absent and the function under test has to create it.
        default:
            break;
        }
        const QString problema = Firebird::revisaCarpetaBloqueos(carpeta);
        if (fragmento.isEmpty()) {
            QCOMPARE(problema, QString());
            // Also proves creation in the Nada row, since a missing folder would give 0.
            QCOMPARE(modo(carpeta), mode_t(0700));
            return;
        }
        QVERIFY2(problema.contains(fragmento), qPrintable(problema));
        QVERIFY2(problema.contains(QDir::toNativeSeparators(carpeta)), qPrintable(problema));
        // Whatever was planted stays as it was.
        QVERIFY(QDir(blanco).isEmpty());
        // A check that followed the link and wrote or changed permissions there would show up in
        // the target.
        QCOMPARE(modo(blanco), mode_t(0700));
        // A wrong mode has to be reported, not repaired: a silent chmod to 0700 would fail here.
        if (plantado == Modo755)
            QCOMPARE(modo(carpeta), mode_t(0755));
    }

    // The session folder is taken only while it is private: with 0700 the result is virko-firebird
    // inside it, and with 0755 or no variable it falls back to the temporary folder, with the
    // user's id in the name.
    void carpetaDeBloqueos_usaLaDeLaSesionSoloSiEsPropia()
    {
        QTemporaryDir dir;
        const QByteArray antes = qgetenv("XDG_RUNTIME_DIR");
        const QString temporal =
            QDir::tempPath() + QStringLiteral("/virko-firebird-%1").arg(geteuid());
        QVERIFY(chmod(QFile::encodeName(dir.path()).constData(), 0700) == 0);
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(dir.path()));
        QCOMPARE(Firebird::carpetaBloqueos(), dir.path() + "/virko-firebird");
        // One open to others (or carried over from another user) is not used.
        QVERIFY(chmod(QFile::encodeName(dir.path()).constData(), 0755) == 0);
        QCOMPARE(Firebird::carpetaBloqueos(), temporal);
        qunsetenv("XDG_RUNTIME_DIR");
        QCOMPARE(Firebird::carpetaBloqueos(), temporal);
        // The variable is already unset at this point, so only a previous value needs putting
        // back.
        if (!antes.isEmpty())
            qputenv("XDG_RUNTIME_DIR", antes);
    }

    // The programs refuse to start, say why, and touch nothing.
    void enlacePlantado_losProgramasNoArrancan_data()
    {
        QTest::addColumn<QString>("programa");
        QTest::addColumn<int>("codigo");
        QTest::newRow("virko-creabd") << "virko-creabd" << 1;
        QTest::newRow("virko-cli") << "virko-cli" << 3;
    }
    void enlacePlantado_losProgramasNoArrancan()
    {
        QFETCH(QString, programa);
        QFETCH(int, codigo);
        QTemporaryDir app;
        fijaRutaAplicacion(app.path());
        // A real database is in place, so the planted link is what stops virko-cli and not missing
        // data.
        Esquema::construye(Rutas::baseDatos(), BaseDePrueba::catalogos());
        QTemporaryDir tmp;
        QTemporaryDir blanco;
        // Must be the very path the child works out from TMPDIR and its user id, which it shares
        // with this process.
        const QString carpeta = tmp.filePath(QStringLiteral("virko-firebird-%1").arg(geteuid()));
        QVERIFY(QFile::link(blanco.path(), carpeta));
        QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
        e.insert("TMPDIR", tmp.path());
        // With a session folder the child would not look in TMPDIR, and an inherited FIREBIRD_LOCK
        // could also point the engine elsewhere.
        e.remove("XDG_RUNTIME_DIR");
        e.remove("FIREBIRD_LOCK");
        // The output folder Otra doesn't exist yet, so its absence at the end shows that
        // virko-creabd stopped before creating anything.
        const QStringList args =
            programa == "virko-creabd"
                ? QStringList{"--catalogos", BaseDePrueba::catalogos(), "--salida",
                              app.filePath("Otra/VIRKO24.FDB")}
                : QStringList{"sinba", "--carpeta", app.path(), "--jurisdiccion",
                              "NORTE", "--mes",     "ENERO",    "--anio",
                              "2024",  "--tipo",    "influenza"};
        QProcess p;
        p.setProcessEnvironment(e);
        p.start(QStringLiteral(VIRKO_DIR_BIN "/") + programa, args);
        QVERIFY(p.waitForFinished(60000));
        const QString errores = QString::fromUtf8(p.readAllStandardError());
        QCOMPARE(p.exitCode(), codigo);
        QVERIFY2(errores.contains(QStringLiteral("La carpeta de bloqueos de Firebird \"%1\" es un "
                                                 "enlace simbólico")
                                      .arg(carpeta)),
                 qPrintable(errores));
        QVERIFY(QDir(blanco.path()).isEmpty());
        QVERIFY(!QFileInfo::exists(app.filePath("Otra")));
    }

    // Another program holds the file: recognised by the engine's code, not
    // its English text, and told in Spanish.
    void archivoEnUsoPorOtroPrograma()
    {
        QTemporaryDir dir;
        fijaRutaAplicacion(dir.path());
        const QString ruta = Rutas::baseDatos();
        Esquema::construye(ruta, BaseDePrueba::catalogos());
        QProcess otro;
        otro.start(QStringLiteral("isql-fb"), {"-q", "-u", "SYSDBA", ruta});
        QVERIFY(otro.waitForStarted());
        // waitForStarted only says that the process exists. Waiting for a reply to a query makes
        // sure isql is working with the database before the second open is tried; its input stays
        // open, so it keeps running.
        otro.write("select count(*) from catmeses;\n");
        QVERIFY(otro.waitForReadyRead(15000));

        const Fallo e = Firebird::diagnosticaApertura(ruta, "SYSDBA", QString());
        QCOMPARE(e.sqlcode(), -902);
        // The engine can report several codes for one failure, so this looks for the code in the
        // list instead of comparing the whole list.
        QVERIFY(e.gds().contains(335545107));
        QCOMPARE(e.tipo(), Fallo::Tipo::EnUso);
        QString error;
        QString causa;
        {
            // The inner block destroys this handle before removeDatabase, which warns that the
            // connection is still in use if a copy is alive.
            const QSqlDatabase db = TDMcx::abreArchivo("en-uso", ruta, &error, {}, &causa);
            QVERIFY(!db.isOpen());
        }
        QSqlDatabase::removeDatabase("en-uso");
        QVERIFY2(causa.contains("está en uso por otro programa o por otra copia de VIRKO"),
                 qPrintable(causa));
        QCOMPARE(error, causa);

        // End of input makes isql quit and release the file. The same diagnosis must then come
        // back with no error, which ties the earlier failure to the other process.
        otro.closeWriteChannel();
        QVERIFY(otro.waitForFinished(15000));
        const Fallo libre = Firebird::diagnosticaApertura(ruta, "SYSDBA", QString());
        QCOMPARE(libre.sqlcode(), 0);
        QVERIFY(libre.gds().isEmpty());
    }
};

// Runs with a QCoreApplication, so no display is needed. The moc include below is required because
// the Q_OBJECT class is declared in this source file.
QTEST_GUILESS_MAIN(TstFirebird)
#include "tst_firebird.moc"
