#include "core/xls/registrosbiff.h"

#include <algorithm>

namespace virko::biff
{

Bytes &Bytes::u8(quint8 v)
{
    b.append(char(v));
    return *this;
}

Bytes &Bytes::u16(quint16 v)
{
    char t[2];
    pon16(t, v);
    b.append(t, 2);
    return *this;
}

Bytes &Bytes::u32(quint32 v)
{
    char t[4];
    pon32(t, v);
    b.append(t, 4);
    return *this;
}

Bytes &Bytes::doble(double v)
{
    char t[8];
    ponDoble(t, v);
    b.append(t, 8);
    return *this;
}

Bytes &Bytes::ceros(int n)
{
    b.append(n, '\0');
    return *this;
}

Bytes &Bytes::texto(const QString &s, bool largo16)
{
    if (largo16)
        u16(quint16(s.size()));
    else
        u8(quint8(s.size()));
    const bool estrecho = cabeEn8Bits(s.constData(), s.size());
    u8(estrecho ? 0 : 1);
    for (QChar c : s) {
        if (estrecho)
            u8(quint8(c.unicode()));
        else
            u16(c.unicode());
    }
    return *this;
}

void registro(QByteArray &salida, quint16 id, const QByteArray &datos)
{
    char t[4];
    pon16(t, id);
    pon16(t + 2, quint16(datos.size()));
    salida.append(t, 4);
    salida.append(datos);
}

bool cabeEn8Bits(const QChar *c, qsizetype n)
{
    return std::all_of(c, c + n, [](QChar x) { return x.unicode() <= 0xFF; });
}

namespace
{

void registro16(QByteArray &salida, quint16 id, quint16 valor)
{
    registro(salida, id, Bytes().u16(valor).datos());
}

QByteArray bof(quint16 tipo)
{
    // Version 0x0600 is BIFF8; build and year are the usual Excel 97 values.
    return Bytes().u16(0x0600).u16(tipo).u16(0x0DBB).u16(0x07CC).u32(0).u32(0x06).datos();
}

QByteArray fuente(bool negrita)
{
    return Bytes()
        .u16(200) // 10 pt, in twips
        .u16(negrita ? 0x0001 : 0x0000)
        .u16(0x7FFF) // automatic colour
        .u16(negrita ? 700 : 400)
        .u16(0) // no super/subscript
        .u8(0)  // no underline
        .u8(2)  // swiss family
        .u8(0)  // ANSI charset
        .u8(0)
        .texto(QStringLiteral("Arial"), false)
        .datos();
}

QByteArray formatoCelda(quint16 fuente, bool estilo, quint8 atributosPropios)
{
    return Bytes()
        .u16(fuente)
        .u16(0)                        // "General"
        .u16(estilo ? 0xFFF5 : 0x0001) // locked; a style XF has no parent
        .u8(0x20)                      // bottom aligned
        .u8(0)
        .u8(0)
        .u8(atributosPropios)
        .u32(0) // no borders
        .u32(0)
        .u16(0x20C0) // default pattern colours
        .datos();
}

} // namespace

QByteArray inicioGlobales(int numHojas)
{
    QByteArray g;
    registro(g, 0x0809, bof(0x0005));
    registro16(g, 0x00E1, 0x04B0); // INTERFACEHDR
    registro16(g, 0x00C1, 0);      // MMS
    registro(g, 0x00E2, {});       // INTERFACEEND
    {
        // WRITEACCESS: the saving user's name, padded with spaces to 112 bytes.
        Bytes w;
        w.texto(QStringLiteral("VIRKO"), true);
        QByteArray datos = w.datos();
        datos.append(112 - datos.size(), ' ');
        registro(g, 0x005C, datos);
    }
    registro16(g, 0x0042, 0x04B0); // CODEPAGE: UTF-16
    registro16(g, 0x0161, 0);      // DSF
    {
        Bytes t; // TABID: one id per sheet, while the record has room
        const int n = std::min(numHojas, maxDatosRegistro / 2);
        for (int i = 1; i <= n; ++i)
            t.u16(quint16(i));
        registro(g, 0x013D, t.datos());
    }
    registro16(g, 0x009C, 0x000E); // FNGROUPCOUNT
    registro16(g, 0x0019, 0);      // WINDOWPROTECT
    registro16(g, 0x0012, 0);      // PROTECT
    registro16(g, 0x0063, 0);      // OBJPROTECT
    registro16(g, 0x0013, 0);      // PASSWORD
    registro16(g, 0x01AF, 0);      // PROT4REV
    registro16(g, 0x01BC, 0);      // PROT4REVPASS
    registro16(g, 0x0040, 0);      // BACKUP
    registro16(g, 0x008D, 0);      // HIDEOBJ
    registro(g, 0x003D,            // WINDOW1: first sheet active and the only one selected
             Bytes()
                 .u16(0)
                 .u16(0)
                 .u16(0x355C)
                 .u16(0x30ED)
                 .u16(0x0038)
                 .u16(0)
                 .u16(0)
                 .u16(1)
                 .u16(0x0258)
                 .datos());
    registro16(g, 0x0022, 0); // DATEMODE: 1900
    registro16(g, 0x000E, 1); // PRECISION: full
    registro16(g, 0x01B7, 0); // REFRESHALL
    registro16(g, 0x00DA, 0); // BOOKBOOL

    // Fonts 0-3 plain; the fifth FONT record is index 5 (4 never exists).
    for (int i = 0; i < 4; ++i)
        registro(g, 0x0031, fuente(false));
    registro(g, 0x0031, fuente(true));

    // 15 style XFs (the first is "Normal"), the default cell XF 15 and the
    // bold cell XF 16 whose own attribute is its font.
    registro(g, 0x00E0, formatoCelda(0, true, 0x00));
    for (int i = 1; i < 15; ++i)
        registro(g, 0x00E0, formatoCelda(0, true, 0xF4));
    registro(g, 0x00E0, formatoCelda(0, false, 0x00));
    registro(g, 0x00E0, formatoCelda(5, false, 0x08));

    registro(g, 0x0293, Bytes().u16(0x8000).u8(0).u8(0xFF).datos()); // STYLE "Normal"
    registro16(g, 0x0160, 1);                                        // USESELFS
    return g;
}

QByteArray hojaEnLibro(const QString &nombre, quint32 posicion)
{
    QByteArray r;
    registro(r, 0x0085, Bytes().u32(posicion).u8(0).u8(0).texto(nombre, false).datos());
    return r;
}

namespace
{

// Lays out SST records: a string's header never leaves its first
// character, and a string continued in a CONTINUE record repeats its flags.
class EscritorSst
{
public:
    explicit EscritorSst(QByteArray &salida) : s(salida) {}

