/*
 * Loads a vaccination CSV, checks it in full against the month and unit catalogues, and then
 * stores one table row per block of consecutive records. Archivo keeps the bytes and the offset
 * where each record starts, and splits a record into fields on request. revisa() stops at the
 * first fault and returns a Revision with the chosen table, the block size and the keys found for
 * each CLUES. escribe() needs that Revision to come from the same Archivo, because llenaFila()
 * converts fields without checking them again. Faults in the content travel in the Revision; file
 * and database failures are thrown as ErrorBD.
 */
#include "interchange/importacsv.h"

#include "store/archivos.h"
#include "store/catalogos.h"
#include "store/errorbd.h"
#include "store/escritorfilas.h"
#include "store/reloj.h"
#include "store/transaccion.h"

#include <QDir>
#include <QFile>
#include <QSqlError>
#include <QSqlQuery>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <stdexcept>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ImportaCsv
{

namespace
{

constexpr qsizetype kCadaRevision = 8192; // lines between two progress calls while checking

bool finDeLinea(char c)
{
    return c == '\r' || c == '\n';
}

bool esDigito(char c)
{
    return c >= '0' && c <= '9';
}

bool soloDigitos(QByteArrayView v)
{
    // all_of() is true for an empty range, so emptiness is tested apart; conteoValido() relies on
    // this to refuse a point with nothing before or after it.
    return !v.isEmpty() && std::all_of(v.begin(), v.end(), esDigito);
}

// Routine vaccines: digits only. Influenza: digits with at most one "."
// between them, as the capture window takes them. Empty is allowed (it is
// stored as an empty text); the column holds 10 characters.
bool conteoValido(QByteArrayView v, bool conPunto)
{
    if (v.isEmpty())
        return true;
    // The point counts towards the ten: "1234567.89" has 10 characters and passes, "12345678.90"
    // has 11 and does not.
    if (v.size() > 10)
        return false;
    // Splits at the first point, so a second one falls in the right half and fails there: "1.5.2"
    // gives "1" and "5.2". ".5" and "5." fail on their empty half. Without conPunto the point
    // itself is a non-digit.
    const qsizetype punto = conPunto ? v.indexOf('.') : -1;
    if (punto < 0)
        return soloDigitos(v);
    return soloDigitos(v.first(punto)) && soloDigitos(v.sliced(punto + 1));
}

// A CLUES the table can hold and the SINBA file can carry back: 1 to 11
// characters of valid UTF-8, with no blank, control character, comma or quote.
bool cluesValida(QByteArrayView v)
{
    if (v.isEmpty())
        return false;
    // Where char is signed, bytes from 0x80 up are negative; without the cast they would compare
    // as below 0x20 and any accented letter would be refused.
    for (const char c : v)
        if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7F || c == ',' || c == '"')
            return false;
    if (!v.isValidUtf8())
        return false;
    // The limit is in UTF-16 units, not bytes: "Ñ" takes two bytes in the file but counts as one.
    // The validity test comes first because fromUtf8() would replace bad bytes instead of failing.
    return QString::fromUtf8(v).size() <= 11;
}

QString muestra(QByteArrayView v)
{
    // Worded to follow "se encontró" in the messages, where a pair of empty quotes would be hard
    // to notice.
    if (v.isEmpty())
        return QStringLiteral("un campo vacío");
    return QLatin1Char('"') + recortaParaMensaje(QString::fromUtf8(v)) + QLatin1Char('"');
}

QString entreComillas(const QByteArray &v)
{
    return QLatin1Char('"') + QString::fromUtf8(v) + QLatin1Char('"');
}

QString textoMeses(const QSet<QByteArray> &meses)
{
    // A QSet has no order, so the keys are sorted to name the first and last. They compare as
    // bytes, not as numbers: "10" goes before "9".
    QList<QByteArray> claves(meses.cbegin(), meses.cend());
    std::sort(claves.begin(), claves.end());
    if (claves.isEmpty())
        return QStringLiteral("una clave de mes del catálogo (el catálogo de meses está vacío)");
    return QStringLiteral("una clave de mes del catálogo (%1 a %2)")
        .arg(QString::fromUtf8(claves.first()), QString::fromUtf8(claves.last()));
}

const char *const kNoSeImporto = "No se importó nada. Corrija el archivo y cárguelo de nuevo.";

// Fills the fault of a line and its message.
void fallaEnLinea(Revision &r, const Archivo &a, qsizetype registro, int campo,
                  const QString &encontrado, const QString &esperado)
{
    r.falla = Falla::Linea;
    // registro counts records from 0 while linea counts physical lines from 1. They drift apart
    // with blank lines and with line breaks inside quotes, so one can't be derived from the other.
    r.registro = registro;
    r.linea = a.linea(registro);
    r.campo = campo;
    r.encontrado = encontrado;
    r.esperado = esperado;
    const QString no = QString::fromUtf8(kNoSeImporto);
    // The texts go to a single arg() call, which replaces the markers in one pass; with chained
    // calls, a "%2" inside a field of the file would be taken for a marker.
    if (campo == 0) // the line as a whole: both texts are whole phrases
        r.mensaje = QStringLiteral("Línea %1: %2%3.\n%4")
                        .arg(QString::number(r.linea), encontrado,
                             esperado.isEmpty() ? QString() : QStringLiteral("; ") + esperado, no);
    else
        r.mensaje = QStringLiteral("Línea %1, campo %2 (%3): se encontró %4; se esperaba %5.\n%6")
                        .arg(QString::number(r.linea), QString::number(campo),
                             titulos().at(campo - 1), encontrado, esperado, no);
}

} // namespace

