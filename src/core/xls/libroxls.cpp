/*
 * Encodes rows into BIFF8 records as they arrive and writes them as one Workbook stream inside a
 * compound file. Each row goes to every sheet of the current band; a sheet gathers its cells in a
 * 32-row block, then moves them to its pieces behind their ROW records. Texts go through one table
 * shared by all sheets, and cells carry the index. guarda() flushes the pending blocks, works out
 * every size and offset, and then writes front to back in that same order.
 */
#include "core/xls/libroxls.h"

#include "core/platform/archivos.h"
#include "core/xls/contenedorcfb.h"
#include "core/xls/registrosbiff.h"

#include <QFileInfo>
#include <QHash>

#include <cmath>
#include <cstring>
#include <vector>

namespace virko
{

using namespace biff;

namespace
{

// Encoded cell records of a sheet, in 1 MiB pieces: no reallocation copies a
// 100 MB sheet, and nothing is reserved beyond the last piece.
class Trozos
{
public:
    static constexpr qsizetype tamTrozo = qsizetype(1) << 20;

    // Fills the last piece before opening another, so a record may be split between two pieces.
    // guarda() writes the pieces back to back, which joins it again.
    void agrega(const char *p, qsizetype n)
    {
        while (n > 0) {
            if (trozos.empty() || trozos.back().usado == tamTrozo)
                trozos.push_back({std::make_unique<char[]>(tamTrozo), 0});
            Trozo &t = trozos.back();
            const qsizetype cabe = std::min(n, tamTrozo - t.usado);
            std::memcpy(t.datos.get() + t.usado, p, size_t(cabe));
            t.usado += cabe;
            total += cabe;
            p += cabe;
            n -= cabe;
        }
    }

    struct Trozo {
        std::unique_ptr<char[]> datos;
        qsizetype usado;
    };
    std::vector<Trozo> trozos;
    // Bytes in all pieces together; guarda() uses it to place the next sheet before anything is
    // written.
    qsizetype total = 0;
};

// Entero: a whole number that fits Excel's 30-bit RK form.
enum class Tipo : quint8 { Nada, Numero, Entero, Texto };

struct CeldaBiff {
    Tipo tipo = Tipo::Nada;
    quint32 sst = 0; // Texto: index in the shared strings; Entero: the RK value
    double numero = 0;
};

// The range is -2^29 up to 2^29 - 1. NaN and infinities fail the comparisons, so numero() goes on
// to its isfinite() test for them.
bool esEntero30(double v)
{
    return v >= -536870912.0 && v < 536870912.0 && v == std::floor(v);
}

struct Hoja {
    int grupo = 0;
    int colInicio = 0; // first grid column of the sheet, besides the repeated key
    int colFin = 0;
    Trozos cuerpo;

    // The 32-row block being filled: Excel keeps the ROW records of a block
    // before its cells.
    std::unique_ptr<char[]> bloque;
    qsizetype usado = 0;
    struct Fila {
        quint16 rw, colMin, colMac;
    };
    std::vector<Fila> filasBloque;

    // The row being filled.
    quint16 rw = 0;
    // A half-open range: colMac is one past the last column written, so cells in columns 2 to 5
    // give 2 and 6.
    quint16 colMin = 0, colMac = 0;
    bool filaConCeldas = false;

    // Whole numbers in adjacent columns share one MULRK record (6 bytes a
    // cell instead of 18), as Excel and xlwt write them.
    quint16 rkPrimera = 0;
    // The pending run covers rkPrimera to rkPrimera + rkCuantas - 1. terminaFila() empties it, so
    // a run never crosses into another row.
    int rkCuantas = 0;
    quint16 rkXf[LibroXls::maxColumnasHoja];
    quint32 rkValor[LibroXls::maxColumnasHoja];

    // Extent, for DIMENSIONS.
    quint32 filasUsadas = 0;
    quint16 columnasUsadas = 0;

    // Sheets after the first of a band have one column more, for the repeated key.
    int columnas() const { return colFin - colInicio + (grupo > 0 ? 1 : 0); }

