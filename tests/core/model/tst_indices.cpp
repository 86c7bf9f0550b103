// The month indexes of an existing database: added when a session opens,
// once; a database that can't take them (read-only, another clerk holding
// the table) still opens and reads, only without them.

#include "basedeprueba.h"
#include "core/firebird/conexion.h"
#include "core/model/indices.h"
#include "core/platform/configuracion.h"
#include "core/platform/fallo.h"
#include "core/reports/sinba.h"
#include "muestra.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QSqlError>
#include <QSqlQuery>
#include <QtTest>

namespace
{

// Firebird pads the names in its system tables with blanks, hence TRIM. Sorting by name gives the
// order of kAmbos, so the tests can compare the two lists directly.
QStringList indicesDelMes(const BaseDePrueba &base)
{
    return base.filas(QStringLiteral("SELECT TRIM(RDB$INDEX_NAME) FROM RDB$INDICES WHERE "
                                     "RDB$INDEX_NAME IN ('IX_BIO_PERIODO', 'IX_INF_PERIODO') "
                                     "ORDER BY 1"));
}

const QStringList kAmbos{QStringLiteral("IX_BIO_PERIODO"), QStringLiteral("IX_INF_PERIODO")};

// Puts the database in the state of one that never had the indexes. It must be open, and both
// indexes must exist, because a DROP of a missing one is an error.
void quitaIndices(const BaseDePrueba &base)
{
    base.ejecuta(QStringLiteral("DROP INDEX IX_BIO_PERIODO"));
    base.ejecuta(QStringLiteral("DROP INDEX IX_INF_PERIODO"));
}

// Counts the rows of March 2024 for jurisdiction 01. It takes no fixture and reads through the
// connection of DMcx, so a database must be open when it is called. The tests compare the count
// with and without indexes, which must not alter it.
int filasDeMarzo()
{
    Sinba::Opciones o;
    o.tabla = &Tabla::biologicos();
    o.claveJurisdiccion = QStringLiteral("01");
    o.claveMes = QStringLiteral("03");
    o.anio = QStringLiteral("2024");
    return Sinba::cuenta(DMcx->Zcx(), o);
}

// The database's access mode through the services manager (no attachment
// may be open).
void fijaModo(const QString &modo)
{
    // The program is given without a folder, so it has to be on the PATH. The two checks below
    // return from this helper alone: after a failure the calling test still runs its next lines.
    QProcess p;
    p.start(QStringLiteral("fbsvcmgr"),
            {QStringLiteral("service_mgr"), QStringLiteral("-user"), QStringLiteral("SYSDBA"),
             QStringLiteral("action_properties"), QStringLiteral("dbname"), Rutas::baseDatos(),
             QStringLiteral("prp_access_mode"), modo});
    QVERIFY(p.waitForFinished(30000));
    QVERIFY2(p.exitCode() == 0, p.readAllStandardError().constData());
}

} // namespace

class TstIndices : public QObject
{
    Q_OBJECT
private slots:
    // Reopening is what adds the indexes here. The direct call at the end then finds nothing to
    // do, so both of its lists are empty: none created and none left pending.
    void baseSinEllos_losRecibeAlAbrirseUnaVez()
    {
        BaseDePrueba base;
        QCOMPARE(indicesDelMes(base), kAmbos); // a new database is built with them
        cargaMuestra(base);
        const int marzo = filasDeMarzo();
        quitaIndices(base);
        QVERIFY(indicesDelMes(base).isEmpty());
        base.cierra();
        base.abre();
        QCOMPARE(indicesDelMes(base), kAmbos);
        QCOMPARE(filasDeMarzo(), marzo);
        const Esquema::Actualizacion otra = Esquema::aseguraIndices(base.db());
        QVERIFY(otra.creados.isEmpty());
        QVERIFY(otra.pendientes.isEmpty());
    }

    void baseDeSoloLectura_abreYLeeSinEllos()
    {
        BaseDePrueba base;
        cargaMuestra(base);
        const int marzo = filasDeMarzo();
        quitaIndices(base);
        // The file has to be closed before its access mode changes, and again before it is set
        // back below.
        base.cierra();
        fijaModo(QStringLiteral("prp_am_readonly"));
        base.abre();
        QVERIFY(indicesDelMes(base).isEmpty());
        QCOMPARE(filasDeMarzo(), marzo);
        // Opening has already succeeded without the indexes. The direct call shows how that is
        // reported: no exception, both names in pendientes and a reason in motivo.
        const Esquema::Actualizacion r = Esquema::aseguraIndices(base.db());
        QCOMPARE(r.pendientes, kAmbos);
        QVERIFY(!r.motivo.isEmpty());
        base.cierra();
        // Being left pending is not final. Once the file accepts writes, the next open adds both
        // indexes.
        fijaModo(QStringLiteral("prp_am_readwrite"));
        base.abre();
        QCOMPARE(indicesDelMes(base), kAmbos);
    }

    // Another attachment in the middle of a write to the table: the index
    // waits at most the seconds given, and comes at a later start.
    void otraConexionEscribiendo_noEsperaMasDeLoDicho()
    {
        BaseDePrueba base;
        cargaMuestra(base);
        quitaIndices(base);
        const QString nombre = QStringLiteral("otra-clerk");
        {
            // A second attachment with its own name. The block makes sure that otra and its query
            // are gone before removeDatabase is called on that name.
            QSqlDatabase otra = TDMcx::abreCopia(base.db().connectionName(), nombre);
            QVERIFY(otra.isOpen());
            QVERIFY(otra.transaction());
            QSqlQuery q(otra);
            // The update stays uncommitted, which keeps the table in use by this attachment while
            // the other one asks for the indexes.
            QVERIFY2(q.exec(QStringLiteral("UPDATE TBL_BIOLOGICOS SET VBC01 = '1'")),
                     qPrintable(q.lastError().text()));
            QElapsedTimer t;
            t.start();
            const Esquema::Actualizacion r = Esquema::aseguraIndices(base.db(), 1);
            // The wait asked for is 1 second; the limit of 10 leaves room for two indexes and a
            // slow machine, yet still catches an endless wait.
            QVERIFY2(t.elapsed() < 10000, qPrintable(QString::number(t.elapsed())));
            // The test does not fix which index gets through, only that both are accounted for: 1
            // created and 1 pending passes, and so does 0 and 2.
            QCOMPARE(r.creados.size() + r.pendientes.size(), 2);
            // The rollback ends the hold on the table and discards the update. The query is then
            // emptied before its connection closes.
            QVERIFY(otra.rollback());
            q = QSqlQuery();
            otra.close();
        }
        QSqlDatabase::removeDatabase(nombre);
        // With the table free, this call creates whatever was left pending, and the check looks
        // only at the final state.
        Esquema::aseguraIndices(base.db());
        QCOMPARE(indicesDelMes(base), kAmbos);
        QVERIFY(filasDeMarzo() > 0);
    }
};

QTEST_GUILESS_MAIN(TstIndices)
#include "tst_indices.moc"
