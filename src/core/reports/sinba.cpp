/*
 * Writes the SINBA file: for each row read, one line per count column, holding CLUES, count code,
 * value, month and year. genera() works out the path, counts the rows, reads them into a buffer in
 * memory and writes the file only at the end, so a rejected value stops it before anything reaches
 * the disk. The count and the read share condicion() and parametros(), and the order of columns in
 * sentencia() is the order genera() reads them in.
 */
#include "core/reports/sinba.h"

#include "core/reports/reportes.h"

#include "core/platform/archivos.h"
#include "core/model/almacenunidades.h"
#include "core/platform/configuracion.h"
#include "core/platform/fallo.h"
#include "core/firebird/sql.h"

#include <QDir>
#include <QFileInfo>

namespace
{

// The one test for unit or jurisdiction. The condition, the parameters and the file name all
// depend on it and must agree.
bool porUnidad(const Sinba::Opciones &o)
{
    return !o.clues.isEmpty();
}

QString condicion(const Sinba::Opciones &o)
{
    // o.tabla is dereferenced here and in most functions below, so it must be set before any of
    // them is called.
    return AlmacenUnidades::desdeMes(*o.tabla, porUnidad(o));
}

// A file name keeps every character a file system takes; the rest (path
// separators, the characters Windows refuses, control characters) become "_".
QString nombreSeguro(const QString &nombre)
{
    static const QString prohibidos = QStringLiteral("\\/:*?\"<>|");
    QString r = nombre;
    for (QChar &c : r)
        if (c.unicode() < 0x20 || prohibidos.contains(c))
            c = QLatin1Char('_');
    return r;
}

// A value that would add a field or a line to the five-field layout.
bool rompeRenglon(const QString &valor)
{
    for (const QChar c : valor)
        if (c == QLatin1Char(',') || c == QLatin1Char('\r') || c == QLatin1Char('\n'))
            return true;
    return false;
}

[[noreturn]] void rechazaValor(const QString &clues, const QString &variable, const QString &valor)
{
    // Line breaks are shown as \r and \n, so the user can see what is wrong with the value.
    QString mostrado = valor;
    mostrado.replace(QLatin1Char('\r'), QStringLiteral("\\r"))
        .replace(QLatin1Char('\n'), QStringLiteral("\\n"));
    throw Fallo::formato(
        QStringLiteral("No se generó el archivo: la unidad %1 tiene en %2 el valor \"%3\", "
                       "con una coma o un salto de línea que el archivo SINBA no admite. "
                       "Corrija el dato y vuelva a generar el archivo.")
            .arg(clues, variable, mostrado));
}

// Appends a count, trimmed, to the file's bytes (NULL adds nothing). Counts
// are short ASCII texts, copied straight in; anything else goes through
// UTF-8. False, with nothing appended, when the value would break the line.
bool agregaConteo(QByteArray &datos, const QVariant &v)
{
    // The caller has already written the start of the line and will add its end, so NULL leaves an
    // empty field between two commas.
    if (v.isNull())
        return true;
    const QString texto = v.toString();
    const QChar *c = texto.constData();
    qsizetype ini = 0, fin = texto.size();
    // Trims as recorta() does. A line break at either end is removed here and does not reject the
    // value; only one inside it does.
    while (ini < fin && c[ini].unicode() <= 0x20)
        ++ini;
    while (fin > ini && c[fin - 1].unicode() <= 0x20)
        --fin;
    bool ascii = true;
    for (qsizetype k = ini; k < fin; ++k) {
        const char16_t u = c[k].unicode();
        if (u == u',' || u == u'\r' || u == u'\n')
            return false;
        ascii = ascii && u < 0x80;
    }
    if (!ascii) {
        datos += QStringView(texto).mid(ini, fin - ini).toUtf8();
        return true;
    }
    // Grows the buffer once and fills it in place, with no temporary text per count. The pointer
    // is taken after resize(), which may move the data.
    const qsizetype n = datos.size();
    datos.resize(n + (fin - ini));
    char *d = datos.data() + n;
    for (qsizetype k = ini; k < fin; ++k)
        *d++ = char(c[k].unicode());
    return true;
}

// Trimmed text of a column; NULL gives an empty text.
QString campo(const QSqlQuery &q, int i)
{
    const QVariant v = q.value(i);
    return v.isNull() ? QString() : Sinba::recorta(v.toString());
}

} // namespace

// Removes blanks and control characters, all codes up to 0x20, from both ends. A text made only of
// them comes out empty.
QString Sinba::recorta(const QString &texto)
{
    qsizetype ini = 0;
    qsizetype fin = texto.size();
    while (ini < fin && texto.at(ini).unicode() <= 0x20)
        ++ini;
    while (fin > ini && texto.at(fin - 1).unicode() <= 0x20)
        --fin;
    return (ini == 0 && fin == texto.size()) ? texto : texto.mid(ini, fin - ini);
}

// Builds names such as UM-Biologico-<clues>-<mes>-<anio>.csv, or JS-Influenza-... with the
// jurisdiction in place of the CLUES.
QString Sinba::nombreArchivo(const Opciones &o)
{
    const QString prefijo =
        QStringLiteral("%1-%2-").arg(porUnidad(o) ? QStringLiteral("UM") : QStringLiteral("JS"),
                                     *o.tabla == Tabla::biologicos() ? QStringLiteral("Biologico")
                                                                     : QStringLiteral("Influenza"));
    const QString sujeto = porUnidad(o) ? o.clues : o.jurisdiccion;
    // The whole name is cleaned after joining, so a separator in any of its parts is replaced.
    return nombreSeguro(prefijo + sujeto + QLatin1Char('-') + o.mes + QLatin1Char('-') + o.anio +
                        QStringLiteral(".csv"));
}