    // Room for 32 rows with an 18-byte NUMBER record in each column: 256 columns take 147,456
    // bytes. A text or a lone RK takes 14, and a MULRK of n cells 10 + 6n, so those fit too. The
    // code that fills the block relies on this size, so a longer record kind would need it raised.
    void abreBloque()
    {
        bloque = std::make_unique<char[]>(size_t(32) * size_t(columnas()) * tamCeldaNumero);
        filasBloque.reserve(32);
    }

    void iniciaFila(quint16 fila)
    {
        rw = fila;
        filaConCeldas = false;
    }

    void marca(quint16 col)
    {
        if (!filaConCeldas) {
            colMin = col;
            filaConCeldas = true;
        }
        colMac = quint16(col + 1);
    }

    // Columns must come in ascending order within a row: marca() takes the first as colMin and the
    // latest as the end. Whole numbers are only queued here, and any other kind of cell closes the
    // queue first, so that the records stay in column order.
    void escribe(quint16 col, quint16 xf, const CeldaBiff &c)
    {
        marca(col);
        if (c.tipo == Tipo::Entero) {
            // A skipped column ends the run: with columns 3 and 4 pending, column 6 is not 3 + 2,
            // so the run is written and a new one starts at 6.
            if (rkCuantas > 0 && col != rkPrimera + rkCuantas)
                cierraRk();
            if (rkCuantas == 0)
                rkPrimera = col;
            rkXf[rkCuantas] = xf;
            rkValor[rkCuantas++] = c.sst;
            return;
        }
        cierraRk();
        char *p = bloque.get() + usado;
        if (c.tipo == Tipo::Texto) {
            pon16(p, idTextoSst);
            pon16(p + 2, tamCeldaTexto - 4);
            pon32(p + 10, c.sst);
            usado += tamCeldaTexto;
        } else {
            pon16(p, idNumero);
            pon16(p + 2, tamCeldaNumero - 4);
            ponDoble(p + 10, c.numero);
            usado += tamCeldaNumero;
        }
        pon16(p + 4, rw);
        pon16(p + 6, col);
        pon16(p + 8, xf);
    }

    // Writes the queued whole numbers, one as RK and several as a single MULRK. Columns 2 to 4
    // give 4 + 6 + 18 = 28 bytes, with 4 in the closing last-column field.
    void cierraRk()
    {
        if (rkCuantas == 0)
            return;
        char *p = bloque.get() + usado;
        if (rkCuantas == 1) {
            pon16(p, idRk);
            pon16(p + 2, tamCeldaRk - 4);
            pon16(p + 4, rw);
            pon16(p + 6, rkPrimera);
            pon16(p + 8, rkXf[0]);
            pon32(p + 10, rkValor[0]);
            usado += tamCeldaRk;
        } else {
            const int tam = 4 + 6 + 6 * rkCuantas;
            pon16(p, idVariosRk);
            pon16(p + 2, quint16(tam - 4));
            pon16(p + 4, rw);
            pon16(p + 6, rkPrimera);
            char *q = p + 8;
            for (int i = 0; i < rkCuantas; ++i, q += 6) {
                pon16(q, rkXf[i]);
                pon32(q + 2, rkValor[i]);
            }
            pon16(q, quint16(rkPrimera + rkCuantas - 1));
            usado += tam;
        }
        rkCuantas = 0;
    }

    // A row without cells gets no ROW record, yet it must still come through here: the block is
    // flushed after rows 31, 63, 95 and so on, whether or not that row holds anything.
    void terminaFila()
    {
        cierraRk();
        if (filaConCeldas) {
            filasBloque.push_back({rw, colMin, colMac});
            filasUsadas = quint32(rw) + 1;
            columnasUsadas = std::max(columnasUsadas, colMac);
        }
        if (rw % 32 == 31)
            vuelcaBloque();
    }

