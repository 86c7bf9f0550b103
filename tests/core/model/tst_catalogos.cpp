// The named catalogue lookups against the test catalogue, and the delivered
// sample catalogue as the builder loads it.

#include "basedeprueba.h"
#include "core/model/catalogos.h"
#include "core/platform/configuracion.h"
#include "core/platform/fallo.h"
#include "core/model/esquema.h"
#include "core/firebird/sql.h"
#include "core/sesion.h"

#include <QtTest>

// A catalogue list as "name|key" (or the CLUES alone).
static QStringList leeLista(const QString &lista, const QString &clave)
{
    // The first two lists ignore clave. A name that matches none of the three branches reads the
    // report list, so a new list needs its own branch here or its rows would be compared with the
    // wrong data.
    QStringList r;
    if (lista == QStringLiteral("jurisdicciones"))
        for (const Jurisdiccion &j : MDcat->jurisdicciones())
            r << j.nombre + QLatin1Char('|') + j.clave;
    else if (lista == QStringLiteral("meses"))
        for (const Mes &m : MDcat->meses())
            r << m.nombre + QLatin1Char('|') + m.clave;
    else if (lista == QStringLiteral("captura"))
        r = MDcat->cluesCaptura(clave);
    else
        r = MDcat->cluesReporte(clave);
    return r;
}

// Tests that read through MDcat first create a local BaseDePrueba, or a Sesion over a base they
// built, and keep it in scope until the last lookup. The others call Esquema::construye directly
// on a fresh temporary folder, so no test depends on what another one left behind.
class TstCatalogos : public QObject
{
    Q_OBJECT
private slots:
    // The column names are the link to listas(), which fetches them by the same text. The key
    // stays empty for the lists that take none.
    void listas_data()
    {
        QTest::addColumn<QString>("lista");
        QTest::addColumn<QString>("clave");
        QTest::addColumn<QStringList>("esperado");
        // Rows are compared in sequence, so the order written here is part of what is expected,
        // not only the contents.
        QTest::newRow("jurisdicciones de la entidad")
            << "jurisdicciones" << ""
            << QStringList{"TIERRA CALIENTE|01", "NORTE|02", "CENTRO|03"};
        QTest::newRow("meses en el orden del calendario")
            << "meses" << ""
            << QStringList{"ENERO|01",      "FEBRERO|02", "MARZO|03",     "ABRIL|04",
                           "MAYO|05",       "JUNIO|06",   "JULIO|07",     "AGOSTO|08",
                           "SEPTIEMBRE|09", "OCTUBRE|10", "NOVIEMBRE|11", "DICIEMBRE|12"};
        // Closed units and other prefixes are left out; ordered by CLUES.
        QTest::newRow("captura 01")
            << "captura" << "01"
            << QStringList{"GRIMB000130", "GRSSA000110", "GRSSA000120", "GRSSA000140"};
        // No match must come back as an empty list, not as an error.
        QTest::newRow("captura sin unidades en operación") << "captura" << "03" << QStringList{};
        // The quote has to reach the SQL doubled. Left as typed it would end the literal early and
        // the statement would fail instead of matching nothing.
        QTest::newRow("captura clave con comilla") << "captura" << "0'" << QStringList{};
        // The report list keeps closed units and the catalogue's own order.
        QTest::newRow("reporte 03")
            << "reporte" << "03" << QStringList{"GRSSA000320", "GRSSA000310"};
    }
    // The base is created anew for each data row and before the lookup, since leeLista reads
    // through the global MDcat.
    void listas()
    {
        QFETCH(QString, lista);
        QFETCH(QString, clave);
        QFETCH(QStringList, esperado);
        BaseDePrueba base;
        QCOMPARE(leeLista(lista, clave), esperado);
    }

