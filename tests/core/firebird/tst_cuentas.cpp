// The clerks' accounts of an office server (scripts/servidor usuario) and
// the two roles of the database, against a private server on a loopback
// port: what an account may not do, and every read and write of capture,
// SINBA, workbooks, the progress list and imports that it must be able to do.
#include "basedeprueba.h"
#include "escribefilas.h"
#include "muestra.h"
#include "servidorprueba.h"

#include "core/interchange/importacsv.h"
#include "core/model/esquema.h"
#include "core/model/filas.h"
#include "core/model/almacenunidades.h"
#include "core/firebird/sql.h"
#include "core/model/indices.h"
#include "core/model/modulotablas.h"
#include "core/platform/configuracion.h"
#include "core/reports/avance.h"
#include "core/reports/exportaxls.h"
#include "core/reports/metas.h"
#include "core/reports/modelofilas.h"
#include "core/reports/sinba.h"

#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QSqlError>
#include <QSqlQuery>
#include <QtTest>

#include <atomic>
#include <memory>
#include <thread>
#include <utility>

#include <unistd.h>

namespace
{

// Both names go into SQL, into the connection's role option and into comparisons with
// CURRENT_ROLE, so they must match the roles that Esquema::roles() creates. The catalog queries
// below find the roles by the shared start VIRKO_; a role named otherwise would escape those
// checks.
const QString kCaptura = QStringLiteral("VIRKO_CAPTURA");
const QString kEncargado = QStringLiteral("VIRKO_ENCARGADO");
// The space, the ñ and the single quotes make the password hard to carry through a shell and an
// SQL literal: if any step quotes it badly, ANA cannot connect later. Both passwords are longer
// than the 8 characters the script asks for, and unusual enough that finding one in a file or a
// process is no coincidence.
const QString kClaveAna = QStringLiteral("Ana-clave ñ 'x' 2024");
const QString kClaveLuis = QStringLiteral("LuisSecreto#77");

// A file that is missing or cannot be opened gives the same empty array as an empty file. vigila
// needs this, because a process may end between the listing of /proc and the reading of its files.
QByteArray lee(const QString &ruta)
{
    QFile f(ruta);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A connection of a clerk's PC: the account, its password and a role (or none).
class Cuenta
{
public:
    // The connection name joins the account and the role, so one account can be open under several
    // roles at once: ANA without a role is "cuenta-ANA", with the capture role
    // "cuenta-ANAVIRKO_CAPTURA". Two live objects with the same account and role would share a
    // name, and addDatabase would replace the first connection with the second.
    Cuenta(const ServidorPrueba &srv, const QString &usuario, const QString &clave,
           const QString &rol)
        : m_nombre(QStringLiteral("cuenta-") + usuario + rol)
    {
        m_db = QSqlDatabase::addDatabase(QStringLiteral("QIBASE"), m_nombre);
        m_db.setHostName(ServidorPrueba::host());
        m_db.setPort(srv.puerto());
        m_db.setDatabaseName(ServidorPrueba::alias());
        m_db.setUserName(usuario);
        m_db.setPassword(clave);
        // With an empty role the option is left out and the session runs as NONE. A role that was
        // not granted to the account does not make the opening fail either: sinRol_noLeeNada shows
        // that CURRENT_ROLE is then NONE too.
        if (!rol.isEmpty())
            m_db.setConnectOptions(QStringLiteral("ISC_DPB_SQL_ROLE_NAME=") + rol);
        // A constructor has no result to check, and QVERIFY would only return from it, leaving a
        // closed connection for the test to go on with. qFatal ends the whole run with the
        // engine's text instead.
        if (!m_db.open())
            qFatal("%s", qPrintable(m_db.lastError().text()));
    }
    ~Cuenta()
    {
        m_db.close();
        // The member's handle has to be let go before removeDatabase, because Qt counts a
        // connection as in use while any QSqlDatabase still refers to it. For the same reason the
        // queries and handles a test takes from this object must be declared after it, so that
        // they are destroyed first.
        m_db = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_nombre);
    }
    // The copy shares the same connection and must not outlive this object, whose destructor
    // closes and removes it.
    QSqlDatabase db() const { return m_db; }
    // Runs the statement in a transaction of its own; empty when it and
    // its commit worked (the engine refuses some user changes only at the
    // commit), else the engine's text.
    QString ejecuta(const QString &sql) const
    {
        // transaction(), commit() and rollback() are not const, so this const method works on a
        // copy of the handle, which acts on the same connection.
        QSqlDatabase db = m_db;
        if (!db.transaction())
            return db.lastError().text();
        QSqlQuery q(db);
        if (!q.exec(sql)) {
            // The text is taken before finish and rollback, which could replace or clear the last
            // error. An empty text becomes "?", since callers read an empty result as success and
            // a refusal without a message would otherwise pass for one.
            const QString error = q.lastError().text();
            q.finish();
            db.rollback();
            return error.isEmpty() ? QStringLiteral("?") : error;
        }
        // Rows are fetched to the end so that a SELECT runs whole, and finish then releases the
        // statement before the commit.
        while (q.next()) {
        }
        q.finish();
        if (db.commit())
            return {};
        const QString error = db.lastError().text();
        // A refused commit leaves the transaction open; the rollback ends it so that the next
        // statement on this connection can start its own.
        db.rollback();
        return error.isEmpty() ? QStringLiteral("?") : error;
    }
    // Gives the first column of the first row. It is meant for queries that must work: an error or
    // an empty result ends the whole run, so a statement that may be refused goes through ejecuta
    // instead.
    QVariant valor(const QString &sql) const
    {
        QSqlQuery q(m_db);
        if (!q.exec(sql) || !q.next())
            qFatal("%s: %s", qPrintable(sql), qPrintable(q.lastError().text()));
        return q.value(0);
    }

private:
    // Kept apart from the handle because the destructor needs the name after m_db has been
    // cleared.
    QString m_nombre;
    QSqlDatabase m_db;
};

// The row belongs to June 2024, a month that puede counts on finding otherwise empty: it exports
// June and expects exactly one unit, this one.
Filas::Fila fila(const QString &clues, const QString &valor)
{
    return filaDePrueba(clues, QStringLiteral("06"), valor, QStringLiteral("0"), QStringLiteral("A"),
                        QDateTime(QDate(2024, 6, 3), QTime(9, 0)));
}

// Every /proc/*/cmdline (and environ, when `entorno`) that holds one of the
// texts, while the flag is down.
QStringList vigila(const QStringList &textos, bool entorno, const std::atomic<bool> &listo)
{
    QStringList vistos;
    // The flag is looked at only between passes, so a pass that has begun is finished before the
    // thread ends. There is no pause between passes, because the commands the script starts may
    // live for only a few milliseconds.
    while (!listo) {
        const QStringList pids = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs);
        for (const QString &pid : pids) {
            // Only the folders whose name starts with a digit are processes; /proc also holds
            // others, such as sys and net.
            if (pid.isEmpty() || !pid.at(0).isDigit())
                continue;
            QStringList archivos{QStringLiteral("/proc/%1/cmdline").arg(pid)};
            if (entorno)
                archivos << QStringLiteral("/proc/%1/environ").arg(pid);
            for (const QString &a : archivos) {
                const QByteArray d = lee(a);
                // The arguments in cmdline and the variables in environ are separated by zero
                // bytes. The search runs on the whole byte array, which does not stop at a zero,
                // so a text in the last argument is found as well as one in the first. A file seen
                // in several passes is listed several times, which does no harm as the caller only
                // wants an empty list.
                for (const QString &t : textos)
                    if (!d.isEmpty() && d.contains(t.toUtf8()))
                        vistos << a;
            }
        }
    }
    return vistos;
}

