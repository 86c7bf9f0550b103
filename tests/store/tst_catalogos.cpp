// The named catalogue lookups against the test catalogue, and the delivered
// sample catalogue as the builder loads it.

#include "basedeprueba.h"
#include "store/catalogos.h"
#include "store/configuracion.h"
#include "store/esquema.h"
#include "store/errorbd.h"
#include "store/sql.h"

#include <QtTest>

// MDcat is the catalogue module that BaseDePrueba makes available, so a test that uses it keeps a
// base alive until its end. The last two tests call Esquema directly on a folder of their own
// instead.
class TstCatalogos : public QObject {
    Q_OBJECT
private slots:
    // The statements are built here, before listas() creates its database. Their text already
    // contains the entity key and the CLUES prefix, so they carry the values in force at this
    // point.
    void listas_data()
    {
        QTest::addColumn<QString>("sentencia");
        QTest::addColumn<QStringList>("esperado");
        const QStringList meses = {"ENERO", "FEBRERO", "MARZO", "ABRIL", "MAYO", "JUNIO",
                                   "JULIO", "AGOSTO", "SEPTIEMBRE", "OCTUBRE", "NOVIEMBRE", "DICIEMBRE"};
        QTest::newRow("jurisdicciones de la entidad")
            << Consultas::ListaJurisdicciones()
            << QStringList{"TIERRA CALIENTE", "NORTE", "CENTRO"};
        QTest::newRow("meses en el orden del catálogo") << Consultas::ListaMeses() << meses;
        // Closed units and other prefixes are left out; ordered by CLUES.
        QTest::newRow("captura 01")
            << Consultas::ListaCluesCaptura("01")
            << QStringList{"GRIMB000130", "GRSSA000110", "GRSSA000120", "GRSSA000140"};
        // Jurisdiction 03 does have units, as the report row below shows, but they are closed, so
        // the capture list is empty.
        QTest::newRow("captura sin unidades en operación") << Consultas::ListaCluesCaptura("03")
                                                           << QStringList{};
        // The quote is doubled inside the statement, so the key is just a value that matches
        // nothing and the query still runs.
        QTest::newRow("captura clave con comilla") << Consultas::ListaCluesCaptura("0'") << QStringList{};
        // The report list keeps closed units and the catalogue's own order.
        QTest::newRow("reporte 03") << Consultas::ListaCluesReporte("03")
                                    << QStringList{"GRSSA000320", "GRSSA000310"};
    }
    void listas()
    {
        QFETCH(QString, sentencia);
        QFETCH(QStringList, esperado);
        BaseDePrueba base;
        QCOMPARE(MDcat->lista(sentencia), esperado);
    }

    void reporte_incluyeCerradasPeroNoOtroPrefijo()
    {
        BaseDePrueba base;
        QStringList r = MDcat->lista(Consultas::ListaCluesReporte(QStringLiteral("01")));
        // The report list follows the order of the catalogue, so it is sorted here to compare the
        // content alone.
        r.sort();
        // GRSSA000190 is the one unit added to the capture list of the same jurisdiction: it is
        // closed.
        QCOMPARE(r, (QStringList{"GRIMB000130", "GRSSA000110", "GRSSA000120", "GRSSA000140",
                                 "GRSSA000190"}));
    }

    void textosExactosDeLasListasDeClues()
    {
        BaseDePrueba base;
        // Compares the text character by character, including the missing space before "order by"
        // and the one at the end. The key O'K has to appear as 'O''K'.
        QCOMPARE(Consultas::ListaCluesCaptura(QStringLiteral("O'K")),
                 QStringLiteral("select clues from CATCLUES Where CLAVEDEESTATUSDEOPERACION <> 3 and "
                                "clavedelajurisdiccion = 'O''K' and CLUES Like 'GR%'order by CLUES "));
        // The entity key stands in the text without quotes, so it must be a plain number for the
        // statement to be valid.
        QCOMPARE(Consultas::ListaJurisdicciones(),
                 QStringLiteral("Select jurisdiccion from CatJur where jur_efe_key = 12"));
    }