    // Moves the ROW records and then the cells to the sheet's pieces, and leaves the block empty.
    // A call with nothing pending adds nothing, so guarda() may flush a half-filled block and
    // later rows carry on in a fresh one.
    void vuelcaBloque()
    {
        char r[tamFila];
        for (const Fila &f : filasBloque) {
            pon16(r, idFila);
            pon16(r + 2, tamFila - 4);
            pon16(r + 4, f.rw);
            pon16(r + 6, f.colMin);
            pon16(r + 8, f.colMac);
            pon16(r + 10, 0x00FF); // default height
            pon16(r + 12, 0);
            pon16(r + 14, 0);
            pon32(r + 16, 0x00000100);
            cuerpo.agrega(r, tamFila);
        }
        cuerpo.agrega(bloque.get(), usado);
        filasBloque.clear();
        usado = 0;
    }
};

// The length is not cut here: nombreHoja() does it, since the room left depends on each sheet's
// suffix.
QString nombreValido(const QString &nombre)
{
    QString n = nombre.trimmed();
    for (QChar &c : n) {
        if (QStringView(u":\\/?*[]").contains(c))
            c = u'_';
    }
    return n.isEmpty() ? QStringLiteral("Datos") : n;
}

// Excel's per-cell limit, without splitting a surrogate pair.
QString recortado(const QString &s)
{
    // Needs a text longer than the limit, as indice() makes sure, because at(n - 1) reads the last
    // unit that would be kept.
    qsizetype n = LibroXls::maxCaracteresCelda;
    if (s.at(n - 1).isHighSurrogate())
        --n;
    return s.left(n);
}

} // namespace

struct LibroXls::Datos {
    QString nombreBase;
    QList<QString> titulos;
    QString encabezado;
    int arriba = 1; // rows above the data: the titles, and the heading when there is one
    int numGrupos = 1;

    // 65,535 rows under the titles alone and 65,534 with a heading. The last grid row is 65,535
    // either way, the largest a quint16 holds.
    int filasPorHoja() const { return LibroXls::maxFilasDatosHoja + 1 - arriba; }

    std::vector<std::unique_ptr<Hoja>> hojas;
    // First sheet of the band being filled. The sheets before it have given up their block buffer
    // and must get no more rows.
    int primeraHojaBanda = 0;
    qint64 filasDatos = 0;

    // Shared strings: index of each distinct text, and the texts in order.
    QHash<QString, quint32> indices;
    // A text's position is the index already encoded in cells, so entries are not to be removed or
    // reordered.
    QList<QString> textos;
    // Text cells over all sheets, repeats included: a text key repeated on three sheets counts
    // three times. The shared strings table takes it beside the distinct texts.
    quint32 referencias = 0;

    QString error;

    CeldaBiff celda(const Celda &v)
    {
        switch (v.tipo) {
        case Celda::Tipo::Vacia:
            break;
        case Celda::Tipo::Numero:
            return numero(v.numero);
        case Celda::Tipo::Texto:
        case Celda::Tipo::Fecha:
            return v.texto ? texto(*v.texto) : CeldaBiff();
        }
        return {};
    }

    CeldaBiff numero(double v)
    {
        CeldaBiff c;
        c.numero = v;
        if (esEntero30(v)) {
            // RK: the integer shifted left two bits, flag 2 = integer.
            c.tipo = Tipo::Entero;
            // 17 becomes 17 * 4 + 2 = 70, and -1 becomes 0xFFFFFFFE. The shift is done on the
            // unsigned value, where the top bits simply drop out.
            c.sst = (quint32(qint32(v)) << 2) | 2u;
        } else if (std::isfinite(v)) {
            c.tipo = Tipo::Numero;
        } else {
            return texto(QString::number(v));
        }
        return c;
    }

    CeldaBiff texto(const QString &s)
    {
        CeldaBiff c;
        if (s.isEmpty())
            return c;
        c.tipo = Tipo::Texto;
        c.sst = indice(s);
        return c;
    }

    quint32 indice(const QString &s)
    {
        // The cut comes before the lookup, so texts that differ only past the limit share one
        // entry. The cut text is within the limit, so the call nests once.
        if (s.size() > maxCaracteresCelda)
            return indice(recortado(s));
        const auto it = indices.constFind(s);
        if (it != indices.cend())
            return it.value();
        const auto i = quint32(textos.size());
        textos.append(s);
        indices.insert(s, i);
        return i;
    }

