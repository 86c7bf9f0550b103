// The database served by a private Firebird server on a loopback port, with
// several connections at once as several clerks: the writes of the windows,
// their races, the errors of a network connection, and the same reports as
// from the file of this PC.
#include "basedeprueba.h"
#include "muestra.h"
#include "servidorprueba.h"

#include "core/reports/avance.h"
#include "core/reports/exportaxls.h"
#include "core/reports/modelofilas.h"
#include "core/reports/sinba.h"
#include "core/firebird/conexion.h"
#include "core/firebird/servicios.h"
#include "core/platform/configuracion.h"
#include "core/model/diccionario.h"
#include "core/platform/fallo.h"
#include "core/model/filas.h"
#include "core/model/almacenunidades.h"
#include "core/firebird/sql.h"
#include "core/model/modulotablas.h"

#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QtTest>

#include <memory>
#include <tuple>

using R = AlmacenUnidades::Resultado;

namespace
{

// Builds a row in memory with every count "0" except the first, which takes valor, so a later look
// at conteos.first() tells whose write survived. tabla has to be the table the row is saved to,
// because it sets how many counts the row carries.
Filas::Fila fila(const QString &clues, const QString &valor,
                 const Tabla &tabla = Tabla::biologicos())
{
    Filas::Fila f;
    f.clues = clues;
    f.js = QStringLiteral("01");
    f.mpo = QStringLiteral("050");
    f.mes = QStringLiteral("05");
    f.annio = QStringLiteral("2024");
    // The key comes from the three fields above, so two rows built here with the same CLUES
    // collide: GRSSA000110 with "05" and "2024" gives GRSSA000110-05-2024 whatever valor is.
    // Changing clues, mes or annio later would leave idUnidad behind.
    f.idUnidad = Filas::idUnidad(f.clues, f.mes, f.annio);
    f.conteos = QStringList(tabla.conteos().size(), QStringLiteral("0"));
    f.conteos[0] = valor;
    f.modificado = QStringLiteral("A");
    // The 250 milliseconds matter: the comparison of FECMOD in ciclo_capturaCargaModificaBorra
    // then also checks that fractions of a second survive the trip to the server and back.
    f.fecmod = QDateTime(QDate(2024, 5, 17), QTime(10, 30, 15, 250));
    return f;
}

// An unreadable file and an empty one both give an empty array, so two failed reads would compare
// as equal. Callers that compare contents must also check that there is something in them, as
// reportes_igualesQueLocal does.
QByteArray lee(const QString &ruta)
{
    QFile f(ruta);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Another clerk: a second connection to the same server.
class Otra
{
public:
    // nombre is the name Qt registers the connection under, so two objects alive at once need
    // different names. srv is used here for its port and is not kept. A failed open ends the whole
    // test program through qFatal.
    explicit Otra(const QString &nombre, const ServidorPrueba &srv) : m_nombre(nombre)
    {
        QString error;
        m_db = TDMcx::abreArchivo(nombre, ServidorPrueba::alias(), &error, ServidorPrueba::host(),
                                  nullptr, srv.puerto());
        if (!m_db.isOpen())
            qFatal("%s", qPrintable(error));
    }
    // The order is what Qt asks for: close, drop this object's handle, then remove the name.
    // Copies handed out by db() must be gone by then, or Qt warns that the connection is still in
    // use; stores and queries declared after the Otra are destroyed before it.
    ~Otra()
    {
        m_db.close();
        m_db = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_nombre);
    }
    // The copy is another handle to the same connection, so a transaction begun through it also
    // covers what ejecuta runs.
    QSqlDatabase db() const { return m_db; }
    // Runs inside the transaction begun on db(), if there is one, which is how a test keeps a row
    // locked. A failing statement stops the program, since the race being set up would not exist.
    void ejecuta(const QString &sql)
    {
        QSqlQuery q(m_db);
        if (!q.exec(sql))
            qFatal("%s", qPrintable(q.lastError().text()));
    }

private:
    QString m_nombre;
    QSqlDatabase m_db;
};

// Reads the row with a fresh query on the connection given, so the result is what that clerk sees.
// It is empty when the key is not in the table; otherwise it carries the version that actualiza
// and borra expect.
std::optional<Filas::Guardada> guardada(QSqlDatabase db, const QString &id,
                                        const Tabla &tabla = Tabla::biologicos())
{
    QSqlQuery q(db);
    return AlmacenUnidades::leeGuardada(q, tabla, id);
}

} // namespace