// scripts/servidor with the arguments, as root or the test's user; the
// SYSDBA password in its environment as the tests give it.
int script(const QStringList &args, QString *salida, const QString &contrasena = {})
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // FIREBIRD tells the engine's tools which installation folder to use. It is taken out so that
    // a value in the test's own environment does not steer the script.
    env.remove(QStringLiteral("FIREBIRD"));
    if (!contrasena.isEmpty())
        env.insert(QStringLiteral("VIRKO_SERVIDOR_CONTRASENA"), contrasena);
    p.setProcessEnvironment(env);
    // Errors and normal output arrive in one text, since the tests look in it for the reason of a
    // refusal as well as for results.
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral(VIRKO_DIR_PRUEBAS "/../scripts/servidor"), args);
    p.waitForFinished(60000);
    *salida = QString::fromUtf8(p.readAll());
    // A script ended by a signal gives -1, which equals neither the 0 nor the 1 that the tests
    // expect, so a crash is not taken for an orderly refusal.
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

// The active (uncommented) lines of a configuration file.
QStringList activas(const QString &ruta)
{
    // Lines are trimmed before they are compared, so an indented "  DatabaseAccess = Full" counts
    // as an active setting, and so does a line within a block in braces. A missing file gives an
    // empty list.
    QStringList r;
    for (const QString &l : QString::fromUtf8(lee(ruta)).split(u'\n')) {
        const QString t = l.trimmed();
        if (!t.isEmpty() && !t.startsWith(u'#'))
            r << t;
    }
    return r;
}

} // namespace

// Qt Test runs the slots in the order of their declaration, and these depend on it: initTestCase
// makes the database and starts the server, cuentas_altaListaBaja makes ANA and LUIS, and the
// slots after it connect with those accounts. A new slot that needs an account goes after that
// one, and a slot that changes the shared data has to leave it as the next ones expect. The
// database is reached in two ways, by base on its own connection and by Cuenta through srv.
class TstCuentas : public QObject
{
    Q_OBJECT
    std::unique_ptr<BaseDePrueba> base;
    // Declared after base, so that it is also destroyed before it: the server works on a file that
    // belongs to base.
    std::unique_ptr<ServidorPrueba> srv;

private slots:
    void initTestCase()
    {
        base = std::make_unique<BaseDePrueba>();
        cargaMuestra(*base);
        // The only target of 2024: puede later expects Metas::delAnio to find exactly one, and the
        // writes to TBL_METAS use this same unit and year.
        base->ejecuta(QStringLiteral("INSERT INTO TBL_METAS (CLUES, ANNIO, MENORES1, UNANIO) "
                                     "VALUES ('GRSSA000110', '2024', 10, 12)"));
        // The builder made the roles; running them again changes nothing.
        QCOMPARE(base->valor(QStringLiteral("SELECT COUNT(*) FROM RDB$ROLES WHERE RDB$ROLE_NAME "
                                            "STARTING WITH 'VIRKO_'")).toInt(), 2);
        // One line of text for each privilege, such as "VIRKO_CAPTURA S CATCLUES", in a fixed
        // order, so two states of the catalog can be compared as plain lists. The TRIMs remove the
        // blanks that pad the names in the system tables.
        const auto permisos = [&] {
            return base->filas(QStringLiteral(
                "SELECT TRIM(RDB$USER) || ' ' || TRIM(RDB$PRIVILEGE) || ' ' || TRIM(RDB$RELATION_NAME) "
                "FROM RDB$USER_PRIVILEGES WHERE RDB$USER STARTING WITH 'VIRKO_' ORDER BY 1"));
        };
        const QStringList hechos = permisos();
        for (const QString &s : Esquema::roles())
            base->ejecuta(s);
        QCOMPARE(permisos(), hechos);
        // A database of an earlier version has no roles: serving it makes them.
        base->ejecuta(QStringLiteral("DROP ROLE VIRKO_CAPTURA"));
        // Dropping a role removes its grants too. The check that the list is now empty matters:
        // without it, the comparison after the server starts could pass on grants that had never
        // gone away.
        base->ejecuta(QStringLiteral("DROP ROLE VIRKO_ENCARGADO"));
        QCOMPARE(permisos(), QStringList());
        // The test's own connection is closed before the server starts on the file, and is opened
        // again only to look at the result.
        base->cierra();
        srv = std::make_unique<ServidorPrueba>(Rutas::baseDatos());
        base->abre();
        QCOMPARE(permisos(), hechos);
        base->cierra();
    }

