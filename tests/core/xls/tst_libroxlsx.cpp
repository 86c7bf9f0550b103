// The .xlsx writer, checked by reading its workbooks back with openpyxl;
// and the choice of the format by the file's name.

#include "archivosprueba.h"
#include "core/xls/libroxlsx.h"
#include "leelibro.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <clocale>

#ifdef Q_OS_UNIX
#include <csignal>
#include <sys/resource.h>
#endif

using virko::Celda;
using virko::Libro;
using virko::LibroXlsx;

namespace
{

// Gives C0, C1, C2 and so on, so a title read back tells which column it came from.
QStringList titulos(int n)
{
    QStringList t;
    for (int c = 0; c < n; ++c)
        t << QStringLiteral("C%1").arg(c);
    return t;
}

QJsonArray comoJson(const QStringList &l)
{
    QJsonArray a;
    for (const QString &s : l)
        a.append(s);
    return a;
}

// Hidden files are listed too, so a temporary file left behind under a hidden name would be
// noticed.
QStringList archivos(const QString &carpeta)
{
    return QDir(carpeta).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
}

} // namespace

class TstLibroXlsx : public QObject
{
    Q_OBJECT
private slots:
    void celdas_data();
    void celdas();
    void encabezadoYColumnasDeMas();
    void numerosConLaComaDecimalDelIdioma();
    void filasDeMas_fallaSinArchivo();
    void escrituraFallida_data();
    void escrituraFallida();
    void revisaXlsx_data();
    void revisaXlsx();
    void formatoPorNombre_data();
    void formatoPorNombre();

private:
    // One folder serves all the tests, so each uses file names or subfolders of its own.
    QTemporaryDir dir;
};

void TstLibroXlsx::celdas_data()
{
    QTest::addColumn<QVariant>("valor");
    QTest::addColumn<QJsonValue>("leido");

    const QString acentos = QStringLiteral("Jurisdicción Ñuñoa, pingüino ÁÉÍÓÚ");
    const QString ancho = QStringLiteral("Ω € 𝄞 señal");
    // 40000 characters are more than a cell takes: the row "texto cortado" expects the first
    // 32767.
    const QString largo(40000, u'x');
    // The character outside the basic plane takes two UTF-16 units, at positions 32766 and 32767.
    // A plain cut at 32767 units would keep half of it, so the row expects 32766, with the whole
    // pair left out.
    const QString par = QString(32766, u'a') + QStringLiteral("𝄞b");
    QTest::newRow("acentos y eñe") << QVariant(acentos) << QJsonValue(acentos);
    QTest::newRow("fuera de 8 bits") << QVariant(ancho) << QJsonValue(ancho);
    QTest::newRow("blancos a los lados") << QVariant(QStringLiteral(" 7 ")) << QJsonValue(" 7 ");
    QTest::newRow("marcas de XML")
        << QVariant(QStringLiteral("<a & \"b\">")) << QJsonValue("<a & \"b\">");
    QTest::newRow("entero") << QVariant(17) << QJsonValue(17.0);
    // The number does not fit in 32 bits, but a double holds it exactly, so nothing may be lost on
    // the way.
    QTest::newRow("entero largo") << QVariant(qint64(123456789012)) << QJsonValue(123456789012.0);
    QTest::newRow("decimal") << QVariant(2.75) << QJsonValue(2.75);
    QTest::newRow("negativo") << QVariant(-3) << QJsonValue(-3.0);
    QTest::newRow("no finito") << QVariant(qQNaN()) << QJsonValue("nan");
    QTest::newRow("nulo") << QVariant() << QJsonValue();
    // An empty text reads back just as a null value does: as an empty cell.
    QTest::newRow("texto vacío") << QVariant(QString()) << QJsonValue();
    // Text made of digits must stay text; as a number it would lose its zeros and read 7.
    QTest::newRow("cifras como texto") << QVariant(QStringLiteral("007")) << QJsonValue("007");
    // The 678 milliseconds are dropped and not rounded: 45.678 seconds read back as 45.
    QTest::newRow("fecha, al segundo")
        << QVariant(QDateTime(QDate(2024, 3, 15), QTime(8, 30, 45, 678)))
        << QJsonValue(
               QJsonObject{{"fecha", "15/03/2024 08:30:45"}, {"formato", "dd/mm/yyyy hh:mm:ss"}});
    QTest::newRow("fecha de antes de 1900, como texto")
        << QVariant(QDateTime(QDate(1899, 5, 1), QTime(12, 0)))
        << QJsonValue("01/05/1899 12:00:00");
    QTest::newRow("texto cortado") << QVariant(largo) << QJsonValue(largo.left(32767));
    QTest::newRow("corte sin partir un par") << QVariant(par) << QJsonValue(par.left(32766));
}