    // The same key gives four units in the capture list and five here: the extra one, GRSSA000190,
    // is stored with status 3, which the capture query filters out. The result is sorted first
    // because only membership matters in this test; the order is checked by the "reporte 03" row.
    void reporte_incluyeCerradasPeroNoOtroPrefijo()
    {
        BaseDePrueba base;
        QStringList r = MDcat->cluesReporte(QStringLiteral("01"));
        r.sort();
        QCOMPARE(r, (QStringList{"GRIMB000130", "GRSSA000110", "GRSSA000120", "GRSSA000140",
                                 "GRSSA000190"}));
    }

    // The statements are compared character by character, so spacing and letter case count,
    // including the missing blank before "order by". The quote in O'K must come out doubled. The
    // prefix GR and the entity 12 are not passed in by the test; another installation gives other
    // values, as otraInstalacion_cambiaLasListas shows.
    void textosExactosDeLasListasDeClues()
    {
        BaseDePrueba base;
        QCOMPARE(
            Consultas::ListaCluesCaptura(QStringLiteral("O'K")),
            QStringLiteral("select clues from CATCLUES Where CLAVEDEESTATUSDEOPERACION <> 3 and "
                           "clavedelajurisdiccion = 'O''K' and CLUES Like 'GR%'order by CLUES "));
        QCOMPARE(Consultas::ListaJurisdicciones(),
                 QStringLiteral(
                     "Select jurisdiccion, catalog_key from CatJur where jur_efe_key = 12"));
    }

    // A catalogue whose month rows come in another order: the lists stay in
    // calendar order and the influenza season stays October to March.
    void mesesDeUnCatalogoEnOtroOrden_calendarioYTemporada()
    {
        QTemporaryDir dir;
        QDir(dir.path()).mkdir(QStringLiteral("cat"));
        for (const QString &f : {QStringLiteral("catjur.csv"), QStringLiteral("catclues.csv")})
            QVERIFY(QFile::copy(BaseDePrueba::catalogos() + QLatin1Char('/') + f,
                                dir.filePath(QStringLiteral("cat/") + f)));
        QFile origen(BaseDePrueba::catalogos() + QStringLiteral("/catmeses.csv"));
        QVERIFY(origen.open(QIODevice::ReadOnly));
        // Trimming drops the final line break. Without it the split would end in an empty element,
        // which the reversal would move to the top of the rows.
        QList<QByteArray> lineas = origen.readAll().trimmed().split('\n');
        const QByteArray encabezado = lineas.takeFirst();
        std::reverse(lineas.begin(), lineas.end());
        // With twelve rows from 01 to 12, the reversal leaves 10 at index 2 and 05 at index 7.
        // After the swap the file runs 12, 11, 05, 09, 08, 07, 06, 10, 04, 03, 02, 01, so neither
        // reading it as stored nor reading it backwards gives the calendar.
        std::swap(lineas[2], lineas[7]); // not simply backwards either
        QFile otro(dir.filePath(QStringLiteral("cat/catmeses.csv")));
        QVERIFY(otro.open(QIODevice::WriteOnly));
        otro.write(encabezado + '\n' + lineas.join('\n') + '\n');
        // Closing flushes the rows to disk before the builder opens the same file.
        otro.close();
        // The application folder is set first because the target comes from Rutas::baseDatos(),
        // which is given no folder here. The session is then opened on that same folder.
        fijaRutaAplicacion(dir.path());
        Esquema::construye(Rutas::baseDatos(), dir.filePath(QStringLiteral("cat")));
        const Sesion sesion(dir.path());
        QVERIFY2(sesion.abierta(), qPrintable(sesion.error()));
        // The fixture does show the fault: read as stored, the months are
        // out of order.
        QSqlQuery q(sesion.db());
        // There is no "order by" on purpose: the first row shows the order in which the rows were
        // stored.
        QVERIFY(q.exec(QStringLiteral("select idmes from catmeses")) && q.next());
        QCOMPARE(q.value(0).toString(), QStringLiteral("12"));
        // Ends this query before the lookups below use the connection.
        q.finish();

        QCOMPARE(leeLista(QStringLiteral("meses"), {}),
                 (QStringList{"ENERO|01", "FEBRERO|02", "MARZO|03", "ABRIL|04", "MAYO|05",
                              "JUNIO|06", "JULIO|07", "AGOSTO|08", "SEPTIEMBRE|09", "OCTUBRE|10",
                              "NOVIEMBRE|11", "DICIEMBRE|12"}));
        // The season is collected in list order, so January to March come before October to
        // December although the season starts in October.
        QStringList temporada;
        for (const Mes &m : MDcat->meses())
            if (m.enTemporada())
                temporada << m.nombre;
        QCOMPARE(temporada, (QStringList{"ENERO", "FEBRERO", "MARZO", "OCTUBRE", "NOVIEMBRE",
                                         "DICIEMBRE"}));
    }