    // Exactly these grants: what the application reads and writes, nothing
    // more.
    void roles_permisos()
    {
        base->abre();
        // The inner SELECT sorts the one-letter privileges so that LIST joins them in a steady
        // order: a table with select, insert, update and delete gives "DISU", and one with only
        // insert and select gives "IS". X stands for execute on a procedure and G for usage of a
        // generator or an exception.
        const QStringList p = base->filas(QStringLiteral(
            "SELECT TRIM(RDB$USER) || ' ' || LIST(TRIM(RDB$PRIVILEGE), '') || ' ' || "
            "TRIM(RDB$RELATION_NAME) FROM (SELECT * FROM RDB$USER_PRIVILEGES WHERE RDB$USER "
            "STARTING WITH 'VIRKO_' ORDER BY RDB$PRIVILEGE) GROUP BY RDB$USER, RDB$RELATION_NAME "
            "ORDER BY 1"));
        base->cierra();
        // The comparison is exact in both directions, so a grant added to Esquema::roles() has to
        // be added here for each role that gets it. The two roles differ in one table only:
        // TBL_METAS is S for capture and DISU for the person in charge.
        const QStringList esperados = {
            QStringLiteral("VIRKO_CAPTURA S CATCLUES"),
            QStringLiteral("VIRKO_CAPTURA S CATJUR"),
            QStringLiteral("VIRKO_CAPTURA S CATMESES"),
            QStringLiteral("VIRKO_CAPTURA S TBL_METAS"),
            QStringLiteral("VIRKO_CAPTURA DISU TBL_BIOLOGICOS"),
            QStringLiteral("VIRKO_CAPTURA DISU TBL_INFLUENZA"),
            QStringLiteral("VIRKO_ENCARGADO S CATCLUES"),
            QStringLiteral("VIRKO_ENCARGADO S CATJUR"),
            QStringLiteral("VIRKO_ENCARGADO S CATMESES"),
            QStringLiteral("VIRKO_ENCARGADO DISU TBL_BIOLOGICOS"),
            QStringLiteral("VIRKO_ENCARGADO DISU TBL_INFLUENZA"),
            QStringLiteral("VIRKO_ENCARGADO DISU TBL_METAS"),
            // The change history: read and added to, never changed.
            QStringLiteral("VIRKO_CAPTURA IS TBL_HISTORIAL"),
            QStringLiteral("VIRKO_CAPTURA IS TBL_LOTES"),
            QStringLiteral("VIRKO_CAPTURA S TBL_VERSION"),
            QStringLiteral("VIRKO_CAPTURA G GEN_LOTES"),
            QStringLiteral("VIRKO_CAPTURA G GEN_HISTORIAL"),
            QStringLiteral("VIRKO_CAPTURA G E_VIRKO_HISTORIAL"),
            QStringLiteral("VIRKO_CAPTURA G E_VIRKO_ENCARGADO"),
            QStringLiteral("VIRKO_CAPTURA X P_VIRKO_HISTORIAL"),
            QStringLiteral("VIRKO_ENCARGADO IS TBL_HISTORIAL"),
            QStringLiteral("VIRKO_ENCARGADO IS TBL_LOTES"),
            QStringLiteral("VIRKO_ENCARGADO S TBL_VERSION"),
            QStringLiteral("VIRKO_ENCARGADO G GEN_LOTES"),
            QStringLiteral("VIRKO_ENCARGADO G GEN_HISTORIAL"),
            QStringLiteral("VIRKO_ENCARGADO G E_VIRKO_HISTORIAL"),
            QStringLiteral("VIRKO_ENCARGADO G E_VIRKO_ENCARGADO"),
            QStringLiteral("VIRKO_ENCARGADO X P_VIRKO_HISTORIAL"),
            // When the server's last verified backup was made.
            QStringLiteral("VIRKO_CAPTURA S TBL_RESPALDO_SERVIDOR"),
            QStringLiteral("VIRKO_ENCARGADO S TBL_RESPALDO_SERVIDOR"),
        };
        QStringList ordenados = p;
        // The expected list is grouped by subject and the engine sorts by its own rules, so both
        // lists are sorted here by the same comparison before they are matched.
        ordenados.sort();
        QStringList e = esperados;
        e.sort();
        QCOMPARE(ordenados, e);
    }

    // The server is stopped first because it serves the file that base owns.
    void cleanupTestCase() { srv.reset(); base.reset(); }

