#pragma once
// The rows of a query held for a grid: titled columns of texts, sortable by
// any column and filtered by conditions on columns. A year of a state's rows
// is millions of cells, nearly all small counts: a column of counts keeps
// each cell as its number in 16 bits, any other column an index into a pool
// of distinct texts, so the rows stay small in memory and load at the pace
// of the fetch.

#include <QAbstractTableModel>
#include <QHash>
#include <QStringList>

#include <functional>
#include <optional>
#include <utility>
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
    // The cell's number when its text is a whole number from 0 to 65533
    // written without zeros in front ("0", "17"; not "017", " 17" or "-1"),
    // as counts are; nothing for any other text. A writer takes it instead of
    // parsing the text again.
    std::optional<int> entero(int fila, int columna) const;
    // A column the query gave as a time stamp (its texts are textoDe's).
    bool esFecha(int columna) const { return m_columnas[std::size_t(columna)].fecha; }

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
    // The cells of one column. A column whose first cell is a small number
    // or empty holds numbers: each cell is its number, kVacia ("") or kOtro
    // (any other text, kept in otros). Once its other texts pass an eighth
    // of its cells it turns into a column of texts. Any other column holds
    // indices into m_textos.
    struct Columna {
        bool numerica = true;
        bool fecha = false;
        std::vector<quint16> numeros;
        std::vector<std::pair<int, quint32>> otros; // (stored row, text) of kOtro cells, by row
        std::vector<quint32> textos;
    };
    static constexpr quint16 kVacia = 0xFFFE;
    static constexpr quint16 kOtro = 0xFFFF;
    // A cell as one key: a number n is kNumero | n, a text its index in m_textos.
    static constexpr quint32 kNumero = 0x80000000u;

    void vacia();
    quint32 indiceDe(const QString &texto);
    void agrega(Columna &c, const QString &texto);
    void aTextos(Columna &c);
    quint32 clave(int filaGuardada, int columna) const;
    QString textoClave(quint32 clave) const;
    double numeroClave(quint32 clave) const;
    // A position per key, for tables indexed by key (texts, then numbers).
    std::size_t posicionDe(quint32 clave) const
    {
        return clave & kNumero ? std::size_t(m_textos.size()) + (clave & 0xFFFFu) : clave;
    }
    std::size_t posiciones() const { return std::size_t(m_textos.size()) + 0x10000u; }
    bool cumple(int filaGuardada, const Condicion &c, std::vector<qint8> &cache) const;
    void aplicaFiltro(); // m_orden from m_todas
    void reordena(const std::function<void()> &cambio);

    QStringList m_titulos;
    QStringList m_textos;              // distinct texts; 0 is ""
    QHash<QString, quint32> m_indices; // text -> position in m_textos, while loading
    std::vector<double> m_numeros;     // value of each text, NaN when not a number
    std::vector<Columna> m_columnas;
    int m_filas = 0;    // stored rows
    QList<int> m_todas; // every stored row, in the sorted order
    QList<int> m_orden; // shown row -> stored row
    QList<Condicion> m_filtro;
};
