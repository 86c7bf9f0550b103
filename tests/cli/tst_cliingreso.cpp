// virko-cli signing in to an office server with an account: the name from
// --usuario or virko.ini, the password from an owner-only file, from
// VIRKO_CONTRASENA or from the terminal without echo; never on a command
// line, nor in what it writes. Against a private server on a loopback port.
#include "apoyoimporta.h"
#include "basedeprueba.h"
#include "muestra.h"
#include "servidorprueba.h"

#include "core/model/esquema.h"
#include "core/platform/configuracion.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <memory>
#include <thread>

namespace
{
// The spaces, the quotes and the ñ are there on purpose: the password has to arrive whole through
// a file, an environment variable and a terminal, as UTF-8. It is also the text that vigila
// searches for, so it must be one that no other process would show.
const QString kClaveAna = QStringLiteral("Ana-clave ñ 'x' 2024");
const QString kClaveLuis = QStringLiteral("LuisSecreto#77");

// A file that can't be opened reads as empty. vigila relies on this, because a process may end
// between the listing of /proc and the reading of its cmdline.
QByteArray lee(const QString &ruta)
{
    QFile f(ruta);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Every /proc/*/cmdline that holds the text, while the flag is down.
QStringList vigila(const QByteArray &texto, const std::atomic<bool> &listo)
{
    QStringList vistos;
    // The search repeats without a pause so as to catch short-lived processes. The same path may
    // be added several times; the caller just needs the list to be empty.
    while (!listo) {
        for (const QString &pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
            // The folders of processes are named by their number; /proc has others, such as sys,
            // that have no command line to read.
            if (pid.isEmpty() || !pid.at(0).isDigit())
                continue;
            const QString a = QStringLiteral("/proc/%1/cmdline").arg(pid);
            if (lee(a).contains(texto))
                vistos << a;
        }
    }
    return vistos;
}
} // namespace

// The tests share one server and one application folder, made in initTestCase, and each writes the
// virko.ini it needs before it runs the console. What a test leaves in the server, such as the
// backup record or imported rows, is still there for the next one, so a test has to set whatever
// it depends on.
class TstCliIngreso : public QObject
{
    Q_OBJECT
    QTemporaryDir dir;
    std::unique_ptr<ServidorPrueba> srv;

    // The file is written anew each time, so nothing from an earlier row remains. The extra text
    // goes at the end of the [TIPOCONEXION] section: "Usuario=ana\n" becomes one more key of it.
    // The server must be running already, as its port goes in the file.
    void ini(const QString &extra = {})
    {
        QFile f(Rutas::configuracion());
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(QStringLiteral("[TIPOCONEXION]\nServidor=127.0.0.1\nPuerto=%1\nRutaBD=virko\n"
                               "EsperaConexion=3\n%2")
                    .arg(srv->puerto())
                    .arg(extra)
                    .toUtf8());
    }
    QString archivo(const QString &contrasena, QFile::Permissions permisos)
    {
        // One path serves for all the rows, so the permissions are set each time; otherwise a file
        // left readable by others in one row would stay so in the next.
        const QString ruta = dir.filePath(QStringLiteral("clave.txt"));
        QFile f(ruta);
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        // The line ends in a newline that is not part of the password: the row with the owner's
        // file has to sign in with it.
        f.write(contrasena.toUtf8() + '\n');
        f.close();
        f.setPermissions(permisos);
        return ruta;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(dir.isValid());
        // The application's folder has to be fixed first, because the paths that Rutas gives below
        // are taken from it. Then the data folder, the database in it and the server that serves
        // it, each needing the one before.
        fijaRutaAplicacion(dir.path());
        QDir().mkpath(Rutas::datos());
        Esquema::construye(Rutas::baseDatos(), BaseDePrueba::catalogos());
        srv = std::make_unique<ServidorPrueba>(Rutas::baseDatos());
        QString salida;
        // The account ana is made without a role, while luis gets "encargado". The tests of
        // importa and incorpora rest on that difference.
        QVERIFY2(
            srv->usuario({QStringLiteral("alta"), QStringLiteral("ana")}, kClaveAna, &salida) == 0,
            qPrintable(salida));
        QVERIFY2(srv->usuario({QStringLiteral("alta"), QStringLiteral("luis")}, kClaveLuis,
                              &salida, {QStringLiteral("--rol"), QStringLiteral("encargado")}) == 0,
                 qPrintable(salida));
    }
    // The server is dropped here, while the temporary folder with its database still exists.
    void cleanupTestCase() { srv.reset(); }

    void ingreso_data()
    {
        QTest::addColumn<QString>("extraIni");
        QTest::addColumn<QStringList>("opciones"); // "ARCHIVO" stands for the password file
        QTest::addColumn<QString>("archivo");      // its content; "" for none
        QTest::addColumn<bool>("soloDueno");
        QTest::addColumn<QString>("variable"); // VIRKO_CONTRASENA
        QTest::addColumn<int>("codigo");
        QTest::addColumn<QString>("error"); // start of stderr
        const QString rechazo = "Error en la conexión a la Base de Datos: El servidor 127.0.0.1 "
                                "rechazó el usuario o la contraseña.";
        QTest::newRow("archivo del dueño")
            << "" << QStringList{"--usuario", "ana", "--contrasena-archivo", "ARCHIVO"} << kClaveAna
            << true << "" << 0 << "";
        // The password in the file is the right one. What is refused, with 2, is that the group
        // and others may read it.
        QTest::newRow("archivo que otros leen")
            << "" << QStringList{"--usuario", "ana", "--contrasena-archivo", "ARCHIVO"} << kClaveAna
            << false << "" << 2 << "El archivo de contraseña";
        // With no content given, no file is written and the path goes on the line as it is.
        QTest::newRow("archivo que no existe")
            << "" << QStringList{"--usuario", "ana", "--contrasena-archivo", "/no/existe"} << ""
            << true << "" << 2 << "No existe el archivo de contraseña";
        // The account was created as "ana" and is named here as "ANA": the case of the name must
        // not matter.
        QTest::newRow("variable") << "" << QStringList{"--usuario", "ANA"} << "" << true
                                  << kClaveAna << 0 << "";
        QTest::newRow("variable y usuario recordado")
            << "Usuario=ana\n"
            << QStringList{} << "" << true << kClaveAna << 0 << "";
        // The code separates the two kinds of failure: 3 when the server was asked and turned the
        // account down, 2 when the console itself finds the line or the password source unusable.
        QTest::newRow("contraseña equivocada")
            << "" << QStringList{"--usuario", "ana"} << "" << true << "equivocada" << 3 << rechazo;
        // The account comes from virko.ini, but there is no file, no variable and no terminal to
        // ask at. It must stop with a message and not wait for an answer; the message gives the
        // name in capitals although the ini has it in lower case.
        QTest::newRow("sin contraseña ni terminal")
            << "Usuario=ana\n"
            << QStringList{} << "" << true << "" << 2 << "Falta la contraseña de la cuenta ANA";
    }
    void ingreso()
    {
        QFETCH(QString, extraIni);
        QFETCH(QStringList, opciones);
        QFETCH(QString, archivo);
        QFETCH(bool, soloDueno);
        QFETCH(QString, variable);
        QFETCH(int, codigo);
        QFETCH(QString, error);
        ini(extraIni);
        // The method needs this-> because the fetched column has the same name and hides it. The
        // replacement minds the case, so "ARCHIVO" becomes the path while the option
        // "--contrasena-archivo" keeps its text.
        if (!archivo.isEmpty())
            opciones.replaceInStrings(
                QStringLiteral("ARCHIVO"),
                this->archivo(archivo, soloDueno ? QFile::ReadOwner | QFile::WriteOwner
                                                 : QFile::ReadOwner | QFile::WriteOwner |
                                                       QFile::ReadGroup | QFile::ReadOther));
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // A variable set in the session that runs the tests would change the results, so it is
        // removed first and put back just for the rows that give one. An empty column means no
        // variable at all, not an empty one.
        env.remove(QStringLiteral("VIRKO_CONTRASENA"));
        if (!variable.isEmpty())
            env.insert(QStringLiteral("VIRKO_CONTRASENA"), variable);
        p.setProcessEnvironment(env);
        // Without a terminal on its input the console can't stop to ask for the password.
        p.setStandardInputFile(QProcess::nullDevice());
        std::atomic<bool> listo{false};
        QStringList vistos;
        // The watch starts before the console does, so that its command line can be seen from the
        // beginning. The thread writes vistos, and this function must not read it until after the
        // join.
        std::thread t([&] { vistos = vigila(kClaveAna.toUtf8(), listo); });
        p.start(QStringLiteral(VIRKO_DIR_BIN "/virko-cli"),
                QStringList{QStringLiteral("avance"), QStringLiteral("--carpeta"), dir.path(),
                            QStringLiteral("--jurisdiccion"), QStringLiteral("TIERRA CALIENTE"),
                            QStringLiteral("--mes"), QStringLiteral("MAYO"),
                            QStringLiteral("--anio"), QStringLiteral("2024")} +
                    opciones);
        QVERIFY(p.waitForFinished(60000));
        // The flag goes up before the join: the loop in vigila ends on nothing else, and the join
        // would wait for ever.
        listo = true;
        t.join();
        const QByteArray errores = p.readAllStandardError();
        const QByteArray salida = p.readAllStandardOutput();
        // A run that succeeds must leave the error output completely empty; one that fails has to
        // begin with the row's text. It is checked before the exit code so that a failure shows
        // what the console said.
        QVERIFY2(error.isEmpty() ? errores.isEmpty() : QString::fromUtf8(errores).startsWith(error),
                 errores.constData());
        QCOMPARE(p.exitCode(), codigo);
        QVERIFY2(vistos.isEmpty(), qPrintable(vistos.join(' ')));
        // The password must not be in either output, nor have been saved to virko.ini. The second
        // check looks for whatever the variable held, such as the wrong password. An empty
        // variable is skipped because any text contains the empty one.
        for (const QByteArray &texto : {errores, salida, lee(Rutas::configuracion())}) {
            QVERIFY(!texto.contains(kClaveAna.toUtf8()));
            QVERIFY(variable.isEmpty() || !texto.contains(variable.toUtf8()));
        }
    }

    // From the terminal the password is read with its echo off: the
    // terminal's transcript shows the question, never the password.
    void contrasenaDeLaTerminal()
    {
        ini();
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("VIRKO_CONTRASENA"));
        p.setProcessEnvironment(env);
        // script hands this line to a shell, so the paths go between single quotes.
        const QString orden =
            QStringLiteral("'%1' avance --carpeta '%2' --jurisdiccion 'TIERRA CALIENTE' --mes "
                           "MAYO --anio 2024 --usuario ana")
                .arg(QStringLiteral(VIRKO_DIR_BIN "/virko-cli"), dir.path());
        // script runs the order on a terminal of its own, which a plain QProcess would not give
        // it. With -e it ends with the exit code of the order, which is what is compared below;
        // the transcript file goes to /dev/null because the output is read from here.
        p.start(QStringLiteral("script"),
                {QStringLiteral("-q"), QStringLiteral("-e"), QStringLiteral("-c"), orden,
                 QStringLiteral("/dev/null")});
        QVERIFY(p.waitForStarted());
        // Each look takes out of the buffer what has arrived so far. What readAll gets later is
        // therefore what came after the question was seen, which is where an echoed password would
        // appear.
        QVERIFY(QTest::qWaitFor([&] { return p.readAllStandardOutput().contains("Contraseña"); },
                                20000));
        // A moment for the console to be waiting with the echo off; typed too soon, the password
        // could be echoed by the terminal itself.
        QTest::qWait(200);
        // A carriage return is what the Enter key sends.
        p.write(kClaveAna.toUtf8() + '\r');
        QVERIFY(p.waitForFinished(60000));
        const QByteArray transcripcion = p.readAll();
        QCOMPARE(p.exitCode(), 0);
        QVERIFY2(!transcripcion.contains(kClaveAna.toUtf8()), transcripcion.constData());
    }

    // When the server's last verified backup was made, as scripts/servidor
    // respalda records it (days before today; none: no record).
    void fijaRespaldo(std::optional<int> diasAtras)
    {
        // The connection has a name of its own, "adm", and is removed at the end, so that the next
        // call can add it again.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QIBASE"), QStringLiteral("adm"));
        db.setHostName(ServidorPrueba::host());
        db.setPort(srv->puerto());
        db.setDatabaseName(ServidorPrueba::alias());
        db.setUserName(QStringLiteral("SYSDBA"));
        db.setPassword(srv->contrasena());
        QVERIFY2(db.open(), qPrintable(db.lastError().text()));
        {
            // The query lives in an inner block because it has to be gone before the connection is
            // removed.
            QSqlQuery q(db);
            // The record is a single row with ID 1: UPDATE OR INSERT creates it the first time and
            // changes it afterwards. With 0 the backup is from this moment, with 1 from this time
            // yesterday.
            if (diasAtras) {
                QVERIFY(q.prepare(QStringLiteral("UPDATE OR INSERT INTO TBL_RESPALDO_SERVIDOR (ID, "
                                                 "VERIFICADO) VALUES (1, ?) MATCHING (ID)")));
                q.addBindValue(QDateTime::currentDateTime().addDays(-*diasAtras));
                QVERIFY2(q.exec(), qPrintable(q.lastError().text()));
            } else {
                QVERIFY(q.exec(QStringLiteral("DELETE FROM TBL_RESPALDO_SERVIDOR")));
            }
        }
        db.close();
        // removeDatabase needs that no QSqlDatabase still refers to the connection, so this copy
        // is emptied first.
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("adm"));
    }
    // virko-cli with the account's password in VIRKO_CONTRASENA.
    int cli(const QStringList &argumentos, const QString &clave, QByteArray *errores)
    {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // This replaces any value inherited from the session, so the account's password is the one
        // given by the caller.
        env.insert(QStringLiteral("VIRKO_CONTRASENA"), clave);
        p.setProcessEnvironment(env);
        p.setStandardInputFile(QProcess::nullDevice());
        p.start(QStringLiteral(VIRKO_DIR_BIN "/virko-cli"),
                argumentos + QStringList{QStringLiteral("--carpeta"), dir.path()});
        p.waitForFinished(60000);
        *errores = p.readAllStandardError();
        return p.exitCode();
    }

    // From a client PC only VIRKO_ENCARGADO imports or incorporates, and
    // not over a server backup older than today unless --sin-respaldo.
    void importaEIncorpora_desdeCliente_data()
    {
        QTest::addColumn<QString>("trabajo");
        QTest::addColumn<QString>("cuenta");
        QTest::addColumn<int>("diasDelRespaldo"); // -1: none recorded
        QTest::addColumn<bool>("sinRespaldo");
        QTest::addColumn<int>("codigo");
        QTest::addColumn<QString>("error");
        const QString rechazo = "Su cuenta no puede importar; pida a la persona encargada…";
        const QString viejo = "El último respaldo verificado del servidor ";
        for (const QString trabajo : {"importa", "incorpora"}) {
            // It starts a row with the job in its name and in its first column, and returns it for
            // the rest to be added. The prefix keeps the names distinct, since both jobs go
            // through the same six cases: "importa: captura", "incorpora: captura".
            const auto fila = [&](const char *nombre) -> QTestData & {
                return QTest::newRow(qPrintable(trabajo + QStringLiteral(": ") +
                                                QString::fromUtf8(nombre)))
                       << trabajo;
            };
            // The backup is from today in this row, so it is the account that is refused. The next
            // row adds --sin-respaldo, which lifts the condition on the backup but gives no
            // permission.
            fila("captura") << "ana" << 0 << false << 3 << rechazo;
            fila("captura con --sin-respaldo") << "ana" << 0 << true << 3 << rechazo;
            fila("encargado, respaldo de hoy") << "luis" << 0 << false << 0 << "";
            // A day is enough to be too old. The message goes on with the date of the backup here,
            // and says that none is recorded in the next row.
            fila("encargado, respaldo de ayer") << "luis" << 1 << false << 3 << viejo + "es del ";
            fila("encargado, sin respaldo registrado")
                << "luis" << -1 << false << 3 << viejo + "no está registrado";
            fila("encargado, ayer, --sin-respaldo") << "luis" << 1 << true << 0 << "";
        }
    }
    void importaEIncorpora_desdeCliente()
    {
        QFETCH(QString, trabajo);
        QFETCH(QString, cuenta);
        QFETCH(int, diasDelRespaldo);
        QFETCH(bool, sinRespaldo);
        QFETCH(int, codigo);
        QFETCH(QString, error);
        ini();
        QByteArray errores;
        // The file: a CSV of one unit, or the transfer file of its month.
        const QString csv = dir.filePath(QStringLiteral("marzo.csv"));
        {
            // The block closes the file, and so writes it out, before another process reads it.
            QFile f(csv);
            QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(apoyo::bio(apoyo::kClues1));
        }
        QString archivo = csv;
        if (trabajo == QStringLiteral("incorpora")) {
            // Preparing the transfer file takes an import, which would be refused without a backup
            // from today. The row's own state of the backup is set further down, once the file
            // exists.
            fijaRespaldo(0);
            QCOMPARE(cli({"importa", csv, "--usuario", "luis"}, kClaveLuis, &errores), 0);
            QCOMPARE(cli({"envia", "--jurisdiccion", "TIERRA CALIENTE", "--mes", "MARZO",
                          "--anio", "2024", "--usuario", "luis"},
                         kClaveLuis, &errores),
                     0);
            const QStringList envios =
                QDir(dir.filePath(QStringLiteral("Envios"))).entryList({"*.FDB"}, QDir::Files);
            // There must be exactly one, which holds because the end of each row removes the
            // folder. The console's errors are shown if envia left none.
            QVERIFY2(envios.size() == 1, errores.constData());
            archivo = dir.filePath(QStringLiteral("Envios/") + envios.first());
        }
        // The record lasts from one row to the next, so "none" has to be set too: it deletes what
        // the preparation or an earlier row left.
        if (diasDelRespaldo >= 0)
            fijaRespaldo(diasDelRespaldo);
        else
            fijaRespaldo(std::nullopt);
        QStringList argumentos{trabajo, archivo, QStringLiteral("--usuario"), cuenta};
        if (sinRespaldo)
            argumentos << QStringLiteral("--sin-respaldo");
        const int r = cli(argumentos, cuenta == "ana" ? kClaveAna : kClaveLuis, &errores);
        QVERIFY2(error.isEmpty() ? errores.isEmpty()
                                 : QString::fromUtf8(errores).startsWith(error),
                 errores.constData());
        QCOMPARE(r, codigo);
        if (!error.isEmpty())
            QVERIFY(!errores.contains(kClaveLuis.toUtf8()) && !errores.contains(kClaveAna.toUtf8()));
        QDir(dir.filePath(QStringLiteral("Envios"))).removeRecursively();
    }

    void usuarioSinServidor_rechazado()
    {
        // Without virko.ini there is no server configured, and an account makes no sense on the
        // line: it is refused with 2 instead of being ignored. The tests that need the file write
        // it again with ini().
        QFile::remove(Rutas::configuracion());
        QProcess p;
        p.start(QStringLiteral(VIRKO_DIR_BIN "/virko-cli"),
                {QStringLiteral("avance"), QStringLiteral("--carpeta"), dir.path(),
                 QStringLiteral("--usuario"), QStringLiteral("ana")});
        QVERIFY(p.waitForFinished(30000));
        QCOMPARE(p.exitCode(), 2);
        QVERIFY(p.readAllStandardError().startsWith("--usuario y --contrasena-archivo son para "
                                                    "un servidor"));
    }
};

QTEST_GUILESS_MAIN(TstCliIngreso)
#include "tst_cliingreso.moc"
