#pragma once

// A workbook being written, whichever its format: a sheet of titled columns
// (with an optional heading above the titles) and rows in order, written to
// one file. The name of the file decides the format: ".xlsx" is an Excel
// 2007 workbook (LibroXlsx: every column on one sheet), anything else an
// Excel 97-2003 .xls (LibroXls: 256 columns a sheet, the rest on further
// sheets). Nothing appears at the file's name until termina() succeeds, and
// a failure leaves an earlier file as it was.

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>

class QDateTime;

namespace virko
{

// A cell as the writers take it, without a QVariant per cell.
struct Celda {
    enum class Tipo : quint8 { Vacia, Numero, Texto, Fecha };
    Tipo tipo = Tipo::Vacia;
    // Numero: the value; NaN and infinities are written as their text.
    // Fecha: the moment as spreadsheets count time, days since 30/12/1899
    // with the time of day as the fraction.
    double numero = 0;
    // Texto: the text (an empty one leaves the cell blank). Fecha: how the
    // moment reads; the .xls writes this text, as it always has.
    const QString *texto = nullptr;

    static Celda deNumero(double v) { return {Tipo::Numero, v, nullptr}; }
    // The text must live until the row is added.
    static Celda deTexto(const QString &t) { return {Tipo::Texto, 0, &t}; }
    static Celda deFecha(double serial, const QString &texto)
    {
        return {Tipo::Fecha, serial, &texto};
    }
    // For counts that arrive as text: "17" is the number 17; anything else
    // (including "007", which would lose its zeros, and texts of more than
    // 15 digits) is the text.
    static Celda deConteo(const QString &t);
    // A value: numbers of any kind are numbers, a valid QDateTime a date, a
    // null value or an empty text a blank cell, anything else its
    // QVariant::toString() text. A text the value does not hold as a QString
    // is made in `almacen`, which must live until the row is added.
    static Celda deValor(const QVariant &v, QString &almacen);

    // Days since 30/12/1899 of a local time, to the second.
    static double serialDe(const QDateTime &momento);
    // How the .xls shows a moment: "15/03/2024 08:30:00".
    static QString textoDe(const QDateTime &momento);
};

class Libro
{
public:
    // Progress of termina(): pieces written so far, out of total.
    using Progreso = std::function<void(int hechas, int total)>;

    enum class Formato { Xls, Xlsx };
    // ".xlsx", in any letter case, is Xlsx; any other name Xls.
    static Formato formatoDe(const QString &ruta);
    // A writer of the file at ruta in the format its name asks for. The
    // sheet is named nombreHoja; encabezado, when not empty, is a plain
    // text row above the titles.
    static std::unique_ptr<Libro> nuevo(const QString &ruta, const QString &nombreHoja,
                                        const QStringList &titulos, const QString &encabezado = {});

    virtual ~Libro() = default;

    // One row; cells past the last title are ignored.
    virtual void agregaFila(const Celda *celdas, qsizetype n) = 0;
    // The same from values: numbers of any kind are numbers, a QDateTime is
    // a date, a null value or an empty text a blank cell, anything else its
    // QVariant::toString() text.
    void agregaFila(const QList<QVariant> &fila);

    // Writes the whole file. False when it could not, with error() saying
    // why in Spanish ("No se pudo escribir el archivo …: …").
    virtual bool termina(const Progreso &progreso = {}) = 0;
    virtual QString error() const = 0;
};

} // namespace virko
