#pragma once
// Reads a workbook back with python3-xlrd (the system's python, which has
// it): every sheet with every cell, text as a string, number as a double,
// empty as null. Anything xlrd complains about fails the read.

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
