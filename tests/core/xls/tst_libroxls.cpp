// The .xls writer, checked by reading its workbooks back with xlrd.

#include "core/xls/libroxls.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>

#ifdef Q_OS_UNIX
#include <csignal>
#include <sys/resource.h>
#endif

using virko::LibroXls;

namespace
{

// Prints the workbook as JSON: sheets with their size and cells (all rows, or
// only the first three and last two), the bold flags of the first two rows, the
// longest record of the stream, whether the SST breaks a string the way Excel
// does not allow, and the DIFAT sector count of the header. Any
// complaint of xlrd goes to stderr, which must stay empty.
const char *const lector = R"(
import sys, json, hashlib, xlrd
from xlrd import compdoc
ruta, modo = sys.argv[1], sys.argv[2]
datos = open(ruta, 'rb').read()
libro = xlrd.open_workbook(ruta, logfile=sys.stderr, formatting_info=True)
flujo = compdoc.CompDoc(datos, logfile=sys.stderr).get_named_stream('Workbook')
def entero(b):
    return int.from_bytes(b, 'little')
registros, pos = [], 0
while pos + 4 <= len(flujo):
    n = entero(flujo[pos + 2:pos + 4])
    registros.append((entero(flujo[pos:pos + 2]), flujo[pos + 4:pos + 4 + n]))
    pos += 4 + n
mayor = max(len(d) for _, d in registros)
def sst_partido():
    # Walks the SST strictly: a string's header must share its record with its
    # first character, and every continued string restarts with its flags.
    i = next(k for k, (r, _) in enumerate(registros) if r == 0xFC)
    partes = [registros[i][1]]
    while registros[i + len(partes)][0] == 0x3C:
        partes.append(registros[i + len(partes)][1])
    p, off = 0, 8
    for _ in range(entero(partes[0][4:8])):
        if off == len(partes[p]):
            p, off = p + 1, 0
        d = partes[p]
        n, ancho = entero(d[off:off + 2]), 2 if d[off + 2] & 1 else 1
        if off + 3 + (ancho if n else 0) > len(d):
            return True
        off += 3
        while n:
            caben = min(n, (len(d) - off) // ancho)
            off, n = off + caben * ancho, n - caben
            if n:
                p, d = p + 1, partes[p + 1]
                off, ancho = 1, 2 if d[0] & 1 else 1
    return (p, off) != (len(partes) - 1, len(partes[-1]))
def valor(c):
    if c.ctype == xlrd.XL_CELL_TEXT:
        if len(c.value) > 1000:
            return {'largo': len(c.value),
                    'sha1': hashlib.sha1(c.value.encode('utf-16-le')).hexdigest()}
        return c.value
    if c.ctype == xlrd.XL_CELL_NUMBER:
        return c.value
    if c.ctype == xlrd.XL_CELL_EMPTY:
        return None
    return {'tipo': c.ctype}
hojas = []
for h in libro.sheets():
    filas = range(h.nrows) if modo == 'todo' else \
        sorted({0, 1, 2, h.nrows - 2, h.nrows - 1} & set(range(h.nrows)))
    def negritas(r):
        return [libro.font_list[libro.xf_list[c.xf_index].font_index].bold == 1
                for c in h.row(r)] if h.nrows > r else []
    hojas.append({'nombre': h.name, 'filas': h.nrows, 'columnas': h.ncols,
                  'celdas': {str(r): [valor(c) for c in h.row(r)] for r in filas},
                  'negritas': negritas(0), 'negritas1': negritas(1)})
print(json.dumps({'hojas': hojas, 'mayorRegistro': mayor, 'sstPartido': sst_partido(),
                  'difat': entero(datos[72:76])}))
)";

// Runs the script above on the workbook and returns what it printed. When the reader fails or
// complains the result is an empty object, so a caller sees zero sheets or rows and its comparison
// fails there.
QJsonObject lee(const QString &ruta, const QString &modo = QStringLiteral("todo"))
{
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"),
                 {QStringLiteral("-c"), QString::fromUtf8(lector), ruta, modo});
    // The limit is five minutes, since the large workbooks hold more than 65,000 rows.
    if (!python.waitForFinished(300000))
        qWarning("xlrd no terminó");
    const QByteArray quejas = python.readAllStandardError();
    // Text on stderr counts as failure even with exit code 0, because xlrd can report a damaged
    // structure there and still open the book.
    if (!quejas.isEmpty() || python.exitCode() != 0) {
        qWarning("xlrd: %s", quejas.constData());
        return {};
    }
    return QJsonDocument::fromJson(python.readAllStandardOutput()).object();
}

