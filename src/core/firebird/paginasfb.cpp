#include "core/firebird/paginasfb.h"

#include <QByteArray>
#include <QFile>

namespace
{

// On-disk structure 12 (Firebird 3), ods.h. Every page starts with its
// type; the header page is page 0.
constexpr char kPaginaCabecera = 1;
constexpr char kPaginaDatos = 5;
constexpr int kOds = 12;
constexpr int kTamanoPagina = 16;   // USHORT hdr_page_size
constexpr int kVersionOds = 18;     // USHORT hdr_ods_version (0x8000 | major)
constexpr int kSiguiente = 24;      // ULONG hdr_next_page: a continuation file
constexpr int kFinDatos = 66;       // USHORT hdr_end: where the clumplets end
constexpr int kDatosCabecera = 132; // the clumplets
// Clumplets of the header that name a file: the root file of a secondary
// one, a secondary file and the nbackup difference file.
constexpr unsigned char kArchivoRaiz = 1, kArchivoSecundario = 2, kDiferencias = 6;
// A data page: ULONG sequence, USHORT relation, USHORT count, then count
// pairs (offset, length) of the record slots.
constexpr int kRelacion = 20, kCuenta = 22, kRanuras = 24;
// RDB$FILES: shadows, secondary and difference files each have a row.
constexpr quint16 kRdbFiles = 10;
// Record header: USHORT flags at 10. A deleted record, an old version, a
// fragment or a blob is no row of its own.
constexpr int kBanderas = 10;
constexpr quint16 kNoEsFila = 1 | 2 | 4 | 16;

quint16 u16(const char *p)
{
    return quint16(static_cast<unsigned char>(p[0]) | static_cast<unsigned char>(p[1]) << 8);
}

quint32 u32(const char *p)
{
    return quint32(u16(p)) | quint32(u16(p + 2)) << 16;
}

bool cabeceraDeclara(const QByteArray &cabecera, int tamano)
{
    const char *d = cabecera.constData();
    if (u32(d + kSiguiente) != 0)
        return true;
    const int fin = qMin<int>(u16(d + kFinDatos), tamano);
    for (int p = kDatosCabecera; p + 1 < fin;) {
        const auto tipo = static_cast<unsigned char>(d[p]);
        if (tipo == 0)
            break;
        if (tipo == kArchivoRaiz || tipo == kArchivoSecundario || tipo == kDiferencias)
            return true;
        p += 2 + static_cast<unsigned char>(d[p + 1]);
    }
    return false;
}

// Whether a data page holds a row of RDB$FILES.
bool filaDeArchivos(const char *pagina, int tamano)
{
    if (pagina[0] != kPaginaDatos || u16(pagina + kRelacion) != kRdbFiles)
        return false;
    const int cuenta = u16(pagina + kCuenta);
    for (int i = 0; i < cuenta && kRanuras + 4 * i + 4 <= tamano; ++i) {
        const int inicio = u16(pagina + kRanuras + 4 * i);
        const int largo = u16(pagina + kRanuras + 4 * i + 2);
        if (largo == 0 || inicio + kBanderas + 2 > tamano)
            continue;
        if ((u16(pagina + inicio + kBanderas) & kNoEsFila) == 0)
            return true;
    }
    return false;
}

} // namespace

bool PaginasFb::declaraArchivos(const QString &ruta)
{
    QFile archivo(ruta);
    if (!archivo.open(QIODevice::ReadOnly))
        return false;
    QByteArray cabecera = archivo.read(1024);
    if (cabecera.size() < kDatosCabecera || cabecera.at(0) != kPaginaCabecera ||
        (u16(cabecera.constData() + kVersionOds) & 0x7FFF) != kOds)
        return false;
    const int tamano = u16(cabecera.constData() + kTamanoPagina);
    if (tamano < 1024 || tamano > 32768 || (tamano & (tamano - 1)) != 0)
        return false;
    archivo.seek(0);
    cabecera = archivo.read(tamano);
    if (cabecera.size() < tamano)
        return false;
    if (cabeceraDeclara(cabecera, tamano))
        return true;
    // Every page is looked at, a few hundred at a time.
    constexpr int kPorLectura = 256;
    QByteArray bloque;
    while (true) {
        bloque = archivo.read(qint64(tamano) * kPorLectura);
        const int paginas = int(bloque.size() / tamano);
        for (int i = 0; i < paginas; ++i)
            if (filaDeArchivos(bloque.constData() + qsizetype(i) * tamano, tamano))
                return true;
        if (paginas < kPorLectura)
            return false;
    }
}
