// The change history on an office server, against a private server on a
// loopback port with a clerk's account (VIRKO_CAPTURA) and a manager's
// (VIRKO_ENCARGADO): the entries name the signed-in account, a clerk may add
// to the history but never change or remove it, and only a manager undoes.

#include "basedeprueba.h"
#include "escribefilas.h"
#include "servidorprueba.h"

#include "core/model/almacenunidades.h"
#include "core/model/historial.h"
#include "core/model/historialconsultas.h"
#include "core/model/historialdeshace.h"
#include "core/platform/configuracion.h"
#include "core/platform/fallo.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QtTest>

#include <memory>

namespace
{

// The same constants create the accounts in initTestCase and open the connections later, so a
// change here reaches both sides.
const QString kClaveAna = QStringLiteral("Ana-clave 2024");
const QString kClaveLuis = QStringLiteral("LuisSecreto#77");

// A connection of a clerk's PC with the account and its role.
struct Cuenta {
    // The connection name comes from the account alone, for example historial-ANA, so two Cuenta
    // objects of one account must not be alive together: Qt replaces a connection when its name is
    // added again. The tests keep each one inside its own scope.
    Cuenta(const ServidorPrueba &srv, const QString &usuario, const QString &clave,
           const QString &rol)
        : nombre(QStringLiteral("historial-") + usuario)
    {
        db = QSqlDatabase::addDatabase(QStringLiteral("QIBASE"), nombre);
        db.setHostName(ServidorPrueba::host());
        db.setPort(srv.puerto());
        db.setDatabaseName(ServidorPrueba::alias());
        db.setUserName(usuario);
        db.setPassword(clave);
        // Firebird applies the privileges granted to a role only when the attachment names that
        // role, so without this option the account would connect with just its own rights.
        db.setConnectOptions(QStringLiteral("ISC_DPB_SQL_ROLE_NAME=") + rol);
        // A refused login ends the whole test program, so the tests can use db and almacen without
        // checking them first.
        if (!db.open())
            qFatal("%s", qPrintable(db.lastError().text()));
        almacen = std::make_unique<AlmacenUnidades>(db, 1);
    }
    ~Cuenta()
    {
        // The order matters. The store built on this connection goes first, then the connection
        // closes, and the member handle is emptied because removeDatabase warns that the
        // connection is still in use while a QSqlDatabase copy of it remains.
        almacen.reset();
        db.close();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(nombre);
    }
    // "" when the statement and its commit work, else the engine's text.
    QString ejecuta(const QString &sql)
    {
        QSqlQuery q(db);
        return q.exec(sql) ? QString() : q.lastError().text();
    }

    QString nombre;
    QSqlDatabase db;
    std::unique_ptr<AlmacenUnidades> almacen;
};

// A unit-month of June 2024 with the given value. The tests name it later by its identifier, as in
// GRSSA000120-06-2024.
Filas::Fila fila(const QString &clues, const QString &valor)
{
    return filaDePrueba(clues, QStringLiteral("06"), valor, QStringLiteral("0"), QStringLiteral("I"),
                        QDateTime(QDate(2024, 7, 1), QTime(9, 0)));
}

} // namespace

// One database and one server serve all the tests, so rows written by one are still there for the
// next. The two imports therefore use different units, GRSSA000110 and GRSSA000120, and each
// creates its unit-month instead of replacing one.
class TstHistorialServidor : public QObject
{
    Q_OBJECT
    std::unique_ptr<BaseDePrueba> base;
    std::unique_ptr<ServidorPrueba> srv;

private slots:
    void initTestCase()
    {
        // The fixture builds the database and then lets go of it before the server starts on the
        // same file. From then on the tests reach the data through the server.
        base = std::make_unique<BaseDePrueba>();
        base->cierra();
        srv = std::make_unique<ServidorPrueba>(Rutas::baseDatos());
        QString salida;
        QVERIFY2(srv->usuario({QStringLiteral("alta"), QStringLiteral("ana")}, kClaveAna,
                              &salida) == 0,
                 qPrintable(salida));
        // The role is given explicitly for this account, while the one above is created without
        // the option and connects as VIRKO_CAPTURA. A result of 0 means the account was created;
        // otherwise the output text becomes the failure message.
        QVERIFY2(srv->usuario({QStringLiteral("alta"), QStringLiteral("luis")}, kClaveLuis,
                              &salida, {QStringLiteral("--rol"), QStringLiteral("encargado")}) == 0,
                 qPrintable(salida));
    }
    void cleanupTestCase()
    {
        // The server stops before the fixture whose database file it was started on is destroyed.
        srv.reset();
        base.reset();
    }

