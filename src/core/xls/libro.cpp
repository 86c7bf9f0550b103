/*
 * Picks the workbook writer from the file's suffix and turns loose values into the typed cells
 * that both writers take. A row given as QVariants is converted cell by cell and handed to the
 * virtual agregaFila() of the writer that nuevo() returned. Cells point to their texts without
 * owning them, so whoever builds a cell keeps its text in place until the row has been added.
 */
#include "core/xls/libro.h"

#include "core/xls/libroxls.h"
#include "core/xls/libroxlsx.h"

#include <QDateTime>
#include <QFileInfo>

#include <vector>

namespace virko
{

namespace
{

// Julian day of 30/12/1899, day 0 of the spreadsheets' calendar.
constexpr qint64 kDiaCero = 2415019;

// The .xls writer behind the common interface: rows are kept until the
// whole file is written in termina().
class LibroXlsEn final : public Libro
{
public:
    LibroXlsEn(const QString &ruta, const QString &nombreHoja, const QStringList &titulos,
               const QString &encabezado)
        : m_ruta(ruta), m_libro(nombreHoja, titulos, encabezado)
    {
    }
    void agregaFila(const Celda *celdas, qsizetype n) override { m_libro.agregaFila(celdas, n); }
    bool termina(const Progreso &progreso) override { return m_libro.guarda(m_ruta, progreso); }
    QString error() const override { return m_libro.error(); }

private:
    QString m_ruta;
    LibroXls m_libro;
};

} // namespace

Celda Celda::deConteo(const QString &t)
{
    const qsizetype n = t.size();
    // Up to 15 digits stay below 2^53, so the double holds the count exactly. "0" passes, because
    // the leading-zero test needs a second character.
    if (n == 0 || n > 15 || (n > 1 && t.front() == u'0'))
        return deTexto(t);
    qint64 valor = 0;
    for (QChar c : t) {
        if (c < u'0' || c > u'9')
            return deTexto(t);
        valor = valor * 10 + (c.unicode() - u'0');
    }
    return deNumero(double(valor));
}

double Celda::serialDe(const QDateTime &momento)
{
    const QTime hora = momento.time();
    // 15/03/2024 08:30:00 gives 2460385 - 2415019 = 45366 days plus 30600 / 86400, about
    // 45366.354. The integer division by 1000 drops the milliseconds.
    return double(momento.date().toJulianDay() - kDiaCero) +
           double(hora.msecsSinceStartOfDay() / 1000) / 86400.0;
}

QString Celda::textoDe(const QDateTime &momento)
{
    return momento.toString(QStringLiteral("dd/MM/yyyy hh:mm:ss"));
}

Libro::Formato Libro::formatoDe(const QString &ruta)
{
    return QFileInfo(ruta).suffix().compare(QStringLiteral("xlsx"), Qt::CaseInsensitive) == 0
               ? Formato::Xlsx
               : Formato::Xls;
}

std::unique_ptr<Libro> Libro::nuevo(const QString &ruta, const QString &nombreHoja,
                                    const QStringList &titulos, const QString &encabezado)
{
    if (formatoDe(ruta) == Formato::Xlsx)
        return std::make_unique<LibroXlsx>(ruta, nombreHoja, titulos, encabezado);
    return std::make_unique<LibroXlsEn>(ruta, nombreHoja, titulos, encabezado);
}

Celda Celda::deValor(const QVariant &v, QString &almacen)
{
    switch (v.typeId()) {
    case QMetaType::UnknownType:
        return {};
    case QMetaType::QString:
        // Points into the QVariant itself and leaves almacen untouched, so v must also outlive the
        // cell.
        return deTexto(*static_cast<const QString *>(v.constData()));
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Float:
    case QMetaType::Double:
        return deNumero(v.toDouble());
    case QMetaType::QDateTime:
        if (!v.toDateTime().isValid())
            return {};
        almacen = textoDe(v.toDateTime());
        return deFecha(serialDe(v.toDateTime()), almacen);
    default:
        if (v.isNull())
            return {};
        almacen = v.toString();
        return deTexto(almacen);
    }
}

void Libro::agregaFila(const QList<QVariant> &fila)
{
    std::vector<Celda> celdas(std::size_t(fila.size()));
    // Both vectors get their full size before the loop: growing textos later would move the
    // strings that earlier cells already point to.
    std::vector<QString> textos(std::size_t(fila.size())); // what the cells point to
    for (qsizetype i = 0; i < fila.size(); ++i)
        celdas[std::size_t(i)] = Celda::deValor(fila.at(i), textos[std::size_t(i)]);
    agregaFila(celdas.data(), qsizetype(celdas.size()));
}

} // namespace virko