// Built on the first call and kept until the program ends, so the reference stays valid. The order
// is that of the fields in a line: fallaEnLinea() finds the name of field n at position n - 1.
const QStringList &titulos()
{
    static const QStringList t{QStringLiteral("CLUES"), QStringLiteral("CLAVE"),
                               QStringLiteral("VALOR"), QStringLiteral("MES"),
                               QStringLiteral("AÑO")};
    return t;
}

// ---------------------------------------------------------------- the file

Archivo::Archivo(QByteArray bytes) : m_bytes(std::move(bytes))
{
    const char *const d = m_bytes.constData();
    const qsizetype n = m_bytes.size();
    // Skips a UTF-8 byte order mark, which would otherwise become part of the first CLUES.
    qsizetype i = m_bytes.startsWith("\xEF\xBB\xBF") ? 3 : 0;
    // Notes where each record starts. The inner loop stops on the line end and leaves it for the
    // next turn, which skips it like an empty line, so CR LF needs no special case: "A,1", CR LF,
    // CR LF, "B,2" gives the starts 0 and 7.
    while (i < n) {
        if (finDeLinea(d[i])) { // an empty line is no record
            ++i;
            continue;
        }
        // Offsets take 32 bits, so the bytes must stay under 4 GiB.
        m_inicios.append(quint32(i));
        // A quote toggles quoting; a doubled one inside quotes toggles twice.
        bool comillas = false;
        // Line ends inside quotes belong to the record. A quote left open therefore takes in the
        // rest of the file as one record, which lee() reports through comillasAbiertas.
        for (; i < n; ++i) {
            const char c = d[i];
            if (c == '"')
                comillas = !comillas;
            else if (!comillas && finDeLinea(c))
                break;
        }
    }
}

