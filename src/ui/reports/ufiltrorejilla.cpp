/*
 * Builds two bars that narrow the rows of a grid and turns what the user enters into conditions
 * for the model. Applied conditions gather in m_condiciones, while the quick one is not stored but
 * read from its widgets each time. Changes from either bar end in actualiza, which hands the model
 * the joined list and emits cambiado. What is told to the user (activo, resumen) is read back from
 * the model, so it covers both bars.
 */
#include "ui/reports/ufiltrorejilla.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QTableView>

namespace
{

using Operador = ModeloFilas::Operador;

// The order here is the order of the condition list. A new operator needs an entry here, a text in
// textoOperador and, if it takes no value, a test in llevaValor.
const QList<Operador> &operadores()
{
    static const QList<Operador> r{Operador::Contiene,    Operador::Igual,       Operador::Distinto,
                                   Operador::Mayor,       Operador::MayorOIgual, Operador::Menor,
                                   Operador::MenorOIgual, Operador::Vacia,       Operador::NoVacia};
    return r;
}

// Three places must agree on this: whether the value box is enabled, whether aplica stores a value
// and whether resumen quotes one.
bool llevaValor(Operador o)
{
    return o != Operador::Vacia && o != Operador::NoVacia;
}

// Esc on a bar hides it (it would otherwise close the window).
void escondeConEsc(QWidget *barra, QWidget *foco, const std::function<void()> &alEsconder = {})
{
    auto *esc = new QShortcut(QKeySequence(Qt::Key_Escape), barra);
    // Limits the key to focus inside the bar, so each bar answers for itself and Esc in the grid
    // is left alone.
    esc->setContext(Qt::WidgetWithChildrenShortcut);
    QObject::connect(esc, &QShortcut::activated, barra, [barra, foco, alEsconder] {
        // The quick bar clears its text here, and textChanged then drops its condition. The filter
        // bar passes nothing, so hiding it leaves its conditions in force.
        if (alEsconder)
            alEsconder();
        barra->hide();
        foco->setFocus();
    });
}

} // namespace