// A cell as the reader prints it.
QJsonValue comoLeida(const QVariant &v)
{
    // An invalid variant is a blank cell, which the script prints as None and JSON carries as
    // null.
    if (v.isNull())
        return QJsonValue::Null;
    // What is not a QString is taken as a number. xlrd returns floats, so int, qint64 and double
    // all become doubles here, and 17 matches 17.0.
    if (v.typeId() != QMetaType::QString)
        return v.toDouble();
    const QString s = v.toString();
    // This threshold must stay equal to the one in the script's valor(), or one side would give
    // the text and the other its digest.
    if (s.size() <= 1000)
        return s;
    // The digest covers the UTF-16 bytes, two per code unit, to match 'utf-16-le' in the script.
    // Lengths agree only while a long text has no surrogate pairs: Python counts such a pair as
    // one character and QString as two.
    const QByteArray utf16(reinterpret_cast<const char *>(s.utf16()), s.size() * 2);
    return QJsonObject{
        {QStringLiteral("largo"), s.size()},
        {QStringLiteral("sha1"),
         QString::fromLatin1(QCryptographicHash::hash(utf16, QCryptographicHash::Sha1).toHex())}};
}

// A row as the reader prints it: as wide as the sheet, blanks as null.
QByteArray fila(const QList<QVariant> &valores, qsizetype columnas)
{
    // Rows are compared as compact JSON text, so a failed QCOMPARE prints both rows in readable
    // form.
    QJsonArray a;
    for (const QVariant &v : valores)
        a.append(comoLeida(v));
    // Pads only; a row longer than the sheet keeps its extra values and so fails the comparison.
    while (a.size() < columnas)
        a.append(QJsonValue::Null);
    return QJsonDocument(a).toJson(QJsonDocument::Compact);
}

// r counts sheet rows, with 0 the topmost. A row the script did not print comes out as "[]", which
// differs from any expected row that has columns.
QByteArray filaLeida(const QJsonObject &hoja, int r)
{
    const QJsonValue celdas = hoja[QStringLiteral("celdas")][QString::number(r)];
    return QJsonDocument(celdas.toArray()).toJson(QJsonDocument::Compact);
}

QList<QVariant> comoValores(const QStringList &textos)
{
    return {textos.cbegin(), textos.cend()};
}

// Each number is the column's position counted from 1: titulos(3) gives ID_UNIDAD, Columna 2,
// Columna 3. A title on a continuation sheet therefore tells which column it came from.
QStringList titulos(int n)
{
    QStringList t{QStringLiteral("ID_UNIDAD")};
    for (int c = 2; c <= n; ++c)
        t.append(QStringLiteral("Columna %1").arg(c));
    return t;
}

// Keeps bare file names, so the check does not depend on where the temporary folder lies.
QStringList listado(const QFileInfoList &archivos)
{
    QStringList nombres;
    for (const QFileInfo &f : archivos)
        nombres.append(f.fileName());
    return nombres;
}

} // namespace

// Each test builds a LibroXls, saves it in the shared folder and compares what lee() returns with
// the values it put in. The _data slots feed rows to the test of the same name.
class TstLibroXls : public QObject
{
    Q_OBJECT

private slots:
    void celdas_data();
    void celdas();
    void tablaDeTextos();
    void textosLargos();
    void columnasDeMas();
    void filasYColumnasDeMas();
    void encabezado();
    void escrituraFallida_data();
    void escrituraFallida();

private:
    // Shared by the tests, each of which uses its own file or subfolder name; the folder goes away
    // with this object.
    QTemporaryDir dir;
};