    void abre(quint16 id)
    {
        inicio = s.size();
        s.append(4, '\0');
        pon16(s.data() + inicio, id);
    }
    void cierra() { pon16(s.data() + inicio + 2, quint16(s.size() - inicio - 4)); }
    qsizetype libre() const { return maxDatosRegistro - (s.size() - inicio - 4); }
    qsizetype desplazamiento() const { return s.size() - inicio; }

    void texto(const QString &t)
    {
        const QChar *c = t.constData();
        qsizetype n = t.size();
        const bool estrecho = cabeEn8Bits(c, n);
        const int ancho = estrecho ? 1 : 2;
        if (libre() < 3 + (n ? ancho : 0)) {
            cierra();
            abre(0x003C);
        }
        char h[3];
        pon16(h, quint16(n));
        h[2] = estrecho ? 0 : 1;
        s.append(h, 3);
        for (;;) {
            const qsizetype caben = std::min<qsizetype>(n, libre() / ancho);
            caracteres(c, caben, estrecho);
            c += caben;
            n -= caben;
            if (n == 0)
                break;
            cierra();
            abre(0x003C);
            s.append(char(estrecho ? 0 : 1));
        }
    }

private:
    void caracteres(const QChar *c, qsizetype n, bool estrecho)
    {
        const qsizetype base = s.size();
        s.resize(base + n * (estrecho ? 1 : 2));
        char *p = s.data() + base;
        if (estrecho) {
            for (qsizetype i = 0; i < n; ++i)
                p[i] = char(c[i].unicode());
        } else {
            for (qsizetype i = 0; i < n; ++i)
                pon16(p + 2 * i, c[i].unicode());
        }
    }