TFiltroRejilla::TFiltroRejilla(QTableView *rejilla, ModeloFilas *modelo, QWidget *padre)
    : QObject(padre), m_rejilla(rejilla), m_modelo(modelo)
{
    PnlFiltro = new QWidget(padre);
    PnlFiltro->setObjectName(QStringLiteral("PnlFiltro"));
    CbFiltroColumna = new QComboBox(PnlFiltro);
    CbFiltroColumna->setObjectName(QStringLiteral("CbFiltroColumna"));
    CbFiltroCondicion = new QComboBox(PnlFiltro);
    CbFiltroCondicion->setObjectName(QStringLiteral("CbFiltroCondicion"));
    for (Operador o : operadores())
        CbFiltroCondicion->addItem(textoOperador(o), int(o));
    EdFiltroValor = new QLineEdit(PnlFiltro);
    EdFiltroValor->setObjectName(QStringLiteral("EdFiltroValor"));
    EdFiltroValor->setPlaceholderText(QStringLiteral("Valor"));
    BtnFiltroAplicar = new QPushButton(QStringLiteral("Aplicar"), PnlFiltro);
    BtnFiltroAplicar->setObjectName(QStringLiteral("BtnFiltroAplicar"));
    BtnFiltroQuitar = new QPushButton(QStringLiteral("Quitar filtros"), PnlFiltro);
    BtnFiltroQuitar->setObjectName(QStringLiteral("BtnFiltroQuitar"));
    for (QPushButton *b : {BtnFiltroAplicar, BtnFiltroQuitar})
        b->setAutoDefault(false); // Enter in the value applies, through returnPressed
    CbFiltroColumna->setMinimumContentsLength(10);
    auto *fila = new QHBoxLayout(PnlFiltro);
    fila->setContentsMargins(0, 0, 0, 0);
    fila->addWidget(new QLabel(QStringLiteral("Filtrar:"), PnlFiltro));
    fila->addWidget(CbFiltroColumna);
    fila->addWidget(CbFiltroCondicion);
    fila->addWidget(EdFiltroValor, 1);
    fila->addWidget(BtnFiltroAplicar);
    fila->addWidget(BtnFiltroQuitar);
    PnlFiltro->hide();

    PnlFiltroRapido = new QWidget(padre);
    PnlFiltroRapido->setObjectName(QStringLiteral("PnlFiltroRapido"));
    CbRapidoColumna = new QComboBox(PnlFiltroRapido);
    CbRapidoColumna->setObjectName(QStringLiteral("CbRapidoColumna"));
    CbRapidoColumna->setMinimumContentsLength(10);
    EdRapido = new QLineEdit(PnlFiltroRapido);
    EdRapido->setObjectName(QStringLiteral("EdRapido"));
    EdRapido->setPlaceholderText(QStringLiteral("Texto; la lista se filtra al escribir"));
    auto *rapida = new QHBoxLayout(PnlFiltroRapido);
    rapida->setContentsMargins(0, 0, 0, 0);
    rapida->addWidget(new QLabel(QStringLiteral("Filtro rápido:"), PnlFiltroRapido));
    rapida->addWidget(CbRapidoColumna);
    rapida->addWidget(new QLabel(QStringLiteral("contiene"), PnlFiltroRapido));
    rapida->addWidget(EdRapido, 1);
    PnlFiltroRapido->hide();

    connect(CbFiltroCondicion, &QComboBox::currentIndexChanged, this, [this] {
        EdFiltroValor->setEnabled(llevaValor(Operador(CbFiltroCondicion->currentData().toInt())));
    });
    connect(BtnFiltroAplicar, &QPushButton::clicked, this, [this] { aplica(); });
    connect(EdFiltroValor, &QLineEdit::returnPressed, this, [this] { aplica(); });
    connect(BtnFiltroQuitar, &QPushButton::clicked, this, [this] { quita(); });
    connect(EdRapido, &QLineEdit::textChanged, this, [this] { actualiza(); });
    // Without text there is no quick condition, so another column changes nothing and the rows
    // need not be filtered again.
    connect(CbRapidoColumna, &QComboBox::currentIndexChanged, this, [this] {
        if (!EdRapido->text().isEmpty())
            actualiza();
    });
    escondeConEsc(PnlFiltro, m_rejilla);
    escondeConEsc(PnlFiltroRapido, m_rejilla, [this] { EdRapido->clear(); });
}

QString TFiltroRejilla::textoOperador(ModeloFilas::Operador operador)
{
    switch (operador) {
    case Operador::Contiene:
        return QStringLiteral("contiene");
    case Operador::Igual:
        return QStringLiteral("es igual a");
    case Operador::Distinto:
        return QStringLiteral("es distinto de");
    case Operador::Mayor:
        return QStringLiteral("es mayor que");
    case Operador::MayorOIgual:
        return QStringLiteral("es mayor o igual a");
    case Operador::Menor:
        return QStringLiteral("es menor que");
    case Operador::MenorOIgual:
        return QStringLiteral("es menor o igual a");
    case Operador::Vacia:
        return QStringLiteral("está vacía");
    case Operador::NoVacia:
        return QStringLiteral("no está vacía");
    }
    return {};
}

// Falls back to the first column in visual order when no cell is current or its column is hidden.
// With no columns at all logicalIndex gives -1, and the list is left with nothing chosen.
int TFiltroRejilla::columnaActual() const
{
    const QModelIndex i = m_rejilla->currentIndex();
    if (i.isValid() && !m_rejilla->horizontalHeader()->isSectionHidden(i.column()))
        return i.column();
    return m_rejilla->horizontalHeader()->logicalIndex(0);
}