// Pairs a value given to the writer with the one expected from the reader. They differ where the
// writer cuts, converts or drops something.
void TstLibroXls::celdas_data()
{
    QTest::addColumn<QVariant>("valor");
    QTest::addColumn<QVariant>("leido");

    const QString acentos = QStringLiteral("Jurisdicción Ñuñoa, pingüino ÁÉÍÓÚ");
    // Ω and € do not fit in 8 bits, and 𝄞 takes two UTF-16 units, so this text needs the wide form
    // of a string.
    const QString ancho = QStringLiteral("Ω € 𝄞 señal");
    const QString largo(40000, u'x');
    // The pair's first half falls on the last unit allowed and its second half just past it. A
    // plain cut would leave half a character, so the expected text is one unit shorter than the
    // limit.
    const QString par = QString(LibroXls::maxCaracteresCelda - 1, u'a') + QStringLiteral("𝄞b");
    QTest::newRow("acentos y eñe") << QVariant(acentos) << QVariant(acentos);
    QTest::newRow("fuera de 8 bits") << QVariant(ancho) << QVariant(ancho);
    QTest::newRow("entero") << QVariant(17) << QVariant(17.0);
    // Too large for 32 bits but below 2^53, so a double holds it exactly.
    QTest::newRow("entero largo") << QVariant(qint64(123456789012)) << QVariant(123456789012.0);
    QTest::newRow("decimal") << QVariant(2.75) << QVariant(2.75);
    QTest::newRow("nulo") << QVariant() << QVariant();
    // An empty text is expected back as an empty cell, not as a text cell with no characters.
    QTest::newRow("texto vacío") << QVariant(QString()) << QVariant();
    // The variant's type decides the kind of cell: digits in a QString stay text unless
    // celdaNumericaSiEsEntero converts them first, as in the next row.
    QTest::newRow("cifras como texto")
        << QVariant(QStringLiteral("17")) << QVariant(QStringLiteral("17"));
    QTest::newRow("cifras a número")
        << LibroXls::celdaNumericaSiEsEntero(QStringLiteral("17")) << QVariant(17.0);
    // As a number 007 would lose its zeros, so the conversion has to leave it as text.
    QTest::newRow("ceros a la izquierda")
        << LibroXls::celdaNumericaSiEsEntero(QStringLiteral("007"))
        << QVariant(QStringLiteral("007"));
    // NaN comes back as the text "nan", not as a number cell.
    QTest::newRow("no finito") << QVariant(qQNaN()) << QVariant(QStringLiteral("nan"));
    QTest::newRow("texto cortado")
        << QVariant(largo) << QVariant(largo.left(LibroXls::maxCaracteresCelda));
    QTest::newRow("corte sin partir un par")
        << QVariant(par) << QVariant(par.left(LibroXls::maxCaracteresCelda - 1));
}

// The key goes in the first column and the value under test in the second. The same file is
// overwritten for each data row.
void TstLibroXls::celdas()
{
    QFETCH(QVariant, valor);
    QFETCH(QVariant, leido);
    const QStringList t{QStringLiteral("ID_UNIDAD"), QStringLiteral("Descripción")};
    LibroXls libro(QStringLiteral("Datos"), t);
    libro.agregaFila({QStringLiteral("GRSSA000123-01-2024"), valor});
    const QString ruta = dir.filePath(QStringLiteral("celdas.xls"));
    QVERIFY2(libro.guarda(ruta), qPrintable(libro.error()));

    const QJsonObject leidos = lee(ruta);
    const QJsonArray hojas = leidos[QStringLiteral("hojas")].toArray();
    QCOMPARE(hojas.size(), 1);
    const QJsonObject hoja = hojas[0].toObject();
    QCOMPARE(hoja[QStringLiteral("nombre")].toString(), QStringLiteral("Datos"));
    QCOMPARE(hoja[QStringLiteral("filas")].toInt(), 2);
    QCOMPARE(filaLeida(hoja, 0), fila(comoValores(t), 2));
    QCOMPARE(hoja[QStringLiteral("negritas")].toArray(), (QJsonArray{true, true}));
    // The two titles make the sheet two columns wide, so a blank value still shows as a null in
    // second place.
    QCOMPARE(filaLeida(hoja, 1), fila({QStringLiteral("GRSSA000123-01-2024"), leido}, 2));
}