    QByteArray &s;
    qsizetype inicio = 0;
};

} // namespace

QByteArray tablaTextos(const QList<QString> &textos, quint32 referencias, quint32 posicion)
{
    QByteArray s;
    qsizetype previsto = 16;
    for (const QString &t : textos)
        previsto += 3 + 2 * t.size();
    s.reserve(previsto + previsto / maxDatosRegistro * 5 + 1100);

    // EXTSST points at every dsst-th string; at most 128 buckets.
    const int n = int(textos.size());
    const int dsst = std::max(8, (n + 127) / 128);
    Bytes ext;
    ext.u16(quint16(dsst));

    EscritorSst e(s);
    e.abre(0x00FC);
    char cuentas[8];
    pon32(cuentas, referencias);
    pon32(cuentas + 4, quint32(n));
    s.append(cuentas, 8);
    for (int i = 0; i < n; ++i) {
        const QString &t = textos.at(i);
        if (i % dsst == 0) {
            // Where the string really starts: a CONTINUE may open first.
            if (e.libre() < 3 + (t.isEmpty() ? 0 : cabeEn8Bits(t.constData(), t.size()) ? 1 : 2)) {
                e.cierra();
                e.abre(0x003C);
            }
            ext.u32(posicion + quint32(s.size())).u16(quint16(e.desplazamiento())).u16(0);
        }
        e.texto(t);
    }
    e.cierra();
    registro(s, 0x00FF, ext.datos());
    return s;
}

QByteArray finDeBloque()
{
    QByteArray r;
    registro(r, 0x000A, {});
    return r;
}

QByteArray inicioHoja(quint32 filas, quint16 columnas)
{
    QByteArray h;
    registro(h, 0x0809, bof(0x0010));
    registro16(h, 0x000D, 1);                                // CALCMODE: automatic
    registro16(h, 0x000C, 100);                              // CALCCOUNT
    registro16(h, 0x000F, 1);                                // REFMODE: A1
    registro16(h, 0x0011, 0);                                // ITERATION
    registro(h, 0x0010, Bytes().doble(0.001).datos());       // DELTA
    registro16(h, 0x005F, 1);                                // SAVERECALC
    registro16(h, 0x002A, 0);                                // PRINTHEADERS
    registro16(h, 0x002B, 0);                                // PRINTGRIDLINES
    registro16(h, 0x0082, 1);                                // GRIDSET
    registro(h, 0x0080, Bytes().ceros(8).datos());           // GUTS
    registro(h, 0x0225, Bytes().u16(0).u16(0x00FF).datos()); // DEFAULTROWHEIGHT
    registro16(h, 0x0081, 0x04C1);                           // WSBOOL
    registro16(h, 0x0083, 0);                                // HCENTER
    registro16(h, 0x0084, 0);                                // VCENTER
    registro16(h, 0x0055, 8);                                // DEFCOLWIDTH
    if (columnas > 0) // COLINFO: room for an ID like "GRSSA000123-01-2024"
        registro(h, 0x007D, Bytes().u16(0).u16(0).u16(22 * 256).u16(xfCelda).u16(0).u16(0).datos());
    registro(h, 0x0200, Bytes().u32(0).u32(filas).u16(0).u16(columnas).u16(0).datos());
    return h;
}

QByteArray finHoja(bool primera)
{
    QByteArray h;
    // WINDOW2: grid, headers, zeros, outline symbols; selected and shown if first.
    registro(h, 0x023E,
             Bytes()
                 .u16(primera ? 0x06B6 : 0x00B6)
                 .u16(0)
                 .u16(0)
                 .u16(0x40)
                 .u16(0)
                 .u16(0)
                 .u16(0)
                 .u32(0)
                 .datos());
    h.append(finDeBloque());
    return h;
}

} // namespace virko::biff