    // What a month is, from a stored key, a name or a number.
    void meses_data()
    {
        QTest::addColumn<QString>("texto");
        QTest::addColumn<int>("numero");
        QTest::addColumn<QString>("nombre");
        QTest::addColumn<QString>("abreviatura");
        QTest::addColumn<bool>("temporada");
        QTest::newRow("01") << "01" << 1 << "ENERO" << "ENE" << true;
        QTest::newRow("03") << "03" << 3 << "MARZO" << "MAR" << true;
        QTest::newRow("04") << "04" << 4 << "ABRIL" << "ABR" << false;
        QTest::newRow("09") << "09" << 9 << "SEPTIEMBRE" << "SEP" << false;
        QTest::newRow("10") << "10" << 10 << "OCTUBRE" << "OCT" << true;
        QTest::newRow("12") << "12" << 12 << "DICIEMBRE" << "DIC" << true;
        // Parsing a key is lenient: a missing zero or a leading blank still gives March. The
        // catalogue builder is stricter and refuses "1" as a key (see "mes de un dígito").
        QTest::newRow("sin cero") << "3" << 3 << "MARZO" << "MAR" << true;
        QTest::newRow("con blanco") << " 3" << 3 << "MARZO" << "MAR" << true;
        // Out of range is treated like unreadable text: 13, 00, letters and an empty key all give
        // the same empty month instead of an error.
        QTest::newRow("13") << "13" << 0 << "" << "" << false;
        QTest::newRow("00") << "00" << 0 << "" << "" << false;
        QTest::newRow("letras") << "MZ" << 0 << "" << "" << false;
        QTest::newRow("vacío") << "" << 0 << "" << "" << false;
    }
    // Starts from the key, then goes back from the name and from the number, so the three ways of
    // making a month must agree.
    void meses()
    {
        QFETCH(QString, texto);
        QFETCH(int, numero);
        QFETCH(QString, nombre);
        QFETCH(QString, abreviatura);
        QFETCH(bool, temporada);
        const Mes m = Mes::deClave(texto);
        QCOMPARE(m.numero, numero);
        QCOMPARE(m.nombre, nombre);
        QCOMPARE(m.abreviatura(), abreviatura);
        QCOMPARE(m.enTemporada(), temporada);
        // The way back is checked for real months only; number 0 would ask the calendar for index
        // -1.
        if (numero) {
            QCOMPARE(Mes::deNombre(nombre).numero, numero);
            // The number is padded to two digits, so 3 must give the key "03".
            QCOMPARE(Mes::deNumero(numero).clave, QStringLiteral("%1").arg(numero, 2, 10, QChar('0')));
            // The calendar counts from 0: March, number 3, is at index 2.
            QCOMPARE(Meses::calendario().at(numero - 1).nombre, nombre);
        }
        // Names match in capitals only, so "marzo" must not be recognised. Rows without a name
        // pass through the second condition, as an empty text has no lower case to test.
        QVERIFY(!Mes::deNombre(nombre.toLower()).valido() || nombre.isEmpty());
    }