// Thousands of distinct texts of many lengths and both widths cross ~100
// CONTINUE boundaries. The length formula is chosen so that (texts being laid
// out in order of first use) strings of either width also meet a record with
// room for their header but not for their first character.
void TstLibroXls::tablaDeTextos()
{
    LibroXls libro(QStringLiteral("Datos"), titulos(2));
    QList<QList<QVariant>> filas;
    for (int i = 0; i < 3000; ++i) {
        // The leading number makes each text distinct, so the shared string table cannot merge
        // them.
        QString s = QStringLiteral("%1 ").arg(i);
        // A single Ω makes the whole string two bytes per character, while "aé" fits in one. Every
        // third text is wide, so both widths meet the record boundaries.
        const QString relleno = i % 3 == 0 ? QStringLiteral("Ωñ") : QStringLiteral("aé");
        while (s.size() < (i * 37) % 398)
            s += relleno;
        // Lengths jump about instead of growing evenly. For i = 10 the target is 370, and pairs
        // added to "10 " stop at 371; for i = 11 it is 407 % 398 = 9, reached exactly.
        filas.append({QStringLiteral("U%1").arg(i), s});
        libro.agregaFila(filas.back());
    }
    const QString ruta = dir.filePath(QStringLiteral("textos.xls"));
    QVERIFY2(libro.guarda(ruta), qPrintable(libro.error()));

    const QJsonObject leidos = lee(ruta);
    // 8224 bytes is the most data a BIFF8 record may carry; longer content has to go on in
    // CONTINUE records.
    QVERIFY(leidos[QStringLiteral("mayorRegistro")].toInt() <= 8224);
    // The default of true makes a missing answer count as a broken table, so an empty result from
    // lee() fails here.
    QCOMPARE(leidos[QStringLiteral("sstPartido")].toBool(true), false);
    const QJsonObject hoja = leidos[QStringLiteral("hojas")][0].toObject();
    QCOMPARE(hoja[QStringLiteral("filas")].toInt(), 3001);
    for (int i = 0; i < 3000; ++i)
        QCOMPARE(filaLeida(hoja, i + 1), fila(filas[i], 2));
}

// Texts at Excel's limit make a stream past 109 FAT sectors: the header's
// DIFAT list is not enough and DIFAT sectors follow.
void TstLibroXls::textosLargos()
{
    // There are 18 × 9 = 162 long texts, half of them at one byte per character and half at two:
    // 81 × 32,767 × 3 is about 8.0 MB. With 512-byte sectors, 109 FAT sectors map 109 × 128 × 512
    // bytes, about 7.1 MB.
    LibroXls libro(QStringLiteral("Datos"), titulos(10));
    QList<QList<QVariant>> filas;
    for (int r = 0; r < 18; ++r) {
        QList<QVariant> f{QStringLiteral("U%1").arg(r)};
        for (int c = 1; c < 10; ++c) {
            const QChar relleno = (r + c) % 2 ? QChar(u'ñ') : QChar(u'Ω');
            // The prefix keeps the texts distinct and pushes each one past the limit, so the
            // writer has to cut them too.
            f.append(QString(QStringLiteral("%1-%2 ").arg(r).arg(c) +
                             QString(LibroXls::maxCaracteresCelda, relleno)));
        }
        filas.append(f);
        libro.agregaFila(f);
    }
    const QString ruta = dir.filePath(QStringLiteral("largos.xls"));
    QVERIFY2(libro.guarda(ruta), qPrintable(libro.error()));

    const QJsonObject leidos = lee(ruta);
    QVERIFY(leidos[QStringLiteral("difat")].toInt() > 0);
    QVERIFY(leidos[QStringLiteral("mayorRegistro")].toInt() <= 8224);
    QCOMPARE(leidos[QStringLiteral("sstPartido")].toBool(true), false);
    const QJsonObject hoja = leidos[QStringLiteral("hojas")][0].toObject();
    for (int r = 0; r < 18; ++r) {
        // The rows were handed over whole; the expected values are cut only now, to the length the
        // writer keeps.
        for (int c = 1; c < 10; ++c)
            filas[r][c] = filas[r][c].toString().left(LibroXls::maxCaracteresCelda);
        QCOMPARE(filaLeida(hoja, r + 1), fila(filas[r], 10));
    }
}

