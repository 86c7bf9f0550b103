/*
 * Keeps the rows of a query as compact columns and serves them to a view sorted and filtered.
 * Loading turns each value into text and stores it as a 16-bit number or as an index into a shared
 * pool of texts; reading goes the other way, from a cell to a 32-bit key and from the key to its
 * text or number. Sorting and filtering never move cells: m_todas holds the stored row numbers in
 * sorted order, and m_orden, the rows shown, is rebuilt from it whenever the sort or the filter
 * changes. Sorting and filtering work once per distinct key, which is what makes them affordable
 * on many rows.
 */
#include "core/reports/modelofilas.h"

#include "core/firebird/sql.h"
#include "core/xls/libro.h"

#include <QCollator>
#include <QDateTime>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

ModeloFilas::ModeloFilas(QObject *parent) : QAbstractTableModel(parent)
{
    // Puts the empty text into the pool, which even a model without rows relies on.
    vacia();
}

QString ModeloFilas::textoDe(const QVariant &valor)
{
    if (valor.isNull())
        return {};
    if (valor.typeId() == QMetaType::QDateTime)
        return virko::Celda::textoDe(valor.toDateTime());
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

// Finds or adds a text in the pool. m_textos and m_numeros grow together, so one index serves
// both; a text that is not a number, "" included, gets NaN.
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

// Sends no model signals, so a caller with views attached must wrap it in beginResetModel() and
// endResetModel().
void ModeloFilas::vacia()
{
    m_titulos.clear();
    m_textos.clear();
    m_indices.clear();
    m_numeros.clear();
    m_columnas.clear();
    m_filas = 0;
    m_todas.clear();
    m_orden.clear();
    m_filtro.clear();
    // The first text added takes index 0, the key that clave() and aTextos() use for an empty
    // cell. It must come after the clearing above.
    indiceDe(QString());
}

void ModeloFilas::limpia()
{
    beginResetModel();
    vacia();
    endResetModel();
}

namespace
{

// A count as the model keeps it: the number of a text of digits without
// zeros in front, up to 65533; 0xFFFE for ""; 0xFFFF for anything else.
quint16 codigoDe(const QString &t)
{
    const qsizetype n = t.size();
    if (n == 0)
        return 0xFFFE;
    // A number is shown again through QString::number, so "017" must stay a text or it would come
    // back as "17". Five digits at most also keep v below 100000, far from overflow.
    if (n > 5 || (n > 1 && t.front() == u'0'))
        return 0xFFFF;
    uint v = 0;
    for (QChar c : t) {
        if (c < u'0' || c > u'9')
            return 0xFFFF;
        v = v * 10 + (c.unicode() - u'0');
    }
    // "65533" is the last text kept as a number; "65534" and "65535" would collide with the two
    // reserved codes and are kept as texts.
    return v < 0xFFFE ? quint16(v) : quint16(0xFFFF);
}

} // namespace

// Appends the cell of stored row m_filas, which cargaDe() raises only after every column has
// received its cell.
void ModeloFilas::agrega(Columna &c, const QString &texto)
{
    if (c.numerica) {
        const quint16 n = codigoDe(texto);
        if (n != kOtro) {
            c.numeros.push_back(n);
            return;
        }
        if (m_filas == 0) {
            c.numerica = false; // its first cell is a text: a column of texts
        } else {
            // The code marks the place and the pair holds the text, so numeros keeps one entry per
            // row and otros stays sorted by row, as clave() needs.
            c.numeros.push_back(kOtro);
            c.otros.emplace_back(m_filas, indiceDe(texto));
            // The floor of 64 keeps a few early texts from converting a column. At stored row 400
            // the 64th other text converts it (512 > 400); at row 1000 it takes 126 (1008 > 1000).
            if (c.otros.size() >= 64 && c.otros.size() * 8 > std::size_t(m_filas))
                aTextos(c);
            return;
        }
    }
    c.textos.push_back(indiceDe(texto));
}

// Rewrites the column as pool indices, one per cell already stored, including the one agrega() has
// just added. It needs m_indices, so it can run only while loading.
void ModeloFilas::aTextos(Columna &c)
{
    c.textos.reserve(c.numeros.size());
    auto otro = c.otros.cbegin();
    for (const quint16 n : c.numeros) {
        // Both lists are in row order, so the next unused pair belongs to this cell.
        if (n == kOtro)
            c.textos.push_back((otro++)->second);
        else
            c.textos.push_back(n == kVacia ? 0 : indiceDe(QString::number(n)));
    }
    c.numerica = false;
    // Swapping with an empty vector gives the memory back; clear() would keep the capacity.
    std::vector<quint16>().swap(c.numeros);
    std::vector<std::pair<int, quint32>>().swap(c.otros);
}

// The old rows, sort and filter are gone before the first fetch. An exception from the fetch or
// from avance leaves an empty model, not a partial one.
void ModeloFilas::cargaDe(QSqlQuery &q, const std::function<void(int)> &avance)
{
    beginResetModel();
    vacia();
    try {
        const QSqlRecord r = q.record();
        for (int i = 0; i < r.count(); ++i)
            m_titulos << r.fieldName(i);
        const int columnas = int(m_titulos.size());
        m_columnas.resize(std::size_t(columnas));
        for (int i = 0; i < columnas; ++i)
            m_columnas[std::size_t(i)].fecha = r.field(i).metaType().id() == QMetaType::QDateTime;
        while (Sql::siguiente(q)) {
            for (int i = 0; i < columnas; ++i)
                agrega(m_columnas[std::size_t(i)], textoDe(q.value(i)));
            ++m_filas;
            if (avance)
                avance(m_filas);
        }
    } catch (...) {
        vacia();
        // The reset has to be closed on this path too, or the views would stay waiting for its
        // end.
        endResetModel();
        throw;
    }
    // The pool's look-up is only needed while loading; the cells are kept
    // without the room their growth left over.
    m_indices = {};
    for (Columna &c : m_columnas) {
        c.numeros.shrink_to_fit();
        c.otros.shrink_to_fit();
        c.textos.shrink_to_fit();
    }
    m_todas.resize(m_filas);
    std::iota(m_todas.begin(), m_todas.end(), 0);
    // vacia() removed the filter, so every row is shown, in the order read.
    m_orden = m_todas;
    endResetModel();
}

// Gives equal cells of a column equal keys, whichever way the column is stored; an empty cell is 0
// in both.
quint32 ModeloFilas::clave(int filaGuardada, int columna) const
{
    const Columna &c = m_columnas[std::size_t(columna)];
    if (!c.numerica)
        return c.textos[std::size_t(filaGuardada)];
    const quint16 n = c.numeros[std::size_t(filaGuardada)];
    if (n < kVacia)
        return kNumero | n;
    if (n == kVacia)
        return 0;
    // A binary search by stored row. It finds its pair because agrega() adds one for each kOtro it
    // writes.
    const auto otro =
        std::lower_bound(c.otros.cbegin(), c.otros.cend(), filaGuardada,
                         [](const std::pair<int, quint32> &o, int fila) { return o.first < fila; });
    return otro->second;
}

QString ModeloFilas::textoClave(quint32 clave) const
{
    // The top bit tells a number from a pool index, so pool indices must stay below 2^31.
    return clave & kNumero ? QString::number(clave & 0xFFFFu) : m_textos.at(qsizetype(clave));
}

double ModeloFilas::numeroClave(quint32 clave) const
{
    return clave & kNumero ? double(clave & 0xFFFFu) : m_numeros[clave];
}

QString ModeloFilas::texto(int fila, int columna) const
{
    return textoClave(clave(m_orden.at(fila), columna));
}

std::optional<int> ModeloFilas::entero(int fila, int columna) const
{
    const quint32 k = clave(m_orden.at(fila), columna);
    // A column of texts can hold counts too: a pooled "17" still gives 17, while "017" gives
    // nothing.
    const quint16 n = k & kNumero ? quint16(k) : codigoDe(m_textos.at(qsizetype(k)));
    return n < kVacia ? std::optional<int>(n) : std::nullopt;
}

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
    // Refuses an invalid index or one out of range, which would otherwise read past m_orden.
    if (!checkIndex(indice, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const quint32 k = clave(m_orden.at(indice.row()), indice.column());
    switch (rol) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        return textoClave(k);
    case Qt::TextAlignmentRole:
        // Counts line up on the right, as figures do.
        return std::isnan(numeroClave(k)) ? QVariant()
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
    // Rows are numbered from 1 by their shown place, so the numbers stay put when the rows are
    // sorted.
    return seccion + 1;
}

// Orders all the stored rows, hidden ones too, so a later change of filter keeps the chosen order.
void ModeloFilas::sort(int columna, Qt::SortOrder orden)
{
    if (columna < 0) // a header with no sort column: the order read
        return ordenOriginal();
    if (columna >= m_titulos.size())
        return;
    // Rank every distinct cell of the column once; rows then compare two
    // integers.
    std::vector<char> presente(posiciones(), 0);
    std::vector<quint32> claves;
    // Keeps each row's key for the second pass, which saves repeating the search in clave().
    std::vector<quint32> deFila(static_cast<std::size_t>(m_filas));
    for (int f = 0; f < m_filas; ++f) {
        const quint32 k = clave(f, columna);
        deFila[std::size_t(f)] = k;
        char &visto = presente[posicionDe(k)];
        if (!visto) {
            visto = 1;
            claves.push_back(k);
        }
    }
    struct Distinto {
        quint32 clave;
        double numero;
        QString texto;
    };
    std::vector<Distinto> distintos;
    distintos.reserve(claves.size());
    for (quint32 k : claves)
        distintos.push_back({k, numeroClave(k), textoClave(k)});
    QCollator colador;
    colador.setNumericMode(true);
    std::sort(distintos.begin(), distintos.end(), [&](const Distinto &a, const Distinto &b) {
        const double na = a.numero, nb = b.numero;
        // NaN compares false with everything, so numbers are set apart from texts before any value
        // is compared; without this the order would be inconsistent and std::sort undefined.
        if (std::isnan(na) != std::isnan(nb))
            return !std::isnan(na);
        // Different texts can have the same value, such as "5" and "5.0"; those go on to the
        // collator.
        if (!std::isnan(na) && na != nb)
            return na < nb;
        return colador.compare(a.texto, b.texto) < 0;
    });
    // Turns the sorted list into a rank per key: cells 10, "" and 2 get the ranks 1, 2 and 0.
    std::vector<int> rangoDe(posiciones());
    for (std::size_t i = 0; i < distintos.size(); ++i)
        rangoDe[posicionDe(distintos[i].clave)] = int(i);
    std::vector<int> rango(static_cast<std::size_t>(m_filas));
    for (std::size_t f = 0; f < rango.size(); ++f)
        rango[f] = rangoDe[posicionDe(deFila[f])];

    reordena([&] {
        std::stable_sort(m_todas.begin(), m_todas.end(), [&](int a, int b) {
            const int ra = rango[std::size_t(a)], rb = rango[std::size_t(b)];
            // Descending swaps the comparison instead of reversing the result, so rows with equal
            // cells keep their previous relative order in both directions.
            return orden == Qt::AscendingOrder ? ra < rb : ra > rb;
        });
    });
}

void ModeloFilas::ordenOriginal()
{
    // Stored row numbers follow the order of reading, so sorting them as integers restores it.
    reordena([&] { std::sort(m_todas.begin(), m_todas.end()); });
}

// A new order of the same rows: the views keep their current and selected
// cells on the rows they were on.
void ModeloFilas::reordena(const std::function<void()> &cambio)
{
    // Views may take persistent indexes on this signal, so it has to come before the list is read
    // and the order changed.
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    const QModelIndexList viejos = persistentIndexList();
    QList<int> guardadas;
    // Translates shown rows to stored rows while m_orden still has the old order.
    for (const QModelIndex &i : viejos)
        guardadas << m_orden.at(i.row());

    cambio();
    // cambio() touches only m_todas; this carries the new order into m_orden.
    aplicaFiltro();

    // The inverse of m_orden: if it is {3, 0}, stored row 3 is at 0, stored row 0 at 1, and the
    // rest stay -1, not shown.
    QList<int> posicion(m_filas, -1);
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

// Uses a full reset, since the number of rows may change; unlike a sort, it does not carry
// selected cells over.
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

void ModeloFilas::aplicaFiltro()
{
    if (m_filtro.isEmpty()) {
        m_orden = m_todas;
        return;
    }
    // Each condition is decided once per distinct text of its column.
    std::vector<std::vector<qint8>> caches(std::size_t(m_filtro.size()),
                                           std::vector<qint8>(posiciones(), -1));
    m_orden.clear();
    // Walking m_todas in its sorted order leaves the shown rows sorted without another sort.
    for (int fila : std::as_const(m_todas)) {
        bool pasa = true;
        for (qsizetype i = 0; pasa && i < m_filtro.size(); ++i)
            pasa = cumple(fila, m_filtro.at(i), caches[std::size_t(i)]);
        if (pasa)
            m_orden.append(fila);
    }
}

// The key fixes both text and number, so the answer is stored per key: -1 undecided, 0 no, 1 yes.
// A cache belongs to a single condition.
bool ModeloFilas::cumple(int filaGuardada, const Condicion &c, std::vector<qint8> &cache) const
{
    const quint32 k = clave(filaGuardada, c.columna);
    qint8 &decidido = cache[posicionDe(k)];
    if (decidido >= 0)
        return decidido;
    const QString texto = textoClave(k);
    bool valorEsNumero = false;
    const double valor = c.valor.trimmed().toDouble(&valorEsNumero);
    const double numero = numeroClave(k);
    int comparacion = 0;
    // "05" against "5" compares as equal numbers. If either side is not a number both compare as
    // texts, so an empty cell comes before "5" and meets Menor.
    if (valorEsNumero && !std::isnan(numero))
        comparacion = numero < valor ? -1 : (numero > valor ? 1 : 0);
    else
        comparacion = QString::compare(texto, c.valor.trimmed(), Qt::CaseInsensitive);
    bool r = false;
    switch (c.operador) {
    case Operador::Contiene:
        // Looks for the value untrimmed, so its blanks count; an empty value is contained in every
        // cell.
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