// Reads a whole file into memory. Type and size are asked of the open descriptor, not of the path,
// so they describe the same file that is then read.
Archivo Archivo::lee(const QString &ruta)
{
    const QString nombre = QDir::toNativeSeparators(ruta);
    const auto falla = [&](const QString &causa) {
        return ErrorBD::archivo(
            QStringLiteral("No se pudo leer el archivo \"%1\": %2.").arg(nombre, causa));
    };
    // O_NONBLOCK: a named pipe must not hang the window while it opens.
    const int fd = ::open(QFile::encodeName(ruta).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        throw falla(Archivos::causa(errno));
    // Closes the descriptor on every way out, the throws below included. It is declared after the
    // test for a failed open, so it holds a valid descriptor.
    struct Cierra {
        int fd;
        ~Cierra() { ::close(fd); }
    } cierra{fd};
    struct stat st {
    };
    if (::fstat(fd, &st) != 0)
        throw falla(Archivos::causa(errno));
    // Opening a directory for reading succeeds on POSIX systems, so it has to be told apart here
    // to give its own message.
    if (S_ISDIR(st.st_mode))
        throw falla(Archivos::causa(EISDIR));
    if (!S_ISREG(st.st_mode))
        throw falla(QStringLiteral("No es un archivo común"));
    // Tested before the buffer is allocated, so an oversized file costs no memory. The size in the
    // message is rounded down to whole MB.
    if (st.st_size > kMaximo)
        throw falla(QStringLiteral("Mide %1 MB, demasiado para un archivo de carga de SINBA")
                        .arg(st.st_size / (1024 * 1024)));
    QByteArray bytes(qsizetype(st.st_size), Qt::Uninitialized);
    qsizetype leidos = 0;
    // read() may deliver less than was asked, or be interrupted by a signal, so it is repeated
    // until the size seen by fstat() is complete.
    while (leidos < bytes.size()) {
        const ssize_t r = ::read(fd, bytes.data() + leidos, size_t(bytes.size() - leidos));
        if (r < 0 && errno == EINTR)
            continue;
        if (r < 0)
            throw falla(Archivos::causa(errno));
        if (r == 0) // the file got shorter while it was read
            break;
        leidos += r;
    }
    // Cuts the part of the buffer that was not filled, which holds undefined bytes. If the file
    // grew meanwhile, what lies past the first size is not read.
    bytes.truncate(leidos);
    return Archivo(std::move(bytes));
}

// Splits record i into r. The views in r.campo point into m_bytes or into r.copia, so they hold
// while this Archivo lives and until r is used for another record. For the record A,"x,""y""",3
// the fields are A, then x,"y" and then 3.
void Archivo::lee(qsizetype i, Registro &r) const
{
    const char *const d = m_bytes.constData();
    const qsizetype n = m_bytes.size();
    qsizetype p = m_inicios.at(i);
    r.campos = 0;
    r.comillasAbiertas = false;
    // Without this, a record with fewer fields would still show those of the one read before it.
    for (int k = 0; k < 5; ++k) {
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
        // Every field is counted, but only the first five are kept.
        const int k = r.campos++;
        if (k < 5) {
            // A field without quotes is the same text as in the file, so it is viewed in place
            // without a copy.
            if (!conComillas) {
                r.campo[k] = QByteArrayView(d + inicio, p - inicio);
            } else {
                // Quotes are dropped; a doubled quote inside quotes stands for one.
                QByteArray &copia = r.copia[k];
                bool dentro = false;
                for (qsizetype j = inicio; j < p; ++j) {
                    if (d[j] != '"') {
                        copia += d[j];
                    } else if (dentro && j + 1 < p && d[j + 1] == '"') {
                        copia += '"';
                        ++j;
                    } else {
                        dentro = !dentro;
                    }
                }
                // Set once the copy is complete, since appending may move its buffer and leave an
                // earlier view dangling.
                r.campo[k] = copia;
            }
        }
        // Open quotes let the scan pass commas and line ends, so this point is reached with them
        // open only at the end of the bytes.
        if (comillas) {
            r.comillasAbiertas = true;
            return;
        }
        // Tested after the field is stored, so a comma at the end of a line brings one more turn
        // and a last empty field: "A,B," has three.
        if (p >= n || finDeLinea(d[p]))
            return;
        ++p; // the comma
    }
}

int Archivo::numeroCampos(qsizetype i) const
{
    Registro r;
    lee(i, r);
    return r.campos;
}

// Unlike lee(), this returns strings of its own, with no limit of five, and drops the quotes in
// the same pass that finds the commas.
QStringList Archivo::campos(qsizetype i) const
{
    // The same reading as lee(), for every field.
    const char *const d = m_bytes.constData();
    const qsizetype n = m_bytes.size();
    QStringList r;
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
            r << QString::fromUtf8(campo);
            campo.clear();
        } else if (!dentro && finDeLinea(c)) {
            break;
        } else {
            campo += c;
        }
    }
    // No comma closes the last field, so it is added here, even when empty.
    r << QString::fromUtf8(campo);
    return r;
}