// The real export: 261 columns. "Datos (2)" repeats the key, then 257..261.
// The cells mix every kind of record the writer emits.
void TstLibroXls::columnasDeMas()
{
    const QStringList t = titulos(261);
    LibroXls libro(QStringLiteral("Datos"), t);
    QList<QList<QVariant>> filas;
    for (int r = 0; r < 40; ++r) {
        // The number is padded to six digits: r = 7 gives GRSSA000007-01-2024.
        QList<QVariant> f{QStringLiteral("GRSSA%1-01-2024").arg(r, 6, 10, QLatin1Char('0'))};
        // Runs of whole numbers (one MULRK), lone ones (RK), the edges of the
        // RK range, and values it cannot hold (NUMBER), between texts and blanks.
        const QList<QVariant> bordes{536870911, -536870912, 536870912};
        // Column 1 takes the edges in turn. 536870911 is 2^29 - 1 and -536870912 is -2^29, the
        // ends of RK's 30-bit signed integer, and 536870912 is one past them.
        for (int c = 1; c < 261; ++c) {
            // The order of the tests matters, as the first match wins. Blanks come first and move
            // one column left on each row, breaking the runs of numbers in different places; in
            // row 6 the blank takes the place of the edge value in column 1.
            if ((r + c) % 7 == 0)
                f.append(QVariant());
            else if (c == 1)
                f.append(bordes[r % 3]);
            else if (c % 5 == 0)
                f.append(QStringLiteral("v%1").arg((r * c) % 50));
            else if (c % 11 == 0)
                f.append(r + 0.25);
            else if (c % 13 == 0)
                f.append((qint64(r) << 31) + c);
            else
                f.append(c % 2 ? r * 1000 + c : -(r * 1000 + c));
        }
        filas.append(f);
        libro.agregaFila(f);
    }
    const QString ruta = dir.filePath(QStringLiteral("columnas.xls"));
    QVERIFY2(libro.guarda(ruta), qPrintable(libro.error()));
    QCOMPARE(libro.nombresHojas(),
             (QStringList{QStringLiteral("Datos"), QStringLiteral("Datos (2)")}));

    const QJsonArray hojas = lee(ruta)[QStringLiteral("hojas")].toArray();
    QCOMPARE(hojas.size(), 2);
    const QJsonObject datos = hojas[0].toObject(), resto = hojas[1].toObject();
    QCOMPARE(datos[QStringLiteral("nombre")].toString(), QStringLiteral("Datos"));
    QCOMPARE(resto[QStringLiteral("nombre")].toString(), QStringLiteral("Datos (2)"));
    QCOMPARE(datos[QStringLiteral("columnas")].toInt(), 256);
    // The repeated key plus columns 257 to 261 make six.
    QCOMPARE(resto[QStringLiteral("columnas")].toInt(), 6);
    QCOMPARE(resto[QStringLiteral("filas")].toInt(), 41);
    // Builds the row expected on the continuation sheet: index 0 is the key, and index 256 is the
    // first column that did not fit.
    const auto continuacion = [](const QList<QVariant> &f) { return f.mid(0, 1) + f.mid(256); };
    QCOMPARE(filaLeida(datos, 0), fila(comoValores(t.mid(0, 256)), 256));
    QCOMPARE(filaLeida(resto, 0), fila(continuacion(comoValores(t)), 6));
    for (int r = 0; r < 40; ++r) {
        QCOMPARE(filaLeida(datos, r + 1), fila(filas[r].mid(0, 256), 256));
        QCOMPARE(filaLeida(resto, r + 1), fila(continuacion(filas[r]), 6));
    }
}