void TstLibroXlsx::celdas()
{
    QFETCH(QVariant, valor);
    QFETCH(QJsonValue, leido);
    const QStringList t{QStringLiteral("ID_UNIDAD"), QStringLiteral("Descripción")};
    // Every row writes the same file, so from the second one on the writer also replaces an
    // existing workbook.
    const QString ruta = dir.filePath(QStringLiteral("celdas.xlsx"));
    LibroXlsx libro(ruta, QStringLiteral("Datos"), t);
    libro.agregaFila({QStringLiteral("GRSSA000123-01-2024"), valor});
    QVERIFY2(libro.termina(), qPrintable(libro.error()));

    QString quejas;
    const QJsonArray hojas = leeLibroXlsx(ruta, &quejas);
    // Complaints are compared before the contents, so a failed reading shows its reason instead of
    // a missing sheet.
    QCOMPARE(quejas, QString());
    QCOMPARE(hojas.size(), 1);
    const QJsonObject hoja = hojas[0].toObject();
    QCOMPARE(hoja["nombre"].toString(), QStringLiteral("Datos"));
    // The pane is frozen at A2, which keeps row 1, the titles, in view.
    QCOMPARE(hoja["congelada"].toString(), QStringLiteral("A2"));
    QCOMPARE(hoja["negritas"][0].toArray(), (QJsonArray{true, true}));
    const QJsonArray filas = hoja["filas"].toArray();
    QCOMPARE(filas.size(), 2);
    QCOMPARE(filas[0].toArray(), comoJson(t));
    QCOMPARE(filas[1].toArray(), (QJsonArray{"GRSSA000123-01-2024", leido}));
}

// With a heading, the plain heading is row 1 and the bold titles row 2,
// frozen above the data; every column is on the one sheet, however many.
void TstLibroXlsx::encabezadoYColumnasDeMas()
{
    const QString texto = QStringLiteral("Avance de Captura - Jurisdicción TIERRA CALIENTE");
    const QStringList t = titulos(300);
    const QString ruta = dir.filePath(QStringLiteral("encabezado.xlsx"));
    // The sheet's name has a colon and brackets, which a spreadsheet does not allow there. Each
    // becomes an underscore: "Avance: [marzo]" reads back as "Avance_ _marzo_".
    auto libro = Libro::nuevo(ruta, QStringLiteral("Avance: [marzo]"), t, texto);
    QList<QList<QVariant>> filas;
    for (int r = 0; r < 40; ++r) {
        QList<QVariant> f{QStringLiteral("U%1").arg(r)};
        // About one cell in seven is left empty and the others hold a number that tells their
        // place: row 2, column 6 has 2006, while row 2, column 5 is empty because 2 + 5 is a
        // multiple of 7. A value moved by a gap would show.
        for (int c = 1; c < 300; ++c)
            f << ((r + c) % 7 == 0 ? QVariant() : QVariant(r * 1000 + c));
        filas << f;
        libro->agregaFila(f);
    }
    QVERIFY2(libro->termina(), qPrintable(libro->error()));

    QString quejas;
    const QJsonArray hojas = leeLibroXlsx(ruta, &quejas);
    QCOMPARE(quejas, QString());
    QCOMPARE(hojas.size(), 1);
    const QJsonObject hoja = hojas[0].toObject();
    QCOMPARE(hoja["nombre"].toString(), QStringLiteral("Avance_ _marzo_"));
    QCOMPARE(hoja["congelada"].toString(), QStringLiteral("A3"));
    QVERIFY(!hoja["negritas"][0][0].toBool());
    // The last of the 300 titles is checked, so the bold type must reach the end of the row.
    QVERIFY(hoja["negritas"][1][299].toBool());
    const QJsonArray leidas = hoja["filas"].toArray();
    // 40 rows of data, the heading and the titles.
    QCOMPARE(leidas.size(), 42);
    QCOMPARE(leidas[0][0].toString(), texto);
    QCOMPARE(leidas[1].toArray(), comoJson(t));
    for (int r = 0; r < 40; ++r) {
        QJsonArray esperada;
        // Integers become doubles before the comparison, since the numbers read back are JSON
        // numbers; empty values become JSON nulls.
        for (const QVariant &v : filas[r])
            esperada.append(
                QJsonValue::fromVariant(v.typeId() == QMetaType::Int ? QVariant(v.toDouble()) : v));
        QCOMPARE(leidas[r + 2].toArray(), esperada);
    }
}

