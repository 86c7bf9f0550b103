/*
 * Splits comma-separated bytes held in memory into records and fields. Building the object makes
 * one pass that notes only where each record starts; fields are cut again on each request, either
 * as views of the first five or as copies of all. These passes must agree on one rule, that a
 * comma or line end counts only outside quotes, or the starts and the fields would no longer
 * match. Line numbers are worked out apart, from the same starts, and the function that returns
 * every record first refuses a file with an open quote.
 */
#include "core/platform/lectorcsv.h"

#include "core/platform/archivos.h"
#include "core/platform/fallo.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace LectorCsv
{

namespace
{

// Takes CR LF as two ends. That does no harm in the constructor, since the empty stretch between
// them is no record; counting lines needs the stricter test below.
bool finDeLinea(char c)
{
    return c == '\r' || c == '\n';
}

// The line reached at `hasta`, counting from `linea` at `desde`: line ends
// are CR LF, LF or a lone CR.
qsizetype lineasHasta(const QByteArray &bytes, qsizetype desde, qsizetype hasta, qsizetype linea)
{
    const char *const d = bytes.constData();
    for (qsizetype p = desde; p < hasta; ++p)
        if (d[p] == '\n' || (d[p] == '\r' && (p + 1 >= bytes.size() || d[p + 1] != '\n')))
            ++linea;
    return linea;
}

} // namespace

Archivo::Archivo(QByteArray bytes) : m_bytes(std::move(bytes))
{
    const char *const d = m_bytes.constData();
    const qsizetype n = m_bytes.size();
    qsizetype i = m_bytes.startsWith("\xEF\xBB\xBF") ? 3 : 0;
    while (i < n) {
        if (finDeLinea(d[i])) { // an empty line is no record
            ++i;
            continue;
        }
        m_inicios.append(quint32(i));
        // A quote toggles quoting; a doubled one inside quotes toggles twice.
        bool comillas = false;
        // A quote that never closes carries this loop to the end of the data, so only the last
        // record can be left open. lineaComillasAbiertas() relies on that.
        for (; i < n; ++i) {
            const char c = d[i];
            if (c == '"')
                comillas = !comillas;
            else if (!comillas && finDeLinea(c))
                break;
        }
    }
}

Archivo Archivo::lee(const QString &ruta, qint64 maximo, const QString &queEs,
                     const QString &demasiado)
{
    const QString nombre = QDir::toNativeSeparators(ruta);
    const auto falla = [&](const QString &causa) {
        return Fallo::archivo(
            QStringLiteral("No se pudo leer %1 \"%2\": %3.").arg(queEs, nombre, causa));
    };
    // O_NONBLOCK: a named pipe must not hang the window while it opens.
    const int fd = ::open(QFile::encodeName(ruta).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        throw falla(Archivos::causa(errno));
    // Closes the descriptor on each way out, the exceptions thrown below included.
    struct Cierra {
        int fd;
        ~Cierra() { ::close(fd); }
    } cierra{fd};
    struct stat st {
    };
    // Asks about the open descriptor, not the path, so what is checked is what gets read even if
    // the path is replaced meanwhile.
    if (::fstat(fd, &st) != 0)
        throw falla(Archivos::causa(errno));
    // Opening a directory for reading succeeds; it would fail only at the first read.
    if (S_ISDIR(st.st_mode))
        throw falla(Archivos::causa(EISDIR));
    if (!S_ISREG(st.st_mode))
        throw falla(QStringLiteral("No es un archivo común"));
    if (st.st_size > maximo)
        throw falla(QStringLiteral("Mide %1 MB, demasiado para %2")
                        .arg(st.st_size / (1024 * 1024))
                        .arg(demasiado));
    // The buffer is not cleared: what lies beyond `leidos` has no meaning until truncate() cuts it
    // off. A file that grows meanwhile is read up to the size found here.
    QByteArray bytes(qsizetype(st.st_size), Qt::Uninitialized);
    qsizetype leidos = 0;
    while (leidos < bytes.size()) {
        // One call may deliver less than was asked for, hence the loop; a call interrupted by a
        // signal is simply repeated.
        const ssize_t r = ::read(fd, bytes.data() + leidos, size_t(bytes.size() - leidos));
        if (r < 0 && errno == EINTR)
            continue;
        if (r < 0)
            throw falla(Archivos::causa(errno));
        if (r == 0) // the file got shorter while it was read
            break;
        leidos += r;
    }
    bytes.truncate(leidos);
    return Archivo(std::move(bytes));
}

void Archivo::lee(qsizetype i, Registro &r) const
{
    const char *const d = m_bytes.constData();
    const qsizetype n = m_bytes.size();
    qsizetype p = m_inicios.at(i);
    r.campos = 0;
    r.comillasAbiertas = false;
    for (int k = 0; k < 5; ++k) {
        // Otherwise a record with fewer fields would still show those of the one before.
        r.campo[k] = {};
        r.copia[k].resize(0); // keeps its room for the next record
    }
    while (true) {
        const qsizetype inicio = p;
        bool comillas = false, conComillas = false;
        for (; p < n; ++p) {
            const char c = d[p];
            if (c == '"') {
                comillas = !comillas;
                conComillas = true;
            } else if (!comillas && (c == ',' || finDeLinea(c))) {
                break;
            }
        }
        const int k = r.campos++;
        if (k < 5) {
            // Without quotes the field is a view straight into the file's bytes, with nothing
            // copied; only quoted fields pay for a copy.
            if (!conComillas) {
                r.campo[k] = QByteArrayView(d + inicio, p - inicio);
            } else {
                // Quotes are dropped; a doubled quote inside quotes stands for one.
                QByteArray &copia = r.copia[k];
                bool dentro = false;
                for (qsizetype j = inicio; j < p; ++j) {
                    if (d[j] != '"') {
                        // The field "a""b" in its outer quotes gives a"b: the first quote opens,
                        // the doubled one adds a single quote and skips its twin, the last one
                        // closes.
                        copia += d[j];
                    } else if (dentro && j + 1 < p && d[j + 1] == '"') {
                        copia += '"';
                        ++j;
                    } else {
                        dentro = !dentro;
                    }
                }
                r.campo[k] = copia;
            }
        }
        if (comillas) {
            r.comillasAbiertas = true;
            return;
        }
        // The test comes after the field is counted, so a comma at the very end brings one more
        // turn with an empty field: "a," has two fields.
        if (p >= n || finDeLinea(d[p]))
            return;
        ++p; // the comma
    }
}

bool Archivo::pareceUtf16() const
{
    if (m_bytes.startsWith("\xFF\xFE") || m_bytes.startsWith("\xFE\xFF"))
        return true;
    // ASCII text in UTF-16 has a NUL in every other byte; a stray NUL in a
    // field of a UTF-8 file is one among many.
    const qsizetype n = std::min<qsizetype>(m_bytes.size(), 512) & ~qsizetype(1);
    if (n < 8)
        return false;
    qsizetype pares = 0, nones = 0;
    for (qsizetype i = 0; i < n; i += 2) {
        pares += m_bytes[i] == '\0';
        nones += m_bytes[i + 1] == '\0';
    }
    // The NULs fall in the second byte of each pair or in the first, depending on byte order, so
    // the larger count decides. At least 80 % of the pairs must have one: of 256 pairs, 205.
    return std::max(pares, nones) * 10 >= n / 2 * 8;
}

int Archivo::numeroCampos(qsizetype i) const
{
    Registro r;
    lee(i, r);
    return r.campos;
}

QList<QByteArray> Archivo::camposBytes(qsizetype i) const
{
    // The same reading as lee(), for every field.
    const char *const d = m_bytes.constData();
    const qsizetype n = m_bytes.size();
    QList<QByteArray> r;
    QByteArray campo;
    bool dentro = false;
    for (qsizetype p = m_inicios.at(i); p < n; ++p) {
        const char c = d[p];
        if (c == '"') {
            if (dentro && p + 1 < n && d[p + 1] == '"') {
                campo += '"';
                ++p;
            } else {
                dentro = !dentro;
            }
        } else if (!dentro && c == ',') {
            r << campo;
            campo.clear();
        } else if (!dentro && finDeLinea(c)) {
            break;
        } else {
            campo += c;
        }
    }
    // No comma follows the last field, so it is added here; a record therefore has at least one.
    r << campo;
    return r;
}

// Bytes that are not valid UTF-8 turn into replacement characters here; a caller that must detect
// them needs camposBytes().
QStringList Archivo::campos(qsizetype i) const
{
    QStringList r;
    for (const QByteArray &c : camposBytes(i))
        r << QString::fromUtf8(c);
    return r;
}

// Counts from the start of the file at every call; for many records lineas() does the work once.
qsizetype Archivo::linea(qsizetype i) const
{
    // Counted only for a message.
    return lineasHasta(m_bytes, 0, m_inicios.at(i), 1);
}

QList<qsizetype> Archivo::lineas() const
{
    QList<qsizetype> r;
    r.reserve(m_inicios.size());
    qsizetype desde = 0, linea = 1;
    for (const quint32 inicio : m_inicios) {
        linea = lineasHasta(m_bytes, desde, inicio, linea);
        desde = inicio;
        r << linea;
    }
    return r;
}

qsizetype Archivo::lineaComillasAbiertas() const
{
    if (m_inicios.isEmpty())
        return 0;
    const char *const d = m_bytes.constData();
    const qsizetype n = m_bytes.size();
    const qsizetype inicio = m_inicios.last();
    qsizetype actual = linea(m_inicios.size() - 1);
    qsizetype abierta = 0;
    bool dentro = false;
    for (qsizetype p = inicio; p < n; ++p) {
        if (d[p] == '"') {
            dentro = !dentro;
            if (dentro)
                abierta = actual;
        } else if (d[p] == '\n' || (d[p] == '\r' && (p + 1 >= n || d[p + 1] != '\n'))) {
            ++actual;
        }
    }
    // Quotes that were closed leave their line in `abierta` as well, so only `dentro` tells
    // whether one is still open.
    return dentro ? abierta : 0;
}

QList<Registro> registros(const Archivo &archivo, const QString &origen)
{
    // Comes first because an open quote would have swallowed the rest of the file into one record.
    // Lines count from 1, so 0 can mean none.
    if (const qsizetype linea = archivo.lineaComillasAbiertas())
        throw Fallo::formato(
            QStringLiteral("\"%1\", línea %2: unas comillas abiertas no se cierran antes "
                           "del final del archivo.")
                .arg(origen)
                .arg(linea));
    const QList<qsizetype> lineas = archivo.lineas();
    QList<Registro> r;
    r.reserve(archivo.registros());
    for (qsizetype i = 0; i < archivo.registros(); ++i)
        r.append({lineas.at(i), archivo.camposBytes(i)});
    return r;
}

} // namespace LectorCsv
