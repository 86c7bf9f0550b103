/*
 * Presents a list of units as a flat, read-only table of quality indicators for one dose series.
 * pon() replaces the units, the series, the last month and the targets flag together; the rest of
 * the class only reads them. data() passes each role on: texto() for display, valor() for sorting
 * and globo() for the tooltip, and it picks the background itself. Some columns describe the unit
 * as a whole and the others the chosen series, so changing the series also changes the header
 * titles.
 */
#include "ui/reports/umodelocalidad.h"

#include <QColor>

#include <cmath>

namespace
{
// Whole values are written without decimals and the rest with one: 12 gives "12" and 12.5 gives
// "12.5". The 1e15 limit keeps the conversion to qint64 within range.
QString numero(double x)
{
    return x == std::floor(x) && std::abs(x) < 1e15 ? QString::number(qint64(x))
                                                    : QString::number(x, 'f', 1);
}
} // namespace

// Pale red, used by data() for doses that do not add up.
QColor ModeloCalidad::colorDatos()
{
    return QColor(255, 190, 190);
}

// Pale yellow, used by data() for a high dropout.
QColor ModeloCalidad::colorPrograma()
{
    return QColor(255, 236, 160);
}

// The reset makes the views read everything again, header titles included. serie must be a valid
// index both in Series::biologicos() and in the series of each unit, since the other methods use
// it without checking.
void ModeloCalidad::pon(QList<Calidad::Unidad> unidades, int serie, int hasta, bool conMetas)
{
    beginResetModel();
    m_unidades = std::move(unidades);
    m_serie = serie;
    m_hasta = hasta;
    m_conMetas = conMetas;
    endResetModel();
}

int ModeloCalidad::rowCount(const QModelIndex &padre) const
{
    // A table has no rows below a cell, so a valid parent gives 0.
    return padre.isValid() ? 0 : int(m_unidades.size());
}

int ModeloCalidad::columnCount(const QModelIndex &padre) const
{
    return padre.isValid() ? 0 : NumColumnas;
}

QString ModeloCalidad::texto(const Calidad::Unidad &u, int c) const
{
    // x belongs to the chosen series; months, data errors and programme problems are taken from
    // the unit itself and do not change with it.
    const Calidad::Indicador &x = u.series.at(m_serie);
    switch (c) {
    case Clues:
        return u.clues;
    case Unidad:
        return u.nombre;
    case Meses:
        return QString::number(u.meses);
    case Datos:
        return QString::number(u.negativos());
    case Programa:
        return QString::number(u.altos());
    case Primera:
        return numero(x.primera());
    case Ultima:
        return numero(x.ultima());
    case Abandono:
        return Calidad::porcentaje(x.abandono());
    case CobPrimera:
        return Calidad::porcentaje(x.coberturaPrimera(m_hasta));
    case CobUltima:
        return Calidad::porcentaje(x.coberturaUltima(m_hasta));
    }
    return {};
}

// For sorting: numbers by value, "—" below every number.
QVariant ModeloCalidad::valor(const Calidad::Unidad &u, int c) const
{
    const Calidad::Indicador &x = u.series.at(m_serie);
    // A percentage that cannot be computed becomes -1e9, so it sorts below real ones, even a
    // negative dropout such as -25.
    const auto pct = [](std::optional<double> p) { return QVariant(p ? *p : -1e9); };
    switch (c) {
    case Meses:
        return u.meses;
    case Datos:
        return u.negativos();
    case Programa:
        return u.altos();
    case Primera:
        return x.primera();
    case Ultima:
        return x.ultima();
    case Abandono:
        return pct(x.abandono());
    case CobPrimera:
        return pct(x.coberturaPrimera(m_hasta));
    case CobUltima:
        return pct(x.coberturaUltima(m_hasta));
    // The CLUES and the unit name sort by the text shown.
    default:
        return texto(u, c);
    }
}

