/*
 * Streams rows through libxlsxwriter into a temporary file, reads the finished zip back to check
 * it, and then gives it the target's name. The constructor opens the workbook and writes the
 * heading and titles, agregaFila() appends rows and tracks how wide each column must be, and
 * termina() sets the widths, closes, checks and confirms. The first failure is kept in Datos:
 * later rows are ignored and termina() returns false with that cause.
 */
#include "core/xls/libroxlsx.h"

#include "core/platform/archivos.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <xlsxwriter.h>
#include <zlib.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <vector>

#ifdef Q_OS_UNIX
#include <locale.h>
#endif

namespace virko
{

namespace
{

// libxlsxwriter prints numbers (cells, column widths) with the C library's
// printf, which follows the process's locale: Qt takes it from the
// environment, and under es_ES 2.75 would be written "2,75", which no
// spreadsheet reads as a number. Its calls run with the "C" locale on this
// thread. (On Windows the C library's locale stays "C": Qt does not set it.)
class LocaleC
{
public:
    // The "C" locale is created once and kept for the whole process. uselocale() changes the
    // calling thread alone, so the object must be destroyed on the thread that made it. If
    // newlocale() fails, m_antes stays null and nothing is restored.
    LocaleC()
    {
#ifdef Q_OS_UNIX
        static const locale_t c = newlocale(LC_ALL_MASK, "C", locale_t(nullptr));
        if (c)
            m_antes = uselocale(c);
#endif
    }
    ~LocaleC()
    {
#ifdef Q_OS_UNIX
        if (m_antes)
            uselocale(m_antes);
#endif
    }
    LocaleC(const LocaleC &) = delete;
    LocaleC &operator=(const LocaleC &) = delete;

private:
#ifdef Q_OS_UNIX
    locale_t m_antes = locale_t(nullptr);
#endif
};

QByteArray nombreNativo(const QString &ruta)
{
#ifdef Q_OS_WIN
    return ruta.toUtf8(); // the library opens it with the wide-character API
#else
    return QFile::encodeName(ruta);
#endif
}

// Excel's rules for a sheet name: 1 to 31 characters, none of : \ / ? * [ ],
// not starting or ending with an apostrophe.
QString nombreDeHoja(const QString &nombre)
{
    // The cut comes before the apostrophe test, because cutting may leave an apostrophe as the
    // last character.
    QString n = nombre.trimmed().left(31);
    for (qsizetype i = 0; i < n.size(); ++i) {
        if (QStringView(u":\\/?*[]").contains(n.at(i)) ||
            (n.at(i) == u'\'' && (i == 0 || i == n.size() - 1)))
            n[i] = u'_';
    }
    return n.isEmpty() ? QStringLiteral("Datos") : n;
}

// numeroError is the errno of the failed call, or 0 when there is none to report. Memory and size
// errors ignore it, as their own text says enough.
QString causaDe(lxw_error e, int numeroError)
{
    switch (e) {
    case LXW_ERROR_MEMORY_MALLOC_FAILED:
        return QStringLiteral("No hay memoria suficiente");
    case LXW_ERROR_CREATING_TMPFILE:
    case LXW_ERROR_READING_TMPFILE:
        return QStringLiteral("No se pudo usar la carpeta temporal (%1)%2")
            .arg(QDir::toNativeSeparators(QDir::tempPath()),
                 numeroError ? QStringLiteral(": ") + Archivos::causa(numeroError) : QString());
    case LXW_ERROR_ZIP_BAD_ZIP_FILE:
        return QStringLiteral("El libro pasa de los 4 GB que admite un archivo .xlsx sencillo");
    default:
        break;
    }
    // Creating the file and the zip's own writes fail with the system's error.
    if (numeroError)
        return Archivos::causa(numeroError);
    return QStringLiteral("Error %1 de la biblioteca libxlsxwriter").arg(int(e));
}

// A column's widest cell, in characters.
struct Ancho {
    // Longest text of the column. Numbers are tracked apart, by magnitude and sign, so that their
    // digits are counted once at the end and not for each cell.
    int caracteres = 0;
    double mayor = 0; // largest magnitude of its numbers
    bool negativo = false;
    bool fraccion = false;