    // Looks units up by CLUES with two different query texts, then through the typed unidad().
    void datosDeUnidad()
    {
        BaseDePrueba base;
        const QSqlRecord r =
            MDcat->datosUnidad(Consultas::DatosUnidad(), QStringLiteral("GRSSA000230"));
        // A quote inside stored data must come back single, as it is in the name.
        QCOMPARE(r.value("nombredelaunidad").toString(),
                 QStringLiteral("CENTRO DE SALUD O'HIGGINS"));
        QCOMPARE(r.value("clavedelajurisdiccion").toString(), QStringLiteral("02"));
        // Keys are text: read as a number, 035 would lose its zero.
        QCOMPARE(r.value("clavedelmunicipio").toString(), QStringLiteral("035"));
        QCOMPARE(MDcat->datosUnidad(Consultas::ClavesUnidad(), QStringLiteral("GRSSA000110"))
                     .value("clavedelajurisdiccion")
                     .toString(),
                 QStringLiteral("01"));
        // A record is empty when it has no fields at all. An unknown CLUES must therefore give a
        // bare record, not one with the right columns and null values.
        QVERIFY(
            MDcat->datosUnidad(Consultas::DatosUnidad(), QStringLiteral("NOEXISTE001")).isEmpty());
        const UnidadCatalogo u = MDcat->unidad(QStringLiteral("GRSSA000210"));
        QCOMPARE(u.tipologia, QStringLiteral("HOSPITAL GENERAL"));
    }

    void consultasDeLosModulos_siguenSoloHaciaAdelante()
    {
        // The flag is read before and after two different lookups, so a lookup that resets it
        // would be noticed.
        BaseDePrueba base;
        // A module's query reads row by row however often it is reused.
        QVERIFY(MDcat->ZQBuscaClues.isForwardOnly());
        MDcat->meses();
        MDcat->datosUnidad(Consultas::DatosUnidad(), QStringLiteral("GRSSA000110"));
        QVERIFY(MDcat->ZQBuscaClues.isForwardOnly());
        // Nothing stays open after a lookup.
        QVERIFY(!MDcat->ZQBuscaClues.isActive());
    }

    void otraInstalacion_cambiaLasListas()
    {
        // The prefix is given in small letters while the expected units begin with "MS", so the
        // letter case of the setting must not matter.
        BaseDePrueba base(QStringLiteral("[INSTALACION]\nClaveEntidad=17\nPrefijoClues=ms\n"));
        QCOMPARE(leeLista(QStringLiteral("jurisdicciones"), {}), QStringList{"CUERNAVACA|01"});
        // Key 01 is shared by two states; the prefix keeps the other state's units apart.
        QCOMPARE(MDcat->cluesCaptura(QStringLiteral("01")),
                 (QStringList{"MSIMB000170", "MSSSA000410", "MSSSA000420"}));
    }

    // The caller sees database errors as a Fallo with a type, so it can tell a repeated key from a
    // missing table without reading the text.
    void idUnidadDuplicado_esRechazadoPorLaBase()
    {
        BaseDePrueba base;
        // vbc01 is left out of the insert, so the 0 read next can only come from the table itself.
        base.ejecuta(QStringLiteral("insert into tbl_biologicos (id_unidad, clues, mes, annio) "
                                    "values ('GRSSA000110-03-2024', 'GRSSA000110', '03', '2024')"));
        QCOMPARE(base.valor(QStringLiteral("select vbc01 from tbl_biologicos")).toString(),
                 QStringLiteral("0"));
        try {
            base.ejecuta(QStringLiteral(
                "insert into tbl_biologicos (id_unidad) values ('GRSSA000110-03-2024')"));
            // QFAIL records the failure and returns from the test, so it does not end up in the
            // catch below.
            QFAIL("se aceptó un ID_UNIDAD repetido");
        } catch (const Fallo &e) {
            QCOMPARE(e.tipo(), Fallo::Tipo::Duplicado);
            // -803 is Firebird's SQL code for a duplicate value under a unique key; the message
            // must keep it.
            QVERIFY(e.mensaje().contains(QStringLiteral("-803")));
        }
        try {
            base.ejecuta(QStringLiteral("select * from tbl_que_no_existe"));
            QFAIL("se aceptó una tabla inexistente");
        } catch (const Fallo &e) {
            QCOMPARE(e.tipo(), Fallo::Tipo::TablaInexistente);
        }
    }

