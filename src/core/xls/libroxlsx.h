#pragma once

// Excel 2007 (.xlsx) workbook writer, through libxlsxwriter in its
// constant-memory mode: each row goes to the library's temporary file as it
// arrives, so a workbook of millions of cells takes little memory.
//
// One sheet holds every column (up to 16,384) and 1,048,575 data rows (one
// less with a heading); a row past that makes termina() fail rather than
// leave rows out. Titles are bold and stay in view (the panes are frozen
// below them). Numbers are numbers, texts are texts (cut to 32,767 UTF-16
// units like the .xls), dates are dates with the format dd/mm/yyyy
// hh:mm:ss. Each column is as wide as its longest cell, up to a limit.
//
// The file is written to a temporary in the target's folder and renamed
// over the target only when it is whole: after the library closes it, every
// part is read back and must inflate to its size and checksum and end its
// XML (the library does not notice when its own temporary files could not
// be written, and would report a truncated workbook as written).

#include "core/xls/libro.h"

#include <memory>

namespace virko
{

class LibroXlsx final : public Libro
{
public:
    static constexpr int maxFilasHoja = 1048576;
    static constexpr int maxColumnasHoja = 16384;

    // The temporary is created here; a folder that refuses it makes
    // termina() fail with the reason.
    LibroXlsx(const QString &ruta, const QString &nombreHoja, const QStringList &titulos,
              const QString &encabezado = {});
    ~LibroXlsx() override;
    LibroXlsx(const LibroXlsx &) = delete;
    LibroXlsx &operator=(const LibroXlsx &) = delete;

    using Libro::agregaFila;
    void agregaFila(const Celda *celdas, qsizetype n) override;
    // Once: the workbook is gone afterwards, written or not.
    bool termina(const Progreso &progreso = {}) override;
    QString error() const override;

private:
    struct Datos;
    std::unique_ptr<Datos> d;
};

// Reads an .xlsx (a zip of XML parts) back: empty when every part inflates
// to the size and checksum its directory gives and each XML part ends with
// the closing tag of its first element; otherwise what is wrong, in
// Spanish. The parts are read piece by piece, never whole.
QString revisaXlsx(const QString &ruta);

} // namespace virko
