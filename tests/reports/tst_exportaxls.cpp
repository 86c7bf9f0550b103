// The .xls export without a window: which rows a range of months loads, the
// row model (checked with Qt's model tester) and its order, and the workbook
// it writes, read back with xlrd.

#include "basedeprueba.h"
#include "leelibro.h"
#include "muestra.h"
#include "reports/exportaxls.h"
#include "reports/modelofilas.h"
#include "store/catalogos.h"
#include "store/conexion.h"
#include "store/diccionario.h"
#include "store/errorbd.h"

#include <QAbstractItemModelTester>
#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

// The vaccine type of a test row.
enum class Tipo { Biologicos, Influenza };

namespace
{

// Keeps a pointer to the table description that deTipoVacuna returns, index 0 for Biologicos and 1
// for Influenza. The months are given as text and the year is fixed at 2024.
ExportaXls::Opciones opciones(Tipo tipo, const QString &ini, const QString &fin)
{
    return {&Tabla::deTipoVacuna(tipo == Tipo::Biologicos ? 0 : 1), ini, fin,
            QStringLiteral("2024")};
}

// Reads one column through the model's own rowCount() and texto(), so it shows the rows as
// currently sorted and filtered. The title must exist, since indexOf gives -1 for an unknown one.
QStringList columna(const ModeloFilas &m, const QString &titulo)
{
    QStringList r;
    const int c = int(m.titulos().indexOf(titulo));
    for (int f = 0; f < m.rowCount(); ++f)
        r << m.texto(f, c);
    return r;
}

} // namespace

// The tests that need data create a BaseDePrueba, fill it with cargaMuestra, and only then load a
// ModeloFilas through DMcx->Zcx(). Those that write a file go on from that model with
// ExportaXls::guarda.
class TstExportaXls : public QObject
{
    Q_OBJECT
private slots:
    void carga_rangoDeMesesYAnioComoNumeros_deTodasLasJurisdicciones_data()
    {
        QTest::addColumn<int>("tipo");
        QTest::addColumn<QString>("ini");
        QTest::addColumn<QString>("fin");
        QTest::addColumn<QStringList>("ids");
        // One key has month "3" and the others "03" or "04", yet all fall in the range, so months
        // must be compared as numbers. The list also fixes the order of loading.
        QTest::newRow("biológicos marzo-abril")
            << int(Tipo::Biologicos) << "03"
            << "04"
            << QStringList{"GRSSA000110-03-2024", "GRSSA000120-3-2024", "GRSSA000140-04-2024",
                           "GRSSA000220-03-2024", "GRSSA00019-03-2024"};
        QTest::newRow("influenza marzo")
            << int(Tipo::Influenza) << "03"
            << "03"
            << QStringList{"GRSSA000110-03-2024", "GRSSA000120-03-2024", "GRSSA000220-03-2024"};
        // A reversed range is not an error: it loads no rows.
        QTest::newRow("inicial después de la final") << int(Tipo::Biologicos) << "04"
                                                     << "03" << QStringList();
    }
    void carga_rangoDeMesesYAnioComoNumeros_deTodasLasJurisdicciones()
    {
        QFETCH(int, tipo);
        QFETCH(QString, ini);
        QFETCH(QString, fin);
        QFETCH(QStringList, ids);
        BaseDePrueba base;
        cargaMuestra(base);
        ModeloFilas m;
        // Attached before loading, so the tester sees the model fill up and reports a broken model
        // rule as a failure of this test. Being declared after the model, it is destroyed first.
        QAbstractItemModelTester probador(&m,
                                          QAbstractItemModelTester::FailureReportingMode::QtTest);
        // carga returns the number of rows loaded, checked here apart from the model's content.
        QCOMPARE(ExportaXls::carga(DMcx->Zcx(), opciones(Tipo(tipo), ini, fin), m), ids.size());
        QCOMPARE(columna(m, QStringLiteral("ID_UNIDAD")), ids);
        // The titles are the table's full column list, and they must be there even when no row
        // matches.
        QCOMPARE(m.titulos(), Tipo(tipo) == Tipo::Biologicos
                                  ? Diccionario::columnasFisicasBiologicos()
                                  : Diccionario::columnasInfluenza());
        // The load must not leave this shared query open.
        QVERIFY(!MDcat->ZQtmp.isActive());
    }