// The library prints numbers with the C library, which follows the
// process's locale; under one whose decimal mark is a comma (es_ES) the
// workbook still holds numbers and dates a spreadsheet reads.
void TstLibroXlsx::numerosConLaComaDecimalDelIdioma()
{
#ifdef Q_OS_UNIX
    QTemporaryDir idiomas;
    QProcess localedef;
    // The locale is built in a temporary folder, so the test does not depend on the system having
    // es_ES installed. Without localedef it is skipped.
    localedef.start(QStringLiteral("localedef"),
                    {QStringLiteral("-i"), QStringLiteral("es_ES"), QStringLiteral("-f"),
                     QStringLiteral("UTF-8"), idiomas.filePath(QStringLiteral("es_ES.UTF-8"))});
    if (!localedef.waitForFinished(60000) || localedef.exitCode() != 0)
        QSKIP("no se pudo preparar el idioma es_ES (localedef)");
    // The C library looks for locales in LOCPATH, so this must be set before setlocale() asks for
    // es_ES.
    qputenv("LOCPATH", QFile::encodeName(idiomas.path()));
    // The QByteArray keeps a copy, because a later setlocale() may overwrite the text its pointer
    // leads to.
    const QByteArray antes = std::setlocale(LC_NUMERIC, nullptr);
    if (!std::setlocale(LC_NUMERIC, "es_ES.UTF-8"))
        QSKIP("el idioma es_ES no se pudo poner");
    char coma[16];
    // A number printed under the new locale is kept as proof. Without it the test could pass with
    // the decimal point still in use.
    std::snprintf(coma, sizeof coma, "%.2f", 2.75);

    const QString ruta = dir.filePath(QStringLiteral("idioma.xlsx"));
    LibroXlsx libro(ruta, QStringLiteral("Datos"), titulos(2));
    libro.agregaFila({2.75, QDateTime(QDate(2024, 3, 15), QTime(8, 30, 45))});
    const bool escrito = libro.termina();
    // The locale goes back before any check, because a failed QCOMPARE leaves the function at once
    // and the following tests would run with the comma.
    std::setlocale(LC_NUMERIC, antes.constData());
    qunsetenv("LOCPATH");
    QCOMPARE(QByteArray(coma), QByteArray("2,75")); // the locale did take the comma
    QVERIFY2(escrito, qPrintable(libro.error()));
    QString quejas;
    const QJsonArray hojas = leeLibroXlsx(ruta, &quejas);
    QCOMPARE(quejas, QString());
    QCOMPARE(hojas[0]["filas"][1].toArray(),
             (QJsonArray{2.75, QJsonObject{{"fecha", "15/03/2024 08:30:45"},
                                           {"formato", "dd/mm/yyyy hh:mm:ss"}}}));
    QVERIFY(hojas[0]["anchos"][0].toDouble() > 5); // written as a number, too
#else
    QSKIP("solo en Unix");
#endif
}

// A sheet holds 1,048,576 rows, titles included: a row more fails the
// workbook instead of leaving rows out, and nothing is written.
void TstLibroXlsx::filasDeMas_fallaSinArchivo()
{
    const QString carpeta = dir.filePath(QStringLiteral("filas"));
    QVERIFY(QDir().mkpath(carpeta));
    const QString ruta = QDir(carpeta).filePath(QStringLiteral("filas.xlsx"));
    LibroXlsx libro(ruta, QStringLiteral("Datos"), titulos(1));
    // One cell is built once and passed by pointer, which spares making a list of values for each
    // of a million rows.
    const Celda uno = Celda::deNumero(1);
    // The title takes one row, so maxFilasHoja rows of data are one too many. The failure is asked
    // for at the end, through termina().
    for (int r = 0; r < LibroXlsx::maxFilasHoja; ++r)
        libro.agregaFila(&uno, 1);
    QVERIFY(!libro.termina());
    QCOMPARE(libro.error(),
             QStringLiteral("No se pudo escribir el archivo %1: el libro tiene más filas de las "
                            "1048575 que admite una hoja")
                 .arg(ruta));
    QCOMPARE(archivos(carpeta), QStringList());
}