    // Takes finite values; agregaFila() writes the others as text and counts their letters.
    void numero(double v)
    {
        const double a = std::fabs(v);
        if (a > mayor)
            mayor = a;
        negativo |= v < 0;
        fraccion |= a != std::floor(a);
    }
    double ancho() const
    {
        int n = caracteres;
        if (mayor > 0 || negativo) {
            // 1234.5 and -7 in one column give 4 digits, 1 for the sign and 4 for the fraction, so
            // 9, and a width of 10. Magnitudes below 1 count as one digit, which also keeps
            // log10() away from zero.
            const int cifras = mayor >= 1 ? int(std::floor(std::log10(mayor))) + 1 : 1;
            n = std::max(n, cifras + (negativo ? 1 : 0) + (fraccion ? 4 : 0));
        }
        // One character of margin, within 3 to 60, so an empty column still gets a usable width.
        return std::clamp(double(n) + 1.0, 3.0, 60.0);
    }
};

// Excel's limit per cell, without splitting a surrogate pair.
QStringView recortado(const QString &s)
{
    // The result is a view into s, which must outlive it. For an empty text n is 0 and the
    // surrogate test is skipped, so at(n - 1) is not reached.
    qsizetype n = std::min<qsizetype>(s.size(), 32767);
    if (n < s.size() && s.at(n - 1).isHighSurrogate())
        --n;
    return QStringView(s).left(n);
}

} // namespace

struct LibroXlsx::Datos {
    explicit Datos(const QString &r) : escritura(r), ruta(QFileInfo(r).absoluteFilePath()) {}

    Archivos::Escritura escritura;
    QString ruta;
    // Owned here until workbook_close() or lxw_workbook_free() releases it, and null from then on.
    // The sheet and the formats belong to it and go with it.
    lxw_workbook *libro = nullptr;
    lxw_worksheet *hoja = nullptr;
    lxw_format *negrita = nullptr;
    lxw_format *fecha = nullptr;
    int columnas = 0;
    int arriba = 1; // rows above the data
    qint64 filas = 0;
    std::vector<Ancho> anchos;
    QByteArray utf8;
    QString error; // the first failure: nothing more is written after it

    bool falla(const QString &causa)
    {
        if (error.isEmpty())
            error = QStringLiteral("No se pudo escribir el archivo %1: %2").arg(ruta, causa);
        return false;
    }
    // errno is read after the library call has returned, and only when e reports an error.
    bool revisa(lxw_error e) { return e == LXW_NO_ERROR || falla(causaDe(e, errno)); }

    bool texto(lxw_row_t fila, lxw_col_t col, const QString &t, lxw_format *formato)
    {
        const QStringView v = recortado(t);
        utf8 = v.toUtf8();
        // Cleared so that a value left by some earlier call is not given as the cause of this one.
        errno = 0;
        return revisa(worksheet_write_string(hoja, fila, col, utf8.constData(), formato));
    }