    void modelo_ordenPorEncabezado_conElProbadorDeModelos()
    {
        BaseDePrueba base;
        cargaMuestra(base);
        ModeloFilas m;
        QAbstractItemModelTester probador(&m,
                                          QAbstractItemModelTester::FailureReportingMode::QtTest);
        ExportaXls::carga(
            DMcx->Zcx(), opciones(Tipo::Biologicos, QStringLiteral("01"), QStringLiteral("12")), m);
        // A persistent index has to follow its row when the model is sorted. This one starts at
        // row 1 and must end at row 0, because GRSSA000120 has the largest VBC01.
        QPersistentModelIndex seguido = m.index(1, 1); // GRSSA000120's CLUES
        const int vbc01 = int(m.titulos().indexOf(QStringLiteral("VBC01")));
        m.sort(vbc01, Qt::DescendingOrder); // by value, not as text
        QCOMPARE(columna(m, QStringLiteral("VBC01")),
                 (QStringList{"9999999999", "5", "0", "0", "0"}));
        QCOMPARE(seguido.row(), 0);
        QCOMPARE(seguido.data().toString(), QStringLiteral("GRSSA000120"));
        // The space in " GRSSA00019" is part of the stored value and sorts before the letters,
        // which puts that row first.
        m.sort(1, Qt::AscendingOrder);
        QCOMPARE(columna(m, QStringLiteral("CLUES")),
                 (QStringList{" GRSSA00019", "GRSSA000110", "GRSSA000120", "GRSSA000140",
                              "GRSSA000220"}));
        // After this sort row 0 is " GRSSA00019", so its count must have moved along with its key.
        QCOMPARE(m.data(m.index(0, vbc01)).toString(), QStringLiteral("0"));
        QCOMPARE(m.headerData(0, Qt::Horizontal).toString(), QStringLiteral("ID_UNIDAD"));
        // Clearing drops the titles as well as the rows, so no columns are left either.
        m.limpia();
        QCOMPARE(m.rowCount(), 0);
        QCOMPARE(m.columnCount(), 0);
    }

    // Conditions on columns: numbers by value, texts without letter case;
    // every condition must hold. Sorting keeps the filter.
    void modelo_filtra_data()
    {
        using O = ModeloFilas::Operador;
        // The first three lists run in parallel, one entry per condition. The fourth has the CLUES
        // expected to remain, in loading order.
        QTest::addColumn<QStringList>("columnas");
        QTest::addColumn<QList<int>>("operadores");
        QTest::addColumn<QStringList>("valores");
        QTest::addColumn<QStringList>("clues");
        const auto fila = [](const char *nombre, QStringList c, QList<O> o, QStringList v,
                             QStringList r) {
            // Operators travel as plain ints in the data table, and modelo_filtra casts them back.
            QList<int> ops;
            for (O x : o)
                ops << int(x);
            QTest::newRow(nombre) << c << ops << v << r;
        };
        fila("mes igual a 3 (03 y \" 3\")", {"MES"}, {O::Igual}, {"3"},
             {"GRSSA000110", "GRSSA000120", "GRSSA000220", " GRSSA00019"});
        // Compared by value, so the row whose month is " 3" is left out along with those that have
        // "03".
        fila("mes distinto de 03", {"MES"}, {O::Distinto}, {"03"}, {"GRSSA000140"});
        fila("conteo mayor que 4", {"VBC01"}, {O::Mayor}, {"4"}, {"GRSSA000110", "GRSSA000120"});
        // The row with a count of 5 and the one with 9999999999 go out, and the three zeros stay.
        fila("conteo menor o igual a 0", {"VBC01"}, {O::MenorOIgual}, {"0"},
             {"GRSSA000140", "GRSSA000220", " GRSSA00019"});
        fila("contiene, sin mayúsculas", {"CLUES"}, {O::Contiene}, {"grssa0002"}, {"GRSSA000220"});
        fila("texto igual, sin mayúsculas", {"CLUES"}, {O::Igual}, {"grssa000140"},
             {"GRSSA000140"});
        // Only GRSSA000220 comes after the given text; GRSSA000140 is equal to it and so not
        // greater.
        fila("texto mayor que", {"CLUES"}, {O::Mayor}, {"GRSSA000140"}, {"GRSSA000220"});
        fila("vacía (NULL)", {"VBC02"}, {O::Vacia}, {""}, {"GRSSA000110"});
        // The complement of the case above: one empty row and these four make up the five loaded.
        fila("no vacía", {"VBC02"}, {O::NoVacia}, {""},
             {"GRSSA000120", "GRSSA000140", "GRSSA000220", " GRSSA00019"});
        // The month alone leaves four rows, and the zero count then drops GRSSA000110 and
        // GRSSA000120.
        fila("dos condiciones", {"MES", "VBC01"}, {O::Igual, O::Igual}, {"3", "0"},
             {"GRSSA000220", " GRSSA00019"});
        fila("nada cumple", {"MES"}, {O::Mayor}, {"12"}, {});
    }
    void modelo_filtra()
    {
        QFETCH(QStringList, columnas);
        QFETCH(QList<int>, operadores);
        QFETCH(QStringList, valores);
        QFETCH(QStringList, clues);
        BaseDePrueba base;
        cargaMuestra(base);
        ModeloFilas m;
        QAbstractItemModelTester probador(&m,
                                          QAbstractItemModelTester::FailureReportingMode::QtTest);
        ExportaXls::carga(
            DMcx->Zcx(), opciones(Tipo::Biologicos, QStringLiteral("01"), QStringLiteral("12")), m);
        QList<ModeloFilas::Condicion> condiciones;
        // Conditions refer to columns by index, so each title is looked up in the loaded model,
        // which must be filled first.
        for (qsizetype i = 0; i < columnas.size(); ++i)
            condiciones.append({int(m.titulos().indexOf(columnas.at(i))),
                                ModeloFilas::Operador(operadores.at(i)), valores.at(i)});
        m.filtra(condiciones);
        QCOMPARE(columna(m, QStringLiteral("CLUES")), clues);
        // Filtering hides rows without unloading them, so this count stays at five whatever
        // rowCount() says.
        QCOMPARE(m.filasCargadas(), 5);

        // Sorted and back, the filter holds; without it, every row is back.
        m.sort(1, Qt::DescendingOrder);
        // The CLUES are all different, so sorting the expected list in reverse gives one possible
        // order to compare with.
        QStringList alReves = clues;
        std::sort(alReves.begin(), alReves.end(), std::greater<>());
        QCOMPARE(columna(m, QStringLiteral("CLUES")), alReves);
        // Column -1 takes the sort away and brings back the order of loading.
        m.sort(-1);
        QCOMPARE(columna(m, QStringLiteral("CLUES")), clues);
        // An empty list of conditions removes the filter.
        m.filtra({});
        QCOMPARE(m.rowCount(), 5);
    }