    QString nombreHoja(int i) const
    {
        if (i == 0)
            return nombreBase.left(31);
        // The suffix is paid for out of the 31 characters: " (2)" leaves 27 for the base name and
        // " (10)" leaves 26.
        const QString sufijo = QStringLiteral(" (%1)").arg(i + 1);
        return nombreBase.left(31 - sufijo.size()) + sufijo;
    }

    // A band is the sheets of 65,535 data rows, one per group of columns.
    void abreBanda()
    {
        // Closes the band before this one: its half-filled blocks go to the pieces and the buffers
        // are freed. The constructor's call finds no sheets here.
        for (auto i = std::size_t(primeraHojaBanda); i < hojas.size(); ++i) {
            hojas[i]->vuelcaBloque();
            hojas[i]->bloque.reset();
        }
        primeraHojaBanda = int(hojas.size());
        const int ancho = int(titulos.size());
        for (int g = 0; g < numGrupos; ++g) {
            auto h = std::make_unique<Hoja>();
            h->grupo = g;
            // Later sheets hold 255 new columns beside the key, so they start at 256, 511, 766 and
            // so on. With 261 columns, the second sheet covers 256 to 260 and is 6 columns wide.
            h->colInicio = g == 0 ? 0 : maxColumnasHoja + (g - 1) * (maxColumnasHoja - 1);
            h->colFin =
                std::min(ancho, g == 0 ? maxColumnasHoja : h->colInicio + maxColumnasHoja - 1);
            h->abreBloque();
            if (!encabezado.isEmpty()) {
                h->iniciaFila(0);
                escribeTexto(*h, 0, xfCelda, encabezado);
                h->terminaFila();
            }
            h->iniciaFila(quint16(arriba - 1));
            const int desde = g == 0 ? 1 : h->colInicio;
            // The key's title goes to column 0 of every sheet, like the key itself in the data
            // rows.
            if (ancho > 0 && !titulos.at(0).isEmpty())
                escribeTexto(*h, 0, xfTitulo, titulos.at(0));
            for (int c = desde; c < h->colFin; ++c) {
                if (!titulos.at(c).isEmpty())
                    escribeTexto(*h, quint16(c - h->colInicio + (g > 0)), xfTitulo, titulos.at(c));
            }
            h->terminaFila();
            hojas.push_back(std::move(h));
        }
    }

    // Callers leave out empty texts, since this writes a text cell whatever s holds. It also
    // counts the reference, which agrega() does for itself on data rows.
    void escribeTexto(Hoja &h, quint16 col, quint16 xf, const QString &s)
    {
        CeldaBiff c;
        c.tipo = Tipo::Texto;
        c.sst = indice(s);
        ++referencias;
        h.escribe(col, xf, c);
    }

    void agrega(const Celda *fila, qsizetype cuantos);
    // The cells of a row of values and the texts they point to, kept
    // from row to row.
    std::vector<Celda> celdas;
    std::vector<QString> textosFila;