    void catalogoDeEjemplo_seCargaCompleto()
    {
        QTemporaryDir dir;
        fijaRutaAplicacion(dir.path());
        // The temporary folder has no "Datos" yet, so the builder has to create the target's
        // folder as well.
        const auto r = Esquema::construye(dir.filePath(QStringLiteral("Datos/VIRKO24.FDB")),
                                          QStringLiteral(VIRKO_DIR_PRUEBAS "/../db"));
        QCOMPARE(r.meses, 12);
        // Lower bounds, so units and jurisdictions can be added to the sample without touching
        // this test; the months are fixed at twelve.
        QVERIFY(r.jurisdicciones >= 8);
        QVERIFY(r.unidades >= 300);
        // A file that exists is never rebuilt.
        QVERIFY_THROWS_EXCEPTION(
            Fallo, Esquema::construye(dir.filePath(QStringLiteral("Datos/VIRKO24.FDB")),
                                        QStringLiteral(VIRKO_DIR_PRUEBAS "/../db")));
        // The refused second build must not have removed or emptied the file of the first.
        QVERIFY(QFileInfo(dir.filePath(QStringLiteral("Datos/VIRKO24.FDB"))).size() > 0);
    }

    // The two other catalogues are sound copies, so the units file is the one that stops the
    // build.
    void catalogoMalFormado_noDejaArchivoAMedias()
    {
        QTemporaryDir dir;
        QDir(dir.path()).mkdir(QStringLiteral("cat"));
        for (const QString &f : {QStringLiteral("catjur.csv"), QStringLiteral("catmeses.csv")})
            QFile::copy(BaseDePrueba::catalogos() + QLatin1Char('/') + f,
                        dir.filePath(QStringLiteral("cat/") + f));
        QFile roto(dir.filePath(QStringLiteral("cat/catclues.csv")));
        QVERIFY(roto.open(QIODevice::WriteOnly));
        roto.write("clues,nombredelaunidad\nGRSSA000001,\"SIN CERRAR\nGRSSA000002,X,Y\n");
        roto.close();
        const QString destino = dir.filePath(QStringLiteral("Datos/VIRKO24.FDB"));
        QVERIFY_THROWS_EXCEPTION(Fallo,
                                 Esquema::construye(destino, dir.filePath(QStringLiteral("cat"))));
        QVERIFY(!QFileInfo::exists(destino));
    }

