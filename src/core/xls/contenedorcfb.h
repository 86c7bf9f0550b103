#pragma once

// Compound File (OLE2) container holding one stream named "Workbook", as the
// .xls format needs. Version 3, 512-byte sectors, no mini stream: the caller
// pads the stream to at least 4,096 bytes.
//
// Layout chosen so that the file is written front to back in one pass:
//   header | stream sectors | 1 directory sector | FAT sectors | DIFAT sectors

#include <QByteArray>
#include <QtGlobal>

class QIODevice;

namespace virko::cfb
{

// The least stream size that needs no mini stream.
inline constexpr quint32 tamMinimoFlujo = 4096;

struct Disposicion {
    quint32 tamFlujo = 0;         // bytes of the Workbook stream (already padded)
    quint32 sectoresFlujo = 0;    // sectors 0 .. sectoresFlujo-1
    quint32 sectorDirectorio = 0; // right after the stream
    quint32 primerFat = 0;        // FAT sectors follow the directory
    quint32 numFat = 0;
    quint32 primerDifat = 0; // DIFAT sectors follow the FAT
    quint32 numDifat = 0;
};

// False when the stream is too big for a version 3 file (the size field is
// 32 bits and Excel stops well before).
bool calculaDisposicion(quint64 tamFlujo, Disposicion &d);

// The 512-byte file header.
QByteArray cabecera(const Disposicion &d);

// Everything after the stream's last byte: the zero tail of its last sector,
// the directory, the FAT and the DIFAT. False if a write failed.
bool escribeCola(QIODevice &destino, const Disposicion &d);

} // namespace virko::cfb