qsizetype Archivo::linea(qsizetype i) const
{
    // Counted only for a message: line ends are CR LF, LF or a lone CR.
    const char *const d = m_bytes.constData();
    const qsizetype hasta = m_inicios.at(i);
    qsizetype linea = 1;
    for (qsizetype p = 0; p < hasta; ++p) {
        // In CR LF only the LF counts, so the pair makes one line. Line breaks inside quotes count
        // too, which gives the number a text editor shows.
        if (d[p] == '\n' || (d[p] == '\r' && (p + 1 >= m_bytes.size() || d[p + 1] != '\n')))
            ++linea;
    }
    return linea;
}

// ---------------------------------------------------------------- the check

Catalogo catalogo(QSqlDatabase db)
{
    // Months are loaded at once into a set; units are looked up one at a time through busca.
    Catalogo c;
    {
        QSqlQuery q(db);
        q.setForwardOnly(true);
        if (!q.exec(QStringLiteral("select idmes from catmeses")))
            throw ErrorBD(q.lastError());
        while (q.next())
            c.meses.insert(q.value(0).toString().toUtf8());
    }
    // The query must outlive this function, and copies of busca must share it; the shared pointer
    // does both, and the statement is prepared just once.
    auto q = std::make_shared<QSqlQuery>(db);
    q->setForwardOnly(true);
    if (!q->prepare(Consultas::ClavesUnidad()))
        throw ErrorBD(q->lastError());
    c.busca = [q](const QString &clues) -> std::optional<Claves> {
        q->bindValue(QStringLiteral(":clues"), clues);
        if (!q->exec())
            throw ErrorBD(q->lastError());
        if (!q->next())
            return std::nullopt;
        Claves k{q->value(QStringLiteral("clavedelajurisdiccion")).toString().left(2),
                 q->value(QStringLiteral("clavedelmunicipio")).toString().left(3)};
        // Closes the result set once its values are in k; the statement stays prepared for the
        // next CLUES.
        q->finish();
        return k;
    };
    return c;
}

