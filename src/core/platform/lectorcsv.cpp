/*
 * Splits CSV bytes into records in one pass, with entreComillas telling whether commas and line
 * ends are data or separators. Finished fields gather in registro, and cierraRegistro moves it to
 * the result at each line end and once more after the loop.
 */
#include "core/platform/lectorcsv.h"

#include "core/platform/errorbd.h"

QList<LectorCsv::Registro> LectorCsv::lee(const QByteArray &bytes, const QString &origen)
{
    // Commas, quotes and line ends are single bytes that never occur inside
    // a UTF-8 sequence, so the split can run on the bytes.
    const qsizetype inicio = bytes.startsWith("\xEF\xBB\xBF") ? 3 : 0;
    QList<Registro> registros;
    Registro registro;
    QByteArray campo;
    bool entreComillas = false;
    // Tells an empty line from a record with an empty field: a line holding just "" gives one
    // empty field, "a," gives two fields, and a blank line gives no record.
    bool hayDatos = false;
    qsizetype linea = 1;
    qsizetype lineaComillas = 0;
    registro.linea = 1;
    const auto cierraRegistro = [&] {
        if (hayDatos || !campo.isEmpty()) {
            registro.campos << campo;
            registros << registro;
        }
        registro = Registro{};
        campo.clear();
        hayDatos = false;
    };
    for (qsizetype i = inicio; i < bytes.size(); ++i) {
        const char c = bytes.at(i);
        if (entreComillas) {
            if (c == '"') {
                if (i + 1 < bytes.size() && bytes.at(i + 1) == '"') {
                    campo += c;
                    ++i;
                } else {
                    entreComillas = false;
                }
            } else {
                if (c == '\n')
                    ++linea;
                campo += c;
            }
            continue;
        }
        if (c == '"') {
            entreComillas = true;
            lineaComillas = linea;
            hayDatos = true;
        } else if (c == ',') {
            registro.campos << campo;
            campo.clear();
            hayDatos = true;
        } else if (c == '\r' || c == '\n') {
            if (c == '\r' && i + 1 < bytes.size() && bytes.at(i + 1) == '\n')
                ++i;
            cierraRegistro();
            ++linea;
            registro.linea = linea;
        } else {
            campo += c;
            hayDatos = true;
        }
    }
    if (entreComillas)
        throw ErrorBD::formato(
            QStringLiteral("\"%1\", línea %2: unas comillas abiertas no se cierran antes "
                           "del final del archivo.")
                .arg(origen)
                .arg(lineaComillas));
    // The last record may have no line end; after a final line end this adds nothing.
    cierraRegistro();
    return registros;
}