    // Frees the library's workbook and its temporary files without writing.
    void descarta()
    {
        // Works at any stage: before the workbook exists, halfway through, or after termina() has
        // closed it and set the pointer to null. The destructor also gets here after a successful
        // termina(), so cancela() must leave a confirmed file alone.
        if (libro)
            lxw_workbook_free(libro);
        libro = nullptr;
        hoja = nullptr;
        escritura.cancela();
    }
};

LibroXlsx::LibroXlsx(const QString &ruta, const QString &nombreHoja, const QStringList &titulos,
                     const QString &encabezado)
    : d(new Datos(ruta))
{
    d->arriba = encabezado.isEmpty() ? 1 : 2;
    // A constructor has no result to return, so the cause is stored and hoja stays null.
    // agregaFila() then does nothing and termina() returns false.
    if (titulos.size() > maxColumnasHoja) {
        d->falla(QStringLiteral("el libro tiene %1 columnas y una hoja admite %2")
                     .arg(titulos.size())
                     .arg(maxColumnasHoja));
        return;
    }
    d->columnas = int(titulos.size());
    d->anchos.resize(std::size_t(d->columnas));
    // The library opens the file itself and needs a path, not a device, hence opening by name and
    // rutaTemporal() below.
    if (!d->escritura.abrePorNombre()) {
        d->falla(d->escritura.error());
        return;
    }
    const LocaleC c;
    lxw_workbook_options opciones{};
    // In this mode the library keeps one row in memory and sends finished rows to a temporary
    // file. Rows must therefore be written from top to bottom, as the heading, the titles and
    // agregaFila() do.
    opciones.constant_memory = LXW_TRUE;
    // Without the zip64 extensions a book is limited to 4 GB, and revisaXlsx() can read plain
    // 32-bit sizes and offsets.
    opciones.use_zip64 = LXW_FALSE;
    d->libro = workbook_new_opt(nombreNativo(d->escritura.rutaTemporal()).constData(), &opciones);
    if (d->libro) {
        d->hoja = workbook_add_worksheet(d->libro, nombreDeHoja(nombreHoja).toUtf8().constData());
        d->negrita = workbook_add_format(d->libro);
        d->fecha = workbook_add_format(d->libro);
    }
    // If the workbook could not be made, these three are null as well, so one test covers all the
    // steps above.
    if (!d->hoja || !d->negrita || !d->fecha) {
        d->falla(causaDe(LXW_ERROR_MEMORY_MALLOC_FAILED, 0));
        d->descarta();
        return;
    }
    format_set_bold(d->negrita);
    format_set_num_format(d->fecha, "dd/mm/yyyy hh:mm:ss");
    if (!encabezado.isEmpty() && !d->texto(0, 0, encabezado, nullptr))
        return;
    for (int col = 0; col < d->columnas; ++col) {
        const QString &t = titulos.at(col);
        if (t.isEmpty())
            continue;
        if (!d->texto(lxw_row_t(d->arriba - 1), lxw_col_t(col), t, d->negrita))
            return;
        // Bold letters are a little wider.
        d->anchos[std::size_t(col)].caracteres = int(std::ceil(double(t.size()) * 1.15));
    }
    // Rows count from 0, so arriba is the first row that scrolls; the titles, and the heading if
    // there is one, stay in view.
    worksheet_freeze_panes(d->hoja, lxw_row_t(d->arriba), 0);
}

LibroXlsx::~LibroXlsx()
{
    // A workbook dropped without termina() is discarded, and nothing appears at the target's name.
    d->descarta();
}

void LibroXlsx::agregaFila(const Celda *celdas, qsizetype n)
{
    // Rows after a failure or after termina() are dropped without a sign here. On a failure, the
    // caller learns of it from termina().
    if (!d->hoja || !d->error.isEmpty())
        return;
    const qint64 fila = d->arriba + d->filas;
    // fila counts from 0, so the last row accepted is maxFilasHoja - 1. The message gives the data
    // rows alone, without the heading and titles.
    if (fila >= maxFilasHoja) {
        d->falla(QStringLiteral("el libro tiene más filas de las %1 que admite una hoja")
                     .arg(maxFilasHoja - d->arriba));
        return;
    }
    const LocaleC c;
    const auto f = lxw_row_t(fila);
    const int ancho = int(std::min<qsizetype>(n, d->columnas));
    for (int col = 0; col < ancho; ++col) {
        const Celda &v = celdas[col];
        Ancho &a = d->anchos[std::size_t(col)];
        bool bien = true;
        switch (v.tipo) {
        case Celda::Tipo::Vacia:
            break;
        case Celda::Tipo::Numero:
            // NaN and infinities have no number form in a cell, so they go in as the text
            // QString::number() gives.
            if (std::isfinite(v.numero)) {
                bien = d->revisa(
                    worksheet_write_number(d->hoja, f, lxw_col_t(col), v.numero, nullptr));
                a.numero(v.numero);
            } else {
                const QString t = QString::number(v.numero);
                bien = d->texto(f, lxw_col_t(col), t, nullptr);
                a.caracteres = std::max(a.caracteres, int(t.size()));
            }
            break;
        case Celda::Tipo::Fecha:
            // Spreadsheets count days wrongly before 1 March 1900 (they take
            // 1900 for a leap year): earlier moments keep their text.
            if (v.numero >= 61 && std::isfinite(v.numero)) {
                // Serial 61 is 1 March 1900, the first day on which both ways of counting agree.
                bien = d->revisa(
                    worksheet_write_number(d->hoja, f, lxw_col_t(col), v.numero, d->fecha));
                // The length of "dd/mm/yyyy hh:mm:ss": 10 for the date, a space and 8 for the
                // time.
                a.caracteres = std::max(a.caracteres, 19);
                break;
            }
            [[fallthrough]];
        case Celda::Tipo::Texto:
            if (v.texto && !v.texto->isEmpty()) {
                bien = d->texto(f, lxw_col_t(col), *v.texto, nullptr);
                // Lengths past 99 need no exact count, as ancho() stops at 60 anyway.
                a.caracteres =
                    std::max(a.caracteres, int(std::min<qsizetype>(v.texto->size(), 99)));
            }
            break;
        }
        if (!bien)
            return;
    }
    // Reached when every cell of the row was written, so filas counts whole rows.
    ++d->filas;
}

bool LibroXlsx::termina(const Progreso &progreso)
{
    if (progreso)
        progreso(0, 3);
    // A null libro with no error means that an earlier call already finished the book. When there
    // is an error, falla() keeps the first cause, so this text does not replace it.
    if (!d->libro || !d->error.isEmpty()) {
        d->falla(QStringLiteral("el libro ya se había escrito"));
        d->descarta();
        return false;
    }
    int numeroError = 0;
    lxw_error e = LXW_NO_ERROR;
    {
        // The inner block gives the thread its own locale back as soon as the library is done,
        // before the file is checked. The widths wait until now because the last row can still
        // change them.
        const LocaleC c;
        for (int col = 0; col < d->columnas; ++col)
            worksheet_set_column(d->hoja, lxw_col_t(col), lxw_col_t(col),
                                 d->anchos[std::size_t(col)].ancho(), nullptr);
        errno = 0;
        e = workbook_close(d->libro); // frees the workbook, written or not
        // Saved at once, since leaving the block and the calls after it may change errno.
        numeroError = errno;
    }
    // Cleared before the result is looked at: the workbook is gone either way, and the destructor
    // would otherwise free it again.
    d->libro = nullptr;
    d->hoja = nullptr;
    if (e != LXW_NO_ERROR) {
        d->falla(causaDe(e, numeroError));
        d->escritura.cancela();
        return false;
    }
    if (progreso)
        progreso(1, 3);
    // Catches a book that closed without an error but lacks bytes, while the target still has its
    // earlier content.
    const QString revision = revisaXlsx(d->escritura.rutaTemporal());
    if (!revision.isEmpty()) {
        d->falla(revision);
        d->escritura.cancela();
        return false;
    }
    if (progreso)
        progreso(2, 3);
    if (!d->escritura.confirma())
        return d->falla(d->escritura.error());
    if (progreso)
        progreso(3, 3);
    return true;
}

QString LibroXlsx::error() const
{
    return d->error;
}

namespace
{

// Zip numbers are little-endian: the bytes 34 12 in hexadecimal give 0x1234. The quint8 step keeps
// bytes from 0x80 up from turning negative where char is signed.
quint32 lee16(const char *p)
{
    return quint32(quint8(p[0])) | quint32(quint8(p[1])) << 8;
}

quint32 lee32(const char *p)
{
    return lee16(p) | lee16(p + 2) << 16;
}

// The name of the first element of an XML text (after its declaration).
QByteArray raizDe(const QByteArray &inicio)
{
    qsizetype i = 0;
    const auto blancos = [&] {
        while (i < inicio.size() && std::isspace(static_cast<unsigned char>(inicio.at(i))))
            ++i;
    };
    blancos();
    if (inicio.mid(i, 2) == "<?") {
        const qsizetype fin = inicio.indexOf("?>", i);
        if (fin < 0)
            return {};
        i = fin + 2;
        blancos();
    }
    if (i >= inicio.size() || inicio.at(i) != '<')
        return {};
    // The name ends at a space, a slash or the closing bracket, so attributes are left out. An
    // empty result tells the caller that no element was found.
    const qsizetype desde = ++i;
    while (i < inicio.size() && !std::isspace(static_cast<unsigned char>(inicio.at(i))) &&
           inicio.at(i) != '>' && inicio.at(i) != '/')
        ++i;
    return inicio.mid(desde, i - desde);
}

} // namespace

// Walks the zip's central directory and unpacks each part in turn, comparing its size and CRC-32
// with the values recorded there. XML parts must also end by closing their root element. Returns
// an empty text when all of it holds, and otherwise the cause to show.
QString revisaXlsx(const QString &ruta)
{
    const QString incompleto =
        QStringLiteral("el libro quedó incompleto (%1); revise que haya espacio en el disco y en "
                       "la carpeta temporal (%2)");
    const QString temporal = QDir::toNativeSeparators(QDir::tempPath());
    QFile f(ruta);
    if (!f.open(QIODevice::ReadOnly))
        return QStringLiteral("no se pudo leer el libro escrito: %1").arg(f.errorString());
    const qint64 tam = f.size();

    // The end of the central directory: 22 bytes, then a comment of at most 64 KiB.
    const qint64 cola = std::min<qint64>(tam, 22 + 65535);
    if (!f.seek(tam - cola))
        return incompleto.arg(QStringLiteral("no se puede leer su final"), temporal);
    const QByteArray fin = f.read(cola);
    // The search runs backwards because the record sits at the end of the file. A signature with
    // fewer than 22 bytes left after it counts as a missing directory.
    qsizetype pos = fin.lastIndexOf(QByteArray("PK\x05\x06", 4));
    if (pos < 0 || pos + 22 > fin.size())
        return incompleto.arg(QStringLiteral("le falta el directorio"), temporal);
    const quint32 entradas = lee16(fin.constData() + pos + 10);
    const quint32 tamDirectorio = lee32(fin.constData() + pos + 12);
    const quint32 inicioDirectorio = lee32(fin.constData() + pos + 16);
    // Added in 64 bits, as the sum of two 32-bit values could wrap and pass the test.
    if (qint64(inicioDirectorio) + tamDirectorio > tam || !f.seek(inicioDirectorio))
        return incompleto.arg(QStringLiteral("su directorio no está entero"), temporal);
    const QByteArray dir = f.read(tamDirectorio);
    if (dir.size() != qsizetype(tamDirectorio))
        return incompleto.arg(QStringLiteral("su directorio no está entero"), temporal);

    constexpr qsizetype kTrozo = 256 * 1024;
    std::vector<char> entrada(kTrozo), salida(kTrozo);
    pos = 0;
    for (quint32 n = 0; n < entradas; ++n) {
        if (pos + 46 > dir.size() || dir.mid(pos, 4) != QByteArray("PK\x01\x02", 4))
            return incompleto.arg(QStringLiteral("su directorio no está entero"), temporal);
        const char *e = dir.constData() + pos;
        const quint32 metodo = lee16(e + 10), crc = lee32(e + 16);
        const quint32 comprimido = lee32(e + 20), tamano = lee32(e + 24);
        const quint32 largoNombre = lee16(e + 28);
        const qint64 local = lee32(e + 42);
        const QByteArray nombre = dir.mid(pos + 46, largoNombre);
        // Each entry is 46 fixed bytes followed by name, extra field and comment. A 19-letter name
        // with neither of the others moves pos on by 65.
        pos += 46 + largoNombre + lee16(e + 30) + lee16(e + 32);
        const QString parte = QString::fromUtf8(nombre);
        const QString rota = QStringLiteral("la parte %1 no está entera").arg(parte);

        char cabecera[30];
        // The data starts after the local header's own name and extra field, whose lengths can
        // differ from the directory's, so they are read from here. Methods other than 0 (stored)
        // and 8 (deflate) are refused.
        if (!f.seek(local) || f.read(cabecera, 30) != 30 ||
            QByteArray(cabecera, 4) != QByteArray("PK\x03\x04", 4) ||
            !f.seek(local + 30 + lee16(cabecera + 26) + lee16(cabecera + 28)) ||
            (metodo != 0 && metodo != 8))
            return incompleto.arg(rota, temporal);

        z_stream z{};
        // Negative window bits ask zlib for raw deflate data, which is how a zip holds it, without
        // zlib's header and checksum.
        if (metodo == 8 && inflateInit2(&z, -MAX_WBITS) != Z_OK)
            return QStringLiteral("No hay memoria suficiente");
        uLong suma = crc32(0, nullptr, 0);
        quint64 total = 0;
        QByteArray inicio, final;
        // Takes each stretch of unpacked data and keeps the checksum, the length, the first 512
        // bytes and the last 64. A large sheet is thus checked without holding it in memory.
        const auto recibe = [&](const char *p, qsizetype k) {
            suma = crc32(suma, reinterpret_cast<const Bytef *>(p), uInt(k));
            total += quint64(k);
            if (inicio.size() < 512)
                inicio.append(p, std::min<qsizetype>(k, 512 - inicio.size()));
            // Adds at most the last 64 bytes of the stretch and trims the front: with 64 kept and
            // 10 new, 74 are cut back to the newest 64.
            final.append(p + std::max<qsizetype>(0, k - 64), std::min<qsizetype>(k, 64));
            if (final.size() > 64)
                final.remove(0, final.size() - 64);
        };
        quint64 faltan = comprimido;
        // Stored data has no end mark, so it counts as finished from the start and rests on its
        // length and checksum.
        bool bien = true, terminado = metodo == 0;
        while (bien && faltan > 0) {
            const qint64 leidos = f.read(entrada.data(), qint64(std::min<quint64>(faltan, kTrozo)));
            // No bytes while some are still due means that the file ends too soon.
            if (leidos <= 0) {
                bien = false;
                break;
            }
            faltan -= quint64(leidos);
            if (metodo == 0) {
                recibe(entrada.data(), leidos);
                continue;
            }
            z.next_in = reinterpret_cast<Bytef *>(entrada.data());
            z.avail_in = uInt(leidos);
            // A full output buffer may leave more output pending.
            do {
                z.next_out = reinterpret_cast<Bytef *>(salida.data());
                z.avail_out = uInt(kTrozo);
                const int r = inflate(&z, Z_NO_FLUSH);
                // Z_BUF_ERROR is no damage: it says that no progress was possible, as when the
                // last round filled the output exactly and no input was left.
                if (r != Z_OK && r != Z_STREAM_END && r != Z_BUF_ERROR) {
                    bien = false;
                    break;
                }
                recibe(salida.data(), kTrozo - qsizetype(z.avail_out));
                terminado = r == Z_STREAM_END;
            } while (!terminado && (z.avail_in > 0 || z.avail_out == 0));
        }
        // The loops above leave through flags and not by returning, so zlib's state is freed here
        // on failure too.
        if (metodo == 8)
            inflateEnd(&z);
        if (!bien || !terminado || total != tamano || suma != crc)
            return incompleto.arg(rota, temporal);
        if (parte.endsWith(QLatin1String(".xml")) || parte.endsWith(QLatin1String(".rels"))) {
            // A part cut short before it was compressed still has a matching size and checksum.
            // The missing closing tag of its root gives it away; trailing blanks are allowed.
            const QByteArray raiz = raizDe(inicio);
            if (raiz.isEmpty() || !final.trimmed().endsWith(QByteArray("</" + raiz + ">")))
                return incompleto.arg(rota, temporal);
        }
    }
    return {};
}

} // namespace virko