    // Each row gives a statement, the value bound to its parameter, the field to read and the
    // result. The field name is found whatever its case, and an empty result means that no row
    // matched.
    void claves_data()
    {
        QTest::addColumn<QString>("sentencia");
        QTest::addColumn<QString>("valor");
        QTest::addColumn<QString>("campo");
        QTest::addColumn<QString>("esperado");
        QTest::newRow("jurisdicción") << Consultas::ClaveJurisdiccion() << "NORTE" << "catalog_key" << "02";
        QTest::newRow("otra grafía") << QStringLiteral("SELECT Jurisdiccion, Catalog_Key FROM CatJur where Jurisdiccion = :paramtmp")
                                     << "CENTRO" << "Catalog_Key" << "03";
        QTest::newRow("mes") << Consultas::ClaveMes() << "MARZO" << "IDMES" << "03";
        // Only the names in the statement are in lower case; the value keeps its capitals.
        QTest::newRow("mes minúsculas") << QStringLiteral("SELECT descripcionmes, idmes FROM Catmeses where descripcionmes = :paramtmp")
                                        << "DICIEMBRE" << "idmes" << "12";
        // Values, unlike field names, are compared with their case: "Marzo" does not match
        // "MARZO".
        QTest::newRow("sin fila") << Consultas::ClaveMes() << "Marzo" << "IDMES" << "";
        // The value is bound and not pasted into the text, so its quotes and its OR are compared
        // literally with the names and match none.
        QTest::newRow("comilla ligada") << Consultas::ClaveJurisdiccion() << "X' OR '1'='1" << "catalog_key" << "";
    }
    void claves()
    {
        QFETCH(QString, sentencia);
        QFETCH(QString, valor);
        QFETCH(QString, campo);
        QFETCH(QString, esperado);
        BaseDePrueba base;
        QCOMPARE(MDcat->buscaCampo(sentencia, valor, campo), esperado);
    }

    void datosDeUnidad()
    {
        BaseDePrueba base;
        // This unit has an apostrophe in its name, which must come back unchanged.
        const QSqlRecord r = MDcat->datosUnidad(Consultas::DatosUnidad(), QStringLiteral("GRSSA000230"));
        QCOMPARE(r.value("nombredelaunidad").toString(), QStringLiteral("CENTRO DE SALUD O'HIGGINS"));
        QCOMPARE(r.value("clavedelajurisdiccion").toString(), QStringLiteral("02"));
        QCOMPARE(r.value("clavedelmunicipio").toString(), QStringLiteral("035"));
        QCOMPARE(MDcat->datosUnidad(Consultas::DatosUnidadCaptura(), QStringLiteral("GRSSA000230"))
                     .value("clavedelmunicipio").toString(), QStringLiteral("035"));
        const QSqlRecord rep = MDcat->datosUnidad(Consultas::DatosUnidadReporte(), QStringLiteral("GRSSA000210"));
        QCOMPARE(rep.value("nombredetipologia").toString(), QStringLiteral("HOSPITAL GENERAL"));
        QCOMPARE(MDcat->datosUnidad(Consultas::ClavesUnidad(), QStringLiteral("GRSSA000110"))
                     .value("clavedelajurisdiccion").toString(), QStringLiteral("01"));
        // An unknown CLUES gives a record without fields, not an error, so callers can test it
        // with isEmpty().
        QVERIFY(MDcat->datosUnidad(Consultas::DatosUnidad(), QStringLiteral("NOEXISTE001")).isEmpty());
        QVERIFY(MDcat->existeRegistro(QStringLiteral("select clues from catclues where clues = :paramtmp"),
                                      QStringLiteral("GRSSA000110")));
    }

    void consultasDeLosModulos_siguenSoloHaciaAdelante()
    {
        BaseDePrueba base;
        // A module's query reads row by row however often it is reused.
        for (QSqlQuery *q : {&MDcat->ZQtmp, &MDcat->ZQBuscaClues})
            QVERIFY(q->isForwardOnly());
        // Three kinds of lookup run between the two checks, because preparing a query again must
        // not bring back a scrollable result.
        MDcat->lista(Consultas::ListaMeses());
        MDcat->buscaCampo(Consultas::ClaveMes(), QStringLiteral("ENERO"), QStringLiteral("IDMES"));
        MDcat->datosUnidad(Consultas::DatosUnidad(), QStringLiteral("GRSSA000110"));
        for (QSqlQuery *q : {&MDcat->ZQtmp, &MDcat->ZQBuscaClues})
            QVERIFY(q->isForwardOnly());
    }

    void otraInstalacion_cambiaLasListas()
    {
        // The prefix is written in lower case on purpose of the check: "ms" must still find the
        // units that begin with MS.
        BaseDePrueba base(QStringLiteral("[INSTALACION]\nClaveEntidad=17\nPrefijoClues=ms\n"));
        QCOMPARE(MDcat->lista(Consultas::ListaJurisdicciones()), QStringList{"CUERNAVACA"});
        // Key 01 is shared by two states; the prefix keeps the other state's units apart.
        QCOMPARE(MDcat->lista(Consultas::ListaCluesCaptura(QStringLiteral("01"))),
                 (QStringList{"MSIMB000170", "MSSSA000410", "MSSSA000420"}));
    }