// An empty result means there is nothing to explain, and data() then gives no tooltip.
QString ModeloCalidad::globo(const Calidad::Unidad &u, int c) const
{
    const Series::Serie &s = Series::biologicos().at(m_serie);
    const Calidad::Indicador &x = u.series.at(m_serie);
    switch (c) {
    case Unidad:
        return u.nombre + QStringLiteral(" (") + u.municipio + u')';
    case Meses:
        return QStringLiteral("%1 de %2 meses con captura").arg(u.meses).arg(m_hasta);
    case Datos:
    case Programa:
        return Calidad::problemas(u);
    case Primera:
    case Ultima:
        if (x.negativo())
            return QStringLiteral("Las dosis no cuadran: ") + Calidad::textoNegativo(s, x) +
                   QStringLiteral(" en el año. Es un error de registro.");
        return {};
    case Abandono:
        // The order of the checks matters: this one returns when there is no dropout, so the value
        // can be read further down, and a negative dropout is explained as a recording error
        // before the high one is considered.
        if (!x.abandono())
            return QStringLiteral("Sin primeras dosis en el año: el abandono no se calcula.");
        if (x.negativo())
            return QStringLiteral("Abandono negativo: ") + Calidad::textoNegativo(s, x) +
                   QStringLiteral(" en el año. Es un error de registro.");
        // A dropout of 12.4 is told as 12 of every 100 not finishing the series.
        if (x.alto())
            return QStringLiteral("Abandono de %1, mayor que 10 %: de cada 100 que iniciaron, "
                                  "%2 no terminaron la serie.")
                .arg(Calidad::porcentaje(x.abandono()))
                .arg(qRound(*x.abandono()));
        return {};
    case CobPrimera:
    case CobUltima:
        // Goes from the general reason to the particular one: no targets at all, then a series
        // that is not measured against them, then a unit without a target for this dose.
        if (!m_conMetas)
            return Calidad::sinMetas();
        if (!(c == CobPrimera ? x.metaPrimera : x.metaUltima))
            return s.metaUltima == Series::Meta::Ninguna
                       ? QStringLiteral("Esta serie no se mide contra las metas de población.")
                       : QStringLiteral("La unidad no tiene meta de población para el año.");
        return {};
    }
    return {};
}

QVariant ModeloCalidad::data(const QModelIndex &i, int rol) const
{
    // Rejects the invalid index and rows past the end, as the units are read with at().
    if (!i.isValid() || i.row() >= m_unidades.size())
        return {};
    const Calidad::Unidad &u = m_unidades.at(i.row());
    const int c = i.column();
    const Calidad::Indicador &x = u.series.at(m_serie);
    switch (rol) {
    case Qt::DisplayRole:
        return texto(u, c);
    case Qt::ToolTipRole: {
        const QString g = globo(u, c);
        return g.isEmpty() ? QVariant() : QVariant(g);
    }
    // The values are numbers here, so a sort that reads this role puts 25 before 100; as text,
    // "100" would come first.
    case Qt::UserRole:
        return valor(u, c);
    case Qt::TextAlignmentRole:
        // Relies on the order of the columns: those from Meses on hold figures and go to the
        // right, the ones before it hold text.
        return c >= Meses ? QVariant(Qt::AlignRight | Qt::AlignVCenter) : QVariant();
    case Qt::BackgroundRole:
        // Errors in the data are tested before programme problems, so red wins where a cell could
        // get both colours. Primera and Ultima only turn red, never yellow.
        if ((c == Datos && u.negativos() > 0) ||
            ((c == Primera || c == Ultima || c == Abandono) && x.negativo()))
            return colorDatos();
        if ((c == Programa && u.altos() > 0) || (c == Abandono && x.alto()))
            return colorPrograma();
        return {};
    default:
        return {};
    }
}

QVariant ModeloCalidad::headerData(int s, Qt::Orientation o, int rol) const
{
    // Row headers and the remaining roles keep the default behaviour of Qt.
    if (o != Qt::Horizontal || (rol != Qt::DisplayRole && rol != Qt::ToolTipRole))
        return QAbstractTableModel::headerData(s, o, rol);
    // The dose names come from the chosen series, so the titles of four columns depend on it.
    const Series::Serie &serie = Series::biologicos().at(m_serie);
    const QString p = Series::abreviatura(serie.primera().dosis);
    const QString l = Series::abreviatura(serie.ultima().dosis);
    if (rol == Qt::ToolTipRole) {
        switch (s) {
        case Datos:
            return QStringLiteral("Series con una dosis posterior mayor que una anterior en el "
                                  "año (error de registro)");
        case Programa:
            return QStringLiteral("Series con abandono mayor que 10 % (problema del programa)");
        case Abandono:
            // With 80 first doses and 60 last ones the formula gives (80 − 60) / 80 × 100 = 25.
            return QStringLiteral("(%1 − %2) / %1 × 100").arg(p, l);
        case CobPrimera:
        case CobUltima:
            // The annual target is scaled to the months elapsed: 50 doses against a target of 120
            // after 6 months are 50 / 60 × 100, about 83 %.
            return QStringLiteral("Dosis del año / (meta anual × meses / 12) × 100");
        default:
            return {};
        }
    }
    switch (s) {
    case Clues:
        return QStringLiteral("CLUES");
    case Unidad:
        return QStringLiteral("Unidad");
    case Meses:
        return QStringLiteral("Meses");
    case Datos:
        return QStringLiteral("Dosis que no cuadran");
    case Programa:
        return QStringLiteral("Abandono > 10 %");
    case Primera:
        return p;
    case Ultima:
        return l;
    case Abandono:
        return QStringLiteral("Abandono");
    case CobPrimera:
        // The explicit QString is needed where + yields a string builder, which does not convert
        // to QVariant by itself.
        return QString(QStringLiteral("Cobertura ") + p);
    case CobUltima:
        return QString(QStringLiteral("Cobertura ") + l);
    }
    return {};
}