Revision revisa(const Archivo &archivo, const Catalogo &catalogo, const Progreso &progreso)
{
    Revision r;
    r.registros = archivo.registros();
    if (archivo.vacio()) {
        r.falla = Falla::SinRegistros;
        r.mensaje = QStringLiteral("No hay registros que importar....");
        return r;
    }

    Archivo::Registro reg;
    archivo.lee(0, reg);
    // With fewer than two fields the type is left empty and is reported below as an empty field.
    const QByteArrayView tipo = reg.campos >= 2 ? reg.campo[1] : QByteArrayView();
    // The first record decides the table for the whole file; the records are then compared with
    // the codes of that table.
    if (tipo == "VBC01")
        r.tabla = &Tabla::biologicos();
    else if (tipo == "BIE01")
        r.tabla = &Tabla::influenza();
    else {
        r.falla = Falla::NoEsVacunacion;
        r.registro = 0;
        r.linea = archivo.linea(0);
        r.campo = 2;
        r.encontrado = muestra(tipo);
        r.esperado = QStringLiteral("\"VBC01\" (biológicos) o \"BIE01\" (influenza)");
        r.mensaje = QStringLiteral("Archivo no es de Vacunación\nLínea %1, campo 2 (CLAVE): se "
                                   "encontró %2; se esperaba %3.")
                        .arg(QString::number(r.linea), r.encontrado, r.esperado);
        return r;
    }
    const bool influenza = *r.tabla == Tabla::influenza();
    const QStringList &conteos = r.tabla->conteos();
    r.porBloque = conteos.size();
    // Rounds down; records left over from an incomplete last block are dealt with after the loop.
    r.unidades = r.registros / r.porBloque;
    QList<QByteArray> codigos;
    for (const QString &c : conteos)
        codigos << c.toLatin1();
    const QString textoConteo =
        influenza ? QStringLiteral("un número de hasta 10 caracteres, con un punto entre dígitos "
                                   "si lleva decimales, o un campo vacío")
                  : QStringLiteral("un número entero de hasta 10 dígitos, o un campo vacío");

    QByteArray clues, mes, anio; // of the block being read
    qsizetype primeroBloque = 0; // record where the block starts
    for (qsizetype i = 0; i < r.registros; ++i) {
        if (progreso && i % kCadaRevision == 0)
            progreso({Etapa::Revision, i, r.registros, nullptr, 0});
        // Position within the block. With 3 records per block, record 7 is k = 1 of block 2, both
        // counted from 0.
        const qsizetype k = i % r.porBloque;
        archivo.lee(i, reg);
        // Goes before the count of fields, because an open quote also swallows commas and would be
        // reported as missing fields.
        if (reg.comillasAbiertas) {
            fallaEnLinea(r, archivo, i, 0,
                         QStringLiteral("unas comillas abiertas no se cierran antes del final "
                                        "del archivo"),
                         {});
            return r;
        }
        // Fields past the fifth are accepted and ignored.
        if (reg.campos < 5) {
            fallaEnLinea(r, archivo, i, 0,
                         reg.campos == 1 ? QStringLiteral("tiene 1 campo")
                                         : QStringLiteral("tiene %1 campos").arg(reg.campos),
                         QStringLiteral("se esperaban al menos 5 (CLUES, CLAVE, VALOR, MES, "
                                        "AÑO) separados por comas"));
            return r;
        }
        const QByteArrayView *f = reg.campo;
        const auto delBloque = [&](const QByteArray &valor, const QString &que) {
            return QStringLiteral("%1, %2 de la unidad que empieza en la línea %3")
                .arg(entreComillas(valor), que)
                .arg(archivo.linea(primeroBloque)); // counted only for a message
        };
        if (k == 0) {
            primeroBloque = i;
            if (!cluesValida(f[0])) {
                fallaEnLinea(r, archivo, i, 1, muestra(f[0]),
                             QStringLiteral("una CLUES de 1 a 11 caracteres, sin espacios, "
                                            "comas ni comillas"));
                return r;
            }
            // Copied because f[0] may point into reg, which the next lee() overwrites, while the
            // rest of the block is compared with this value.
            clues = f[0].toByteArray();
        } else if (f[0] != clues) {
            fallaEnLinea(r, archivo, i, 1, muestra(f[0]),
                         delBloque(clues, QStringLiteral("la CLUES")));
            return r;
        }
        // Codes must come in the order of the table, so a missing or swapped line shows at the
        // first place where the sequence breaks.
        if (f[1] != codigos.at(k)) {
            fallaEnLinea(r, archivo, i, 2, muestra(f[1]),
                         QStringLiteral("\"%1\", la variable %2 de las %3 de cada unidad")
                             .arg(QString::fromLatin1(codigos.at(k)))
                             .arg(k + 1)
                             .arg(r.porBloque));
            return r;
        }
        if (!conteoValido(f[2], influenza)) {
            fallaEnLinea(r, archivo, i, 3, muestra(f[2]), textoConteo);
            return r;
        }
        if (k == 0) {
            // Compared byte for byte: if the catalogue holds "01", a "1" is refused.
            if (!catalogo.meses.contains(f[3].toByteArray())) {
                fallaEnLinea(r, archivo, i, 4, muestra(f[3]), textoMeses(catalogo.meses));
                return r;
            }
            if (f[4].size() != 4 || !soloDigitos(f[4])) {
                fallaEnLinea(r, archivo, i, 5, muestra(f[4]),
                             QStringLiteral("un año de cuatro dígitos"));
                return r;
            }
            mes = f[3].toByteArray();
            anio = f[4].toByteArray();
            // One lookup per distinct CLUES, however many blocks carry it. A unit that isn't found
            // is no fault: it is stored with empty keys, which also keeps it from being looked up
            // or listed in fueraDeCatalogo twice.
            if (!r.claves.contains(clues)) {
                const QString texto = QString::fromUtf8(clues);
                const std::optional<Claves> c =
                    catalogo.busca ? catalogo.busca(texto) : std::nullopt;
                r.claves.insert(clues, c.value_or(Claves{}));
                if (!c)
                    r.fueraDeCatalogo << texto;
            }
        } else {
            if (f[3] != mes) {
                fallaEnLinea(r, archivo, i, 4, muestra(f[3]),
                             delBloque(mes, QStringLiteral("el mes")));
                return r;
            }
            if (f[4] != anio) {
                fallaEnLinea(r, archivo, i, 5, muestra(f[4]),
                             delBloque(anio, QStringLiteral("el año")));
                return r;
            }
        }
    }
    // Every record passed, but the last block is short. With 8 records in blocks of 3, unidades is
    // 2, the block starts at record 6 and has 2 of its 3 lines.
    if (r.registros % r.porBloque != 0) {
        const qsizetype ultimo = r.unidades * r.porBloque;
        r.falla = Falla::Incongruente;
        r.registro = ultimo;
        r.linea = archivo.linea(ultimo);
        r.encontrado = QStringLiteral("%1 líneas").arg(r.registros - ultimo);
        r.esperado = QStringLiteral("%1 líneas").arg(r.porBloque);
        r.mensaje = QStringLiteral(" Datos incongruentes, alguna unidad le faltan datos "
                                   "(Variables)...Verfique el archivo.\n"
                                   "La última unidad, desde la línea %1, tiene %2; cada unidad "
                                   "lleva %3.")
                        .arg(QString::number(r.linea), r.encontrado, r.esperado);
        return r;
    }
    // The loop reports multiples of kCadaRevision, counted before the record is checked, so the
    // full total needs this last call.
    if (progreso)
        progreso({Etapa::Revision, r.registros, r.registros, nullptr, 0});
    return r;
}

