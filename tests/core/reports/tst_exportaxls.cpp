// The .xls export without a window: which rows a range of months loads, the
// row model (checked with Qt's model tester) and its order, and the workbook
// it writes, read back with xlrd.

#include "basedeprueba.h"
#include "leelibro.h"
#include "muestra.h"
#include "core/reports/exportaxls.h"
#include "core/reports/modelofilas.h"
#include "core/model/catalogos.h"
#include "core/firebird/conexion.h"
#include "core/model/diccionario.h"
#include "core/platform/fallo.h"
#include "core/platform/lectorcsv.h"

#include <QAbstractItemModelTester>
#include <QCryptographicHash>
#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

// The vaccine type of a test row.
enum class Tipo { Biologicos, Influenza };

namespace
{

// Builds the options that carga and exporta share: the table for the vaccine type, the first and
// last month as two-digit text, and the year fixed at 2024, the year of the rows cargaCasos
// writes. The months go through unchecked and in the order given, so a test can ask for 04 to 03.
// No jurisdiction is set.
ExportaXls::Opciones opciones(Tipo tipo, const QString &ini, const QString &fin)
{
    return {&Tabla::deTipoVacuna(tipo == Tipo::Biologicos ? 0 : 1), ini, fin,
            QStringLiteral("2024")};
}

// Reads one column from top to bottom as the model shows it at that moment, so the result follows
// the current sort and filter. The title has to exist: indexOf gives -1 for an unknown one, and
// that goes straight to texto.
QStringList columna(const ModeloFilas &m, const QString &titulo)
{
    QStringList r;
    const int c = int(m.titulos().indexOf(titulo));
    for (int f = 0; f < m.rowCount(); ++f)
        r << m.texto(f, c);
    return r;
}

// Counts as a clerk's month holds them and as an odd row may: numbers around
// 16 bits, too wide, with zeros in front, signs, blanks, text, empty and NULL.
const QStringList &conteosRaros()
{
    // The position of each entry matters, because cargaCasos gives row i the entry i % 18. Adding,
    // removing or moving one changes the 61 rows expected from the filters, the sorted list in
    // modelo_cadaCeldaComoEnLaBase and the pinned hash of the workbook, and the 18 in cargaCasos
    // has to follow the length.
    static const QStringList r{"0",      "5",          "65533", "65534", "65535", "99999",
                               "100000", "9999999999", "007",   "00",    "-3",    " 7 ",
                               "7 ",     "Ñandú",      "",      "1e3",   "5.0",   "0"};
    return r;
}

// 200 unit-months of March 2024. VBC01 cycles through conteosRaros (NULL
// every 19th row); VBC02 is NULL first, then numbers; VBC03 starts with a
// text, then numbers; VBC51 holds "0n" every third row and numbers between;
// VBC52 holds numbers past 16 bits from row 150 on; the other counts "0".
void cargaCasos(const BaseDePrueba &base)
{
    QSqlDatabase db = base.db();
    // QVERIFY leaves a function with a bare return, so this helper has to be void. A failure here
    // ends only the helper and marks the test as failed; the calling test goes on with whatever
    // was loaded.
    QVERIFY(db.transaction());
    QSqlQuery q(db);
    QVERIFY(q.prepare(
        "INSERT INTO TBL_BIOLOGICOS (ID_UNIDAD, CLUES, JS, MPO, MES, ANNIO, VBC01, VBC02, VBC03, "
        "VBC51, VBC52, MODIFICADO, FECMOD) VALUES (?, ?, ?, '050', '03', '2024', ?, ?, ?, ?, ?, "
        "?, ?)"));
    const QList<QVariant> vacio{QVariant()};
    for (int i = 0; i < 200; ++i) {
        // Pads the number to six digits, so row 7 becomes GRSSA000007. The keys are then all of
        // one length, and their order as text is also their order by number.
        const QString clues = QStringLiteral("GRSSA%1").arg(i, 6, 10, QLatin1Char('0'));
        q.bindValue(0, QString(clues + "-03-2024"));
        q.bindValue(1, clues);
        q.bindValue(2, i % 3 ? QStringLiteral("01") : QStringLiteral("02"));
        // The cycles of 19 and 18 drift apart, so each NULL takes the place of a different entry:
        // row 18 would have held entry 0, row 37 entry 1, and so on up to row 189 and entry 9.
        // That makes ten NULLs in 200 rows.
        q.bindValue(3, i % 19 == 18 ? QVariant() : QVariant(conteosRaros().at(i % 18)));
        // A NULL in the very first row, then numbers from 0 to 499: row 1 holds 37 and row 14
        // holds 18, from 518 % 500. A model that settled how to keep a column by its first value
        // would go wrong here.
        q.bindValue(4, i == 0 ? QVariant() : QVariant(QString::number(i * 37 % 500)));
        q.bindValue(5, i == 0 ? QStringLiteral("abc") : QString::number(i));
        // Every third row gets a zero in front, such as 00 in row 0 and 03 in row 3, which has to
        // survive as text. That is 67 of the 200 rows, far too many to be treated as a rare
        // exception in a column of numbers.
        q.bindValue(6, i % 3 == 0 ? QStringLiteral("0%1").arg(i % 10) : QString::number(i));
        // The jump comes late: row 149 holds 149 and row 150 holds 70150, so a column that began
        // with small numbers has to take wider ones after many rows are already stored.
        q.bindValue(7, QString::number(i < 150 ? i : 70000 + i));
        q.bindValue(8, i % 4 ? QStringLiteral("A") : QStringLiteral("S"));
        // Steps of 61 seconds change both minutes and seconds from row to row: row 1 is 09:16:01
        // and row 199 is 12:37:19, still on the same day.
        q.bindValue(9, QDateTime(QDate(2024, 4, 2), QTime(9, 15, 0)).addSecs(i * 61));
        QVERIFY2(q.exec(), qPrintable(q.lastError().text()));
    }
    // The rows have to be committed before a test loads them, since Firebird shows uncommitted
    // rows to no other transaction.
    QVERIFY(db.commit());
}

// Gives the bytes of a file, or an empty array when it can't be opened, so a missing file shows up
// as a failed comparison in the calling test and not as an error here.
QByteArray contenido(const QString &ruta)
{
    QFile f(ruta);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// What a selection of the grid must read back as, titles first: keys and
// MODIFICADO as their text; a count as a number when it is digits without
// zeros in front (15 at most), as its text otherwise; NULL and "" as
// nothing; FECMOD as a date in an .xlsx and as its text in an .xls.
QJsonArray celdasEsperadas(const ModeloFilas &m, const QList<int> &columnas, bool xlsx)
{
    // Fifteen digits is the longest whole number that a double always keeps exactly. So 0 and
    // 9999999999 count as numbers, while 007, 00, -3, 1e3 and 5.0 stay text, even though the model
    // ranks them by value when it sorts.
    static const QRegularExpression numero(QStringLiteral("^(0|[1-9][0-9]{0,14})$"));
    // Digits in these columns are still expected as text, because they are keys or log fields and
    // not counts.
    const QStringList texto = Diccionario::columnasClave() + Diccionario::columnasBitacora();
    QJsonArray filas, titulos;
    for (int c : columnas)
        titulos.append(m.titulos().at(c));
    // The titles take row 0, so row r of the model is row r + 1 of the result, as it is in the
    // workbook.
    filas.append(titulos);
    for (int r = 0; r < m.rowCount(); ++r) {
        QJsonArray f;
        for (int c : columnas) {
            const QString t = m.texto(r, c);
            const QString &titulo = m.titulos().at(c);
            // The empty test has to come first: NULL and an empty text both give an empty string
            // here, and either one must read back as a cell with nothing in it, whatever its
            // column.
            if (t.isEmpty())
                f.append(QJsonValue::Null);
            else if (xlsx && titulo == QStringLiteral("FECMOD"))
                f.append(QJsonObject{{"fecha", t}, {"formato", "dd/mm/yyyy hh:mm:ss"}});
            else if (!texto.contains(titulo) && numero.match(t).hasMatch())
                f.append(t.toDouble());
            else
                f.append(t);
        }
        filas.append(f);
    }
    return filas;
}

// The first cell that differs, or "".
QString diferencia(const QJsonArray &leidas, const QJsonArray &esperadas)
{
    // Goes up to the longer of the two arrays. Past its end a QJsonArray gives an undefined value,
    // which turns into an empty row, so a missing or surplus row of cells is reported as a
    // difference instead of being skipped.
    for (qsizetype r = 0; r < std::max(leidas.size(), esperadas.size()); ++r) {
        const QJsonArray a = leidas[r].toArray(), b = esperadas[r].toArray();
        // The same holds for cells: an undefined one differs from null, so a row that comes back
        // without its last empty cells is not taken as equal. Both values are shown as compact
        // JSON, which tells the number 5 from the text "5".
        for (qsizetype c = 0; c < std::max(a.size(), b.size()); ++c)
            if (a[c] != b[c])
                return QStringLiteral("fila %1, columna %2 (%3): %4 en lugar de %5")
                    .arg(r)
                    .arg(c)
                    .arg(esperadas[0][c].toString(),
                         QString::fromUtf8(
                             QJsonDocument(QJsonArray{a[c]}).toJson(QJsonDocument::Compact)),
                         QString::fromUtf8(
                             QJsonDocument(QJsonArray{b[c]}).toJson(QJsonDocument::Compact)));
    }
    return {};
}

// LibreOffice's own reading of a workbook: its CSV (UTF-8, cells as shown).
QList<QStringList> segunLibreOffice(const QString &ruta, const QString &carpeta)
{
    QProcess soffice;
    // The profile goes in the test's own folder, so the conversion neither depends on the user's
    // settings nor gets handed to a LibreOffice that is already running with the usual profile.
    soffice.start(QStringLiteral("soffice"),
                  {QStringLiteral("-env:UserInstallation=file://") + carpeta + "/perfil",
                   QStringLiteral("--headless"), QStringLiteral("--convert-to"),
                   QStringLiteral("csv:Text - txt - csv (StarCalc):44,34,76"),
                   QStringLiteral("--outdir"), carpeta, ruta});
    // Waits up to five minutes. A program that didn't start, took too long or returned an error
    // gives an empty list, which the caller notices by the number of rows.
    if (!soffice.waitForFinished(300000) || soffice.exitCode() != 0)
        return {};
    QList<QStringList> filas;
    // LibreOffice names the converted file after the source, so casos.xlsx gives casos.csv in the
    // output folder.
    const QString csv = carpeta + '/' + QFileInfo(ruta).completeBaseName() + ".csv";
    for (const LectorCsv::Registro &r :
         LectorCsv::registros(LectorCsv::Archivo(contenido(csv)), csv)) {
        QStringList f;
        for (const QByteArray &c : r.campos)
            f << QString::fromUtf8(c);
        filas << f;
    }
    return filas;
}

} // namespace

// Qt Test runs each private slot as a test, and one with a partner ending in _data once per row of
// that table. The tests that touch the database build their own BaseDePrueba and fill it with
// cargaMuestra or cargaCasos, so none relies on rows left by another. They then load a ModeloFilas
// with carga, or go straight to a file with exporta.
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
        // GRSSA000120 has its month as 3 in the ID and not as 03, and must still fall between 03
        // and 04; a range compared as text would leave it out. The list also fixes the order in
        // which rows are loaded.
        QTest::newRow("biológicos marzo-abril")
            << int(Tipo::Biologicos) << "03"
            << "04"
            << QStringList{"GRSSA000110-03-2024", "GRSSA000120-3-2024", "GRSSA000140-04-2024",
                           "GRSSA000220-03-2024", "GRSSA00019-03-2024"};
        QTest::newRow("influenza marzo")
            << int(Tipo::Influenza) << "03"
            << "03"
            << QStringList{"GRSSA000110-03-2024", "GRSSA000120-03-2024", "GRSSA000220-03-2024"};
        // A range that runs backwards is no error: it loads nothing, and the model must still have
        // its titles.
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
        // The tester is attached while the model is still empty, so it also follows the signals
        // sent during the load. In QtTest mode a broken rule of the model interface fails the
        // test. Being declared after the model, it is destroyed before it.
        QAbstractItemModelTester probador(&m,
                                          QAbstractItemModelTester::FailureReportingMode::QtTest);
        QCOMPARE(ExportaXls::carga(DMcx->Zcx(), opciones(Tipo(tipo), ini, fin), m), ids.size());
        QCOMPARE(columna(m, QStringLiteral("ID_UNIDAD")), ids);
        // The titles have to match the dictionary's list for the type in full, order included,
        // because other tests find a column's index through it.
        QCOMPARE(m.titulos(), Tipo(tipo) == Tipo::Biologicos
                                  ? Diccionario::columnasFisicasBiologicos()
                                  : Diccionario::columnasInfluenza());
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
        // A persistent index has to follow its row when the model is sorted. This one starts on
        // row 1 and must be on row 0 after the sort, since GRSSA000120 holds 9999999999, the
        // highest VBC01.
        QPersistentModelIndex seguido = m.index(1, 1); // GRSSA000120's CLUES
        const int vbc01 = int(m.titulos().indexOf(QStringLiteral("VBC01")));
        m.sort(vbc01, Qt::DescendingOrder); // by value, not as text
        QCOMPARE(columna(m, QStringLiteral("VBC01")),
                 (QStringList{"9999999999", "5", "0", "0", "0"}));
        QCOMPARE(seguido.row(), 0);
        QCOMPARE(seguido.data().toString(), QStringLiteral("GRSSA000120"));
        // The blank in front of GRSSA00019 is part of the stored value and sorts before any
        // letter, so that row comes first.
        m.sort(1, Qt::AscendingOrder);
        QCOMPARE(columna(m, QStringLiteral("CLUES")),
                 (QStringList{" GRSSA00019", "GRSSA000110", "GRSSA000120", "GRSSA000140",
                              "GRSSA000220"}));
        // Row 0 is now GRSSA00019, so this checks that data() goes by the sorted order just as
        // texto does.
        QCOMPARE(m.data(m.index(0, vbc01)).toString(), QStringLiteral("0"));
        QCOMPARE(m.headerData(0, Qt::Horizontal).toString(), QStringLiteral("ID_UNIDAD"));
        // Clearing takes the columns away along with the rows, so nothing is left of the previous
        // table's titles.
        m.limpia();
        QCOMPARE(m.rowCount(), 0);
        QCOMPARE(m.columnCount(), 0);
    }

    // Conditions on columns: numbers by value, texts without letter case;
    // every condition must hold. Sorting keeps the filter.
    void modelo_filtra_data()
    {
        using O = ModeloFilas::Operador;
        QTest::addColumn<QStringList>("columnas");
        QTest::addColumn<QList<int>>("operadores");
        QTest::addColumn<QStringList>("valores");
        QTest::addColumn<QStringList>("clues");
        const auto fila = [](const char *nombre, QStringList c, QList<O> o, QStringList v,
                             QStringList r) {
            // The data table has a column of QList<int>, so the operators are stored as int here
            // and turned back into Operador by the test.
            QList<int> ops;
            for (O x : o)
                ops << int(x);
            QTest::newRow(nombre) << c << ops << v << r;
        };
        fila("mes igual a 3 (03 y \" 3\")", {"MES"}, {O::Igual}, {"3"},
             {"GRSSA000110", "GRSSA000120", "GRSSA000220", " GRSSA00019"});
        // Compared by value, 03 rules out " 3" as well, which leaves only the April row.
        fila("mes distinto de 03", {"MES"}, {O::Distinto}, {"03"}, {"GRSSA000140"});
        fila("conteo mayor que 4", {"VBC01"}, {O::Mayor}, {"4"}, {"GRSSA000110", "GRSSA000120"});
        fila("conteo menor o igual a 0", {"VBC01"}, {O::MenorOIgual}, {"0"},
             {"GRSSA000140", "GRSSA000220", " GRSSA00019"});
        fila("contiene, sin mayúsculas", {"CLUES"}, {O::Contiene}, {"grssa0002"}, {"GRSSA000220"});
        fila("texto igual, sin mayúsculas", {"CLUES"}, {O::Igual}, {"grssa000140"},
             {"GRSSA000140"});
        // GRSSA00019 would also be greater than GRSSA000140, by its 9 against the 4, were it not
        // for its leading blank, which puts it below. Only GRSSA000220 is left.
        fila("texto mayor que", {"CLUES"}, {O::Mayor}, {"GRSSA000140"}, {"GRSSA000220"});
        // The operators for empty and not empty look only at the cell; the empty value is there to
        // keep the three lists the same length.
        fila("vacía (NULL)", {"VBC02"}, {O::Vacia}, {""}, {"GRSSA000110"});
        fila("no vacía", {"VBC02"}, {O::NoVacia}, {""},
             {"GRSSA000120", "GRSSA000140", "GRSSA000220", " GRSSA00019"});
        // Month 3 alone keeps four rows and a count of 0 alone keeps three, GRSSA000140 among
        // them. Only two rows meet both conditions.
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
        // The three lists run in parallel: entry i of each makes up one condition, with the title
        // turned into the column index that the model expects.
        for (qsizetype i = 0; i < columnas.size(); ++i)
            condiciones.append({int(m.titulos().indexOf(columnas.at(i))),
                                ModeloFilas::Operador(operadores.at(i)), valores.at(i)});
        m.filtra(condiciones);
        QCOMPARE(columna(m, QStringLiteral("CLUES")), clues);
        // filasCargadas counts what was loaded and not what the filter lets through, so it stays
        // at 5 in every case, even when no row is shown.
        QCOMPARE(m.filasCargadas(), 5);

        // Sorted and back, the filter holds; without it, every row is back.
        m.sort(1, Qt::DescendingOrder);
        QStringList alReves = clues;
        std::sort(alReves.begin(), alReves.end(), std::greater<>());
        QCOMPARE(columna(m, QStringLiteral("CLUES")), alReves);
        // Column -1 is Qt's way of asking for no sorting: the rows go back to the order they were
        // loaded in, still filtered.
        m.sort(-1);
        QCOMPARE(columna(m, QStringLiteral("CLUES")), clues);
        m.filtra({});
        QCOMPARE(m.rowCount(), 5);
    }

    void guarda_libroLeidoConXlrd_textosNumerosYHojaDeContinuacion()
    {
        BaseDePrueba base;
        cargaMuestra(base);
        base.ejecuta(QStringLiteral(
            "UPDATE TBL_BIOLOGICOS SET VBC03 = 'Ñandú ó' WHERE CLUES = 'GRSSA000110'"));
        ModeloFilas m;
        ExportaXls::carga(
            DMcx->Zcx(), opciones(Tipo::Biologicos, QStringLiteral("03"), QStringLiteral("03")), m);
        // guarda writes just the columns it is given, so a full export has to list them all, from
        // 0 to the last.
        QList<int> todas(m.columnCount());
        std::iota(todas.begin(), todas.end(), 0);
        QTemporaryDir dir;
        const QString ruta = dir.filePath(QStringLiteral("marzo.xls"));
        ExportaXls::guarda(ruta, m, todas);

        QString quejas;
        const QJsonArray hojas = leeLibro(ruta, &quejas);
        QCOMPARE(quejas, QString());
        // A sheet of the .xls format holds at most 256 columns and this table has 261. The five
        // left over go on a second sheet, which repeats ID_UNIDAD in front, so each of its rows
        // still names its unit.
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
        QCOMPARE(titulosResto, QStringList{QStringLiteral("ID_UNIDAD")} + fisicas.mid(256));

        const QJsonArray f = datos[1].toArray();
        // Finds a cell of the first data row by its title. It serves only titles among the first
        // 256, because the row comes from the first sheet; the later ones are read from resto
        // below.
        const auto en = [&](const QString &c) { return f[fisicas.indexOf(c)]; };
        QCOMPARE(en(QStringLiteral("ID_UNIDAD")).toString(), QStringLiteral("GRSSA000110-03-2024"));
        QCOMPARE(en(QStringLiteral("MES")).toString(),
                 QStringLiteral("03")); // text: the zero stays
        QCOMPARE(en(QStringLiteral("JS")).toString(), QStringLiteral("01"));
        // The type is checked apart from the value, since a cell holding the text "5" would look
        // the same to a reader of the sheet but couldn't be added up.
        QVERIFY(en(QStringLiteral("VBC01")).isDouble());
        QCOMPARE(en(QStringLiteral("VBC01")).toDouble(), 5.0);
        QVERIFY(en(QStringLiteral("VBC02")).isNull()); // NULL count
        QCOMPARE(en(QStringLiteral("VBC03")).toString(), QStringLiteral("Ñandú ó"));
        // This count doesn't fit in 32 bits, whose highest value is 4294967295, so it shows that
        // the number is written whole.
        QCOMPARE(datos[2].toArray()[fisicas.indexOf(QStringLiteral("VBC01"))].toDouble(),
                 9999999999.0);
        const QJsonArray r = resto[1].toArray();
        QCOMPARE(r[0].toString(), QStringLiteral("GRSSA000110-03-2024"));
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
        m.sort(1, Qt::DescendingOrder);
        QTemporaryDir dir;
        const QString ruta = dir.filePath(QStringLiteral("inf.xls"));
        // The columns are given in the opposite order to the model's, and guarda has to keep that
        // order. The rows come out in the order of the sort above, by CLUES from highest to
        // lowest.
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
        // The folder borrada is never created, so the path can't be opened for writing.
        const QString ruta = dir.filePath(QStringLiteral("borrada/inf.xls"));
        QString mensaje;
        try {
            ExportaXls::guarda(ruta, m, {0, 1});
        } catch (const Fallo &e) {
            mensaje = e.mensaje();
        }
        // Had guarda thrown nothing, mensaje would still be empty and fail here, so the try block
        // needs no failure of its own.
        QVERIFY2(mensaje.startsWith(QStringLiteral("No se pudo escribir el archivo")),
                 qPrintable(mensaje));
        QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
                 QStringList());
    }

    // The model shows each cell as the database holds it (textoDe), whatever
    // the cell: small numbers, odd counts, texts, a column that starts empty
    // or with a text, one with many odd counts.
    void modelo_cadaCeldaComoEnLaBase()
    {
        BaseDePrueba base;
        cargaCasos(base);
        ModeloFilas m;
        const ExportaXls::Opciones o =
            opciones(Tipo::Biologicos, QStringLiteral("03"), QStringLiteral("03"));
        QCOMPARE(ExportaXls::carga(DMcx->Zcx(), o, m), 200);
        // Runs the same statement with the same parameters as carga, so both give the rows in the
        // same order and can be compared one by one.
        QSqlQuery q(DMcx->Zcx());
        QVERIFY(q.prepare(ExportaXls::sentencia(*o.tabla)));
        for (const auto &[nombre, valor] : ExportaXls::parametros(o))
            q.bindValue(':' + nombre, valor);
        QVERIFY(q.exec());
        int fila = 0;
        while (q.next()) {
            for (int c = 0; c < q.record().count(); ++c) {
                // textoDe sets what is expected, so this tests how the model stores and returns
                // cells, not the conversion itself.
                const QString esperado = ModeloFilas::textoDe(q.value(c));
                if (m.texto(fila, c) != esperado || m.data(m.index(fila, c)).toString() != esperado)
                    QFAIL(qPrintable(QStringLiteral("fila %1, %2: \"%3\" en lugar de \"%4\"")
                                         .arg(fila)
                                         .arg(m.titulos().at(c), m.texto(fila, c), esperado)));
            }
            ++fila;
        }
        // Without this count, a query that returned no rows would pass, as the loop would have
        // compared nothing.
        QCOMPARE(fila, 200);
        // Sorted by value, numbers before texts; filtered by value.
        const int vbc01 = int(m.titulos().indexOf("VBC01"));
        m.sort(vbc01);
        QStringList distintos;
        // Only neighbours that are equal are merged, so a value whose rows were split up by the
        // sort would appear twice. This shows that equal numbers are ordered by their text: " 7",
        // 007 and 7 come out as three whole groups and not mixed. Blanks at the end are already
        // gone, and NULL falls together with the empty text.
        for (const QString &t : columna(m, "VBC01"))
            if (distintos.isEmpty() || distintos.last() != t)
                distintos << t;
        QCOMPARE(distintos,
                 (QStringList{"-3", "0", "00", "5", "5.0", " 7", "007", "7", "1e3", "65533",
                              "65534", "65535", "99999", "100000", "9999999999", "", "Ñandú"}));
        m.filtra({{vbc01, ModeloFilas::Operador::Mayor, "65533"}});
        // Five entries are above 65533, with 11 rows each, less the five rows that are NULL: 50.
        // The other 11 are those of Ñandú, since a text ranks after the numbers. Empty cells don't
        // pass; with their 21 rows the total would be higher.
        QCOMPARE(m.rowCount(), 61);
    }

    // The workbook of the same rows is the same, byte for byte, as it was
    // before the model kept counts as numbers (its SHA-256 is pinned), and
    // the same whether written from the grid's model or in one pass.
    void guarda_libroDeCasosRarosIgualByteAByte()
    {
        BaseDePrueba base;
        cargaCasos(base);
        ModeloFilas m;
        ExportaXls::carga(
            DMcx->Zcx(), opciones(Tipo::Biologicos, QStringLiteral("03"), QStringLiteral("03")), m);
        QList<int> todas(m.columnCount());
        std::iota(todas.begin(), todas.end(), 0);
        QTemporaryDir dir;
        const QString ruta = dir.filePath(QStringLiteral("casos.xls"));
        ExportaXls::guarda(ruta, m, todas);
        const QByteArray libro = contenido(ruta);
        // The console's one pass, from the fetch to the file, writes the same.
        const QString deUnaPasada = dir.filePath(QStringLiteral("consola.xls"));
        QCOMPARE(ExportaXls::exporta(
                     DMcx->Zcx(),
                     opciones(Tipo::Biologicos, QStringLiteral("03"), QStringLiteral("03")),
                     deUnaPasada),
                 200);
        QVERIFY(contenido(deUnaPasada) == libro);
        // The hash holds only while the file contains nothing that changes from one run to the
        // next, such as the time of writing. Any change to cargaCasos, to the columns or to the
        // bytes written changes it too. It also rules out that the two files above matched because
        // both were unreadable and so empty.
        QCOMPARE(QCryptographicHash::hash(libro, QCryptographicHash::Sha256).toHex(),
                 QByteArray("f4ce07e90486d422021913e9249b713be450981d9e7d2188e92c4669cdf79d12"));
    }

    // The same selection of the grid written as .xls and as .xlsx reads back
    // (xlrd, openpyxl) to the same cells, the odd counts included: zeros in
    // front, blanks, signs, text, empty, NULL, 65535 and wider numbers.
    void guarda_xlsYXlsx_mismasCeldas_data()
    {
        QTest::addColumn<QString>("seleccion");
        QTest::addColumn<QString>("extension");
        for (const char *extension : {"xls", "xlsx"}) {
            // These texts are more than labels: the test picks its branch by them, from the start
            // of the name for the sorted one and from the whole name for the filtered and console
            // ones. A renamed entry would fall through to the plain full export.
            for (const char *seleccion : {"la rejilla entera",
                                          "ordenada, sin dos columnas y otra "
                                          "delante",
                                          "filtrada", "de la consola"})
                QTest::addRow("%s, %s", seleccion, extension) << seleccion << extension;
        }
    }
    void guarda_xlsYXlsx_mismasCeldas()
    {
        QFETCH(QString, seleccion);
        QFETCH(QString, extension);
        BaseDePrueba base;
        cargaCasos(base);
        const ExportaXls::Opciones o =
            opciones(Tipo::Biologicos, QStringLiteral("03"), QStringLiteral("03"));
        ModeloFilas m;
        ExportaXls::carga(DMcx->Zcx(), o, m);
        QList<int> columnas(m.columnCount());
        std::iota(columnas.begin(), columnas.end(), 0);
        // Within this test the lambda hides the helper of the same name and gives an index instead
        // of the texts.
        const auto columna = [&m](const char *t) { return int(m.titulos().indexOf(t)); };
        if (seleccion.startsWith("ordenada")) {
            m.sort(columna("VBC01"), Qt::DescendingOrder);
            columnas.removeOne(columna("MPO"));
            columnas.removeOne(columna("JS"));
            // Once two columns are gone, a column's index in the model is no longer its position
            // in this list, so the position has to be looked up before the move.
            columnas.move(columnas.indexOf(columna("VBC52")), 0);
        } else if (seleccion == "filtrada") {
            m.filtra({{columna("VBC01"), ModeloFilas::Operador::Mayor, "65533"}});
            QCOMPARE(m.rowCount(), 61);
        }
        QTemporaryDir dir;
        const QString ruta = dir.filePath("casos." + extension);
        // exporta makes its own load and ignores the model and the list of columns. Both are
        // untouched in this case, with every row and column in loaded order, so they still
        // describe what the file should hold.
        if (seleccion == "de la consola")
            QCOMPARE(ExportaXls::exporta(DMcx->Zcx(), o, ruta), 200);
        else
            ExportaXls::guarda(ruta, m, columnas);

        QString quejas;
        const QJsonArray leidas = leeCeldas(ruta, &quejas);
        QCOMPARE(quejas, QString());
        QCOMPARE(leidas.size(), m.rowCount() + 1);
        // The model gives one row with all the columns, so for an .xls the cells of the
        // continuation sheet have to come back joined to those of the first.
        const QString distinta =
            diferencia(leidas, celdasEsperadas(m, columnas, extension == "xlsx"));
        QVERIFY2(distinta.isEmpty(), qPrintable(distinta));
    }

    // The .xlsx holds the 261 columns on one sheet, its bold titles frozen
    // above the rows; LibreOffice (where it is installed) reads every cell
    // as the grid shows it.
    void xlsx_unaHojaConTodasLasColumnas_LibreOfficeLeeLoMismo()
    {
        BaseDePrueba base;
        cargaCasos(base);
        const ExportaXls::Opciones o =
            opciones(Tipo::Biologicos, QStringLiteral("03"), QStringLiteral("03"));
        QTemporaryDir dir;
        const QString ruta = dir.filePath(QStringLiteral("casos.xlsx"));
        QCOMPARE(ExportaXls::exporta(DMcx->Zcx(), o, ruta), 200);
        // An .xlsx is a ZIP archive, and these four bytes open a ZIP's first entry. They show that
        // the extension alone made exporta choose the format.
        QCOMPARE(contenido(ruta).left(4), QByteArray("PK\x03\x04"));

        QString quejas;
        const QJsonArray hojas = leeLibroXlsx(ruta, &quejas);
        QCOMPARE(quejas, QString());
        QCOMPARE(hojas.size(), 1);
        const QJsonObject hoja = hojas[0].toObject();
        QCOMPARE(hoja["nombre"].toString(), QStringLiteral("Datos"));
        // A2 is the first cell that still scrolls, so only row 1, the titles, stays fixed.
        QCOMPARE(hoja["congelada"].toString(), QStringLiteral("A2"));
        const QJsonArray filas = hoja["filas"].toArray();
        QStringList titulos;
        for (const auto &t : filas[0].toArray())
            titulos << t.toString();
        QCOMPARE(titulos, Diccionario::columnasFisicasBiologicos());
        for (const auto &negrita : hoja["negritas"][0].toArray())
            QVERIFY(negrita.toBool());
        QVERIFY(!hoja["negritas"][1][0].toBool());
        // FECMOD is wide enough for its date, the counts narrower than a title.
        const QJsonArray anchos = hoja["anchos"].toArray();
        // Widths count characters: a date such as 02/04/2024 09:15:00 takes 19, and so does an ID
        // such as GRSSA000110-03-2024. The longest count, 9999999999, takes 10.
        QVERIFY(anchos[260].toDouble() >= 19);
        QVERIFY(anchos[0].toDouble() >= 19); // ID_UNIDAD
        QVERIFY(anchos[6].toDouble() < 12);  // VBC01

        // The skip comes after the checks made with the Python reader, so those run on machines
        // without LibreOffice too.
        if (QStandardPaths::findExecutable(QStringLiteral("soffice")).isEmpty())
            QSKIP("LibreOffice (soffice) no está instalado");
        const QList<QStringList> csv = segunLibreOffice(ruta, dir.path());
        ModeloFilas m;
        ExportaXls::carga(DMcx->Zcx(), o, m);
        QCOMPARE(csv.size(), 201);
        QCOMPARE(csv[0], Diccionario::columnasFisicasBiologicos());
        for (int r = 0; r < m.rowCount(); ++r) {
            QStringList esperada;
            for (int c = 0; c < m.columnCount(); ++c)
                esperada << m.texto(r, c);
            // Row 0 of the CSV holds the titles, hence the shift by one. The comparison is between
            // texts, so a zero in front or a changed date format would show up here.
            QCOMPARE(csv[r + 1], esperada);
        }
    }

    void conExtension_data()
    {
        QTest::addColumn<QString>("elegido");
        QTest::addColumn<QString>("ruta");
        QTest::newRow("sin extensión") << "/tmp/marzo"
                                       << "/tmp/marzo.xls";
        QTest::newRow("con extensión") << "/tmp/marzo.xls"
                                       << "/tmp/marzo.xls";
        // The extension is recognised whatever its letter case, and the path is returned as typed,
        // not turned into lower case or given a second .xls.
        QTest::newRow("otra extensión") << "/tmp/marzo.XLS"
                                        << "/tmp/marzo.XLS";
        // The dot belongs to the folder, so it must not be taken for the start of an extension;
        // only the last part of the path counts.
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

// Starts the tests with a QCoreApplication, so they need no display. The moc file is included
// below because the class with Q_OBJECT is declared in this source file and not in a header.
QTEST_GUILESS_MAIN(TstExportaXls)
#include "tst_exportaxls.moc"