QString Sinba::rutaArchivo(const Opciones &o)
{
    const QString carpeta = Rutas::envios();
    const QString ruta = carpeta + nombreArchivo(o);
    // nombreArchivo() leaves no separator; this only guards against a change there.
    if (QFileInfo(ruta).absoluteDir() != QDir(carpeta))
        throw Fallo::archivo(
            QStringLiteral("El nombre de archivo \"%1\" no es válido.").arg(nombreArchivo(o)));
    return ruta;
}

QString Sinba::sentencia(const Opciones &o)
{
    // genera() reads by position: these three are columns 0 to 2 and the counts follow from 3 in
    // the order of conteos(). A change here needs the same change there.
    QStringList columnas{QStringLiteral("CLUES"), QStringLiteral("MES"), QStringLiteral("ANNIO")};
    columnas += o.tabla->conteos();
    return QStringLiteral("SELECT ") + columnas.join(QStringLiteral(", ")) + condicion(o);
}

Sql::Parametros Sinba::parametros(const Opciones &o)
{
    Sql::Parametros p;
    if (porUnidad(o))
        p.append({QStringLiteral("CLUES"), o.clues});
    else
        p.append({QStringLiteral("JS"), o.claveJurisdiccion.left(2)});
    // A month key or year that is not a number throws here, before the statement runs.
    const int mes = Reportes::numero(o.claveMes, QStringLiteral("La clave del mes"));
    const int anio = Reportes::numero(o.anio, QStringLiteral("El año"));
    p.append({QStringLiteral("PERIODO"), Sql::valorPeriodo(anio, mes)});
    return p;
}

int Sinba::cuenta(QSqlDatabase db, const Opciones &o)
{
    return Sql::cuentaFilas(db, condicion(o), parametros(o));
}

void Sinba::escribeArchivo(const QString &ruta, const QByteArray &datos)
{
    Archivos::escribe(ruta, datos);
}

Sinba::Resultado Sinba::genera(QSqlDatabase db, const Opciones &o, const Progreso &progreso)
{
    Resultado r;
    // Comes first, so that an invalid name fails before the database is asked anything.
    const QString ruta = rutaArchivo(o);
    const int total = cuenta(db, o);
    // With no rows the result keeps its empty path and no file is written.
    if (total == 0)
        return r;

    const QStringList &codigos = o.tabla->conteos();
    QList<QByteArray> claves; // "VBC01," ...
    claves.reserve(codigos.size());
    for (const QString &c : codigos)
        claves.append(c.toLatin1() + ',');

    QSqlQuery q(db);
    // Covers the exits by exception below, such as a rejected value halfway through the rows.
    Reportes::CierraAlSalir cierra(q);
    Reportes::abre(q, sentencia(o), parametros(o));
    if (progreso)
        progreso(0, total, {});

    QByteArray datos;
    // Room for 32 bytes a line: 100 rows of 10 counts reserve 32000 bytes. It only saves
    // reallocations; longer lines still fit, as the buffer grows.
    datos.reserve(qsizetype(total) * codigos.size() * 32);
    const int primera = 3; // CLUES, MES, ANNIO come first
    while (Sql::siguiente(q)) {
        // Each of the three identifying texts is cut to 20 characters after trimming, and the
        // checks below see the cut text.
        const QString clues = campo(q, 0).left(20);
        const QString mes = campo(q, 1).left(20);
        const QString anio = campo(q, 2).left(20);
        if (rompeRenglon(clues))
            rechazaValor(clues, QStringLiteral("CLUES"), clues);
        // A row stored before the imports checked the CLUES form: a
        // spreadsheet opening the file would run it.
        if (Reportes::pareceFormula(clues))
            throw Fallo::formato(
                QStringLiteral("No se generó el archivo: la unidad-mes de la CLUES \"%1\" no tiene "
                               "la forma de una CLUES (11 letras y dígitos). Corrija o borre esa "
                               "unidad-mes y vuelva a generar el archivo.")
                    .arg(recortaParaMensaje(clues)));
        if (rompeRenglon(mes))
            rechazaValor(clues, QStringLiteral("MES"), mes);
        if (rompeRenglon(anio))
            rechazaValor(clues, QStringLiteral("ANNIO"), anio);
        // Both ends of the line are the same for every count of the row, so they are built once.
        const QByteArray inicio = clues.toUtf8() + ',';
        const QByteArray fin = ',' + mes.toUtf8() + ',' + anio.toUtf8() + "\r\n";
        for (qsizetype i = 0; i < codigos.size(); ++i) {
            datos += inicio;
            datos += claves.at(i);
            // On a refusal the start of this line is already in datos, but the exception discards
            // the whole buffer.
            if (!agregaConteo(datos, q.value(primera + int(i))))
                rechazaValor(clues, codigos.at(i), campo(q, primera + int(i)));
            datos += fin;
        }
        ++r.unidades;
        if (progreso)
            progreso(r.unidades, total, clues);
    }
    // Closes the read before the file is written, rather than at the end of the scope.
    Sql::cierra(q);
    if (r.unidades == 0) // the rows went away between the count and the read
        return r;

    Rutas::aseguraEnvios();
    escribeArchivo(ruta, datos);
    // Set only after the write has succeeded, so a path in the result means that the file was
    // written.
    r.ruta = ruta;
    return r;
}