    void guarda_libroLeidoConXlrd_textosNumerosYHojaDeContinuacion()
    {
        BaseDePrueba base;
        cargaMuestra(base);
        // Puts a text in a count column before loading, to show that a cell there is written as
        // text when its content is not a number.
        base.ejecuta(QStringLiteral(
            "UPDATE TBL_BIOLOGICOS SET VBC03 = 'Ñandú ó' WHERE CLUES = 'GRSSA000110'"));
        ModeloFilas m;
        ExportaXls::carga(
            DMcx->Zcx(), opciones(Tipo::Biologicos, QStringLiteral("03"), QStringLiteral("03")), m);
        // Lists the column indexes 0, 1, 2 and so on, which exports the columns in the model's own
        // order.
        QList<int> todas(m.columnCount());
        std::iota(todas.begin(), todas.end(), 0);
        QTemporaryDir dir;
        const QString ruta = dir.filePath(QStringLiteral("marzo.xls"));
        ExportaXls::guarda(ruta, m, todas);

        QString quejas;
        const QJsonArray hojas = leeLibro(ruta, &quejas);
        QCOMPARE(quejas, QString());
        // The table has more than 256 columns, the most an .xls sheet can hold, so the rest goes
        // to a second sheet.
        QCOMPARE(hojas.size(), 2);
        const QJsonArray datos = hojas[0][QStringLiteral("filas")].toArray();
        const QJsonArray resto = hojas[1][QStringLiteral("filas")].toArray();
        QCOMPARE(hojas[0][QStringLiteral("nombre")].toString(), QStringLiteral("Datos"));
        QCOMPARE(hojas[1][QStringLiteral("nombre")].toString(), QStringLiteral("Datos (2)"));
        QCOMPARE(datos.size(), 5); // titles and four rows
        const QStringList &fisicas = Diccionario::columnasFisicasBiologicos();
        QStringList titulos, titulosResto;
        for (const auto &t : datos[0].toArray())
            titulos << t.toString();
        for (const auto &t : resto[0].toArray())
            titulosResto << t.toString();
        QCOMPARE(titulos, fisicas.mid(0, 256));
        // The second sheet repeats the key column and then goes on from index 256.
        QCOMPARE(titulosResto, QStringList{QStringLiteral("ID_UNIDAD")} + fisicas.mid(256));

        const QJsonArray f = datos[1].toArray();
        // Finds a cell of the first data row by its title. Good only for columns on the first
        // sheet, those with an index below 256.
        const auto en = [&](const QString &c) { return f[fisicas.indexOf(c)]; };
        QCOMPARE(en(QStringLiteral("ID_UNIDAD")).toString(), QStringLiteral("GRSSA000110-03-2024"));
        QCOMPARE(en(QStringLiteral("MES")).toString(),
                 QStringLiteral("03")); // text: the zero stays
        QCOMPARE(en(QStringLiteral("JS")).toString(), QStringLiteral("01"));
        // The type is checked before the value, since a "5" stored as text would be wrong even
        // though it looks the same.
        QVERIFY(en(QStringLiteral("VBC01")).isDouble());
        QCOMPARE(en(QStringLiteral("VBC01")).toDouble(), 5.0);
        QVERIFY(en(QStringLiteral("VBC02")).isNull()); // NULL count
        QCOMPARE(en(QStringLiteral("VBC03")).toString(), QStringLiteral("Ñandú ó"));
        // Row 2 is GRSSA000120, whose count does not fit in 32 bits and must still arrive whole.
        QCOMPARE(datos[2].toArray()[fisicas.indexOf(QStringLiteral("VBC01"))].toDouble(),
                 9999999999.0);
        const QJsonArray r = resto[1].toArray();
        QCOMPARE(r[0].toString(), QStringLiteral("GRSSA000110-03-2024"));
        // Counted from the end, so the check does not depend on how many columns the second sheet
        // has.
        QCOMPARE(r[r.size() - 1].toString(), QStringLiteral("02/04/2024 09:15:00")); // FECMOD
        QCOMPARE(r[r.size() - 2].toString(), QStringLiteral("A"));                   // MODIFICADO
    }