// The tests share one server and one application connection, and Qt Test runs them in the order of
// declaration. Tests that reuse a key delete their row at the end, and those that change the
// configuration or stop the server put it back. The exception is reportes_igualesQueLocal, which
// ends with the server stopped and the configuration removed, so a test that needs the server has
// to stand before it.
class TstServidor : public QObject
{
    Q_OBJECT
    std::unique_ptr<BaseDePrueba> base;
    // Its port and password are asked for at each use, because a restart may change the port.
    std::unique_ptr<ServidorPrueba> srv;

private slots:
    // The sample is loaded through a direct open of the file, which must be closed before the
    // server can attach it. configura then writes the settings that make the second abre go
    // through the network, so it has to come between the two.
    void initTestCase()
    {
        base = std::make_unique<BaseDePrueba>();
        cargaMuestra(*base);
        base->cierra();
        srv = std::make_unique<ServidorPrueba>(Rutas::baseDatos());
        srv->configura(1);
        base->abre();
        // Without these checks a connection that fell back to the file would let many of the tests
        // below pass without touching the server.
        QCOMPARE(DMcx->servidor(), ServidorPrueba::host());
        QCOMPARE(DMcx->tipoConexion(), QStringLiteral("Tipo de conexión: RED 127.0.0.1"));
        QCOMPARE(base->db().hostName(), ServidorPrueba::host());
    }

    void cleanupTestCase()
    {
        // The connection goes first, while the server it talks to still exists.
        base.reset();
        srv.reset();
    }

    // Capture, load, modify and delete as the windows do, through the server.
    void ciclo_capturaCargaModificaBorra()
    {
        AlmacenUnidades g(base->db());
        Filas::Fila f = fila(QStringLiteral("GRSSA000110"), QStringLiteral("11"));
        QCOMPARE(g.inserta(Tabla::biologicos(), f), R::Hecho);
        auto cargada = guardada(base->db(), f.idUnidad);
        QVERIFY(cargada);
        QCOMPARE(cargada->conteos.first(), QStringLiteral("11"));
        // This version is the ticket for the next write: actualiza and borra compare it with the
        // stored one.
        QVERIFY(cargada->version > 0);
        QCOMPARE(
            base->valor(QStringLiteral("SELECT FECMOD FROM TBL_BIOLOGICOS WHERE ID_UNIDAD = '%1'")
                            .arg(f.idUnidad))
                .toDateTime(),
            f.fecmod);

        f.conteos[0] = QStringLiteral("12");
        f.modificado = QStringLiteral("S");
        // The save moves the stored version on, but cargada is a copy and keeps the old one. The
        // two calls that follow depend on that.
        QCOMPARE(g.actualiza(Tabla::biologicos(), f, cargada->version), R::Hecho);
        // The version loaded before that save no longer matches: refused.
        f.conteos[0] = QStringLiteral("13");
        QCOMPARE(g.actualiza(Tabla::biologicos(), f, cargada->version), R::ModificadaPorOtro);
        QCOMPARE(g.borra(Tabla::biologicos(), f.idUnidad, cargada->version), R::ModificadaPorOtro);
        // The count is still "12", so the refused "13" left no trace. The reload also brings the
        // current version, with which the deletion is accepted.
        cargada = guardada(base->db(), f.idUnidad);
        QCOMPARE(cargada->conteos.first(), QStringLiteral("12"));
        QCOMPARE(g.borra(Tabla::biologicos(), f.idUnidad, cargada->version), R::Hecho);
        QVERIFY(!guardada(base->db(), f.idUnidad));
        // The version is the one that was just good enough to delete the row. With the row gone
        // the outcome is Borrada and not ModificadaPorOtro, so a caller can tell a deleted unit
        // from a changed one.
        QCOMPARE(g.actualiza(Tabla::biologicos(), f, cargada->version), R::Borrada);
        QCOMPARE(g.borra(Tabla::biologicos(), f.idUnidad, cargada->version), R::Borrada);
    }

