/*
 * Table model that stores each distinct text once and keeps every cell as an index into that pool.
 * cargaDe fills the pool and the cells from a query; m_todas then holds the stored row numbers in
 * sorted order, and m_orden the part of them that passes the filter, which is what views see.
 * Sorting and filtering only rearrange these two lists, never the cells, and work per distinct
 * text instead of per row.
 */
#include "reports/modelofilas.h"

#include "store/sql.h"

#include <QCollator>
#include <QDateTime>
#include <QSqlQuery>
#include <QSqlRecord>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

ModeloFilas::ModeloFilas(QObject *parent) : QAbstractTableModel(parent)
{
    vacia();
}

// Nulls become empty text, the same as an empty string. Leading blanks are kept; only those at the
// end go.
QString ModeloFilas::textoDe(const QVariant &valor)
{
    if (valor.isNull())
        return {};
    if (valor.typeId() == QMetaType::QDateTime)
        return valor.toDateTime().toString(QStringLiteral("dd/MM/yyyy hh:mm:ss"));
    // The driver pads CHAR columns with blanks to their width in bytes (four
    // per character in UTF8: MODIFICADO "A" arrives as "A   "); trailing
    // blanks carry nothing in a grid or a spreadsheet.
    QString t = valor.toString();
    qsizetype fin = t.size();
    while (fin > 0 && t.at(fin - 1) == QLatin1Char(' '))
        --fin;
    t.truncate(fin);
    return t;
}

// Returns the pool index of a text, adding it if new. m_textos and m_numeros must grow together,
// as one index serves both; NaN marks a text that is no number. "007" and "7" are separate entries
// with the same number.
quint32 ModeloFilas::indiceDe(const QString &texto)
{
    const auto it = m_indices.constFind(texto);
    if (it != m_indices.constEnd())
        return it.value();
    const auto i = quint32(m_textos.size());
    m_textos.append(texto);
    m_indices.insert(texto, i);
    bool esNumero = false;
    const double n = texto.toDouble(&esNumero);
    m_numeros.push_back(esNumero ? n : std::numeric_limits<double>::quiet_NaN());
    return i;
}

// All containers are cleared together because they refer to each other by index. It emits no
// signals, so once views are attached the caller must wrap it in a model reset. The empty text is
// then put back, at index 0.
void ModeloFilas::vacia()
{
    m_titulos.clear();
    m_textos.clear();
    m_indices.clear();
    m_numeros.clear();
    m_celdas.clear();
    m_todas.clear();
    m_orden.clear();
    m_filtro.clear();
    indiceDe(QString());
}

void ModeloFilas::limpia()
{
    beginResetModel();
    vacia();
    endResetModel();
}

// Takes an already opened query. Cells are appended row after row, so a stored row number and a
// column are enough to find one.
void ModeloFilas::cargaDe(QSqlQuery &q, const std::function<void(int)> &avance)
{
    beginResetModel();
    vacia();
    const QSqlRecord r = q.record();
    for (int i = 0; i < r.count(); ++i)
        m_titulos << r.fieldName(i);
    const int columnas = int(m_titulos.size());
    int filas = 0;
    while (Sql::siguiente(q)) {
        for (int i = 0; i < columnas; ++i)
            m_celdas.push_back(indiceDe(textoDe(q.value(i))));
        // The row is stored under its number from 0, while avance receives the count so far: 1
        // after the first row.
        m_todas.append(filas++);
        if (avance)
            avance(filas);
    }
    // vacia has dropped any filter, so all rows are shown, in the order read.
    m_orden = m_todas;
    endResetModel();
}

// fila is a shown row; m_orden translates it to the stored one.
QString ModeloFilas::texto(int fila, int columna) const
{
    return m_textos.at(qsizetype(celda(m_orden.at(fila), columna)));
}

