// The installation session: checks first, opens, and closes in reverse; a
// transfer table is created from its description alone.

#include "basedeprueba.h"
#include "core/model/catalogos.h"
#include "core/firebird/conexion.h"
#include "core/platform/configuracion.h"
#include "escribefilas.h"
#include "core/model/esquema.h"
#include "core/sesion.h"
#include "core/model/modulotablas.h"

#include <QDir>
#include <QFile>
#include <QSqlError>
#include "core/model/historial.h"

#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QtTest>

// The sessions set the globals DMcx, MDcat and MDtbl, which the tests share. Each session is
// therefore a local object, and the tests check that the three are null once it has closed or
// failed to open.
class TstSesion : public QObject
{
    Q_OBJECT
private slots:
    void abreYCierraEnOrden()
    {
        QTemporaryDir dir;
        // The application's path goes first, because Rutas::baseDatos() must name the file inside
        // this temporary folder, where the session will look for it.
        fijaRutaAplicacion(dir.path());
        Esquema::construye(Rutas::baseDatos(), BaseDePrueba::catalogos());
        {
            // The inner block ends the session's life, so the check after it sees what the
            // destructor left.
            const Sesion sesion(dir.path());
            QVERIFY2(sesion.abierta(), qPrintable(sesion.error()));
            QCOMPARE(sesion.falla(), Sesion::Falla::Ninguna);
            QVERIFY(DMcx && MDcat && MDtbl);
            QVERIFY(sesion.db().isOpen());
            // The list counts from 0, so position 2 is March, with the key "03".
            QCOMPARE(MDcat->meses().at(2).clave, QStringLiteral("03"));
            QCOMPARE(MDcat->jurisdicciones().first().nombre, QStringLiteral("TIERRA CALIENTE"));
            QCOMPARE(MDcat->jurisdicciones().first().clave, QStringLiteral("01"));
            const UnidadCatalogo u = MDcat->unidad(QStringLiteral("GRSSA000110"));
            QVERIFY(u.existe);
            QCOMPARE(u.js, QStringLiteral("01"));
            QCOMPARE(u.mpo.size(), 3);
            // An unknown unit is no error: the lookup still returns a value, and only `existe`
            // tells it from a real one.
            QVERIFY(!MDcat->unidad(QStringLiteral("NOEXISTE001")).existe);
        }
        QVERIFY(!DMcx && !MDcat && !MDtbl);
    }

    void constantesMalas_noAbreLaBase()
    {
        QTemporaryDir dir;
        QFile ini(dir.filePath(QStringLiteral("virko.ini")));
        QVERIFY(ini.open(QIODevice::WriteOnly));
        ini.write("[INSTALACION]\nClaveEntidad=1\n");
        // The file is closed first, so its contents are on disk when the session reads it.
        ini.close();
        // No database file at all: the constants are refused first.
        const Sesion sesion(dir.path());
        // A folder without virko.ini and without a database gives Falla::Conexion, as
        // sinBase_fallaLaConexion shows. Instalacion here therefore proves that the constants were
        // judged before any attempt to connect.
        QCOMPARE(sesion.falla(), Sesion::Falla::Instalacion);
        QVERIFY(sesion.error().startsWith(QStringLiteral("La clave de entidad de la instalación")));
        QVERIFY(!DMcx && !MDcat && !MDtbl);
    }

    // A data table whose columns differ from the dictionary's stops the start
    // naming the table and the columns; another order alone does not.
    void columnasDistintas_noAbre_data()
    {
        QTest::addColumn<QString>("sentencia");
        QTest::addColumn<QString>("mensaje"); // "" when the session opens
        // Only the position of BIE28 changes, so the set of names stays the same and the session
        // must open.
        QTest::newRow("otro orden") << "ALTER TABLE TBL_INFLUENZA ALTER COLUMN BIE28 POSITION 7"
                                    << "";
        QTest::newRow("falta una columna")
            << "ALTER TABLE TBL_INFLUENZA DROP BIE28"
            << "La tabla TBL_INFLUENZA de la base de datos \"%1\" no tiene las columnas que "
               "espera VIRKO: le faltan BIE28.";
        QTest::newRow("columna de más")
            << "ALTER TABLE TBL_BIOLOGICOS ADD OTRA VARCHAR(10)"
            << "La tabla TBL_BIOLOGICOS de la base de datos \"%1\" no tiene las columnas que "
               "espera VIRKO: tiene además OTRA.";
    }
    void columnasDistintas_noAbre()
    {
        QFETCH(QString, sentencia);
        QFETCH(QString, mensaje);
        QTemporaryDir dir;
        fijaRutaAplicacion(dir.path());
        // Each row builds a new database, because the statement changes its table for good.
        Esquema::construye(Rutas::baseDatos(), BaseDePrueba::catalogos());
        {
            // This first session only serves to alter the table. It must be closed before the
            // second one, which does the check, opens the same file.
            const Sesion sesion(dir.path());
            QVERIFY(sesion.abierta());
            // The history's triggers name every column: a table changed by
            // hand is one of a database made before them.
            Historial::quita(sesion.db());
            // The query is declared after the session and so is destroyed before it, while the
            // connection is still open.
            QSqlQuery q(sesion.db());
            QVERIFY2(q.exec(sentencia), qPrintable(q.lastError().text()));
        }
        const Sesion sesion(dir.path());
        if (mensaje.isEmpty()) {
            QVERIFY2(sesion.abierta(), qPrintable(sesion.error()));
            return;
        }
        QCOMPARE(sesion.falla(), Sesion::Falla::Instalacion);
        // Only the beginning is compared, so text may follow the list of columns. The path takes
        // the platform's separators, as the message shows it.
        QVERIFY2(sesion.error().startsWith(
                     mensaje.arg(QDir::toNativeSeparators(Rutas::baseDatos()))),
                 qPrintable(sesion.error()));
        QVERIFY(!DMcx && !MDcat && !MDtbl);
    }