void TstLibroXlsx::escrituraFallida_data()
{
    QTest::addColumn<QString>("caso");
    QTest::newRow("carpeta inexistente") << QStringLiteral("inexistente");
    QTest::newRow("la carpeta desaparece") << QStringLiteral("desaparece");
#ifdef Q_OS_UNIX
    QTest::newRow("disco lleno") << QStringLiteral("lleno");
#endif
}

// A failed write reports why, leaves no partial file and keeps the earlier
// one. With a full disk the library's own temporary files are cut short and
// it says nothing: the reading back of the workbook finds it incomplete.
void TstLibroXlsx::escrituraFallida()
{
    QFETCH(QString, caso);
    // Each case has a folder named after it, so removing it does not touch the files of the other
    // tests.
    const QString carpeta = dir.filePath(caso);
    QVERIFY(QDir().mkpath(carpeta));
    const QString ruta = QDir(carpeta).filePath(QStringLiteral("libro.xlsx"));
    const QByteArray anterior("un libro anterior");
    {
        QFile f(ruta);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(anterior);
    }
    // In this case the folder is gone before the workbook is constructed; in "desaparece" it goes
    // after the rows are added and before termina().
    if (caso == QLatin1String("inexistente"))
        QVERIFY(QDir(carpeta).removeRecursively());
    LibroXlsx libro(ruta, QStringLiteral("Datos"), titulos(20));
    // Sixty thousand cells, so that the written parts outgrow the 64 KiB limit of the full disk
    // case.
    for (int r = 0; r < 3000; ++r) {
        QList<QVariant> f{QStringLiteral("U%1").arg(r)};
        for (int c = 1; c < 20; ++c)
            f.append(r * c);
        libro.agregaFila(f);
    }
    bool escrito = false;
    if (caso == QLatin1String("inexistente")) {
        escrito = libro.termina();
        // The writer must not create the missing folder again to get its file written.
        QVERIFY(!QFileInfo::exists(carpeta));
    } else if (caso == QLatin1String("desaparece")) {
        QVERIFY(QDir(carpeta).removeRecursively());
        escrito = libro.termina();
        QVERIFY(!QFileInfo::exists(carpeta));
    } else {
#ifdef Q_OS_UNIX
        // Files may grow to 64 KiB only: even root's writes then fail.
        rlimit antes{};
        getrlimit(RLIMIT_FSIZE, &antes);
        rlimit limite = antes;
        // Only the soft limit is lowered. The hard one stays as it was, so the process may raise
        // its limit again afterwards.
        limite.rlim_cur = 64 * 1024;
        // Going over the limit sends SIGXFSZ, which ends the process by default. Ignored, it lets
        // the write fail with an error instead.
        const auto senal = std::signal(SIGXFSZ, SIG_IGN);
        setrlimit(RLIMIT_FSIZE, &limite);
        escrito = libro.termina();
        // The limit and the signal are restored before the checks, which may leave the function,
        // so later tests can write files of any size.
        setrlimit(RLIMIT_FSIZE, &antes);
        std::signal(SIGXFSZ, senal);
#endif
        // Exactly one file, with its earlier bytes: neither a partial workbook nor a temporary
        // file has stayed in the folder.
        QCOMPARE(archivos(carpeta), QStringList{QStringLiteral("libro.xlsx")});
        QCOMPARE(lee(ruta), anterior);
        QVERIFY2(libro.error().contains(QStringLiteral("el libro quedó incompleto")),
                 qPrintable(libro.error()));
    }
    QVERIFY(!escrito);
    QVERIFY2(libro.error().startsWith(QStringLiteral("No se pudo escribir el archivo ") + ruta +
                                      QStringLiteral(": ")),
             qPrintable(libro.error()));
}

// A workbook is whole only when every part inflates to its size and
// checksum and its XML is closed: a zip that is itself sound but holds a
// sheet cut short is refused too.
void TstLibroXlsx::revisaXlsx_data()
{
    QTest::addColumn<QString>("dano");
    QTest::addColumn<QString>("parte"); // named in the reason; "" for the directory
    QTest::newRow("entero") << ""
                            << "";
    QTest::newRow("cortado a la mitad") << "mitad"
                                        << "le falta el directorio";
    QTest::newRow("hoja sin terminar, en un zip sano")
        << "hoja"
        << "la parte xl/worksheets/sheet1.xml no está entera";
    QTest::newRow("bytes cambiados en la hoja")
        << "bytes"
        << "la parte xl/worksheets/sheet1.xml no está entera";
}

