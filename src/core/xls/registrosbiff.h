#pragma once

// BIFF8 records for LibroXls: the workbook globals, the fixed records around
// a sheet's cells, and the shared string table. Internal to the .xls writer.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QtEndian>

namespace virko::biff
{

// Record ids used on the hot path.
inline constexpr quint16 idFila = 0x0208;     // ROW
inline constexpr quint16 idTextoSst = 0x00FD; // LABELSST
inline constexpr quint16 idNumero = 0x0203;   // NUMBER
inline constexpr quint16 idRk = 0x027E;       // RK
inline constexpr quint16 idVariosRk = 0x00BD; // MULRK

inline constexpr int tamFila = 4 + 16;
inline constexpr int tamCeldaTexto = 4 + 10;
inline constexpr int tamCeldaNumero = 4 + 14;
inline constexpr int tamCeldaRk = 4 + 10;
inline constexpr int maxDatosRegistro = 8224;

// Cell formats: 15 is the default cell XF, 16 the bold one of the titles.
inline constexpr quint16 xfCelda = 15;
inline constexpr quint16 xfTitulo = 16;

inline void pon16(char *p, quint16 v)
{
    qToLittleEndian(v, p);
}
inline void pon32(char *p, quint32 v)
{
    qToLittleEndian(v, p);
}
inline void ponDoble(char *p, double v)
{
    qToLittleEndian(v, p);
}

// Little-endian appender for building small records.
class Bytes
{
public:
    Bytes &u8(quint8 v);
    Bytes &u16(quint16 v);
    Bytes &u32(quint32 v);
    Bytes &doble(double v);
    Bytes &ceros(int n);
    // Excel's unicode string: length (8 or 16 bits), flags, characters
    // compressed to 8 bits when every UTF-16 unit allows it.
    Bytes &texto(const QString &s, bool largo16);
    const QByteArray &datos() const { return b; }

private:
    QByteArray b;
};

void registro(QByteArray &salida, quint16 id, const QByteArray &datos);

bool cabeEn8Bits(const QChar *c, qsizetype n);

// BOF .. USESELFS: everything before the BOUNDSHEET records.
QByteArray inicioGlobales(int numHojas);
// BOUNDSHEET; posicion is the stream offset of the sheet's BOF.
QByteArray hojaEnLibro(const QString &nombre, quint32 posicion);
// SST with its CONTINUE records, then EXTSST. posicion is the stream offset
// of the SST record, needed by EXTSST; referencias counts the text cells.
QByteArray tablaTextos(const QList<QString> &textos, quint32 referencias, quint32 posicion);
QByteArray finDeBloque(); // EOF

// BOF .. DIMENSIONS of a sheet: filas and columnas are one past the last used.
QByteArray inicioHoja(quint32 filas, quint16 columnas);
// WINDOW2 and EOF; the first sheet is the selected, displayed one.
QByteArray finHoja(bool primera);

} // namespace virko::biff