    void sinBase_fallaLaConexion()
    {
        QTemporaryDir dir;
        const Sesion sesion(dir.path());
        QCOMPARE(sesion.falla(), Sesion::Falla::Conexion);
        QVERIFY(!sesion.error().isEmpty());
        QVERIFY(!DMcx && !MDcat && !MDtbl);
        // A failed start must leave the folder as it found it: no empty database, no subfolder and
        // no settings file.
        QVERIFY(QDir(dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty());
    }

    // The transfer tables need nothing but their description: created from
    // it, written by the same writer, no key constraint.
    void tablasDeTransferencia_desdeSuDescripcion()
    {
        BaseDePrueba base;
        for (const Tabla *t : {&Tabla::biologicosTmp(), &Tabla::influenzaTmp()}) {
            base.ejecuta(Esquema::creaTabla(*t));
            // The columns are read back from the database, and their names are compared one by one
            // in the order of the description, not just counted.
            QSqlRecord r = base.db().record(t->nombre());
            QCOMPARE(r.count(), t->columnas().size());
            for (int i = 0; i < r.count(); ++i)
                QCOMPARE(r.fieldName(i), t->columnas().at(i));
            // The row's key is made of unit, month and year: GRSSA000110, 03 and 2024. There is
            // one "4" for each count column, however many the table has.
            Filas::Fila f{QStringLiteral("GRSSA000110-03-2024"),
                          QStringLiteral("GRSSA000110"),
                          QStringLiteral("01"),
                          QStringLiteral("050"),
                          QStringLiteral("03"),
                          QStringLiteral("2024"),
                          QStringList(t->conteos().size(), QStringLiteral("4")),
                          QStringLiteral("A"),
                          QDateTime(QDate(2024, 3, 5), QTime(8, 0))};
            EscribeFilas escritor(base.db(), *t);
            escritor.inserta(f);
            escritor.inserta(f); // no primary key in a transfer file
            QCOMPARE(base.valor(QStringLiteral("SELECT COUNT(*) FROM ") + t->nombre()).toInt(), 2);
        }
        // Both rows hold "4" in every count column, so it does not matter which one the query
        // returns first.
        QCOMPARE(base.valor(QStringLiteral("SELECT VCV77 FROM TBL_BIOLOGICOSTMP")).toString(),
                 QStringLiteral("4"));

        // A transfer row goes back whole: every count column of the data table.
        const Tabla todas = Tabla::biologicos().escribiendo(Tabla::biologicos().columnasConteo());
        QCOMPARE(todas.conteos().size(), 253);
        QCOMPARE(todas.nombre(), QStringLiteral("TBL_BIOLOGICOS"));
        QStringList conteos;
        // Only VCV01 gets "8". If the values slipped by a column, the query below would read "1"
        // there.
        for (const QString &c : todas.conteos())
            conteos << (c == QStringLiteral("VCV01") ? QStringLiteral("8") : QStringLiteral("1"));
        EscribeFilas(base.db(), todas)
            .reemplaza({QStringLiteral("GRSSA000110-03-2024"), QStringLiteral("GRSSA000110"),
                        QStringLiteral("01"), QStringLiteral("050"), QStringLiteral("03"),
                        QStringLiteral("2024"), conteos, QStringLiteral("I"), QDateTime()});
        QCOMPARE(base.valor(QStringLiteral("SELECT VCV01 FROM TBL_BIOLOGICOS")).toString(),
                 QStringLiteral("8"));
    }
};

QTEST_GUILESS_MAIN(TstSesion)
#include "tst_sesion.moc"