    void guarda_soloLasColumnasDadasEnSuOrden()
    {
        BaseDePrueba base;
        cargaMuestra(base);
        ModeloFilas m;
        ExportaXls::carga(DMcx->Zcx(),
                          opciones(Tipo::Influenza, QStringLiteral("03"), QStringLiteral("03")), m);
        // Sorted before saving, so the expected file shows that guarda writes the rows in the
        // model's current order.
        m.sort(1, Qt::DescendingOrder);
        QTemporaryDir dir;
        const QString ruta = dir.filePath(QStringLiteral("inf.xls"));
        // The indexes are given out of order on purpose: BIE01 must come before CLUES, which is
        // column 1 in the model.
        ExportaXls::guarda(ruta, m, {int(m.titulos().indexOf(QStringLiteral("BIE01"))), 1});
        const QJsonArray hojas = leeLibro(ruta);
        QCOMPARE(hojas.size(), 1);
        QCOMPARE(
            QJsonDocument(hojas[0][QStringLiteral("filas")].toArray())
                .toJson(QJsonDocument::Compact),
            QByteArray(
                R"([["BIE01","CLUES"],[0,"GRSSA000220"],[0,"GRSSA000120"],[3,"GRSSA000110"]])"));
    }

    void guarda_carpetaQueYaNoExiste_mensajeSinArchivo()
    {
        BaseDePrueba base;
        cargaMuestra(base);
        ModeloFilas m;
        ExportaXls::carga(DMcx->Zcx(),
                          opciones(Tipo::Influenza, QStringLiteral("03"), QStringLiteral("03")), m);
        QTemporaryDir dir;
        // The subfolder "borrada" does not exist, so the file cannot be created.
        const QString ruta = dir.filePath(QStringLiteral("borrada/inf.xls"));
        QString mensaje;
        // If nothing is thrown, mensaje stays empty and the check on its beginning fails, so a
        // silent success is caught too.
        try {
            ExportaXls::guarda(ruta, m, {0, 1});
        } catch (const ErrorBD &e) {
            mensaje = e.mensaje();
        }
        QVERIFY2(mensaje.startsWith(QStringLiteral("No se pudo escribir el archivo")),
                 qPrintable(mensaje));
        // The listing includes folders, so it would show a "borrada" created along the way as well
        // as a partial file.
        QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
                 QStringList());
    }

    void conExtension_data()
    {
        QTest::addColumn<QString>("elegido");
        QTest::addColumn<QString>("ruta");
        QTest::newRow("sin extensión") << "/tmp/marzo"
                                       << "/tmp/marzo.xls";
        QTest::newRow("con extensión") << "/tmp/marzo.xls"
                                       << "/tmp/marzo.xls";
        // The extension is recognised in capitals too, and the name is kept as the user typed it.
        QTest::newRow("otra extensión") << "/tmp/marzo.XLS"
                                        << "/tmp/marzo.XLS";
        // The dot in "v1.2" belongs to a folder, so it must not be taken for an extension of the
        // file.
        QTest::newRow("carpeta con punto") << "/tmp/v1.2/marzo"
                                           << "/tmp/v1.2/marzo.xls";
    }
    void conExtension()
    {
        QFETCH(QString, elegido);
        QFETCH(QString, ruta);
        QCOMPARE(ExportaXls::conExtension(elegido), ruta);
    }
};

QTEST_GUILESS_MAIN(TstExportaXls)
#include "tst_exportaxls.moc"
