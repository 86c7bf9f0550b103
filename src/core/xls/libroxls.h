#pragma once

// Excel 97-2003 (.xls, BIFF8) workbook writer for a grid of titled columns.
//
// Rows are encoded as they arrive (only the encoded cell records and the
// distinct texts are kept), and guarda() writes the whole file in one pass.
//
// Cells: a QVariant holding int, uint, qint64, quint64, short, long, float or
// double becomes a number cell (an Excel number is a double: integers past
// 2^53 lose precision; NaN and infinities are written as their text; whole
// numbers within ±2^29 take Excel's compact RK/MULRK records). A null
// QVariant or an empty text leaves the cell blank. Anything else is written
// as its QVariant::toString() text, except a QDateTime, which is its
// dd/MM/yyyy hh:mm:ss text: the .xls holds times as text, as it always has
// (the typed cells of the common interface, Celda, do the same). Texts keep
// every character; a text longer than 32,767 UTF-16 units (Excel's limit) is
// cut to that length, without leaving half of a surrogate pair. Values past
// the last title are ignored: the grid is as wide as its titles.
//
// Sheets: the title row (bold) is row 0 of every sheet; with a heading (a
// plain text in the first cell, saying what the sheet holds) the heading is
// row 0 and the titles row 1. A sheet holds at most 256 columns and 65,535
// data rows (65,534 with a heading); what does not fit goes on further sheets
// named "<name> (2)", "<name> (3)", …, each with its own heading and titles:
//  - columns: the first sheet holds columns 1..256; each further sheet of the
//    same rows repeats column 1 (the row key) and holds the next 255 columns;
//  - rows: data rows 65,536.. open a new band of sheets, and so on.
// Order: band by band, and within a band the column sheets from left to
// right. With 261 columns and 70,000 rows: "Datos" (rows 1..65,535, columns
// 1..256), "Datos (2)" (same rows, column 1 + columns 257..261), "Datos (3)"
// (rows 65,536..70,000, columns 1..256), "Datos (4)" (column 1 + 257..261).
//
// Errors: guarda() returns false and error() gives the text to show. The file
// is written to a temporary name in the target folder and renamed over the
// target only when complete, so a failed write leaves an earlier file as it
// was and no partial file behind.

#include "core/xls/libro.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>

namespace virko
{

class LibroXls
{
public:
    // Progress of guarda(): pieces of the file written so far, out of total.
    using Progreso = std::function<void(int hechas, int total)>;

    static constexpr int maxColumnasHoja = 256;
    static constexpr int maxFilasDatosHoja = 65535; // row 0 is the title row
    static constexpr int maxCaracteresCelda = 32767;

    // nombreHoja: name of the first sheet ("Datos"); characters Excel refuses
    // in sheet names (: \ / ? * [ ]) become "_", and it is cut to fit 31
    // characters together with any " (n)" suffix. encabezado: the heading
    // above the titles; none when empty.
    LibroXls(const QString &nombreHoja, const QStringList &titulos, const QString &encabezado = {});
    ~LibroXls();
    LibroXls(const LibroXls &) = delete;
    LibroXls &operator=(const LibroXls &) = delete;

    void agregaFila(const QList<QVariant> &fila);
    // The same row as typed cells, without a QVariant per cell; a date is
    // its text. Both forms give the same records.
    void agregaFila(const Celda *celdas, qsizetype n);

    // May be called more than once; rows added afterwards go into the next
    // file written.
    bool guarda(const QString &ruta, const Progreso &progreso = {});
    QString error() const;

    qint64 filas() const;
    // Data rows a sheet holds: maxFilasDatosHoja, one less with a heading.
    int filasDatosHoja() const;
    QStringList nombresHojas() const;

    // For callers whose counts arrive as text: "17" becomes the number 17;
    // anything else (including "007", which would lose its zeros, and texts
    // of more than 15 digits) stays text.
    static QVariant celdaNumericaSiEsEntero(const QString &texto);

private:
    struct Datos;
    std::unique_ptr<Datos> d;
};

} // namespace virko