    // The primary key decides the race: the second insert gets Duplicada and the first row stays
    // whole. The row remains in the influenza table, which the later tests of this class do not
    // write to.
    void carrera_dosGuardanLaMismaUnidad()
    {
        Otra b(QStringLiteral("B"), *srv);
        AlmacenUnidades ga(base->db());
        AlmacenUnidades gb(b.db());
        const Filas::Fila f =
            fila(QStringLiteral("GRSSA000120"), QStringLiteral("4"), Tabla::influenza());
        QCOMPARE(ga.inserta(Tabla::influenza(), f), R::Hecho);
        // The same CLUES, month and year give the same key. The count differs, "9" against "4", so
        // the value read afterwards shows which insert was kept.
        QCOMPARE(gb.inserta(Tabla::influenza(), 
                     fila(QStringLiteral("GRSSA000120"), QStringLiteral("9"), Tabla::influenza())),
                 R::Duplicada);
        QCOMPARE(guardada(base->db(), f.idUnidad, Tabla::influenza())->conteos.first(),
                 QStringLiteral("4"));
    }

    // A loads, B loads and saves, A saves: A's counts are refused and B's stay.
    void carrera_sinActualizacionPerdida_data()
    {
        QTest::addColumn<bool>("borrando");
        QTest::newRow("modificar") << false;
        QTest::newRow("borrar") << true;
    }
    void carrera_sinActualizacionPerdida()
    {
        QFETCH(bool, borrando);
        Otra b(QStringLiteral("B"), *srv);
        AlmacenUnidades ga(base->db());
        AlmacenUnidades gb(b.db());
        Filas::Fila f = fila(QStringLiteral("GRSSA000140"), QStringLiteral("1"));
        QCOMPARE(ga.inserta(Tabla::biologicos(), f), R::Hecho);
        const auto deA = guardada(base->db(), f.idUnidad);
        const auto deB = guardada(b.db(), f.idUnidad);
        // The race needs both clerks to start from the same version; if they differed, the refusal
        // below would prove nothing.
        QCOMPARE(deA->version, deB->version);
        f.conteos[0] = QStringLiteral("2");
        QCOMPARE(gb.actualiza(Tabla::biologicos(), f, deB->version), R::Hecho);
        f.conteos[0] = QStringLiteral("3");
        // A still holds the version from before B's save, so the late step is refused whether it
        // is a save or a deletion. The value "2" read next is B's.
        QCOMPARE(borrando ? ga.borra(Tabla::biologicos(), f.idUnidad, deA->version) : ga.actualiza(Tabla::biologicos(), f, deA->version),
                 R::ModificadaPorOtro);
        const auto ahora = guardada(base->db(), f.idUnidad);
        QVERIFY(ahora);
        QCOMPARE(ahora->conteos.first(), QStringLiteral("2"));
        // The row is deleted with its current version so that the second data row can insert the
        // same key again.
        QCOMPARE(ga.borra(Tabla::biologicos(), f.idUnidad, ahora->version), R::Hecho);
    }

    // Another clerk's transaction stays open on the same row: the save gives
    // up after the lock wait (1 s here) with its own outcome, never hangs.
    void carrera_esperaLimitada()
    {
        Otra b(QStringLiteral("B"), *srv);
        Otra c(QStringLiteral("C"), *srv);
        AlmacenUnidades gb(b.db());
        Filas::Fila f = fila(QStringLiteral("GRSSA000220"), QStringLiteral("5"));

        // C is inserting the same key and has not committed yet.
        QVERIFY(c.db().transaction());
        // The insert is pending, so the server cannot yet say whether the key is taken. B
        // therefore gets Ocupada and not Duplicada, and after the rollback the same insert
        // succeeds.
        c.ejecuta(QStringLiteral("INSERT INTO TBL_BIOLOGICOS (ID_UNIDAD, CLUES) VALUES ('%1', 'X')")
                      .arg(f.idUnidad));
        QCOMPARE(gb.inserta(Tabla::biologicos(), f), R::Ocupada);
        QVERIFY(c.db().rollback());
        QCOMPARE(gb.inserta(Tabla::biologicos(), f), R::Hecho);

        // C is changing the row: the update and the deletion are refused as
        // a conflict (-913).
        const auto cargada = guardada(b.db(), f.idUnidad);
        QVERIFY(c.db().transaction());
        c.ejecuta(QStringLiteral("UPDATE TBL_BIOLOGICOS SET VBC01 = '8' WHERE ID_UNIDAD = '%1'")
                      .arg(f.idUnidad));
        // The first turn tries the update and the second the deletion. A lock met here arrives as
        // a thrown Fallo, while inserta above reported it as a returned Ocupada, so callers have
        // to handle both forms.
        for (int borrando = 0; borrando < 2; ++borrando) {
            try {
                borrando ? gb.borra(Tabla::biologicos(), f.idUnidad, cargada->version)
                         : gb.actualiza(Tabla::biologicos(), f, cargada->version);
                QFAIL("sin conflicto");
            } catch (const Fallo &e) {
                QCOMPARE(e.sqlcode(), -913);
                QCOMPARE(e.tipo(), Fallo::Tipo::Conflicto);
            }
        }
        QVERIFY(c.db().commit());
        // The first count is C's "8" and not the "5" that B inserted, and the row is still there:
        // neither refused call took effect once C committed.
        QCOMPARE(guardada(b.db(), f.idUnidad)->conteos.first(), QStringLiteral("8"));
    }