    void laCuentaDeQuienEscribe()
    {
        Cuenta ana(*srv, QStringLiteral("ANA"), kClaveAna, QStringLiteral("VIRKO_CAPTURA"));
        AlmacenUnidades::Lote l(*ana.almacen, {Historial::kImportacion, QStringLiteral("a.csv")});
        // The unit-month is not stored yet, so the batch records a single entry for its creation,
        // not one per count. That is why entradas is 1 below.
        l.reemplaza(Tabla::biologicos(), fila(QStringLiteral("GRSSA000110"), QStringLiteral("5")));
        l.confirma();
        const Historial::LoteHistorial h = Historial::lote(ana.db, l.numero());
        QCOMPARE(h.usuario, QStringLiteral("ANA"));
        QCOMPARE(h.entradas, 1);
        QVERIFY(!h.equipo.isEmpty());
    }

    // The append-only rule holds for the clerk's role on the server.
    void soloSeAgrega()
    {
        Cuenta ana(*srv, QStringLiteral("ANA"), kClaveAna, QStringLiteral("VIRKO_CAPTURA"));
        // The first four statements go against the rows, the last two against the structure:
        // dropping the table, or switching off a trigger. Each must come back with an error text,
        // since an empty string means it was accepted.
        for (const QString &s : {QStringLiteral("UPDATE TBL_HISTORIAL SET CAMBIOS = '9'"),
                                 QStringLiteral("DELETE FROM TBL_HISTORIAL"),
                                 QStringLiteral("UPDATE TBL_LOTES SET USUARIO = 'LUIS'"),
                                 QStringLiteral("DELETE FROM TBL_LOTES"),
                                 QStringLiteral("DROP TABLE TBL_HISTORIAL"),
                                 QStringLiteral("ALTER TRIGGER TRG_HIS_BIO_C1 INACTIVE")})
            QVERIFY2(!ana.ejecuta(s).isEmpty(), qPrintable(s));
        // Adding is allowed, and a batch row always names the true account.
        QCOMPARE(ana.ejecuta(QStringLiteral(
                     "INSERT INTO TBL_LOTES (LOTE, ORIGEN, USUARIO) VALUES (GEN_ID(GEN_LOTES, 1), "
                     "'captura', 'LUIS')")),
                 QString());
        // The insert above claims LUIS while connected as ANA. Its LOTE came from the generator,
        // so the highest number is that row, and reading ANA back shows that the claimed name was
        // replaced.
        QSqlQuery q(ana.db);
        QVERIFY(q.exec(QStringLiteral("SELECT FIRST 1 USUARIO FROM TBL_LOTES ORDER BY LOTE DESC")));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toString().trimmed(), QStringLiteral("ANA"));
    }

    void soloElEncargadoDeshace()
    {
        // Declared outside the block because the clerk's batch number is needed after her
        // connection has closed, when the manager undoes that batch.
        qint64 numero = 0;
        {
            Cuenta ana(*srv, QStringLiteral("ANA"), kClaveAna, QStringLiteral("VIRKO_CAPTURA"));
            AlmacenUnidades::Lote l(*ana.almacen, {Historial::kImportacion, QStringLiteral("b.csv")});
            l.reemplaza(Tabla::biologicos(),
                        fila(QStringLiteral("GRSSA000120"), QStringLiteral("8")));
            l.confirma();
            numero = l.numero();
            QVERIFY_THROWS_EXCEPTION(Fallo, Historial::deshace(*ana.almacen, numero));
            // Nor around the check: the database refuses the undo's batch.
            AlmacenUnidades::Lote otro(*ana.almacen, {Historial::kDeshacer, {}, numero});
            // Building the batch raises nothing; the exception is expected at its first write. The
            // third field of its origin names the batch being undone, which is what makes it an
            // undo and not an ordinary delete.
            QVERIFY_THROWS_EXCEPTION(Fallo, otro.borra(Tabla::biologicos(),
                                                         QStringLiteral("GRSSA000120-06-2024")));
        }
        Cuenta luis(*srv, QStringLiteral("LUIS"), kClaveLuis, QStringLiteral("VIRKO_ENCARGADO"));
        // This also shows that the two refused attempts left nothing behind: the batch can still
        // be undone, and its one unit-month is still there to be removed, so quitadas is 1.
        const Historial::Deshecho d = Historial::deshace(*luis.almacen, numero);
        QCOMPARE(d.quitadas, 1);
        QCOMPARE(Historial::lote(luis.db, d.lote).usuario, QStringLiteral("LUIS"));
    }
};

QTEST_GUILESS_MAIN(TstHistorialServidor)
#include "tst_historialservidor.moc"