    // The accounts are made, listed and removed; neither password shows in a
    // process's command line while the script runs, nor the account's in an
    // environment, nor either in a file of the server's folder.
    void cuentas_altaListaBaja()
    {
        // Both watchers run before the script starts, and the flag goes up when it returns,
        // whether it worked or not. The checks wait until both threads are joined: the lists are
        // complete only then, and a failed QVERIFY leaves the function, where destroying a thread
        // that was not joined would end the program.
        std::atomic<bool> listo{false};
        QStringList vistos, vistosEntorno;
        std::thread t([&] { vistos = vigila({kClaveAna, srv->contrasena()}, false, listo); });
        std::thread e([&] { vistosEntorno = vigila({kClaveAna}, true, listo); });
        QString salida;
        const int r = srv->usuario({QStringLiteral("alta"), QStringLiteral("ana")}, kClaveAna,
                                   &salida);
        listo = true;
        t.join();
        e.join();
        QVERIFY2(r == 0, qPrintable(salida));
        QVERIFY2(vistos.isEmpty(), qPrintable(vistos.join(u' ')));
        QVERIFY2(vistosEntorno.isEmpty(), qPrintable(vistosEntorno.join(u' ')));
        // The name is given as "Luis" and listed below as LUIS, because account names are kept in
        // capitals. ana was made without --rol and is listed with VIRKO_CAPTURA, the default role.
        QVERIFY2(srv->usuario({QStringLiteral("alta"), QStringLiteral("Luis")}, kClaveLuis,
                              &salida, {QStringLiteral("--rol"), QStringLiteral("encargado")}) == 0,
                 qPrintable(salida));
        QVERIFY(!salida.contains(kClaveLuis));

        QCOMPARE(srv->usuario({QStringLiteral("lista")}, {}, &salida), 0);
        QVERIFY2(salida.contains(QRegularExpression(QStringLiteral("ANA +VIRKO_CAPTURA\n"))),
                 qPrintable(salida));
        QVERIFY2(salida.contains(QRegularExpression(QStringLiteral("LUIS +VIRKO_ENCARGADO\n"))),
                 qPrintable(salida));
        QVERIFY(!salida.contains(QStringLiteral("SYSDBA")));
        // The same through the address and port of a service, with the SYSDBA
        // password of a file in Debian's format (as the daily backup reads it).
        {
            const QString debian = srv->carpeta() + QStringLiteral("/SYSDBA.password");
            QFile f(debian);
            QVERIFY(f.open(QIODevice::WriteOnly));
            // The permissions are narrowed to the owner before the password is written, so the
            // file never holds it while others could read it.
            f.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
            f.write("# Password for firebird SYSDBA user\n\nISC_USER=sysdba\nISC_PASSWORD=\"" +
                    srv->contrasena().toUtf8() + "\"\n");
            // Closing flushes what QFile still holds in its buffer; the script, a separate
            // process, would otherwise find an empty file.
            f.close();
            QString otra;
            QCOMPARE(srv->usuario({QStringLiteral("lista")}, {}, &otra,
                                  {QStringLiteral("--servicio"), QStringLiteral("--contrasena-archivo"), debian}),
                     0);
            QCOMPARE(otra, salida);
            // This file holds the SYSDBA password in clear, and the search at the end of this test
            // reads every file of the folder, so it has to be gone by then.
            QFile::remove(debian);
        }

        // Refused: a taken name, a reserved one, a short password, a bad role,
        // a password on the command line.
        QCOMPARE(srv->usuario({QStringLiteral("alta"), QStringLiteral("ANA")}, kClaveLuis, &salida), 1);
        QVERIFY2(salida.contains(QStringLiteral("ya existe")), qPrintable(salida));
        QCOMPARE(srv->usuario({QStringLiteral("alta"), QStringLiteral("sysdba")}, kClaveLuis, &salida), 1);
        // "corta" has 5 characters and the least is 8.
        QCOMPARE(srv->usuario({QStringLiteral("alta"), QStringLiteral("PEDRO")}, QStringLiteral("corta"), &salida), 1);
        QVERIFY2(salida.contains(QStringLiteral("al menos 8")), qPrintable(salida));
        QCOMPARE(srv->usuario({QStringLiteral("alta"), QStringLiteral("PEDRO")}, kClaveLuis, &salida,
                              {QStringLiteral("--rol"), QStringLiteral("jefe")}), 1);
        // The quote in this name would end a literal if the name were pasted into an SQL
        // statement, so the script has to turn it down by its form.
        QCOMPARE(srv->usuario({QStringLiteral("alta"), QStringLiteral("x'; drop")}, kClaveLuis, &salida), 1);
        // The password has 9 characters, enough for the length rule, so what is refused here is
        // giving it as an argument, where other users of the machine could read it in the list of
        // processes.
        QCOMPARE(srv->usuario({QStringLiteral("alta"), QStringLiteral("PEDRO")}, {}, &salida,
                              {QStringLiteral("--contrasena=abcdefghi")}), 1);

        // A temporary account: its new password works, then it is gone.
        QCOMPARE(srv->usuario({QStringLiteral("alta"), QStringLiteral("PEDRO")}, kClaveLuis, &salida), 0);
        QCOMPARE(srv->usuario({QStringLiteral("contrasena"), QStringLiteral("pedro")},
                              QStringLiteral("OtraClave99"), &salida), 0);
        {
            // Opening the connection is itself the check of the new password, since Cuenta ends
            // the run when it cannot connect. The block closes the connection before the account
            // is removed.
            Cuenta pedro(*srv, QStringLiteral("PEDRO"), QStringLiteral("OtraClave99"), kCaptura);
            QCOMPARE(pedro.valor(QStringLiteral("SELECT CURRENT_ROLE FROM RDB$DATABASE"))
                         .toString().trimmed(), kCaptura);
        }
        QCOMPARE(srv->usuario({QStringLiteral("baja"), QStringLiteral("PEDRO")}, {}, &salida), 0);
        QCOMPARE(srv->usuario({QStringLiteral("lista")}, {}, &salida), 0);
        QVERIFY(!salida.contains(QStringLiteral("PEDRO")));
        // Removing an account that no longer exists is an error, not a silent success.
        QCOMPARE(srv->usuario({QStringLiteral("baja"), QStringLiteral("PEDRO")}, {}, &salida), 1);

        // The server's folder keeps only a verifier of each password.
        QDirIterator it(srv->carpeta(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QByteArray d = lee(it.next());
            QVERIFY2(!d.contains(kClaveAna.toUtf8()) && !d.contains(kClaveLuis.toUtf8()) &&
                         !d.contains(srv->contrasena().toUtf8()),
                     qPrintable(it.filePath()));
        }
    }

    // What either role is refused (the targets: only the person in charge).
    void rechazos_data()
    {
        QTest::addColumn<QString>("rol");
        QTest::addColumn<QString>("sentencia");
        // Each statement is valid SQL and uses new names for what it creates and existing ones for
        // what it changes, so the only thing left to stop it is a missing right. With 14
        // statements for two roles and the two rows on targets there are 30 cases.
        const QStringList sentencias = {
            QStringLiteral("CREATE TABLE INTRUSA (A INTEGER)"),
            QStringLiteral("ALTER TABLE TBL_BIOLOGICOS ADD INTRUSA INTEGER"),
            QStringLiteral("DROP TABLE CATJUR"),
            QStringLiteral("CREATE INDEX IX_INTRUSO ON TBL_BIOLOGICOS (MES)"),
            QStringLiteral("DROP INDEX IX_BIO_JS"),
            QStringLiteral("CREATE TRIGGER TR_INTRUSO FOR TBL_BIOLOGICOS BEFORE INSERT AS BEGIN END"),
            QStringLiteral("CREATE TRIGGER TR_CONEXION ON CONNECT AS BEGIN END"),
            QStringLiteral("CREATE PROCEDURE P_INTRUSO AS BEGIN END"),
            QStringLiteral("CREATE ROLE INTRUSO"),
            QStringLiteral("GRANT VIRKO_ENCARGADO TO ANA"),
            QStringLiteral("GRANT VIRKO_CAPTURA TO LUIS"),
            QStringLiteral("GRANT SELECT ON CATCLUES TO PUBLIC"),
            QStringLiteral("CREATE USER INTRUSO PASSWORD 'abcdefgh'"),
            QStringLiteral("ALTER USER SYSDBA PASSWORD 'abcdefgh'"),
        };
        // The row's name is the role and the first 40 characters of the statement; a new statement
        // should differ from the others within those 40 so that a failure can be told apart.
        for (const QString &rol : {kCaptura, kEncargado})
            for (const QString &s : sentencias)
                QTest::newRow(qPrintable(rol + u' ' + s.left(40))) << rol << s;
        // The rows on TBL_METAS are for capture only, as the person in charge is allowed to write
        // there; puede checks that side.
        QTest::newRow("captura escribe metas")
            << kCaptura
            << QStringLiteral("UPDATE OR INSERT INTO TBL_METAS (CLUES, ANNIO, MENORES1, UNANIO) "
                              "VALUES ('GRSSA000110', '2024', 1, 1) MATCHING (CLUES, ANNIO)");
        QTest::newRow("captura borra metas") << kCaptura << QStringLiteral("DELETE FROM TBL_METAS");
    }
    void rechazos()
    {
        QFETCH(QString, rol);
        QFETCH(QString, sentencia);
        // The account must be the one that holds the role: with any other the session would run as
        // NONE, and the statement would be refused for lack of a role instead of for the limits of
        // this one.
        Cuenta c(*srv, rol == kCaptura ? QStringLiteral("ANA") : QStringLiteral("LUIS"),
                 rol == kCaptura ? kClaveAna : kClaveLuis, rol);
        const QString error = c.ejecuta(sentencia);
        QVERIFY2(!error.isEmpty(), "no fue rechazada");
        // The engine words a refusal differently for each kind of statement, so one of several
        // texts is accepted. An error is not enough by itself: a syntax error or a missing table
        // would also stop the statement, and would hide that the right was there.
        QVERIFY2(error.contains(QStringLiteral("privilege")) ||
                     error.contains(QStringLiteral("permission")) ||
                     error.contains(QStringLiteral("grant")) ||
                     error.contains(QStringLiteral("not a member")) ||
                     error.contains(QStringLiteral("record not found")),
                 qPrintable(error));
    }

    // Without its role an account reads nothing of the application's tables;
    // with a role it sees only itself among the server's users, and no other
    // attachment.
    void sinRol_noLeeNada()
    {
        Cuenta ana(*srv, QStringLiteral("ANA"), kClaveAna, {});
        QCOMPARE(ana.valor(QStringLiteral("SELECT CURRENT_ROLE FROM RDB$DATABASE")).toString().trimmed(),
                 QStringLiteral("NONE"));
        // Each table is tried in a statement of its own, so that one refusal does not hide that
        // another table can be read.
        for (const QString &t : {QStringLiteral("CATJUR"), QStringLiteral("CATMESES"),
                                 QStringLiteral("CATCLUES"), QStringLiteral("TBL_BIOLOGICOS"),
                                 QStringLiteral("TBL_INFLUENZA"), QStringLiteral("TBL_METAS")}) {
            const QString error = ana.ejecuta(QStringLiteral("SELECT COUNT(*) FROM ") + t);
            QVERIFY2(error.contains(QStringLiteral("no permission")), qPrintable(t + u' ' + error));
        }
        // A role that is not its own gives nothing either.
        Cuenta otra(*srv, QStringLiteral("ANA"), kClaveAna, kEncargado);
        QCOMPARE(otra.valor(QStringLiteral("SELECT CURRENT_ROLE FROM RDB$DATABASE")).toString().trimmed(),
                 QStringLiteral("NONE"));
        Cuenta conRol(*srv, QStringLiteral("ANA"), kClaveAna, kCaptura);
        // SEC$USERS has a row for every account of the server, LUIS included by now, but shows ANA
        // only her own: a total of 1, and 0 for others.
        QCOMPARE(conRol.valor(QStringLiteral("SELECT COUNT(*) FROM SEC$USERS")).toInt(), 1);
        QCOMPARE(conRol.valor(QStringLiteral("SELECT COUNT(*) FROM SEC$USERS WHERE "
                                             "SEC$USER_NAME <> CURRENT_USER")).toInt(), 0);
        // The filter is by user and not a count of attachments, because ANA has three connections
        // open at this point: ana, otra and conRol.
        QCOMPARE(conRol.valor(QStringLiteral("SELECT COUNT(*) FROM MON$ATTACHMENTS WHERE "
                                             "MON$USER <> CURRENT_USER")).toInt(), 0);
    }

    // A backup or a restore through the services manager needs SYSDBA.
    void servicios_rechazados()
    {
        const QString fbk = base->carpeta() + QStringLiteral("robada.fbk");
        const QString nueva = base->carpeta() + QStringLiteral("nueva.fdb");
        const QString servicio = QStringLiteral("%1/%2:service_mgr").arg(ServidorPrueba::host()).arg(srv->puerto());
        // fbsvcmgr takes the account and the password from ISC_USER and ISC_PASSWORD, so every
        // call through this function is made as ANA. Only the text is returned, since the tests
        // look at the reason of the refusal and not at the exit code.
        const auto corre = [&](const QStringList &args) {
            QProcess p;
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(QStringLiteral("ISC_USER"), QStringLiteral("ANA"));
            env.insert(QStringLiteral("ISC_PASSWORD"), kClaveAna);
            env.remove(QStringLiteral("FIREBIRD"));
            p.setProcessEnvironment(env);
            p.setProcessChannelMode(QProcess::MergedChannels);
            p.start(QStringLiteral("fbsvcmgr"), QStringList{servicio} + args);
            p.waitForFinished(30000);
            return QString::fromUtf8(p.readAll());
        };
        QString s = corre({QStringLiteral("action_backup"), QStringLiteral("dbname"),
                           ServidorPrueba::alias(), QStringLiteral("bkp_file"), fbk});
        QVERIFY2(s.contains(QStringLiteral("SYSDBA or owner")), qPrintable(s));
        // The service writes its backup on the server's side, which here is this same machine, so
        // the file can be looked for directly. It must not exist even in part.
        QVERIFY(!QFile::exists(fbk));
        // A backup made by SYSDBA, which the clerk then tries to restore.
        {
            QProcess p;
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(QStringLiteral("ISC_USER"), QStringLiteral("SYSDBA"));
            env.insert(QStringLiteral("ISC_PASSWORD"), srv->contrasena());
            env.remove(QStringLiteral("FIREBIRD"));
            p.setProcessEnvironment(env);
            p.start(QStringLiteral("fbsvcmgr"),
                    {servicio, QStringLiteral("action_backup"), QStringLiteral("dbname"),
                     ServidorPrueba::alias(), QStringLiteral("bkp_file"), fbk});
            p.waitForFinished(30000);
            // The restores below need a good backup; without it they would fail for the missing
            // file and prove nothing about rights.
            QVERIFY(QFile::exists(fbk));
        }
        // Two different rights are tried: writing over the served database with res_replace, which
        // only SYSDBA or its owner may do, and creating a new database from the backup, which
        // needs the right to create one. Each has its own message.
        s = corre({QStringLiteral("action_restore"), QStringLiteral("bkp_file"), fbk,
                   QStringLiteral("dbname"), ServidorPrueba::alias(), QStringLiteral("res_replace")});
        QVERIFY2(s.contains(QStringLiteral("must be SYSDBA or owner")), qPrintable(s));
        s = corre({QStringLiteral("action_restore"), QStringLiteral("bkp_file"), fbk,
                   QStringLiteral("dbname"), nueva});
        QVERIFY2(s.contains(QStringLiteral("no permission for CREATE")), qPrintable(s));
        QVERIFY(!QFile::exists(nueva));
        QFile::remove(fbk);
    }

    // Every path of capture, SINBA, workbooks, the progress list and the CSV
    // import, through the application's own functions, as either role.
    void puede_data()
    {
        QTest::addColumn<QString>("rol");
        QTest::newRow("captura") << kCaptura;
        QTest::newRow("encargado") << kEncargado;
    }
    void puede()
    {
        QFETCH(QString, rol);
        const bool encargado = rol == kEncargado;
        const QString usuario = encargado ? QStringLiteral("LUIS") : QStringLiteral("ANA");
        const QString clave = encargado ? kClaveLuis : kClaveAna;
        // Declared before db, q and the stores that use its connection, so that it is destroyed
        // after all of them.
        Cuenta c(*srv, usuario, clave, rol);
        // The system tables the schema check and the incorporation read.
        QCOMPARE(c.valor(QStringLiteral(
                             "SELECT (SELECT COUNT(*) FROM RDB$TRIGGERS WHERE BIN_AND(RDB$TRIGGER_TYPE, "
                             "24576) <> 0) + (SELECT COUNT(*) FROM RDB$RELATIONS WHERE "
                             "RDB$RELATION_NAME = 'TBL_BIOLOGICOS' AND RDB$VIEW_BLR IS NOT NULL) FROM "
                             "RDB$DATABASE")).toInt(), 0);
        QVERIFY(c.valor(QStringLiteral("SELECT COUNT(*) FROM RDB$RELATION_FIELDS RF JOIN RDB$FIELDS F "
                                       "ON F.RDB$FIELD_NAME = RF.RDB$FIELD_SOURCE WHERE "
                                       "RF.RDB$RELATION_NAME = 'TBL_BIOLOGICOS'")).toInt() > 229);        QSqlDatabase db = c.db();
        QVERIFY(c.valor(QStringLiteral("SELECT COUNT(*) FROM CATCLUES")).toInt() > 0);
        QVERIFY(c.valor(QStringLiteral("SELECT COUNT(*) FROM CATJUR")).toInt() > 0);
        QVERIFY(c.valor(QStringLiteral("SELECT COUNT(*) FROM CATMESES")).toInt() == 12);

        // Capture: insert, update, delete, with the version check.
        AlmacenUnidades g(db);
        // Each role works on a unit of its own, so the two rows of this test do not depend on each
        // other's data.
        Filas::Fila f = fila(encargado ? QStringLiteral("GRSSA000120") : QStringLiteral("GRSSA000110"),
                             QStringLiteral("4"));
        QCOMPARE(g.inserta(Tabla::biologicos(), f), AlmacenUnidades::Resultado::Hecho);
        QSqlQuery q(db);
        auto guardada = AlmacenUnidades::leeGuardada(q, Tabla::biologicos(), f.idUnidad);
        QVERIFY(guardada);
        f.conteos[0] = QStringLiteral("5");
        f.modificado = QStringLiteral("S");
        QCOMPARE(g.actualiza(Tabla::biologicos(), f, guardada->version), AlmacenUnidades::Resultado::Hecho);
        // The version is read again after the update: borra must be given that of the row as it is
        // now, and the one used for the update belongs to the row before it.
        guardada = AlmacenUnidades::leeGuardada(q, Tabla::biologicos(), f.idUnidad);
        QCOMPARE(g.borra(Tabla::biologicos(), f.idUnidad, guardada->version), AlmacenUnidades::Resultado::Hecho);
        AlmacenUnidades gi(db);
        // The copy keeps the unit and the period of f but needs as many counts as the influenza
        // table has, which differ from those of TBL_BIOLOGICOS. MODIFICADO goes back to N because
        // f was marked S for the update.
        Filas::Fila fi = f;
        fi.conteos = QStringList(Tabla::influenza().conteos().size(), QStringLiteral("1"));
        fi.modificado = QStringLiteral("N");
        QCOMPARE(gi.inserta(Tabla::influenza(), fi), AlmacenUnidades::Resultado::Hecho);
        guardada = AlmacenUnidades::leeGuardada(q, Tabla::influenza(), fi.idUnidad);
        QCOMPARE(gi.borra(Tabla::influenza(), fi.idUnidad, guardada->version), AlmacenUnidades::Resultado::Hecho);

        // SINBA file, workbook, progress list and targets.
        Sinba::Opciones o;
        o.claveJurisdiccion = QStringLiteral("01");
        o.jurisdiccion = QStringLiteral("TIERRA CALIENTE");
        o.claveMes = QStringLiteral("03");
        o.mes = QStringLiteral("MARZO");
        // March 2024 in jurisdiction 01 comes from the sample data, not from f, which is of June
        // and has been deleted by now.
        o.anio = QStringLiteral("2024");
        const Sinba::Resultado sinba = Sinba::genera(db, o);
        QVERIFY(sinba.unidades > 0);
        ExportaXls::Opciones x;
        x.claveMesInicial = QStringLiteral("01");
        x.claveMesFinal = QStringLiteral("12");
        x.anio = QStringLiteral("2024");
        ModeloFilas modelo;
        QVERIFY(ExportaXls::carga(db, x, modelo) > 0);
        AvanceCaptura::Opciones a;
        a.claveJurisdiccion = QStringLiteral("01");
        a.claveMes = QStringLiteral("03");
        a.anio = QStringLiteral("2024");
        QVERIFY(AvanceCaptura::calcula(db, a).capturadasBiologicos() > 0);
        QVERIFY(Metas::hayTabla(db));
        // The target inserted by initTestCase. It is still a single row in the second case,
        // because the write at the end of this test matches on CLUES and ANNIO and so updates it
        // instead of adding another.
        QCOMPARE(Metas::delAnio(db, QStringLiteral("2024")).size(), 1);

        // A month's SINBA file back in through the CSV import replaces its
        // row, which capture then deletes.
        QCOMPARE(g.inserta(Tabla::biologicos(), f), AlmacenUnidades::Resultado::Hecho);
        o.claveMes = QStringLiteral("06");
        o.mes = QStringLiteral("JUNIO");
        const Sinba::Resultado junio = Sinba::genera(db, o);
        // f is the only row of June 2024, so the file has one unit, and the import below must
        // count one row replaced.
        QCOMPARE(junio.unidades, 1);
        const ImportaCsv::Resultado r =
            ImportaCsv::importa(g, ImportaCsv::Archivo::lee(junio.ruta), false);
        QVERIFY2(r.revision.bien(), qPrintable(r.revision.mensaje));
        QCOMPARE(r.reemplazadas, qsizetype(1));
        guardada = AlmacenUnidades::leeGuardada(q, Tabla::biologicos(), f.idUnidad);
        QCOMPARE(c.valor(QStringLiteral("SELECT MODIFICADO FROM TBL_BIOLOGICOS WHERE ID_UNIDAD = '%1'")
                             .arg(f.idUnidad)).toString().trimmed(), QStringLiteral("I"));
        // Uses the version read after the import, which had rewritten the row. Deleting it leaves
        // June empty again, as the next case expects a single unit in that month too.
        QCOMPARE(g.borra(Tabla::biologicos(), f.idUnidad, guardada->version), AlmacenUnidades::Resultado::Hecho);

        // The targets: written only by the person in charge.
        const QString metas = c.ejecuta(
            QStringLiteral("UPDATE OR INSERT INTO TBL_METAS (CLUES, ANNIO, MENORES1, UNANIO) "
                           "VALUES ('GRSSA000110', '2024', 11, 13) MATCHING (CLUES, ANNIO)"));
        // One comparison covers both roles: for LUIS the error must be empty and for ANA it must
        // not.
        QCOMPARE(metas.isEmpty(), encargado);
    }

    // The roles are there once served, and serving again (as after an
    // upgrade) leaves them and the accounts as they were.
    void inicia_reaplicaRoles()
    {
        srv->detiene();
        srv->inicia();
        // That ANA can connect with her old password and still gets her role shows that the
        // account and its grant outlived the restart. The count of 2 below shows that the roles
        // were not lost either.
        Cuenta ana(*srv, QStringLiteral("ANA"), kClaveAna, kCaptura);
        QCOMPARE(ana.valor(QStringLiteral("SELECT CURRENT_ROLE FROM RDB$DATABASE")).toString().trimmed(),
                 kCaptura);
        QVERIFY(ana.valor(QStringLiteral("SELECT COUNT(*) FROM TBL_BIOLOGICOS")).toInt() > 0);
        QCOMPARE(ana.valor(QStringLiteral("SELECT COUNT(*) FROM RDB$ROLES WHERE RDB$ROLE_NAME "
                                          "STARTING WITH 'VIRKO_'")).toInt(), 2);
    }

    // A database served without the month indexes: a clerk's account may not
    // add them, and its start neither waits nor fails, and reads the same
    // rows; the next start with SYSDBA adds them.
    void indices_cuentaQueNoPuede_leeIgual()
    {
        base->abre();
        base->ejecuta(QStringLiteral("DROP INDEX IX_BIO_PERIODO"));
        base->ejecuta(QStringLiteral("DROP INDEX IX_INF_PERIODO"));
        base->cierra();
        // Asked twice: through ANA's connection, where it must give 0 after her attempt, and
        // through the test's own, where it must give 2.
        const QString indices = QStringLiteral(
            "SELECT COUNT(*) FROM RDB$INDICES WHERE RDB$INDEX_NAME IN ('IX_BIO_PERIODO', "
            "'IX_INF_PERIODO')");
        {
            Cuenta ana(*srv, QStringLiteral("ANA"), kClaveAna, kCaptura);
            QElapsedTimer t;
            t.start();
            // An account without the right gets the two indexes back as pending and none as
            // created, instead of an error. The time is measured because the clerk's program makes
            // this call as it starts, and must not be held up by it.
            const Esquema::Actualizacion r = Esquema::aseguraIndices(ana.db(), 1);
            QVERIFY2(t.elapsed() < 5000, qPrintable(QString::number(t.elapsed())));
            QCOMPARE(r.pendientes.size(), 2);
            QVERIFY(r.creados.isEmpty());
            QCOMPARE(ana.valor(indices).toInt(), 0);
            const int marzo = ana.valor(QStringLiteral("SELECT COUNT(*) FROM TBL_BIOLOGICOS "
                                                       "WHERE %1 = 3 AND %2 = 2024")
                                            .arg(Sql::comoNumero(QStringLiteral("MES")),
                                                 Sql::comoNumero(QStringLiteral("ANNIO"))))
                                  .toInt();
            // The sample must have rows of that month; otherwise the next comparison would be 0
            // against 0 and prove nothing.
            QVERIFY(marzo > 0);
            // The period joins year and month in one number, so March 2024 is 202403. It must find
            // the same rows as the two separate conditions above, although the index on it is
            // missing.
            QCOMPARE(ana.valor(QStringLiteral("SELECT COUNT(*) FROM TBL_BIOLOGICOS WHERE ") +
                               Sql::periodo() + QStringLiteral(" = 202403"))
                         .toInt(),
                     marzo);
        }
        // Nothing else runs between the block above and the count, so opening the base is what
        // adds the indexes. ANA's connection was closed at the end of the block.
        base->abre();
        QCOMPARE(base->valor(indices).toInt(), 2);
        base->cierra();
    }

    // instala and desinstala under a folder standing for /: the files they
    // write, a second instala that changes nothing, and everything but the
    // database put back as it was.
    void instala_bajoRaiz()
    {
        QTemporaryDir raiz;
        const QString conf = raiz.path() + QStringLiteral("/etc/firebird/3.0");
        QVERIFY(QDir().mkpath(conf));
        // Each line tries one case: RemoteBindAddress is active and must be replaced,
        // RemoteServicePort is commented out and must become active, DatabaseAccess is indented
        // and must still be recognised, and ServerMode is not the script's business and must stay.
        const QByteArray firebirdConf = "# Debian\nRemoteBindAddress = localhost\n#RemoteServicePort = 3050\n"
                                        "  DatabaseAccess = Full\nServerMode = Super\n";
        const QByteArray databasesConf = "security.db = $(dir_secDb)/security3.fdb\n{\n\tRemoteAccess = false\n}\n";
        for (const auto &[nombre, datos] : {std::pair{QStringLiteral("/firebird.conf"), firebirdConf},
                                           std::pair{QStringLiteral("/databases.conf"), databasesConf}}) {
            QFile f(conf + nombre);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(datos);
        }
        QString salida;
        const QStringList comun{QStringLiteral("--raiz"), raiz.path()};
        // The address must be given; a database a server holds is not copied.
        QCOMPARE(script(comun + QStringList{QStringLiteral("--base"), Rutas::baseDatos(),
                                            QStringLiteral("instala")}, &salida), 1);
        QVERIFY2(salida.contains(QStringLiteral("--direccion")), qPrintable(salida));
        const QStringList instala = comun + QStringList{QStringLiteral("--direccion"),
                                                        QStringLiteral("192.168.50.7")};
        QCOMPARE(script(instala + QStringList{QStringLiteral("--base"), Rutas::baseDatos(),
                                              QStringLiteral("instala")}, &salida), 1);
        QVERIFY2(salida.contains(QStringLiteral("la sirve un servidor propio")), qPrintable(salida));

        const QString copia = base->carpeta() + QStringLiteral("copia.fdb");
        // QFile::copy does not overwrite, so a copy left by an earlier run would make it fail.
        QFile::remove(copia);
        QVERIFY(QFile::copy(Rutas::baseDatos(), copia));
        const QStringList conBase = instala + QStringList{QStringLiteral("--base"), copia,
                                                          QStringLiteral("instala")};
        QVERIFY2(script(conBase, &salida, srv->contrasena()) == 0, qPrintable(salida));
        const QString fdb = raiz.path() + QStringLiteral("/var/lib/firebird/3.0/data/VIRKO24.FDB");
        QCOMPARE(lee(fdb), lee(copia));
        // The mask looks at three bits and only group read may be set: others can neither read nor
        // write the file. A mode of 0640 passes, and so does 0660; 0644 does not.
        QCOMPARE(QFileInfo(fdb).permissions() & (QFile::ReadOther | QFile::WriteOther | QFile::ReadGroup),
                 QFile::ReadGroup);
        // Only root can give a file to another user, and the user firebird is expected only where
        // its folder exists.
        if (getuid() == 0 && QFileInfo::exists(QStringLiteral("/var/lib/firebird")))
            QCOMPARE(QFileInfo(fdb).owner(), QStringLiteral("firebird"));

        const QStringList fb = activas(conf + QStringLiteral("/firebird.conf"));
        // Comparing with a list of one item shows that the old line was replaced; a new line added
        // beside it would give two. The paths in these files are those of the real system, without
        // the temporary folder in front, as the service would read them.
        QCOMPARE(fb.filter(QStringLiteral("RemoteBindAddress")),
                 QStringList{QStringLiteral("RemoteBindAddress = 192.168.50.7")});
        QCOMPARE(fb.filter(QStringLiteral("DatabaseAccess")),
                 QStringList{QStringLiteral("DatabaseAccess = Restrict /var/lib/firebird/3.0/data")});
        QCOMPARE(fb.filter(QStringLiteral("RemoteServicePort")),
                 QStringList{QStringLiteral("RemoteServicePort = 3050")});
        QVERIFY(fb.contains(QStringLiteral("ServerMode = Super")));
        const QStringList dbs = activas(conf + QStringLiteral("/databases.conf"));
        QVERIFY(dbs.contains(QStringLiteral("virko = /var/lib/firebird/3.0/data/VIRKO24.FDB")));
        QVERIFY(dbs.contains(QStringLiteral("security.db = $(dir_secDb)/security3.fdb")));
        const QString unidades = raiz.path() + QStringLiteral("/etc/systemd/system/virko-respaldo");
        const QStringList timer = activas(unidades + QStringLiteral(".timer"));
        QVERIFY(timer.contains(QStringLiteral("OnCalendar=*-*-* 21:00:00")));
        QVERIFY(timer.contains(QStringLiteral("WantedBy=timers.target")));
        // value(0) gives an empty string when there is no ExecStart line, so the check below fails
        // with a message instead of reading past the end of the list.
        const QString exec = activas(unidades + QStringLiteral(".service")).filter(QStringLiteral("ExecStart=")).value(0);
        QVERIFY2(exec.contains(QStringLiteral("--contrasena-archivo /etc/firebird/3.0/SYSDBA.password")) &&
                     exec.endsWith(QStringLiteral(" respalda")),
                 qPrintable(exec));

        // Again: the same files, the database kept as it is.
        const QByteArray antes = lee(conf + QStringLiteral("/firebird.conf"));
        // The mark stands for data captured after the first installation. If the second run copied
        // the database again, the mark would be lost. That run gets no password either, and must
        // still work.
        QFile marca(fdb);
        QVERIFY(marca.open(QIODevice::Append));
        marca.write("capturado");
        marca.close();
        QVERIFY2(script(conBase, &salida) == 0, qPrintable(salida));
        QCOMPARE(lee(conf + QStringLiteral("/firebird.conf")), antes);
        QVERIFY(lee(fdb).endsWith("capturado"));

        // No password in any file written.
        QDirIterator it(raiz.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext())
            QVERIFY(!lee(it.next()).contains(srv->contrasena().toUtf8()));

        // Both configuration files must come back byte for byte, comments and indentation
        // included. The database stays because it holds the office's data, and the count of 2
        // shows that no saved copies or other files were left beside the two originals.
        QVERIFY2(script(comun + QStringList{QStringLiteral("desinstala")}, &salida) == 0, qPrintable(salida));
        QCOMPARE(lee(conf + QStringLiteral("/firebird.conf")), firebirdConf);
        QCOMPARE(lee(conf + QStringLiteral("/databases.conf")), databasesConf);
        QVERIFY(!QFileInfo::exists(unidades + QStringLiteral(".timer")));
        QVERIFY(!QFileInfo::exists(unidades + QStringLiteral(".service")));
        QVERIFY(QFileInfo::exists(fdb));
        QCOMPARE(QDir(conf).entryList(QDir::Files | QDir::Hidden).size(), 2);
        QFile::remove(copia);
    }

    // The real service is configured only where systemd runs it; never on a
    // machine shared with other work.
    void instala_servicio()
    {
        // /run/systemd/system exists only while systemd is the running init, which tells more than
        // finding its programs installed.
        if (!QFileInfo::exists(QStringLiteral("/run/systemd/system")))
            QSKIP("este equipo no tiene systemd en marcha: instala sin --raiz no se prueba aquí");
        // Two conditions are needed because this test changes the machine's own firebird3.0
        // service: systemd must be running, and someone must have asked for it through the
        // variable.
        if (qEnvironmentVariable("VIRKO_PRUEBA_SERVICIO") != QStringLiteral("1"))
            QSKIP("instala cambia el servicio firebird3.0 de este equipo: defina VIRKO_PRUEBA_SERVICIO=1 "
                  "en una máquina de pruebas para probarlo");
        QString salida;
        const QString copia = base->carpeta() + QStringLiteral("servicio.fdb");
        QFile::remove(copia);
        QVERIFY(QFile::copy(Rutas::baseDatos(), copia));
        // The loopback address keeps the service out of reach of the network while it is being
        // tried.
        const QStringList op{QStringLiteral("--direccion"), QStringLiteral("127.0.0.1"),
                             QStringLiteral("--base"), copia};
        QVERIFY2(script(op + QStringList{QStringLiteral("instala")}, &salida, srv->contrasena()) == 0,
                 qPrintable(salida));
        QVERIFY2(script(op + QStringList{QStringLiteral("--servicio"), QStringLiteral("usuario"),
                                         QStringLiteral("lista")}, &salida, srv->contrasena()) == 0,
                 qPrintable(salida));
        QVERIFY2(script({QStringLiteral("desinstala")}, &salida) == 0, qPrintable(salida));
    }
};

// Makes a main with QCoreApplication, so the test runs without a display. The .moc file is
// included after the class because Q_OBJECT is used in a .cpp, and the code generated for it needs
// the full declaration.
QTEST_GUILESS_MAIN(TstCuentas)
#include "tst_cuentas.moc"