// Past 65,535 data rows a new band of sheets begins, each with its titles;
// with 258 columns every band has its column continuation too.
void TstLibroXls::filasYColumnasDeMas()
{
    const QStringList t = titulos(258);
    LibroXls libro(QStringLiteral("Datos"), t);
    // Two rows more than one band holds, so the second band has a first and a last data row that
    // differ.
    const int n = LibroXls::maxFilasDatosHoja + 2;
    // Rows are made on demand from their number, both to write and to check, so 65,537 wide rows
    // need not be kept. Index 256 stays blank, which puts a null between the key and "fin" on the
    // continuation sheets.
    const auto valores = [](int r) {
        QList<QVariant> f(258);
        f[0] = QStringLiteral("U%1").arg(r);
        f[1] = r;
        f[257] = QStringLiteral("fin %1").arg(r % 100);
        return f;
    };
    for (int r = 0; r < n; ++r)
        libro.agregaFila(valores(r));
    const QString ruta = dir.filePath(QStringLiteral("filas.xls"));
    QVERIFY2(libro.guarda(ruta), qPrintable(libro.error()));

    // This mode prints only rows 0, 1, 2 and the last two, enough to check the edges of each sheet
    // without a huge JSON.
    const QJsonArray hojas =
        lee(ruta, QStringLiteral("extremos"))[QStringLiteral("hojas")].toArray();
    QCOMPARE(hojas.size(), 4);
    const QStringList nombres{QStringLiteral("Datos"), QStringLiteral("Datos (2)"),
                              QStringLiteral("Datos (3)"), QStringLiteral("Datos (4)")};
    const auto continuacion = [](const QList<QVariant> &f) { return f.mid(0, 1) + f.mid(256); };
    for (int i = 0; i < 4; ++i) {
        const QJsonObject hoja = hojas[i].toObject();
        // Sheets go band by band, left part first: 0 and 1 hold the first 65,535 rows, 2 and 3 the
        // remaining two.
        const bool primeras = i < 2, izquierda = i % 2 == 0;
        const int columnas = izquierda ? 256 : 3;
        const auto parte = [&](const QList<QVariant> &f) {
            return izquierda ? f.mid(0, 256) : continuacion(f);
        };
        QCOMPARE(hoja[QStringLiteral("nombre")].toString(), nombres[i]);
        QCOMPARE(hoja[QStringLiteral("filas")].toInt(), primeras ? 65536 : 3);
        QCOMPARE(filaLeida(hoja, 0), fila(parte(comoValores(t)), columnas));
        const int primera = primeras ? 0 : LibroXls::maxFilasDatosHoja;
        const int ultimaHoja = hoja[QStringLiteral("filas")].toInt() - 1;
        QCOMPARE(filaLeida(hoja, 1), fila(parte(valores(primera)), columnas));
        // Sheet row 0 has the titles, so sheet row k holds data row primera + k - 1. That is
        // 65,534 at the end of the first band and 65,535 + 2 - 1 = 65,536 at the end of the
        // second.
        QCOMPARE(filaLeida(hoja, ultimaHoja),
                 fila(parte(valores(primera + ultimaHoja - 1)), columnas));
    }
}

// A heading is a plain row above the bold titles of every sheet, and takes
// one data row from each.
void TstLibroXls::encabezado()
{
    const QString texto = QStringLiteral("Avance de Captura - Jurisdicción TIERRA CALIENTE");
    const QStringList t{QStringLiteral("CLUES"), QStringLiteral("Dosis")};
    LibroXls libro(QStringLiteral("Avance"), t, texto);
    QCOMPARE(libro.filasDatosHoja(), LibroXls::maxFilasDatosHoja - 1);
    // One row more than fits under a heading, so the second sheet gets a single data row.
    const int n = libro.filasDatosHoja() + 1;
    for (int r = 0; r < n; ++r)
        libro.agregaFila({QStringLiteral("U%1").arg(r), r});
    const QString ruta = dir.filePath(QStringLiteral("encabezado.xls"));
    QVERIFY2(libro.guarda(ruta), qPrintable(libro.error()));

    const QJsonArray hojas =
        lee(ruta, QStringLiteral("extremos"))[QStringLiteral("hojas")].toArray();
    QCOMPARE(hojas.size(), 2);
    for (int i = 0; i < 2; ++i) {
        const QJsonObject hoja = hojas[i].toObject();
        // The first sheet is full: heading, titles and 65,534 data rows. The second has heading,
        // titles and one row.
        QCOMPARE(hoja[QStringLiteral("filas")].toInt(), i == 0 ? 65536 : 3);
        // The heading fills only the first cell; the second is expected blank.
        QCOMPARE(filaLeida(hoja, 0), fila({texto}, 2));
        QCOMPARE(hoja[QStringLiteral("negritas")].toArray().at(0), QJsonValue(false));
        QCOMPARE(filaLeida(hoja, 1), fila(comoValores(t), 2));
        QCOMPARE(hoja[QStringLiteral("negritas1")].toArray(), (QJsonArray{true, true}));
        const int primera = i == 0 ? 0 : n - 1;
        QCOMPARE(filaLeida(hoja, 2), fila({QStringLiteral("U%1").arg(primera), primera}, 2));
    }
    // Two rows stand above the data, so the last sheet row, 65535, holds data row 65533, which is
    // n - 2.
    QCOMPARE(filaLeida(hojas[0].toObject(), 65535),
             fila({QStringLiteral("U%1").arg(n - 2), n - 2}, 2));
}

