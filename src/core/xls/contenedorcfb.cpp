#include "core/xls/contenedorcfb.h"

#include <QIODevice>
#include <QtEndian>

#include <cstring>

namespace virko::cfb
{

namespace
{

constexpr quint32 tamSector = 512;
constexpr quint32 entradasPorSector = tamSector / 4;
constexpr quint32 fatEnCabecera = 109;
constexpr quint32 fatPorDifat = entradasPorSector - 1; // the last one links the next

constexpr quint32 libre = 0xFFFFFFFF; // FREESECT, also NOSTREAM
constexpr quint32 finCadena = 0xFFFFFFFE;
constexpr quint32 sectorFat = 0xFFFFFFFD;
constexpr quint32 sectorDifat = 0xFFFFFFFC;

void pon16(char *p, quint16 v)
{
    qToLittleEndian(v, p);
}
void pon32(char *p, quint32 v)
{
    qToLittleEndian(v, p);
}

quint32 sectoresPara(quint64 bytes)
{
    return quint32((bytes + tamSector - 1) / tamSector);
}

// One 128-byte directory entry; empty entries keep only the three links.
void entrada(char *p, const char16_t *nombre, quint8 tipo, quint32 hijo, quint32 inicio,
             quint32 tam)
{
    std::memset(p, 0, 128);
    pon32(p + 68, libre);
    pon32(p + 72, libre);
    pon32(p + 76, hijo);
    if (tipo == 0)
        return;
    int n = 0;
    for (; nombre[n]; ++n)
        pon16(p + 2 * n, nombre[n]);
    pon16(p + 64, quint16(2 * (n + 1))); // the length counts the terminating zero
    p[66] = char(tipo);
    p[67] = 1; // black: a one-node tree is trivially valid
    pon32(p + 116, inicio);
    pon32(p + 120, tam);
}

} // namespace

bool calculaDisposicion(quint64 tamFlujo, Disposicion &d)
{
    if (tamFlujo < tamMinimoFlujo || tamFlujo > 0x7FFFFFFFull)
        return false;
    d = {};
    d.tamFlujo = quint32(tamFlujo);
    d.sectoresFlujo = sectoresPara(tamFlujo);
    // FAT and DIFAT sectors are themselves sectors the FAT must describe:
    // grow both until the count stops moving.
    quint32 fat = 0, difat = 0;
    for (;;) {
        const quint64 total = quint64(d.sectoresFlujo) + 1 + fat + difat;
        const quint32 fatNecesaria = quint32((total + entradasPorSector - 1) / entradasPorSector);
        const quint32 difatNecesaria =
            fatNecesaria <= fatEnCabecera
                ? 0
                : (fatNecesaria - fatEnCabecera + fatPorDifat - 1) / fatPorDifat;
        if (fatNecesaria == fat && difatNecesaria == difat)
            break;
        fat = fatNecesaria;
        difat = difatNecesaria;
    }
    d.sectorDirectorio = d.sectoresFlujo;
    d.primerFat = d.sectorDirectorio + 1;
    d.numFat = fat;
    d.primerDifat = d.primerFat + fat;
    d.numDifat = difat;
    return true;
}

QByteArray cabecera(const Disposicion &d)
{
    QByteArray c(tamSector, '\0');
    char *p = c.data();
    static const unsigned char firma[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
    std::memcpy(p, firma, 8);
    pon16(p + 24, 0x003E); // minor version
    pon16(p + 26, 0x0003); // major version 3: 512-byte sectors
    pon16(p + 28, 0xFFFE); // little-endian
    pon16(p + 30, 9);      // sector size 2^9
    pon16(p + 32, 6);      // mini sector size 2^6
    pon32(p + 44, d.numFat);
    pon32(p + 48, d.sectorDirectorio);
    pon32(p + 56, tamMinimoFlujo);
    pon32(p + 60, finCadena); // no mini FAT
    pon32(p + 68, d.numDifat ? d.primerDifat : finCadena);
    pon32(p + 72, d.numDifat);
    for (quint32 i = 0; i < fatEnCabecera; ++i)
        pon32(p + 76 + 4 * i, i < d.numFat ? d.primerFat + i : libre);
    return c;
}

bool escribeCola(QIODevice &destino, const Disposicion &d)
{
    // The zero tail of the stream's last sector.
    const quint32 resto = d.sectoresFlujo * tamSector - d.tamFlujo;
    if (resto && destino.write(QByteArray(resto, '\0')) != resto)
        return false;

    QByteArray dir(tamSector, '\0');
    entrada(dir.data(), u"Root Entry", 5, 1, finCadena, 0);
    entrada(dir.data() + 128, u"Workbook", 2, libre, 0, d.tamFlujo);
    entrada(dir.data() + 256, nullptr, 0, libre, 0, 0);
    entrada(dir.data() + 384, nullptr, 0, libre, 0, 0);
    if (destino.write(dir) != dir.size())
        return false;

    // The FAT, written a piece at a time: for a 100 MB stream it is ~0.8 MB.
    const quint32 totalEntradas = d.numFat * entradasPorSector;
    QByteArray pieza;
    pieza.reserve(64 * 1024);
    char v[4];
    for (quint32 s = 0; s < totalEntradas; ++s) {
        quint32 valor = libre;
        if (s < d.sectoresFlujo)
            valor = s + 1 < d.sectoresFlujo ? s + 1 : finCadena;
        else if (s == d.sectorDirectorio)
            valor = finCadena;
        else if (s >= d.primerFat && s < d.primerFat + d.numFat)
            valor = sectorFat;
        else if (s >= d.primerDifat && s < d.primerDifat + d.numDifat)
            valor = sectorDifat;
        pon32(v, valor);
        pieza.append(v, 4);
        if (pieza.size() >= 64 * 1024) {
            if (destino.write(pieza) != pieza.size())
                return false;
            pieza.clear();
        }
    }
    if (!pieza.isEmpty() && destino.write(pieza) != pieza.size())
        return false;

    // DIFAT: the FAT sector numbers the header had no room for.
    for (quint32 k = 0; k < d.numDifat; ++k) {
        QByteArray sector(tamSector, '\0');
        for (quint32 j = 0; j < fatPorDifat; ++j) {
            const quint32 i = fatEnCabecera + k * fatPorDifat + j;
            pon32(sector.data() + 4 * j, i < d.numFat ? d.primerFat + i : libre);
        }
        pon32(sector.data() + 4 * fatPorDifat,
              k + 1 < d.numDifat ? d.primerDifat + k + 1 : finCadena);
        if (destino.write(sector) != sector.size())
            return false;
    }
    return true;
}

} // namespace virko::cfb