// The shown columns, in the grid's order, with the given one chosen.
void TFiltroRejilla::llenaColumnas(QComboBox *combo, int columna)
{
    // Clearing and refilling changes the current index; unblocked, the quick bar's column handler
    // would run for those passing choices.
    const QSignalBlocker bloqueo(combo);
    combo->clear();
    const QHeaderView *h = m_rejilla->horizontalHeader();
    for (int visual = 0; visual < h->count(); ++visual) {
        const int logica = h->logicalIndex(visual);
        // The item keeps the logical index, which is the model's column. If column 4 is dragged to
        // the front its visual index becomes 0, but the condition must still name 4.
        if (!h->isSectionHidden(logica))
            combo->addItem(m_modelo->titulos().value(logica), logica);
    }
    combo->setCurrentIndex(combo->findData(columna));
}

void TFiltroRejilla::muestraFiltro()
{
    llenaColumnas(CbFiltroColumna, columnaActual());
    PnlFiltro->show();
    EdFiltroValor->setFocus();
    EdFiltroValor->selectAll();
}

void TFiltroRejilla::aplica()
{
    // With nothing chosen currentData is invalid and toInt would give 0, a condition on the first
    // model column that nobody asked for.
    if (CbFiltroColumna->currentIndex() < 0)
        return;
    ModeloFilas::Condicion c;
    c.columna = CbFiltroColumna->currentData().toInt();
    c.operador = Operador(CbFiltroCondicion->currentData().toInt());
    // The disabled box may still hold text typed for an earlier operator; valor stays empty then.
    if (llevaValor(c.operador))
        c.valor = EdFiltroValor->text();
    m_condiciones.append(c);
    EdFiltroValor->clear();
    actualiza();
}

void TFiltroRejilla::alternaRapido()
{
    if (PnlFiltroRapido->isVisible()) {
        // If there was text, this sends textChanged and so runs actualiza, which removes the quick
        // condition; no direct call is needed.
        EdRapido->clear();
        PnlFiltroRapido->hide();
        m_rejilla->setFocus();
        return;
    }
    llenaColumnas(CbRapidoColumna, columnaActual());
    PnlFiltroRapido->show();
    EdRapido->setFocus();
}

bool TFiltroRejilla::rapidoVisible() const
{
    return PnlFiltroRapido->isVisible();
}

void TFiltroRejilla::quita()
{
    m_condiciones.clear();
    // Without the blocker a non-empty text would filter and emit cambiado once here and once more
    // below.
    const QSignalBlocker bloqueo(EdRapido);
    EdRapido->clear();
    actualiza();
}

// Unlike quita, this does not call actualiza: the model keeps the filter it has, and cambiado
// makes listeners read the state anew.
void TFiltroRejilla::olvida()
{
    m_condiciones.clear();
    {
        const QSignalBlocker bloqueo(EdRapido);
        EdRapido->clear();
    }
    PnlFiltro->hide();
    PnlFiltroRapido->hide();
    emit cambiado();
}

bool TFiltroRejilla::activo() const
{
    return !m_modelo->filtro().isEmpty();
}

// Two conditions, MES equal to 3 and CLUES not empty, give: MES es igual a "3"; CLUES no está
// vacía.
QString TFiltroRejilla::resumen() const
{
    QStringList partes;
    for (const ModeloFilas::Condicion &c : m_modelo->filtro()) {
        QString p =
            m_modelo->titulos().value(c.columna) + QLatin1Char(' ') + textoOperador(c.operador);
        if (llevaValor(c.operador))
            p += QStringLiteral(" \"%1\"").arg(c.valor);
        partes << p;
    }
    return partes.join(QStringLiteral("; "));
}

void TFiltroRejilla::actualiza()
{
    // A copy, so that the quick condition does not enter m_condiciones. With two applied
    // conditions and a quick text the model gets three; once the text is cleared it gets two
    // again.
    QList<ModeloFilas::Condicion> todas = m_condiciones;
    if (!EdRapido->text().isEmpty() && CbRapidoColumna->currentIndex() >= 0)
        todas.append(
            {CbRapidoColumna->currentData().toInt(), Operador::Contiene, EdRapido->text()});
    m_modelo->filtra(todas);
    emit cambiado();
}