    // Every attach follows TIPOCONEXION/WireCompression as virko.ini says it
    // at that open, in either order within one process.
    void compresion_segunConfiguracion()
    {
        // On, off and on again covers both changes of the setting, so a value remembered from the
        // first attach of the process would fail on the second or third turn.
        for (const bool comprime : {true, false, true}) {
            srv->configura(1, comprime);
            Otra otra(QStringLiteral("C"), *srv);
            QSqlQuery q(otra.db());
            QVERIFY(q.exec(QStringLiteral(
                "SELECT RDB$GET_CONTEXT('SYSTEM', 'WIRE_COMPRESSED') FROM RDB$DATABASE")));
            QVERIFY(q.next());
            QCOMPARE(q.value(0).toString(),
                     comprime ? QStringLiteral("TRUE") : QStringLiteral("FALSE"));
        }
        // Puts back the configuration that the following tests expect.
        srv->configura(1);
    }

    // The services manager of the server takes the same items, compression
    // included: a validation through it runs with either setting.
    void servicios_conYSinCompresion()
    {
        for (const bool comprime : {false, true}) {
            // The access data are filled in by hand, compression included, so the configuration
            // file does not have to be rewritten for each turn.
            ServiciosFb::Acceso a;
            a.host = ServidorPrueba::host();
            a.puerto = srv->puerto();
            a.usuario = QStringLiteral("SYSDBA");
            a.contrasena = srv->contrasena();
            a.compresion = comprime;
            QStringList lineas;
            // The report arrives line by line through the callback. The test asks for at least one
            // line and does not look at the wording.
            ServiciosFb::valida(a, ServidorPrueba::alias(), [&](const QString &l) { lineas << l; });
            QVERIFY2(!lineas.isEmpty(), qPrintable(QString::number(comprime)));
        }
    }

    void apertura_erroresDistintos()
    {
        QString error, causa;
        // A wrong password.
        {
            QFile ini(Rutas::configuracion());
            // The contents are read before the file is opened, since Truncate empties it. The copy
            // is written back with just the password changed.
            const QByteArray antes = lee(Rutas::configuracion());
            QVERIFY(ini.open(QIODevice::WriteOnly | QIODevice::Truncate));
            ini.write(QByteArray(antes).replace(srv->contrasena().toUtf8(), "equivocada"));
            ini.close();
            TDMcx::abreArchivo(QStringLiteral("X"), ServidorPrueba::alias(), &error,
                               ServidorPrueba::host(), &causa, srv->puerto());
            // The name X is used three times in this test, so it is removed after each attempt. No
            // handle is left because the result of abreArchivo is discarded.
            QSqlDatabase::removeDatabase(QStringLiteral("X"));
            // Restored before the check: a failing QVERIFY2 returns at once and would leave the
            // wrong password for the tests that follow.
            srv->configura(1);
            QVERIFY2(causa.contains(QStringLiteral("rechazó el usuario o la contraseña")),
                     qPrintable(causa));
        }
        // A path the server doesn't serve.
        TDMcx::abreArchivo(QStringLiteral("X"), QStringLiteral("noexiste"), &error,
                           ServidorPrueba::host(), &causa, srv->puerto());
        QSqlDatabase::removeDatabase(QStringLiteral("X"));
        QVERIFY2(causa.contains(QStringLiteral("no encontró la base")), qPrintable(causa));
        // Nothing listens on that port.
        TDMcx::abreArchivo(QStringLiteral("X"), ServidorPrueba::alias(), &error,
                           ServidorPrueba::host(), &causa, srv->puerto() == 1 ? 2 : 1);
        QSqlDatabase::removeDatabase(QStringLiteral("X"));
        QVERIFY2(causa.contains(QStringLiteral("No hay un servidor de base de datos escuchando")),
                 qPrintable(causa));
    }