// ---------------------------------------------------------------- the import

QString renglon(const Filas::Fila &f)
{
    // Joined without quoting; the check keeps commas and quotes out of the CLUES and the counts.
    QStringList partes{f.idUnidad, f.clues, f.js, f.mpo, f.mes, f.annio};
    partes += f.conteos;
    return partes.join(QLatin1Char(','));
}

namespace
{

// The row of block b: keys from its first line (every line of a block
// carries the same), counts in order.
void llenaFila(const Archivo &archivo, const Revision &r, qsizetype b, Archivo::Registro &reg,
               Filas::Fila &fila)
{
    // Block 2 with 3 records per block covers records 6 to 8. fila.conteos must already have
    // porBloque places, as they are filled by index.
    const qsizetype primero = b * r.porBloque;
    for (qsizetype k = 0; k < r.porBloque; ++k) {
        archivo.lee(primero + k, reg);
        // Checked: digits and "." only. An empty field is stored as an empty
        // text: a null string would be bound as NULL.
        const QByteArrayView v = reg.campo[2];
        fila.conteos[k] = v.isEmpty() ? QStringLiteral("") : QString::fromLatin1(v);
        if (k == 0) {
            const QByteArray clues = reg.campo[0].toByteArray();
            fila.clues = QString::fromUtf8(clues);
            fila.mes = QString::fromLatin1(reg.campo[3]);
            fila.annio = QString::fromLatin1(reg.campo[4]);
            const Claves c = r.claves.value(clues);
            fila.js = c.js;
            fila.mpo = c.mpo;
        }
    }
    // Computed last, since the key is made from the three values set in the loop.
    fila.idUnidad = Filas::idUnidad(fila.clues, fila.mes, fila.annio);
}

} // namespace

Revision revisa(QSqlDatabase db, const Archivo &archivo, const Progreso &progreso)
{
    // Every lookup in one transaction: a transaction per SELECT would cost a
    // commit, with its disk writes, per CLUES.
    Transaccion lectura(db);
    // Declared outside the inner block so that the result outlives the catalogue.
    Revision r;
    {
        const Catalogo c = catalogo(db); // its query ends before the transaction
        r = revisa(archivo, c, progreso);
    }
    // Only reads were made, so there is nothing to commit.
    lectura.deshace();
    return r;
}