void TstLibroXlsx::revisaXlsx()
{
    QFETCH(QString, dano);
    QFETCH(QString, parte);
    const QString ruta = dir.filePath(QStringLiteral("revisado-%1.xlsx").arg(dano));
    LibroXlsx libro(ruta, QStringLiteral("Datos"), titulos(5));
    for (int r = 0; r < 2000; ++r)
        libro.agregaFila({QStringLiteral("U%1").arg(r), r, r * 2, QStringLiteral("x"), r % 7});
    QVERIFY2(libro.termina(), qPrintable(libro.error()));
    // The workbook is sound before it is damaged, so a refusal further down can only come from the
    // damage.
    QCOMPARE(virko::revisaXlsx(ruta), QString());
    if (dano == QLatin1String("mitad")) {
        QFile f(ruta);
        // A zip keeps its directory at the end, so cutting off the second half takes it away.
        QVERIFY(f.resize(f.size() / 2));
    } else if (dano == QLatin1String("hoja")) {
        QProcess python;
        // The script writes the zip anew with only the first half of the sheet. Sizes and
        // checksums then agree with the shortened part, and only its unclosed XML gives it away.
        python.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QStringLiteral(R"(
import sys, zipfile
partes = {}
with zipfile.ZipFile(sys.argv[1]) as z:
    for n in z.namelist(): partes[n] = z.read(n)
hoja = 'xl/worksheets/sheet1.xml'
partes[hoja] = partes[hoja][:len(partes[hoja]) // 2]
with zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED) as z:
    for n, d in partes.items(): z.writestr(n, d)
)"),
                                                          ruta});
        QVERIFY(python.waitForFinished(60000) && python.exitCode() == 0);
    } else if (dano == QLatin1String("bytes")) {
        // In the middle of the sheet's compressed data, the largest part.
        QFile f(ruta);
        QVERIFY(f.open(QIODevice::ReadWrite));
        QByteArray datos = f.readAll();
        // The first appearance of the name is in the part's own header, just before its data; the
        // directory repeats it near the end of the file.
        const qsizetype hoja = datos.indexOf("xl/worksheets/sheet1.xml");
        QVERIFY(hoja > 0);
        for (int i = 0; i < 16; ++i)
            datos[hoja + 600 + i] = char(~datos[hoja + 600 + i]);
        // Reading left the position at the end, and the changed bytes must go over the old ones,
        // with the same length.
        QVERIFY(f.seek(0));
        QCOMPARE(f.write(datos), datos.size());
    }
    const QString razon = virko::revisaXlsx(ruta);
    if (parte.isEmpty())
        QCOMPARE(razon, QString());
    else
        QVERIFY2(razon.startsWith(QStringLiteral("el libro quedó incompleto (%1)").arg(parte)),
                 qPrintable(razon));
}

// ".xlsx" in any letter case gives an .xlsx; any other name an .xls.
void TstLibroXlsx::formatoPorNombre_data()
{
    QTest::addColumn<QString>("nombre");
    QTest::addColumn<bool>("xlsx");
    QTest::newRow(".xlsx") << "libro.xlsx" << true;
    QTest::newRow(".XLSX") << "LIBRO.XLSX" << true;
    QTest::newRow(".xls") << "libro.xls" << false;
    // Only the last extension counts: libro.xls.xlsx is an .xlsx, and libro.xlsx.xls is not.
    QTest::newRow(".xls.xlsx") << "libro.xls.xlsx" << true;
    QTest::newRow(".xlsx.xls") << "libro.xlsx.xls" << false;
    QTest::newRow("otra extensión") << "libro.ods" << false;
}

void TstLibroXlsx::formatoPorNombre()
{
    QFETCH(QString, nombre);
    QFETCH(bool, xlsx);
    QCOMPARE(Libro::formatoDe(nombre) == Libro::Formato::Xlsx, xlsx);
    const QString ruta = dir.filePath(nombre);
    auto libro = Libro::nuevo(ruta, QStringLiteral("Datos"), titulos(2));
    libro->agregaFila({QStringLiteral("U1"), 5});
    QVERIFY2(libro->termina(), qPrintable(libro->error()));
    // The first four bytes show the format really written, whatever the name says: a zip's mark
    // for .xlsx and another one for .xls.
    QCOMPARE(lee(ruta).left(4), xlsx ? QByteArray("PK\x03\x04") : QByteArray("\xD0\xCF\x11\xE0"));
    QFile::remove(ruta);
}

QTEST_GUILESS_MAIN(TstLibroXlsx)
#include "tst_libroxlsx.moc"