    // Returns false so that guarda() can record the cause and leave in one statement.
    bool falla(const QString &ruta, const QString &causa)
    {
        error = QStringLiteral("No se pudo escribir el archivo %1: %2")
                    .arg(QFileInfo(ruta).absoluteFilePath(), causa);
        return false;
    }
};

LibroXls::LibroXls(const QString &nombreHoja, const QStringList &titulos, const QString &encabezado)
    : d(new Datos)
{
    d->nombreBase = nombreValido(nombreHoja);
    d->titulos = titulos;
    d->encabezado = encabezado;
    d->arriba = encabezado.isEmpty() ? 1 : 2;
    const int ancho = int(titulos.size());
    // Rounds up the columns beyond the first 256 in steps of 255: 257 and 511 columns both give 2
    // sheets, and 512 gives 3.
    if (ancho > maxColumnasHoja)
        d->numGrupos = 1 + (ancho - maxColumnasHoja + maxColumnasHoja - 2) / (maxColumnasHoja - 1);
    d->indices.reserve(4096);
    // Has to come last, as it reads the titles, the heading, arriba and numGrupos. Opening the
    // band here also gives a workbook without rows its titled sheets.
    d->abreBanda();
}

LibroXls::~LibroXls() = default;

void LibroXls::agregaFila(const QList<QVariant> &fila)
{
    const auto n = std::size_t(fila.size());
    // Sized before the loop, because the cells will point into textosFila.
    d->celdas.resize(n);
    d->textosFila.resize(n);
    for (std::size_t i = 0; i < n; ++i)
        d->celdas[i] = Celda::deValor(fila.at(qsizetype(i)), d->textosFila[i]);
    d->agrega(d->celdas.data(), fila.size());
}

void LibroXls::agregaFila(const Celda *celdas, qsizetype n)
{
    d->agrega(celdas, n);
}

void LibroXls::Datos::agrega(const Celda *fila, qsizetype cuantos)
{
    const qint64 n = filasDatos;
    const int porHoja = filasPorHoja();
    // The constructor opened the first band, hence n > 0. With 65,535 rows a sheet, the row with n
    // = 65,535 opens the second.
    if (n > 0 && n % porHoja == 0)
        abreBanda();
    // The 70,000th row has n = 69,999 and lands on grid row 1 + 4,464 = 4,465 of the second band.
    const auto rw = quint16(arriba + n % porHoja);
    const int ancho = int(std::min<qsizetype>(cuantos, titulos.size()));
    // The key is encoded once for all the sheets of the band; its text reference is counted below
    // for each sheet it is written to.
    const CeldaBiff clave = ancho > 0 ? celda(fila[0]) : CeldaBiff();
    for (auto i = std::size_t(primeraHojaBanda); i < hojas.size(); ++i) {
        Hoja &h = *hojas[i];
        h.iniciaFila(rw);
        if (clave.tipo != Tipo::Nada) {
            h.escribe(0, xfCelda, clave);
            referencias += clave.tipo == Tipo::Texto;
        }
        const int desde = h.grupo == 0 ? 1 : h.colInicio;
        const int hasta = std::min(ancho, h.colFin);
        // On the second sheet this is 1 - 256 = -255, so column 256 lands in column 1, right after
        // the key.
        const int desplazamiento = h.grupo > 0 ? 1 - h.colInicio : 0;
        for (int c = desde; c < hasta; ++c) {
            const CeldaBiff v = celda(fila[c]);
            if (v.tipo == Tipo::Nada)
                continue;
            h.escribe(quint16(c + desplazamiento), xfCelda, v);
            referencias += v.tipo == Tipo::Texto;
        }
        h.terminaFila();
    }
    ++filasDatos;
}

qint64 LibroXls::filas() const
{
    return d->filasDatos;
}

int LibroXls::filasDatosHoja() const
{
    return d->filasPorHoja();
}

QStringList LibroXls::nombresHojas() const
{
    QStringList nombres;
    for (int i = 0; i < int(d->hojas.size()); ++i)
        nombres.append(d->nombreHoja(i));
    return nombres;
}

QString LibroXls::error() const
{
    return d->error;
}

QVariant LibroXls::celdaNumericaSiEsEntero(const QString &texto)
{
    // deConteo() accepts at most 15 digits, so the way through double and back to qint64 loses
    // nothing.
    const Celda c = Celda::deConteo(texto);
    return c.tipo == Celda::Tipo::Numero ? QVariant::fromValue(qint64(c.numero))
                                         : QVariant(texto);
}

bool LibroXls::guarda(const QString &ruta, const Progreso &progreso)
{
    d->error.clear();
    if (ruta.isEmpty())
        return d->falla(ruta, QStringLiteral("falta el nombre del archivo"));

    // Close the pending blocks: later rows simply start new ones.
    for (auto i = std::size_t(d->primeraHojaBanda); i < d->hojas.size(); ++i)
        d->hojas[i]->vuelcaBloque();

    // Sizes first: BOUNDSHEET needs each sheet's stream offset, EXTSST the
    // SST's. Only the small records are built ahead; cell records are copied
    // straight from the sheets' pieces to the file.
    const int numHojas = int(d->hojas.size());
    const QByteArray inicio = inicioGlobales(numHojas);
    qint64 tamHojasEnLibro = 0;
    // Measured with offset 0, as the real offsets depend on this total. This relies on the
    // record's length not changing with the offset.
    for (int i = 0; i < numHojas; ++i)
        tamHojasEnLibro += hojaEnLibro(d->nombreHoja(i), 0).size();
    const qint64 posSst = inicio.size() + tamHojasEnLibro;
    if (posSst > 0x7FFFFFFF)
        return d->falla(ruta, QStringLiteral("el libro es demasiado grande"));
    const QByteArray sst = tablaTextos(d->textos, d->referencias, quint32(posSst));
    const QByteArray fin = finDeBloque();

    std::vector<QByteArray> cabeceras, colas;
    std::vector<qint64> posiciones;
    qint64 pos = posSst + sst.size() + fin.size();
    for (int i = 0; i < numHojas; ++i) {
        const Hoja &h = *d->hojas[i];
        cabeceras.push_back(inicioHoja(h.filasUsadas, h.columnasUsadas));
        colas.push_back(finHoja(i == 0));
        // Taken before the sheet's own size is added, so it is the offset of the sheet's first
        // byte in the stream.
        posiciones.push_back(pos);
        pos += cabeceras.back().size() + h.cuerpo.total + colas.back().size();
    }
    const qint64 tamLibro = pos;
    const qint64 tamFlujo = std::max<qint64>(tamLibro, cfb::tamMinimoFlujo);
    cfb::Disposicion disp;
    // Tested before the file is opened, so a workbook that is too big fails without touching the
    // disk.
    if (!cfb::calculaDisposicion(quint64(tamFlujo), disp))
        return d->falla(ruta, QStringLiteral("el libro es demasiado grande"));

    // Two fixed steps, the opening records and the final confirmation, plus one per sheet and one
    // per piece. Two sheets of one piece each give 6, which is how often avanza() runs on success.
    int total = 2;
    for (const auto &h : d->hojas)
        total += 1 + int(h->cuerpo.trozos.size());
    int hechas = 0;
    const auto avanza = [&] {
        ++hechas;
        if (progreso)
            progreso(hechas, total);
    };
    if (progreso)
        progreso(0, total);

    Archivos::Escritura archivo(ruta);
    if (!archivo.abre())
        return d->falla(ruta, archivo.error());
    QIODevice &destino = archivo.dispositivo();
    // A short write counts as a failure, like an error.
    const auto escribe = [&](const char *p, qint64 n) { return destino.write(p, n) == n; };
    const auto escribeBytes = [&](const QByteArray &b) { return escribe(b.constData(), b.size()); };

    bool bien = escribeBytes(cfb::cabecera(disp)) && escribeBytes(inicio);
    for (int i = 0; bien && i < numHojas; ++i)
        bien = escribeBytes(hojaEnLibro(d->nombreHoja(i), quint32(posiciones[i])));
    bien = bien && escribeBytes(sst) && escribeBytes(fin);
    avanza();
    for (int i = 0; bien && i < numHojas; ++i) {
        const Hoja &h = *d->hojas[i];
        bien = escribeBytes(cabeceras[i]);
        for (std::size_t t = 0; bien && t < h.cuerpo.trozos.size(); ++t) {
            bien = escribe(h.cuerpo.trozos[t].datos.get(), h.cuerpo.trozos[t].usado);
            avanza();
        }
        bien = bien && escribeBytes(colas[i]);
        avanza();
    }
    // Small workbooks are padded after their final EOF so that the stream
    // never belongs in the mini stream.
    if (bien && tamFlujo > tamLibro)
        bien = escribeBytes(QByteArray(tamFlujo - tamLibro, '\0'));
    // The tail continues right after tamFlujo bytes of stream, so the padding has to be written
    // before it.
    bien = bien && cfb::escribeCola(destino, disp);
    if (!bien) {
        // The device's message is taken before cancela() gives up the file it belongs to.
        const QString causa = destino.errorString();
        archivo.cancela();
        return d->falla(ruta, causa);
    }
    // An earlier file at ruta is replaced at this point, once all the bytes have been accepted.
    if (!archivo.confirma())
        return d->falla(ruta, archivo.error());
    avanza();
    return true;
}

} // namespace virko