    void idUnidadDuplicado_esRechazadoPorLaBase()
    {
        BaseDePrueba base;
        // Only four columns are given, so the others take the defaults of the table; the next
        // check reads "0" from VBC01.
        base.ejecuta(QStringLiteral("insert into tbl_biologicos (id_unidad, clues, mes, annio) "
                                    "values ('GRSSA000110-03-2024', 'GRSSA000110', '03', '2024')"));
        QCOMPARE(base.valor(QStringLiteral("select vbc01 from tbl_biologicos")).toString(),
                 QStringLiteral("0"));
        // If the insert is accepted, QFAIL ends the test; otherwise the handler checks how the
        // engine's error was classified.
        try {
            base.ejecuta(QStringLiteral("insert into tbl_biologicos (id_unidad) values ('GRSSA000110-03-2024')"));
            QFAIL("se aceptó un ID_UNIDAD repetido");
        } catch (const ErrorBD &e) {
            QCOMPARE(e.tipo(), ErrorBD::Tipo::Duplicado);
            // -803 is Firebird's code for a duplicate value in a unique key, and the message must
            // keep it along with the text.
            QVERIFY(e.mensaje().contains(QStringLiteral("-803")));
        }
        // A different failure must get its own type, so that callers can tell a missing table from
        // a repeated key.
        try {
            base.ejecuta(QStringLiteral("select * from tbl_que_no_existe"));
            QFAIL("se aceptó una tabla inexistente");
        } catch (const ErrorBD &e) {
            QCOMPARE(e.tipo(), ErrorBD::Tipo::TablaInexistente);
        }
    }

    void catalogoDeEjemplo_seCargaCompleto()
    {
        QTemporaryDir dir;
        fijaRutaAplicacion(dir.path());
        // The Datos folder does not exist yet, so the build has to create it as well as the file.
        const auto r = Esquema::construye(dir.filePath(QStringLiteral("Datos/VIRKO24.FDB")),
                                          QStringLiteral(VIRKO_DIR_PRUEBAS "/../db"));
        QCOMPARE(r.meses, 12);
        // Lower bounds, so units can be added to the sample catalogue without changing the test;
        // the months are exactly 12.
        QVERIFY(r.jurisdicciones >= 8);
        QVERIFY(r.unidades >= 300);
        // A file that exists is never rebuilt.
        QVERIFY_THROWS_EXCEPTION(ErrorBD, Esquema::construye(dir.filePath(QStringLiteral("Datos/VIRKO24.FDB")),
                                                             QStringLiteral(VIRKO_DIR_PRUEBAS "/../db")));
        // The refused second build must leave the first file in place and not empty.
        QVERIFY(QFileInfo(dir.filePath(QStringLiteral("Datos/VIRKO24.FDB"))).size() > 0);
    }

    void catalogoMalFormado_noDejaArchivoAMedias()
    {
        QTemporaryDir dir;
        QDir(dir.path()).mkdir(QStringLiteral("cat"));
        // Two of the three catalogues are good copies, so only catclues.csv can make the build
        // fail.
        for (const QString &f : {QStringLiteral("catjur.csv"), QStringLiteral("catmeses.csv")})
            QFile::copy(BaseDePrueba::catalogos() + QLatin1Char('/') + f, dir.filePath(QStringLiteral("cat/") + f));
        QFile roto(dir.filePath(QStringLiteral("cat/catclues.csv")));
        QVERIFY(roto.open(QIODevice::WriteOnly));
        // The quote before SIN CERRAR is never closed, so the field swallows the rest of the file,
        // including the line that looks like a second unit.
        roto.write("clues,nombredelaunidad\nGRSSA000001,\"SIN CERRAR\nGRSSA000002,X,Y\n");
        // Closed here so that the builder reads the complete text from disk.
        roto.close();
        const QString destino = dir.filePath(QStringLiteral("Datos/VIRKO24.FDB"));
        QVERIFY_THROWS_EXCEPTION(ErrorBD, Esquema::construye(destino, dir.filePath(QStringLiteral("cat"))));
        // After the failure no file may remain at the destination: a half-built one would be taken
        // for a database at the next start, and construye refuses to build over an existing file.
        QVERIFY(!QFileInfo::exists(destino));
    }
};

// These tests open no window, so an application object without a GUI is enough.
QTEST_GUILESS_MAIN(TstCatalogos)
#include "tst_catalogos.moc"
