#pragma once
// The rows of a query held for a grid: titled columns of texts, sortable by
// any column and filtered by conditions on columns. Texts are pooled (a month of counts repeats a
// few values many times), so a year of a state's rows stays small in memory.

#include <QAbstractTableModel>
#include <QHash>
#include <QStringList>

#include <functional>
#include <vector>

class QSqlQuery;

class ModeloFilas : public QAbstractTableModel
{
    Q_OBJECT
public:
    explicit ModeloFilas(QObject *parent = nullptr);

    // Replaces the rows with every row of an executed query, titled with its
    // field names. avance(n) is called after each row read.
    void cargaDe(QSqlQuery &q, const std::function<void(int)> &avance = {});
    void limpia();

    const QStringList &titulos() const { return m_titulos; }
    // Text of a cell, rows in their shown (filtered, sorted) order.
    QString texto(int fila, int columna) const;

    // A condition on the text of a column. Two numbers compare by value
    // ("05" equals "5"); anything else as text, letter case aside.
    enum class Operador {
        Contiene,
        Igual,
        Distinto,
        Mayor,
        MayorOIgual,
        Menor,
        MenorOIgual,
        Vacia,
        NoVacia
    };
    struct Condicion {
        int columna = 0;
        Operador operador = Operador::Contiene;
        QString valor; // not used by Vacia and NoVacia
    };
    // Shows only the rows that meet every condition (none: every row).
    void filtra(const QList<Condicion> &condiciones);
    const QList<Condicion> &filtro() const { return m_filtro; }
    // Rows loaded, whatever the filter shows.
    int filasCargadas() const { return int(m_todas.size()); }
    // Back to the order in which the rows were read.
    void ordenOriginal();

    int rowCount(const QModelIndex &padre = {}) const override;
    int columnCount(const QModelIndex &padre = {}) const override;
    QVariant data(const QModelIndex &indice, int rol = Qt::DisplayRole) const override;
    QVariant headerData(int seccion, Qt::Orientation orientacion,
                        int rol = Qt::DisplayRole) const override;
    // Numbers by value, before texts; texts in the locale's order. Stable.
    // A column of -1 is the order in which the rows were read.
    void sort(int columna, Qt::SortOrder orden = Qt::AscendingOrder) override;

    // How a database value is shown (and exported): NULL as an empty text,
    // a time stamp as dd/MM/yyyy hh:mm:ss, texts without trailing blanks.
    static QString textoDe(const QVariant &valor);

private:
    void vacia();
    quint32 indiceDe(const QString &texto);
    bool cumple(int filaGuardada, const Condicion &c, std::vector<qint8> &cache) const;
    void aplicaFiltro(); // m_orden from m_todas
    void reordena(const std::function<void()> &cambio);
    quint32 celda(int filaGuardada, int columna) const
    {
        return m_celdas[std::size_t(filaGuardada) * std::size_t(m_titulos.size()) +
                        std::size_t(columna)];
    }

    QStringList m_titulos;
    QStringList m_textos;              // distinct texts; 0 is ""
    QHash<QString, quint32> m_indices; // text -> position in m_textos
    std::vector<double> m_numeros;     // value of each text, NaN when not a number
    std::vector<quint32> m_celdas;     // row by row
    QList<int> m_todas;                // every stored row, in the sorted order
    QList<int> m_orden;                // shown row -> stored row
    QList<Condicion> m_filtro;
};