Resultado importa(QSqlDatabase db, const Archivo &archivo, bool simulacro, const Progreso &progreso)
{
    // A faulty file returns here with its Revision and nothing written; the caller must look at it
    // to tell this from an import.
    Revision r = revisa(db, archivo, progreso);
    if (!r.bien()) {
        Resultado res;
        res.revision = std::move(r);
        res.simulacro = simulacro;
        return res;
    }
    return escribe(db, archivo, std::move(r), simulacro, progreso);
}

// Writes the blocks, or with simulacro only counts them, from a Revision made by revisa() for this
// same archivo.
Resultado escribe(QSqlDatabase db, const Archivo &archivo, Revision revision, bool simulacro,
                  const Progreso &progreso)
{
    Resultado res;
    res.simulacro = simulacro;
    res.revision = std::move(revision);
    // The parameter has been moved from, so the rest of the function reads the copy held in the
    // result.
    const Revision &r = res.revision;
    if (!r.bien() || r.unidades * r.porBloque != r.registros || r.registros != archivo.registros())
        throw std::invalid_argument("la revisión no es de este archivo o tiene una falla");

    Filas::Fila fila;
    fila.modificado = QStringLiteral("I");
    // Taken once, so all the rows of an import carry the same time.
    fila.fecmod = Reloj::ahora();
    fila.conteos.resize(r.porBloque);
    Archivo::Registro reg;
    // Called after the block is handled, so the count of replaced rows is current. Progress is
    // given in records: with 3 per block, the first call reports 3. The row passed is reused for
    // the next block, so a receiver must copy what it wants to keep.
    const auto avanza = [&](qsizetype b) {
        ++res.escritas;
        if (progreso)
            progreso(
                {Etapa::Escritura, (b + 1) * r.porBloque, r.registros, &fila, res.reemplazadas});
    };

    if (simulacro) {
        // Counts what the import would replace: keys already stored, and
        // keys an earlier block of the file writes. One read transaction.
        Transaccion lectura(db);
        QSqlQuery q(db);
        q.setForwardOnly(true);
        if (!q.prepare(QStringLiteral("SELECT 1 FROM %1 WHERE ID_UNIDAD = :ID_UNIDAD")
                           .arg(r.tabla->nombre())))
            throw ErrorBD(q.lastError());
        QSet<QString> vistas;
        for (qsizetype b = 0; b < r.unidades; ++b) {
            llenaFila(archivo, r, b, reg, fila);
            // With key A stored and blocks A, B, B, the first A is found in the table and the
            // second B in vistas: 3 written, 2 replaced. Nothing is stored in a trial run, so the
            // table alone would miss the repeated B.
            bool existe = vistas.contains(fila.idUnidad);
            if (!existe) {
                q.bindValue(QStringLiteral(":ID_UNIDAD"), fila.idUnidad);
                if (!q.exec())
                    throw ErrorBD(q.lastError());
                existe = q.next();
                q.finish();
                vistas.insert(fila.idUnidad);
            }
            if (existe)
                ++res.reemplazadas;
            avanza(b);
        }
        // Lets go of the statement before the transaction ends, as the inner block does for the
        // catalogue in revisa().
        q = QSqlQuery();
        lectura.deshace();
        return res;
    }

    try {
        EscritorFilas escritor(db, *r.tabla);
        // One transaction covers all the blocks, and confirma() is reached only when every one has
        // been written.
        Transaccion t(db);
        for (qsizetype b = 0; b < r.unidades; ++b) {
            llenaFila(archivo, r, b, reg, fila);
            if (escritor.reemplaza(fila) > 0)
                ++res.reemplazadas;
            avanza(b);
        }
        t.confirma();
    } catch (const ErrorBD &e) {
        // The transaction object is already destroyed when this runs, as it was local to the try
        // block. The codes are passed on so that callers can still tell the cause.
        throw ErrorBD(QStringLiteral("No se importó nada; la base de datos quedó como estaba.\n") +
                          e.mensaje(),
                      e.sqlcode(), e.gds());
    }
    return res;
}

} // namespace ImportaCsv