// A table's cells have no children, so a valid parent gives 0.
int ModeloFilas::rowCount(const QModelIndex &padre) const
{
    return padre.isValid() ? 0 : int(m_orden.size());
}

int ModeloFilas::columnCount(const QModelIndex &padre) const
{
    return padre.isValid() ? 0 : int(m_titulos.size());
}

QVariant ModeloFilas::data(const QModelIndex &indice, int rol) const
{
    if (!checkIndex(indice, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const quint32 t = celda(m_orden.at(indice.row()), indice.column());
    switch (rol) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        return m_textos.at(qsizetype(t));
    case Qt::TextAlignmentRole:
        // Counts line up on the right, as figures do.
        return std::isnan(m_numeros[t]) ? QVariant()
                                        : QVariant(int(Qt::AlignRight | Qt::AlignVCenter));
    default:
        return {};
    }
}

QVariant ModeloFilas::headerData(int seccion, Qt::Orientation orientacion, int rol) const
{
    if (rol != Qt::DisplayRole)
        return {};
    if (orientacion == Qt::Horizontal)
        return seccion >= 0 && seccion < m_titulos.size() ? QVariant(m_titulos.at(seccion))
                                                          : QVariant();
    // Row headings count the shown rows from 1, whatever the sort or filter.
    return seccion + 1;
}

void ModeloFilas::sort(int columna, Qt::SortOrder orden)
{
    if (columna < 0) // a header with no sort column: the order read
        return ordenOriginal();
    if (columna >= m_titulos.size())
        return;
    // Rank every distinct text once; rows then compare two integers.
    QList<quint32> porRango(m_textos.size());
    std::iota(porRango.begin(), porRango.end(), 0u);
    QCollator colador;
    colador.setNumericMode(true);
    // Numbers come before other texts and go by value; equal values such as "3" and "03" are left
    // to the collator. Testing for NaN first is required, as comparing NaN with < would break the
    // ordering std::sort relies on.
    std::sort(porRango.begin(), porRango.end(), [&](quint32 a, quint32 b) {
        const double na = m_numeros[a], nb = m_numeros[b];
        if (std::isnan(na) != std::isnan(nb))
            return !std::isnan(na);
        if (!std::isnan(na) && na != nb)
            return na < nb;
        return colador.compare(m_textos.at(a), m_textos.at(b)) < 0;
    });
    std::vector<int> rango(std::size_t(m_textos.size()));
    // Inverts the list: if porRango is 2, 0, 1, text 2 gets rank 0, text 0 rank 1 and text 1 rank
    // 2.
    for (qsizetype i = 0; i < porRango.size(); ++i)
        rango[porRango.at(i)] = int(i);

    reordena([&] {
        // Stable, so rows with the same text keep their earlier order: sorting by one column and
        // then another leaves the first as tie-breaker. Descending swaps the comparison instead of
        // reversing the list, which would turn ties around.
        std::stable_sort(m_todas.begin(), m_todas.end(), [&](int a, int b) {
            const int ra = rango[celda(a, columna)], rb = rango[celda(b, columna)];
            return orden == Qt::AscendingOrder ? ra < rb : ra > rb;
        });
    });
}

void ModeloFilas::ordenOriginal()
{
    // Stored row numbers were given in reading order, so sorting them restores it.
    reordena([&] { std::sort(m_todas.begin(), m_todas.end()); });
}

// A new order of the same rows: the views keep their current and selected
// cells on the rows they were on.
void ModeloFilas::reordena(const std::function<void()> &cambio)
{
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    const QModelIndexList viejos = persistentIndexList();
    // Shown positions are about to change, so each persistent index is noted by its stored row.
    // This has to happen before cambio and aplicaFiltro rebuild m_orden.
    QList<int> guardadas;
    for (const QModelIndex &i : viejos)
        guardadas << m_orden.at(i.row());

    cambio();
    aplicaFiltro();

    // Maps stored row to shown row, with -1 for rows the filter hides. The size is the number of
    // stored rows; testing m_celdas first avoids dividing by zero columns.
    QList<int> posicion(
        m_celdas.empty() ? 0 : qsizetype(m_celdas.size() / std::size_t(m_titulos.size())), -1);
    for (qsizetype i = 0; i < m_orden.size(); ++i)
        posicion[m_orden.at(i)] = int(i);
    QModelIndexList nuevos;
    for (qsizetype i = 0; i < viejos.size(); ++i) {
        const int fila = posicion.at(guardadas.at(i));
        nuevos << (fila < 0 ? QModelIndex() : index(fila, viejos.at(i).column()));
    }
    changePersistentIndexList(viejos, nuevos);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

// Conditions on columns the model lacks are dropped here, as cumple reads its column unchecked. A
// full reset is used because the set of shown rows changes, not just their order.
void ModeloFilas::filtra(const QList<Condicion> &condiciones)
{
    beginResetModel();
    m_filtro.clear();
    for (const Condicion &c : condiciones)
        if (c.columna >= 0 && c.columna < m_titulos.size())
            m_filtro.append(c);
    aplicaFiltro();
    endResetModel();
}

// Rebuilds m_orden from m_todas, so the sort order survives a change of filter. A row must meet
// all conditions; the first failure ends its check.
void ModeloFilas::aplicaFiltro()
{
    if (m_filtro.isEmpty()) {
        m_orden = m_todas;
        return;
    }
    // Each condition is decided once per distinct text of its column.
    std::vector<std::vector<qint8>> caches(std::size_t(m_filtro.size()),
                                           std::vector<qint8>(std::size_t(m_textos.size()), -1));
    m_orden.clear();
    for (int fila : std::as_const(m_todas)) {
        bool pasa = true;
        for (qsizetype i = 0; pasa && i < m_filtro.size(); ++i)
            pasa = cumple(fila, m_filtro.at(i), caches[std::size_t(i)]);
        if (pasa)
            m_orden.append(fila);
    }
}

// Takes a stored row number, not a shown one. The cache must belong to this same condition, since
// a decided entry is returned without looking at c.
bool ModeloFilas::cumple(int filaGuardada, const Condicion &c, std::vector<qint8> &cache) const
{
    const quint32 t = celda(filaGuardada, c.columna);
    qint8 &decidido = cache[t];
    if (decidido >= 0)
        return decidido;
    const QString &texto = m_textos.at(qsizetype(t));
    bool valorEsNumero = false;
    const double valor = c.valor.trimmed().toDouble(&valorEsNumero);
    const double numero = m_numeros[t];
    int comparacion = 0;
    // By value when both sides are numbers, so "03" equals "3" and "10" is greater than "9";
    // otherwise as text, ignoring case.
    if (valorEsNumero && !std::isnan(numero))
        comparacion = numero < valor ? -1 : (numero > valor ? 1 : 0);
    else
        comparacion = QString::compare(texto, c.valor.trimmed(), Qt::CaseInsensitive);
    bool r = false;
    switch (c.operador) {
    case Operador::Contiene:
        // Searches for the value untrimmed, so blanks typed around it count, unlike in the
        // comparisons above.
        r = texto.contains(c.valor, Qt::CaseInsensitive);
        break;
    case Operador::Igual:
        r = comparacion == 0;
        break;
    case Operador::Distinto:
        r = comparacion != 0;
        break;
    case Operador::Mayor:
        r = comparacion > 0;
        break;
    case Operador::MayorOIgual:
        r = comparacion >= 0;
        break;
    case Operador::Menor:
        r = comparacion < 0;
        break;
    case Operador::MenorOIgual:
        r = comparacion <= 0;
        break;
    case Operador::Vacia:
        r = texto.trimmed().isEmpty();
        break;
    case Operador::NoVacia:
        r = !texto.trimmed().isEmpty();
        break;
    }
    decidido = r ? 1 : 0;
    return r;
}