void TstLibroXls::escrituraFallida_data()
{
    // The word picks the way to fail and also names the subfolder, so the cases do not share
    // files.
    QTest::addColumn<QString>("caso");
    QTest::newRow("carpeta inexistente") << QStringLiteral("inexistente");
    QTest::newRow("la carpeta desaparece") << QStringLiteral("desaparece");
#ifdef Q_OS_UNIX
    QTest::newRow("disco lleno") << QStringLiteral("lleno");
#endif
}

// A failed write reports why, leaves no partial file and keeps the earlier one.
void TstLibroXls::escrituraFallida()
{
    QFETCH(QString, caso);
    const QString carpeta = dir.filePath(caso);
    QVERIFY(QDir().mkpath(carpeta));
    const QString ruta = QDir(carpeta).filePath(QStringLiteral("libro.xls"));
    const QByteArray anterior("un libro anterior");
    {
        // The inner block closes the file, so the earlier content is on disk before the save
        // starts.
        QFile f(ruta);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(anterior);
    }
    // The 57,000 numbers take six bytes each even when packed in MULRK records, about 340 KB, so
    // the write runs well into the 64 KiB limit set below.
    LibroXls libro(QStringLiteral("Datos"), titulos(20));
    for (int r = 0; r < 3000; ++r) {
        QList<QVariant> f{QStringLiteral("U%1").arg(r)};
        for (int c = 1; c < 20; ++c)
            f.append(r * c);
        libro.agregaFila(f);
    }

    bool escrito = false;
    if (caso == QLatin1String("inexistente")) {
        QVERIFY(QDir(carpeta).removeRecursively());
        escrito = libro.guarda(ruta);
        // The save must not create the missing folder by itself.
        QVERIFY(!QFileInfo::exists(carpeta));
    } else if (caso == QLatin1String("desaparece")) {
        // The progress callback removes the folder during the save, once the first step is
        // reported.
        escrito = libro.guarda(ruta, [&](int hechas, int) {
            if (hechas == 1)
                QDir(carpeta).removeRecursively();
        });
        // Also shows that the callback ran with 1; otherwise the folder would still be there.
        QVERIFY(!QFileInfo::exists(carpeta));
    } else {
#ifdef Q_OS_UNIX
        // Files may grow to 64 KiB only: even root's writes then fail.
        rlimit antes{};
        getrlimit(RLIMIT_FSIZE, &antes);
        rlimit limite = antes;
        // Only the soft limit is lowered. The hard one stays, so the old value can be put back
        // without privileges.
        limite.rlim_cur = 64 * 1024;
        // Passing the limit raises SIGXFSZ, which by default ends the process. Once ignored, the
        // write returns an error that guarda() can report.
        const auto senal = std::signal(SIGXFSZ, SIG_IGN);
        setrlimit(RLIMIT_FSIZE, &limite);
        escrito = libro.guarda(ruta);
        // The limit and the signal handler are restored before any check, because a failing
        // QCOMPARE leaves the function at once and the limit would stay for the rest of the
        // process.
        setrlimit(RLIMIT_FSIZE, &antes);
        std::signal(SIGXFSZ, senal);
#endif
        // Hidden files are listed too, so a leftover temporary file with a leading dot would show
        // up.
        QCOMPARE(listado(QDir(carpeta).entryInfoList(QDir::Files | QDir::Hidden)),
                 QStringList{QStringLiteral("libro.xls")});
        QFile f(ruta);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), anterior);
    }
    QVERIFY(!escrito);
    QVERIFY2(libro.error().startsWith(QStringLiteral("No se pudo escribir el archivo ")),
             qPrintable(libro.error()));
    QVERIFY(libro.error().contains(QStringLiteral("libro.xls")));

    // The same workbook still saves once the folder is there again.
    QVERIFY(QDir().mkpath(carpeta));
    // Uses the same object, so a failed guarda() must leave its rows and titles intact: 3000 rows
    // and the titles give 3001.
    QVERIFY2(libro.guarda(ruta), qPrintable(libro.error()));
    QCOMPARE(
        lee(ruta, QStringLiteral("extremos"))[QStringLiteral("hojas")][0][QStringLiteral("filas")]
            .toInt(),
        3001);
}

// Runs under a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(TstLibroXls)
#include "tst_libroxls.moc"