    // The server is held off the file by an embedded open elsewhere (here
    // this very process, once every connection to the server is closed).
    void apertura_archivoAbiertoSinServidor()
    {
        // The application's own connection has to go first, or the server would keep the file and
        // the direct open would fail.
        base->cierra();
        QString error, causa;
        QSqlDatabase local = TDMcx::abreArchivo(QStringLiteral("L"), Rutas::baseDatos(), &error);
        QVERIFY2(local.isOpen(), qPrintable(error));
        TDMcx::abreArchivo(QStringLiteral("X"), ServidorPrueba::alias(), &error,
                           ServidorPrueba::host(), &causa, srv->puerto());
        QSqlDatabase::removeDatabase(QStringLiteral("X"));
        // The direct open has to end before abre, which goes through the server again. Reopening
        // comes before the check so that a failure does not leave the later tests without a
        // connection.
        local.close();
        local = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("L"));
        base->abre();
        QVERIFY2(causa.contains(QStringLiteral("la tiene abierta directamente otro programa")),
                 qPrintable(causa));
    }

    // The server goes away and comes back: the save says so, writes
    // nothing, and the next one works on a new connection.
    void servidorPerdido_yDeVuelta()
    {
        AlmacenUnidades &g = base->almacen();
        const Filas::Fila f = fila(QStringLiteral("GRSSA000110"), QStringLiteral("21"));
        // This save proves that the connection works before the server stops, so the failure that
        // follows comes from the stop.
        QCOMPARE(g.inserta(Tabla::biologicos(), fila(QStringLiteral("GRSSA000120"), QStringLiteral("1"))), R::Hecho);
        srv->detiene();
        try {
            g.inserta(Tabla::biologicos(), f);
            QFAIL("guardó sin servidor");
        } catch (const Fallo &e) {
            QCOMPARE(e.tipo(), Fallo::Tipo::ConexionPerdida);
        }
        // The same save now fails in another way: ConexionPerdida came from the connection that
        // was open when the server stopped, and SinServidor comes from the next try, with nothing
        // to connect to.
        try {
            g.inserta(Tabla::biologicos(), f);
            QFAIL("guardó sin servidor");
        } catch (const Fallo &e) {
            QCOMPARE(e.tipo(), Fallo::Tipo::SinServidor);
        }
        // Kept from before the restart, because inicia may end up on another port while the
        // configuration still names this one.
        const int puerto = srv->puerto();
        srv->inicia();
        if (srv->puerto() != puerto)
            QSKIP("el puerto del servidor se ocupó mientras estaba detenido");
        // g is the same store as before the stop; nobody reopened or rebuilt it.
        QCOMPARE(g.inserta(Tabla::biologicos(), f), R::Hecho);
        QCOMPARE(guardada(base->db(), f.idUnidad)->conteos.first(), QStringLiteral("21"));
        // Both keys are deleted, the second rebuilt through fila just for its idUnidad. The count
        // passed there is empty and is not used.
        for (const QString &id : {f.idUnidad, fila(QStringLiteral("GRSSA000120"), {}).idUnidad})
            base->ejecuta(
                QStringLiteral("DELETE FROM TBL_BIOLOGICOS WHERE ID_UNIDAD = '%1'").arg(id));
    }

    // A read after the server was stopped and started again runs on a new
    // attachment by itself; while the server is down every try says so in
    // Spanish.
    void lectura_servidorReiniciado()
    {
        const QString desde = QStringLiteral("FROM CATCLUES");
        const int n = Sql::cuentaFilas(base->db(), desde);
        const int puerto = srv->puerto();
        srv->detiene();
        // Two tries, because the first meets a connection that has just died and the second one
        // already known to be lost. Both must give the same message.
        for (int vez = 0; vez < 2; ++vez) {
            try {
                Sql::cuentaFilas(base->db(), desde);
                QFAIL("leyó sin servidor");
            } catch (const Fallo &e) {
                QVERIFY2(e.mensaje().startsWith(QStringLiteral(
                             "Se perdió la conexión con el servidor 127.0.0.1; se intentará de "
                             "nuevo")),
                         qPrintable(e.mensaje()));
            }
        }
        srv->inicia();
        if (srv->puerto() != puerto)
            QSKIP("el puerto del servidor se ocupó mientras estaba detenido");
        QCOMPARE(Sql::cuentaFilas(base->db(), desde), n);
    }

    // The reports read the same rows through the server as from the file;
    // the capture progress reads half of them on a second attachment, which
    // logs in with the same settings.
    void reportes_igualesQueLocal()
    {
        {
            QSqlDatabase copia = TDMcx::abreCopia(TDMcx::kConexion, QStringLiteral("copia"));
            QVERIFY(copia.isOpen());
            QCOMPARE(copia.hostName(), ServidorPrueba::host());
            QVERIFY(Sql::cuentaFilas(copia, QStringLiteral("FROM TBL_BIOLOGICOS")) > 0);
            copia.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("copia"));
        AvanceCaptura::Opciones a;
        a.claveJurisdiccion = QStringLiteral("01");
        a.claveMes = QStringLiteral("03");
        a.anio = QStringLiteral("2024");
        Sinba::Opciones o;
        o.claveJurisdiccion = QStringLiteral("01");
        o.jurisdiccion = QStringLiteral("TIERRA CALIENTE");
        o.claveMes = QStringLiteral("03");
        o.mes = QStringLiteral("MARZO");
        o.anio = QStringLiteral("2024");
        ExportaXls::Opciones x;
        x.claveMesInicial = QStringLiteral("01");
        x.claveMesFinal = QStringLiteral("12");
        x.anio = QStringLiteral("2024");
        // Makes the three reports from whatever DMcx is connected to at the time of the call, so
        // the same lambda serves for the server and for the file. The suffix keeps the two
        // workbooks apart, and the contents are returned as bytes, out of reach of the second run.
        const auto genera = [&](const QString &sufijo) {
            QByteArray sinba = lee(Sinba::genera(DMcx->Zcx(), o).ruta);
            ModeloFilas modelo;
            ExportaXls::carga(DMcx->Zcx(), x, modelo);
            QList<int> columnas;
            for (int c = 0; c < modelo.columnCount(); ++c)
                columnas << c;
            const QString ruta =
                base->carpeta() + QStringLiteral("libro-") + sufijo + QStringLiteral(".xls");
            ExportaXls::guarda(ruta, modelo, columnas);
            return std::tuple{sinba, lee(ruta),
                              AvanceCaptura::tablaTexto(AvanceCaptura::calcula(DMcx->Zcx(), a),
                                                        AvanceCaptura::Tipo::Ambos, false, false)};
        };
        const auto remoto = genera(QStringLiteral("red"));
        // The order matters: the connection is closed, the server lets go of the file, and the
        // configuration is removed, so that abre attaches the file directly.
        base->cierra();
        srv->detiene();
        QFile::remove(Rutas::configuracion());
        base->abre();
        // An empty server name proves that the second set really comes from the file.
        QCOMPARE(DMcx->servidor(), QString());
        const auto local = genera(QStringLiteral("local"));
        // Each equality is paired with a check of content, since two empty results would also be
        // equal.
        QVERIFY(!std::get<0>(local).isEmpty());
        QCOMPARE(std::get<0>(remoto), std::get<0>(local));
        QVERIFY(std::get<1>(local).size() > 4096);
        QCOMPARE(std::get<1>(remoto), std::get<1>(local));
        QVERIFY(std::get<2>(local).contains(QStringLiteral("GRSSA000110")));
        QCOMPARE(std::get<2>(remoto), std::get<2>(local));
    }
};

QTEST_GUILESS_MAIN(TstServidor)
#include "tst_servidor.moc"