    // Each bad catalogue is refused at its first fault, naming the file, the
    // line, the column and the value, and no file is left behind (not even
    // the temporary one).
    void catalogoConValorMalo_data()
    {
        // archivo is the catalogue to replace, contenido its full new contents, and fragmento a
        // piece that the error message must contain.
        QTest::addColumn<QString>("archivo");
        QTest::addColumn<QByteArray>("contenido");
        QTest::addColumn<QString>("fragmento");
        // Thirteen columns, the number that "campos de menos" expects in its message. The rows
        // built below must keep the same order.
        const QByteArray encabezado =
            "clues,nombredelaentidad,clavedelajurisdiccion,nombredelajurisdiccion,"
            "clavedelmunicipio,nombredelmunicipio,nombredelalocalidad,nombredelainstitucion,"
            "nombretipoestablecimiento,nombredetipologia,nivelatencion,nombredelaunidad,"
            "clavedeestatusdeoperacion\n";
        // One sound unit, then the row under test on line 3.
        const auto clues = [&](const QByteArray &clave, const QByteArray &jur,
                               const QByteArray &mpo, const QByteArray &nombre,
                               const QByteArray &estatus) -> QByteArray {
            return encabezado +
                   "GRSSA000110,GUERRERO,01,TIERRA CALIENTE,050,PUNGARABATO,X,SSA,C,T,PRIMER NIVEL,"
                   "CENTRO DE SALUD,1\n" +
                   clave + ",GUERRERO," + jur + ",TIERRA CALIENTE," + mpo +
                   ",PUNGARABATO,X,SSA,C,T,PRIMER NIVEL," + nombre + "," + estatus + "\n";
        };
        // Varies the status alone, so that nothing else in the row can be at fault.
        const auto unidad = [&](const QByteArray &estatus) {
            return clues("GRSSA000120", "01", "050", "CENTRO", estatus);
        };
        // The place for the value is filled by arg(), so the row "3.0" expects valor "3.0" in the
        // message, followed by its own reason.
        const QString estatus = "línea 3, columna \"clavedeestatusdeoperacion\", valor \"%1\": ";
        QTest::newRow("estatus con decimales")
            << "catclues.csv" << unidad("3.0") << estatus.arg("3.0") + "debe ser un número entero";
        QTest::newRow("estatus con letra")
            << "catclues.csv" << unidad("3a") << estatus.arg("3a") + "debe ser un número entero";
        // A minus sign is enough to be refused as not a whole number; the message is the same as
        // for letters.
        QTest::newRow("estatus negativo")
            << "catclues.csv" << unidad("-3") << estatus.arg("-3") + "debe ser un número entero";
        // Digits only, but beyond the 2147483647 of a 32-bit integer, so the reason differs from
        // the one for malformed numbers.
        QTest::newRow("estatus que no cabe")
            << "catclues.csv" << unidad("99999999999")
            << estatus.arg("99999999999") + "es un número demasiado grande";
        QTest::newRow("estatus vacío")
            << "catclues.csv" << unidad("") << estatus.arg("") + "no puede estar vacío";
        // The byte D1 is "Ñ" in Latin-1. In UTF-8 it opens a two-byte sequence that the letter O
        // cannot complete, so the message shows the replacement character in its place.
        QTest::newRow("UTF-8 no válido")
            << "catclues.csv" << clues("GRSSA000120", "01", "050", "CENTRO \xD1OO", "1")
            << "línea 3, columna \"nombredelaunidad\", valor \"CENTRO \uFFFDOO\": no es texto "
               "UTF-8 válido";
        QTest::newRow("CLUES corta")
            << "catclues.csv" << clues("GRSSA00012", "01", "050", "CENTRO", "1")
            << "columna \"clues\", valor \"GRSSA00012\": debe tener exactamente 11 caracteres";
        QTest::newRow("CLUES repetida")
            << "catclues.csv" << clues("GRSSA000110", "01", "050", "CENTRO", "1")
            << "línea 3, columna \"clues\", valor \"GRSSA000110\": está repetido (ya está en la "
               "línea 2)";
        QTest::newRow("clave de jurisdicción larga")
            << "catclues.csv" << clues("GRSSA000120", "001", "050", "CENTRO", "1")
            << "columna \"clavedelajurisdiccion\", valor \"001\": debe tener exactamente 2 "
               "caracteres";
        QTest::newRow("municipio corto")
            << "catclues.csv" << clues("GRSSA000120", "01", "50", "CENTRO", "1")
            << "columna \"clavedelmunicipio\", valor \"50\": debe tener exactamente 3 caracteres";
        // 300 letters exceed the limit of 250. The message quotes 79 of them and an ellipsis, 80
        // characters in all, which keeps it short.
        const QByteArray largo(300, 'N');
        QTest::newRow("nombre más largo que su columna (valor recortado)")
            << "catclues.csv" << clues("GRSSA000120", "01", "050", largo, "1")
            << "valor \"" + QString(79, 'N') + "…\": tiene más de 250 caracteres";
        QTest::newRow("campos de menos")
            << "catclues.csv" << encabezado + "GRSSA000110,GUERRERO,01\n"
            << "línea 2: se esperaban 13 campos y hay 3";
        QTest::newRow("columna desconocida")
            << "catclues.csv" << QByteArray("clues,latitud\nGRSSA000110,17.5\n")
            << "línea 1: la columna \"latitud\" no es de la tabla CATCLUES";
        // Column names are compared without regard to case, so "clues" and "CLUES" are the same
        // column; the message quotes the second as written.
        QTest::newRow("columna repetida")
            << "catclues.csv" << QByteArray("clues,CLUES\nGRSSA000110,GRSSA000110\n")
            << "línea 1: la columna \"CLUES\" está repetida";
        // Six other columns of the full header are absent too, yet the message must name the
        // status.
        QTest::newRow("falta el estatus")
            << "catclues.csv"
            << QByteArray("clues,clavedelajurisdiccion,clavedelmunicipio,nombredelmunicipio,"
                          "nombredetipologia,nombredelaunidad\nGRSSA000110,01,050,P,T,U\n")
            << "falta la columna \"clavedeestatusdeoperacion\" en el encabezado";

        QTest::newRow("jurisdicciones sin clave de entidad")
            << "catjur.csv" << QByteArray("jurisdiccion,catalog_key\nNORTE,02\n")
            << "falta la columna \"jur_efe_key\" en el encabezado";
        QTest::newRow("clave de entidad no numérica")
            << "catjur.csv" << QByteArray("jurisdiccion,catalog_key,jur_efe_key\nNORTE,02,NA\n")
            << "línea 2, columna \"jur_efe_key\", valor \"NA\": deben ser exactamente 2 dígitos";
        // The keys and entities differ between the two rows, so the name is the only thing that
        // can clash.
        QTest::newRow("jurisdicción repetida (Firebird ignora los blancos finales)")
            << "catjur.csv"
            << QByteArray("jurisdiccion,catalog_key,jur_efe_key\nNORTE,02,12\nNORTE ,03,17\n")
            << "línea 3, columna \"jurisdiccion\", valor \"NORTE \": está repetido (ya está en la "
               "línea 2)";
        QTest::newRow("clave de jurisdicción repetida en la entidad")
            << "catjur.csv"
            << QByteArray(
                   "jurisdiccion,catalog_key,jur_efe_key\nNORTE,02,12\nCUAUTLA,02,17\nSUR,02,12\n")
            << "línea 4, columna \"catalog_key\", valor \"02\": está repetido para jur_efe_key "
               "\"12\" (ya está en la línea 2)";
        QTest::newRow("jurisdicción sin nombre")
            << "catjur.csv" << QByteArray("jurisdiccion,catalog_key,jur_efe_key\n,02,12\n")
            << "columna \"jurisdiccion\", valor \"\": no puede estar vacío";

        QTest::newRow("mes 13") << "catmeses.csv"
                                << QByteArray("idmes,descripcionmes\n01,ENERO\n13,TRECE\n")
                                << "línea 3, columna \"idmes\", valor \"13\": la clave del mes "
                                   "debe ser de \"01\" a \"12\"";
        QTest::newRow("mes de un dígito")
            << "catmeses.csv" << QByteArray("idmes,descripcionmes\n1,ENERO\n")
            << "valor \"1\": la clave del mes debe ser de \"01\" a \"12\"";
        QTest::newRow("clave de mes repetida")
            << "catmeses.csv" << QByteArray("idmes,descripcionmes\n01,ENERO\n01,FEBRERO\n")
            << "columna \"idmes\", valor \"01\": está repetido";
        // Also covers a header in capitals and Windows line ends: the column is recognised, quoted
        // as the file spells it, and the line count is not upset.
        QTest::newRow("nombre de mes repetido")
            << "catmeses.csv" << QByteArray("IDMES,DESCRIPCIONMES\r\n01,ENERO\r\n02,ENERO\r\n")
            << "línea 3, columna \"DESCRIPCIONMES\", valor \"ENERO\": está repetido";
        // The blank line after the header must not count as a row.
        QTest::newRow("solo el encabezado")
            << "catjur.csv" << QByteArray("jurisdiccion,catalog_key,jur_efe_key\r\n\r\n")
            << "no tiene filas, solo el encabezado";
        QTest::newRow("comillas sin cerrar")
            << "catmeses.csv" << QByteArray("idmes,descripcionmes\n01,ENERO\n02,\"FEB\n03,MARZO\n")
            << "línea 3: unas comillas abiertas no se cierran";
    }
    void catalogoConValorMalo()
    {
        QFETCH(QString, archivo);
        QFETCH(QByteArray, contenido);
        QFETCH(QString, fragmento);
        QTemporaryDir dir;
        fijaRutaAplicacion(dir.path());
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("cat")));
        // All three sound catalogues are copied first and one is then replaced, so the refusal can
        // only come from the contents under test.
        for (const QString &f : {QStringLiteral("catjur.csv"), QStringLiteral("catmeses.csv"),
                                 QStringLiteral("catclues.csv")})
            QVERIFY(QFile::copy(BaseDePrueba::catalogos() + QLatin1Char('/') + f,
                                dir.filePath(QStringLiteral("cat/") + f)));
        QFile malo(dir.filePath(QStringLiteral("cat/") + archivo));
        // QFile::copy keeps the permissions of the source, so a copy of a read-only file could not
        // be opened for writing; removing it first avoids that.
        QVERIFY(malo.remove());
        QVERIFY(malo.open(QIODevice::WriteOnly));
        malo.write(contenido);
        malo.close();
        const QString destino = dir.filePath(QStringLiteral("Datos/VIRKO24.FDB"));
        try {
            Esquema::construye(destino, dir.filePath(QStringLiteral("cat")));
            QFAIL("se aceptó el catálogo");
        } catch (const Fallo &e) {
            QVERIFY2(e.mensaje().contains(fragmento), qPrintable(e.mensaje()));
            // The message must carry the full path in the form of the platform, not just the file
            // name.
            QVERIFY2(e.mensaje().contains(QDir::toNativeSeparators(malo.fileName())),
                     qPrintable(e.mensaje()));
            // Bounds the whole message, path included, so a very long value cannot flood it.
            QVERIFY2(e.mensaje().size() < 400, qPrintable(e.mensaje()));
        }
        QVERIFY(!QFileInfo::exists(destino));
        // Hidden entries are listed too, so a leftover with a hidden name would show. A missing
        // folder also gives an empty list, so it does not matter whether the builder had already
        // created "Datos".
        QCOMPARE(QDir(dir.filePath(QStringLiteral("Datos")))
                     .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList());
    }

    // What the checks let through is stored as it stands: a closed unit
    // stays closed, keys keep their leading zeros.
    void catalogoBueno_guardaLosValoresTalCual()
    {
        BaseDePrueba base;
        // Status 3 is the value that the capture query excludes; stored as anything else, this
        // unit would appear in the "captura 01" list.
        QCOMPARE(base.valor(QStringLiteral("select clavedeestatusdeoperacion from catclues "
                                           "where clues = 'GRSSA000190'"))
                     .toInt(),
                 3);
        QCOMPARE(
            base.filas(QStringLiteral("select idmes from catmeses where descripcionmes = 'MARZO'")),
            QStringList{"03"});
        QCOMPARE(base.filas(QStringLiteral(
                     "select clavedelmunicipio from catclues where clues = 'GRSSA000190'")),
                 QStringList{"050"});
    }
};

// Runs the tests under a QCoreApplication, so no display is needed. The moc include that follows
// is required because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TstCatalogos)
#include "tst_catalogos.moc"
