/*
 * Splits CSV text into records in one pass over its characters, with entreComillas deciding
 * whether commas and line ends are data or separators. Fields gather in campo, then in fila, and
 * finished records in filas.
 */
#include "store/lectorcsv.h"

#include "store/errorbd.h"

QList<QStringList> LectorCsv::lee(const QByteArray &bytes)
{
    QString texto = QString::fromUtf8(bytes);
    // A leading byte order mark would otherwise become part of the first field.
    if (texto.startsWith(QChar(0xFEFF)))
        texto.remove(0, 1);
    QList<QStringList> filas;
    QStringList fila;
    QString campo;
    bool entreComillas = false;
    // Tells a blank line, which is skipped, from one holding just "" or a comma, which is a
    // record.
    bool hayDatos = false;
    for (qsizetype i = 0; i < texto.size(); ++i) {
        const QChar c = texto.at(i);
        if (entreComillas) {
            if (c == QLatin1Char('"')) {
                // A doubled quote stands for one: "a""b" reads as a"b.
                if (i + 1 < texto.size() && texto.at(i + 1) == QLatin1Char('"')) {
                    campo += c;
                    ++i;
                } else {
                    entreComillas = false;
                }
            } else {
                campo += c;
            }
            continue;
        }
        if (c == QLatin1Char('"')) {
            entreComillas = true;
            hayDatos = true;
        } else if (c == QLatin1Char(',')) {
            fila << campo;
            campo.clear();
            hayDatos = true;
        } else if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
            if (c == QLatin1Char('\r') && i + 1 < texto.size() && texto.at(i + 1) == QLatin1Char('\n'))
                ++i;
            if (hayDatos || !campo.isEmpty()) {
                fila << campo;
                filas << fila;
            }
            fila.clear();
            campo.clear();
            hayDatos = false;
        } else {
            campo += c;
            hayDatos = true;
        }
    }
    if (entreComillas)
        throw ErrorBD(QStringLiteral("El texto termina dentro de un campo entre comillas (registro %1).")
                          .arg(filas.size() + 1));
    // Keeps a last record that has no line end.
    if (hayDatos || !campo.isEmpty()) {
        fila << campo;
        filas << fila;
    }
    return filas;
}
