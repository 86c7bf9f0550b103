#pragma once
// Reads a workbook back with python3-xlrd (.xls) or python3-openpyxl
// (.xlsx), through the system's python, which has both: every sheet with
// every cell, text as a string, number as a double, empty as null. Anything
// the reader complains about fails the read.

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QString>

inline QJsonArray leeLibro(const QString &ruta, QString *quejas = nullptr)
{
    static const char *guion = R"(
import sys, json, xlrd
libro = xlrd.open_workbook(sys.argv[1], logfile=sys.stderr)
hojas = []
for h in libro.sheets():
    filas = []
    for r in range(h.nrows):
        fila = []
        for c in h.row(r):
            if c.ctype == xlrd.XL_CELL_TEXT: fila.append(c.value)
            elif c.ctype == xlrd.XL_CELL_NUMBER: fila.append(c.value)
            elif c.ctype in (xlrd.XL_CELL_EMPTY, xlrd.XL_CELL_BLANK): fila.append(None)
            else: fila.append('tipo %d' % c.ctype)
        filas.append(fila)
    hojas.append({'nombre': h.name, 'filas': filas})
print(json.dumps(hojas))
)";
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"),
                 {QStringLiteral("-c"), QString::fromUtf8(guion), ruta});
    python.waitForFinished(120000);
    const QString error = QString::fromUtf8(python.readAllStandardError());
    if (quejas)
        *quejas = error;
    if (!error.isEmpty() || python.exitCode() != 0)
        return {};
    return QJsonDocument::fromJson(python.readAllStandardOutput()).array();
}

// An .xlsx read with openpyxl, as leeLibro reads an .xls, and more: a date
// is {"fecha": "dd/MM/yyyy hh:mm:ss", "formato": its number format}; each
// sheet gives "congelada" (the first cell below and right of the frozen
// panes, or null), "negritas" (whether each cell of its first two rows is
// bold) and "anchos" (the width of each column).
inline QJsonArray leeLibroXlsx(const QString &ruta, QString *quejas = nullptr)
{
    static const char *guion = R"(
import sys, json, datetime, warnings, openpyxl
from openpyxl.utils import get_column_letter
warnings.simplefilter('always')
libro = openpyxl.load_workbook(sys.argv[1])
hojas = []
for h in libro.worksheets:
    filas, negritas = [], []
    for i, fila in enumerate(h.iter_rows()):
        f = []
        for c in fila:
            v = c.value
            if v is None: f.append(None)
            elif isinstance(v, bool): f.append('booleano')
            elif isinstance(v, (int, float)): f.append(float(v))
            elif isinstance(v, datetime.datetime):
                f.append({'fecha': v.strftime('%d/%m/%Y %H:%M:%S'), 'formato': c.number_format})
            elif isinstance(v, str): f.append(v)
            else: f.append('tipo ' + type(v).__name__)
        filas.append(f)
        if i < 2: negritas.append([bool(c.font.b) for c in fila])
    anchos = [h.column_dimensions[get_column_letter(c)].width for c in range(1, h.max_column + 1)]
    hojas.append({'nombre': h.title, 'filas': filas, 'congelada': h.freeze_panes,
                  'negritas': negritas, 'anchos': anchos})
print(json.dumps(hojas))
)";
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"),
                 {QStringLiteral("-c"), QString::fromUtf8(guion), ruta});
    python.waitForFinished(300000);
    const QString error = QString::fromUtf8(python.readAllStandardError());
    if (quejas)
        *quejas = error;
    if (!error.isEmpty() || python.exitCode() != 0)
        return {};
    return QJsonDocument::fromJson(python.readAllStandardOutput()).array();
}

// The cells of a workbook of either format as one grid, rows of cells as
// leeLibro and leeLibroXlsx give them: an .xls's continuation sheet ("Datos
// (2)", the same rows with the key repeated first) is put back beside its
// first sheet.
inline QJsonArray leeCeldas(const QString &ruta, QString *quejas = nullptr)
{
    const bool xlsx = ruta.endsWith(QLatin1String(".xlsx"), Qt::CaseInsensitive);
    const QJsonArray hojas = xlsx ? leeLibroXlsx(ruta, quejas) : leeLibro(ruta, quejas);
    if (hojas.isEmpty())
        return {};
    QJsonArray filas = hojas[0][QStringLiteral("filas")].toArray();
    for (qsizetype h = 1; h < hojas.size(); ++h) {
        const QJsonArray resto = hojas[h][QStringLiteral("filas")].toArray();
        for (qsizetype r = 0; r < filas.size() && r < resto.size(); ++r) {
            QJsonArray f = filas[r].toArray();
            const QJsonArray mas = resto[r].toArray();
            for (qsizetype c = 1; c < mas.size(); ++c)
                f.append(mas[c]);
            filas[r] = f;
        }
    }
    return filas;
}
