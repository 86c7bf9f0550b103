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

void ModeloFilas::vacia()
{
    m_titulos.clear();
    m_textos.clear();
    m_indices.clear();
    m_numeros.clear();
    m_celdas.clear();
    m_orden.clear();
    indiceDe(QString());
}

void ModeloFilas::limpia()
{
    beginResetModel();
    vacia();
    endResetModel();
}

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
        m_orden.append(filas++);
        if (avance)
            avance(filas);
    }
    endResetModel();
}

QString ModeloFilas::texto(int fila, int columna) const
{
    return m_textos.at(qsizetype(celda(m_orden.at(fila), columna)));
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
        return seccion >= 0 && seccion < m_titulos.size() ? QVariant(m_titulos.at(seccion)) : QVariant();
    return seccion + 1;
}

void ModeloFilas::sort(int columna, Qt::SortOrder orden)
{
    if (columna < 0 || columna >= m_titulos.size())
        return;
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);

    // Rank every distinct text once; rows then compare two integers.
    QList<quint32> porRango(m_textos.size());
    std::iota(porRango.begin(), porRango.end(), 0u);
    QCollator colador;
    colador.setNumericMode(true);
    std::sort(porRango.begin(), porRango.end(), [&](quint32 a, quint32 b) {
        const double na = m_numeros[a], nb = m_numeros[b];
        if (std::isnan(na) != std::isnan(nb))
            return !std::isnan(na);
        if (!std::isnan(na) && na != nb)
            return na < nb;
        return colador.compare(m_textos.at(a), m_textos.at(b)) < 0;
    });
    std::vector<int> rango(std::size_t(m_textos.size()));
    for (qsizetype i = 0; i < porRango.size(); ++i)
        rango[porRango.at(i)] = int(i);

    const QModelIndexList viejos = persistentIndexList();
    QList<int> guardadas;
    for (const QModelIndex &i : viejos)
        guardadas << m_orden.at(i.row());

    std::stable_sort(m_orden.begin(), m_orden.end(), [&](int a, int b) {
        const int ra = rango[celda(a, columna)], rb = rango[celda(b, columna)];
        return orden == Qt::AscendingOrder ? ra < rb : ra > rb;
    });

    QList<int> posicion(m_orden.size());
    for (qsizetype i = 0; i < m_orden.size(); ++i)
        posicion[m_orden.at(i)] = int(i);
    QModelIndexList nuevos;
    for (qsizetype i = 0; i < viejos.size(); ++i)
        nuevos << index(posicion.at(guardadas.at(i)), viejos.at(i).column());
    changePersistentIndexList(viejos, nuevos);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}
