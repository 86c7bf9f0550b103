/*
 * Captures the routine vaccine counts of one unit, month and year in a grid with one row per
 * dictionary variable, either as a new record or as a change to a loaded one. Typed cells mark the
 * window as changed and start a review that tints unusual counts and redraws the history beside
 * the grid. Each change of selector first asks about unsaved counts. Loading fills the grid, keeps
 * the record's version and locks the selectors; saving or cancelling empties the grid and returns
 * to new mode. Rows are counted from 1 in the helpers and from 0 in the grid.
 */
#include "ui/capture/ucapturabiologico.h"
#include "ui/capture/uhistorialunidad.h"
#include "ui/capture/upiezasbiologico.h"

#include "core/model/capturaunidad.h"
#include "core/model/catalogos.h"
#include "core/model/diccionario.h"
#include "core/model/filas.h"
#include "core/platform/fallo.h"
#include "ui/capture/ucambios.h"
#include "ui/capture/ucontrolescaptura.h"
#include "ui/capture/uhistoria.h"
#include "ui/capture/umarcas.h"
#include "ui/kit/ucontroles.h"
#include "ui/kit/ufiltros.h"
#include "ui/kit/umensajes.h"
#include "ui/kit/uoperaciones.h"
#include "ui/kit/uteclado.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStatusBar>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QVBoxLayout>

namespace
{

// The mode shown in the status bar is also the one compared in code. ponModo cuts it to ten
// characters, so both texts must fit: "Modificar" has nine.
const QString kNuevo = QStringLiteral("Nuevo");
const QString kModificar = QStringLiteral("Modificar");

} // namespace

// The order matters: construye makes the controls, FormCreate fills them, and only then does
// instalaMarcas connect itemChanged, so that filling the grid for the first time is not taken for
// typing.
TFrmCapturaBiologico::TFrmCapturaBiologico(AlmacenUnidades &almacen, TMDcat &catalogos,
                                           QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint),
      m_flujo(almacen, catalogos, Tabla::biologicos()),
      m_historial(new HistorialCaptura(this, almacen, Tabla::biologicos()))
{
    construye();
    protege([this] { FormCreate(); });
    instalaMarcas();
}

void TFrmCapturaBiologico::instalaMarcas()
{
    LblFueraDeLoHabitual = PiezasBiologico::etiquetaEnPanelFijo(PnlBotones);
    // Goes to the left of the buttons and takes the stretch. The cast relies on construye having
    // given PnlBotones a box layout.
    static_cast<QBoxLayout *>(PnlBotones->layout())->insertWidget(0, LblFueraDeLoHabitual, 1);
    m_marcas = new MarcasHabituales(m_flujo, LblFueraDeLoHabitual, this);
    const auto revisa = [this] { protege([this] { pideRevision(); }); };
    // The window fills and empties the grid with its signals blocked: a
    // change seen here was typed.
    connect(sgBiologicos, &QTableWidget::itemChanged, this, [this](QTableWidgetItem *c) {
        // The label and code columns hold no counts, so a change there is no edit.
        if (c->column() != kColumnaConteo)
            return;
        m_cambios->marca();
        // The flag tells the review which counts were typed or loaded. Emptying a cell with Delete
        // also arrives here and counts as typed.
        if (size_t(c->row()) < m_tocados.size())
            m_tocados[size_t(c->row())] = true;
        protege([this] { pideRevision(); });
    });
    // The review depends on unit, month and year, so the jurisdiction is left out. Unlike
    // activated, this signal also fires when code changes the index, which is why clearing several
    // controls is wrapped in enBloque.
    for (QComboBox *c : {CmbCLUES, CbBmeses, CbBanniocaptura})
        connect(c, &QComboBox::currentIndexChanged, this, revisa);
    // Moving the cursor only draws: the history is already here.
    connect(sgBiologicos, &QTableWidget::currentCellChanged, this,
            [this] { protege([this] { muestraHistoria(); }); });
    connect(Historia->ChkHistoria, &QCheckBox::toggled, this,
            [this] { protege([this] { muestraHistoria(); }); });
    // The position counts from 0, like the grid's rows, and is used without adjustment.
    connect(m_marcas, &MarcasHabituales::primeraPedida, this, [this](int posicion) {
        sgBiologicos->setCurrentCell(posicion, kColumnaConteo);
        sgBiologicos->setFocus();
    });
    Historia->limpia();
}

void TFrmCapturaBiologico::muestraHistoria()
{
    // A hidden history needs no drawing; the toggle of its check box calls this again.
    if (!Historia->visible())
        return;
    const int fila = sgBiologicos->currentRow();
    // Without a complete unit-month, or without a current row, there is no series to show, and the
    // previous one must not stay.
    if (!m_marcas->elegida() || fila < 0) {
        Historia->limpia();
        return;
    }
    // Grid row n is read as dictionary entry n, which holds while the entries stand in the order
    // of their fila.
    const auto &v = Diccionario::biologicos().at(fila);
    Historia->pon(v.codigo + QStringLiteral(" ") + v.etiqueta, ControlesCaptura::claveMes(CbBmeses),
                  CbBanniocaptura->currentText(), m_marcas->serie(fila));
}

// A warning only: the counts are saved as they are, flagged or not.
void TFrmCapturaBiologico::revisaHabitual()
{
    // Rows run from 1 and the list from 0: the count of row 1 is conteos[0].
    QStringList conteos;
    for (int r = 1; r <= sgBiologicos->rowCount(); ++r)
        conteos << conteo(r);
    const bool elegida = ControlesCaptura::eligio(CmbCLUES) && ControlesCaptura::eligio(CbBmeses) &&
                         ControlesCaptura::eligio(CbBanniocaptura);
    // An incomplete selection is passed as an empty unit. The result holds positions from 0: a 2
    // in it tints row 3 in the loop below.
    const std::vector<int> marcados = m_marcas->revisa(
        elegida ? CmbCLUES->currentText() : QString(), ControlesCaptura::claveMes(CbBmeses),
        CbBanniocaptura->currentText(), conteos, m_tocados);
    std::vector<bool> marca(conteos.size(), false);
    for (int v : marcados)
        marca[v] = true;
    // Without the block, setBackground and setToolTip would raise itemChanged, and its handler
    // would mark the window as changed and ask for another review. The view still repaints, since
    // it listens to the model and not to these signals.
    const QSignalBlocker bloqueo(sgBiologicos); // tinting is no edit
    const QBrush tinte(MarcasHabituales::color());
    for (int r = 1; r <= int(conteos.size()); ++r) {
        QTableWidgetItem *c = celda(r);
        if (!c)
            continue;
        // An empty brush takes off the tint of a count that is no longer flagged.
        const QBrush &fondo = marca[r - 1] ? tinte : QBrush();
        if (c->background() != fondo)
            c->setBackground(fondo);
        // Why, in words, on the tinted cell.
        const QString porque = marca[r - 1] ? m_marcas->motivo(r - 1) : QString();
        if (c->toolTip() != porque)
            c->setToolTip(porque);
    }
    // The review may have moved to another unit-month, so the history is redrawn even though the
    // cursor has not moved.
    muestraHistoria();
}

void TFrmCapturaBiologico::pideRevision()
{
    // The selectors and the grid can change before instalaMarcas has run; there is nothing to
    // review with until then.
    if (!m_marcas)
        return;
    // Inside a block the request is only noted; enBloque carries it out once at the end.
    if (m_bloque > 0) {
        m_revisionPendiente = true;
        return;
    }
    m_revisionPendiente = false;
    revisaHabitual();
}

// Runs f with reviews held back, so that several changes cost one review and none sees a
// half-cleared window. After a save, resetting the unit and emptying the grid both ask for one;
// the counter is 1, so both only set the flag, and the review runs when it falls to 0. The
// destructor of Fin lowers the counter even if f throws, and nested blocks wait for the outermost.
template <typename F> void TFrmCapturaBiologico::enBloque(F &&f)
{
    ++m_bloque;
    struct Fin {
        TFrmCapturaBiologico *v;
        ~Fin()
        {
            if (--v->m_bloque == 0 && v->m_revisionPendiente)
                v->pideRevision();
        }
    } fin{this};
    f();
}

// Defined here, where CambiosSinGuardar is a complete type, as the smart pointer needs to delete
// it.
TFrmCapturaBiologico::~TFrmCapturaBiologico() = default;

void TFrmCapturaBiologico::construye()
{
    setObjectName(QStringLiteral("FrmCapturaBiologico"));
    setWindowTitle(QStringLiteral("Captura de Biologico"));
    // The grid keeps its widths with the picture beside it on a 1366 x 768 screen.
    resize(1340, 600);
    // Made before FormCreate, which gives it to the cell delegate and installs it on the grid.
    m_filtro = new FiltroNumeros(
        false, [this] { protege([this] { SoloNumeros(); }); }, this);

    PnlDatosUnidad = PiezasBiologico::panelGris(this, QStringLiteral("PnlDatosUnidad"), 68);
    // Creates the selectors and labels through the member pointers listed; the lines below use
    // them at once.
    ControlesCaptura::creaPanel(PnlDatosUnidad,
                                {.etiquetaClues = QStringLiteral("LblCLUES"),
                                 .etiquetaMes = QStringLiteral("LblMes"),
                                 .etiquetaAnio = QStringLiteral("LblAnio"),
                                 .botonBusca = QStringLiteral("ImageBuscaUM"),
                                 .textoAnio = QStringLiteral("Año "),
                                 .anchoJuris = 190},
                                {LblNumJuris, CbBnumJuris, LblCLUES, CmbCLUES, LblMes, CbBmeses,
                                 LblAnio, CbBanniocaptura, ImageBuscaUM, LblNomUnidad,
                                 LblMunicipio});
    CbBanniocaptura->setCurrentIndex(-1); // the year too starts unchosen

    sgBiologicos = new QTableWidget(this);
    sgBiologicos->setObjectName(QStringLiteral("sgBiologicos"));

    PnlBotones = PiezasBiologico::panelGris(this, QStringLiteral("PnlBotones"), 41);
    BtnGuardar = new QPushButton(QStringLiteral("Guardar"), PnlBotones);
    BtnGuardar->setObjectName(QStringLiteral("BtnGuardar"));
    BtnModificar = new QPushButton(QStringLiteral("Modificar"), PnlBotones);
    BtnModificar->setObjectName(QStringLiteral("BtnModificar"));
    BtnCancelar = new QPushButton(QStringLiteral("Cancelar"), PnlBotones);
    BtnCancelar->setObjectName(QStringLiteral("BtnCancelar"));
    auto *botones = new QHBoxLayout(PnlBotones);
    botones->setContentsMargins(8, 4, 8, 4);
    botones->addStretch();
    BtnSalir = new QPushButton(QStringLiteral("Salir"), PnlBotones);
    BtnSalir->setObjectName(QStringLiteral("BtnSalir"));
    BtnSalir->setToolTip(QStringLiteral("Cerrar la ventana (Esc)"));
    // The button was made with m_historial in the initialiser list; here it only takes its place
    // in the row.
    BtnHistorial = m_historial->BtnHistorial;
    for (QPushButton *b : {BtnGuardar, BtnModificar, BtnCancelar, BtnHistorial, BtnSalir}) {
        b->setMinimumWidth(100);
        botones->addWidget(b);
    }
    m_historial->enRejilla(sgBiologicos);

    StatusBar = new QStatusBar(this);
    StatusBar->setObjectName(QStringLiteral("StatusBar"));
    StatusBar->setSizeGripEnabled(false);
    const int anchos[5] = {200, 200, 200, 200, 50};
    for (int i = 0; i < 5; ++i) {
        panelEstado[i] = new QLabel(StatusBar);
        panelEstado[i]->setFixedWidth(anchos[i]);
        StatusBar->addWidget(panelEstado[i]);
    }

    auto *columna = new QVBoxLayout(this);
    columna->setContentsMargins(0, 0, 0, 0);
    columna->setSpacing(0);
    columna->addWidget(PnlDatosUnidad);
    Historia = new HistoriaConteo(this);
    Historia->setMaximumWidth(360);
    auto *centro = new QHBoxLayout;
    centro->setSpacing(0);
    centro->addWidget(sgBiologicos, 1);
    centro->addWidget(Historia);
    columna->addLayout(centro, 1);
    columna->addWidget(PnlBotones);
    columna->addWidget(StatusBar);

    // Selectors, then the buttons, then the grid; the way out last.
    QWidget *orden[] = {CbBnumJuris, CmbCLUES,     CbBmeses,    CbBanniocaptura, ImageBuscaUM,
                        BtnGuardar,  BtnModificar, BtnCancelar, sgBiologicos,    BtnSalir};
    // setTabOrder links two controls at a time, so the ten listed need nine calls, in this order.
    for (size_t i = 0; i + 1 < std::size(orden); ++i)
        setTabOrder(orden[i], orden[i + 1]);
    // The grid moves down its column on Enter; elsewhere Enter goes on.
    enterAvanza(this, [this] { focusNextChild(); }, {sgBiologicos});

    // activated fires only for a choice made by the user. Putting back or clearing a selector in
    // code therefore does not enter these handlers again.
    conecta(CbBnumJuris, &QComboBox::activated, this, &TFrmCapturaBiologico::CbBnumJurisSelect);
    conecta(CmbCLUES, &QComboBox::activated, this, &TFrmCapturaBiologico::CmbCLUESSelect);
    conecta(CbBmeses, &QComboBox::activated, this, &TFrmCapturaBiologico::CbBmesesSelect);
    conecta(CbBanniocaptura, &QComboBox::activated, this,
            &TFrmCapturaBiologico::CbBanniocapturaSelect);
    conecta(CmbCLUES->lineEdit(), &QLineEdit::textEdited, this,
            &TFrmCapturaBiologico::cluesEscrita);
    connect(BtnSalir, &QPushButton::clicked, this, &QWidget::close);
    // Its constructor takes a snapshot of the selectors, so they have to exist and the year has to
    // be unchosen by now. It also has to be ready before the first handler or llenaConteos runs.
    m_cambios = std::make_unique<CambiosSinGuardar>(selectores());
    conecta(ImageBuscaUM, &QPushButton::clicked, this, &TFrmCapturaBiologico::ImageBuscaUMClick);
    conecta(BtnGuardar, &QPushButton::clicked, this, &TFrmCapturaBiologico::BtnGuardarClick);
    conecta(BtnModificar, &QPushButton::clicked, this, &TFrmCapturaBiologico::BtnModificarClick);
    conecta(BtnCancelar, &QPushButton::clicked, this, &TFrmCapturaBiologico::BtnCancelarClick);
}

// The grid, the mode and the buttons come first and the lists last: a list
// that cannot be read leaves a whole window behind (one that does not open).
void TFrmCapturaBiologico::FormCreate()
{
    ponModo(kNuevo);

    const auto &variables = Diccionario::biologicos();
    QTableWidget *g = sgBiologicos;
    g->setColumnCount(3);
    g->setRowCount(variables.size());
    // One flag per row, at the row's position from 0.
    m_tocados.assign(variables.size(), false);
    g->setHorizontalHeaderLabels({QStringLiteral("DESCRIPCION DE BIOLOGICO"),
                                  QStringLiteral("CLAVE"), QStringLiteral("TOTAL")});
    g->horizontalHeader()->setStyleSheet(
        QStringLiteral("QHeaderView::section { color: navy; font-weight: bold; }"));
    g->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    g->horizontalHeader()->setHighlightSections(false);
    // The counts take the room the scroll bar leaves: ten digits fit.
    g->horizontalHeader()->setStretchLastSection(true);
    g->verticalHeader()->setVisible(false);
    g->setColumnWidth(0, 805);
    g->setColumnWidth(1, 69);
    g->setColumnWidth(kColumnaConteo, 69);
    g->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Several rows may be chosen (Shift with the arrows), to empty them at once.
    g->setSelectionMode(QAbstractItemView::ExtendedSelection);
    g->setEditTriggers(QAbstractItemView::AnyKeyPressed | QAbstractItemView::DoubleClicked |
                       QAbstractItemView::EditKeyPressed);
    g->setTabKeyNavigation(false);
    g->setWordWrap(true);
    g->setItemDelegateForColumn(kColumnaConteo, PiezasBiologico::delegadoConteo(m_filtro, [this] { bajaFila(); }, g));
    const QColor fijo = palette().color(QPalette::Button);
    for (const auto &v : variables) {
        auto *etiquetaFila = new QTableWidgetItem(v.etiqueta);
        // Without ItemIsEditable the label can be selected but not typed over; the code cell gets
        // the same flags and only the count keeps the default ones.
        etiquetaFila->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        etiquetaFila->setToolTip(v.etiqueta);
        etiquetaFila->setBackground(fijo);
        auto *codigo = new QTableWidgetItem(v.codigo);
        codigo->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        codigo->setBackground(fijo);
        auto *cuenta = new QTableWidgetItem(QString());
        cuenta->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        // fila counts from 1, so the variable with fila 1 goes to grid row 0.
        g->setItem(v.fila - 1, 0, etiquetaFila);
        g->setItem(v.fila - 1, 1, codigo);
        g->setItem(v.fila - 1, kColumnaConteo, cuenta);
    }
    // Labels too long for one line wrap onto a second one.
    g->resizeRowsToContents();
    // Set before the connection below, which then only deals with later moves.
    g->setCurrentCell(0, kColumnaConteo);
    // Only the counts are typed: the cursor always stands in their column.
    connect(g, &QTableWidget::currentCellChanged, this, [g](int fila, int columna) {
        // Moving the cell emits the signal again, but now with the count column, so it stops
        // there. A click on column 0 of row 4 ends on the count of row 4.
        if (fila >= 0 && columna != kColumnaConteo)
            g->setCurrentCell(fila, kColumnaConteo);
    });
    g->installEventFilter(m_filtro);
    g->installEventFilter(this); // after the filter, so it sees Enter first

    // The window starts in new mode, where only "Guardar" applies; loading a record swaps the two
    // buttons.
    BtnModificar->hide();

    LlenaCombo(m_flujo.jurisdicciones(), CbBnumJuris);
    LlenaCombo(m_flujo.meses(), CbBmeses);
}

QTableWidgetItem *TFrmCapturaBiologico::celda(int r) const
{
    // Takes a row from 1, so r = 1 is grid row 0, and gives null when there is no such cell.
    return sgBiologicos->item(r - 1, kColumnaConteo);
}

QString TFrmCapturaBiologico::conteo(int r) const
{
    const QTableWidgetItem *c = celda(r);
    // A missing cell reads as an empty count.
    return c ? c->text() : QString();
}

// Blocks no signals itself: unless the caller does, as llenaConteos does, the new text passes for
// typing and marks the window as changed.
void TFrmCapturaBiologico::fijaConteo(int r, const QString &texto)
{
    if (QTableWidgetItem *c = celda(r))
        c->setText(texto);
}

void TFrmCapturaBiologico::ponModo(const QString &modo)
{
    // The history follows a loaded record only, so every mode but modification drops it.
    if (modo != kModificar)
        m_historial->olvida();
    m_modo = modo.left(10);
    panelEstado[0]->setText(m_modo);
}

bool TFrmCapturaBiologico::sinGuardar() const
{
    return m_cambios->hay();
}

// Run first by every selector handler. False means that the old selection is back and the handler
// must stop; true means that it may go on, with the grid already emptied if the clerk chose to
// discard.
bool TFrmCapturaBiologico::saleDeLaUnidad()
{
    switch (m_cambios->cambiaSeleccion()) {
    case CambiosSinGuardar::Cambio::Queda:
        cluesEscrita(); // the unit labels of the choice put back
        return false;
    case CambiosSinGuardar::Cambio::Descarta:
        // Emptying the grid also resets the change mark and remembers the new selection.
        LimpiaTStringGrid();
        break;
    case CambiosSinGuardar::Cambio::Sigue:
        break;
    }
    return true;
}

void TFrmCapturaBiologico::CbBnumJurisSelect()
{
    if (!saleDeLaUnidad())
        return;
    // Refilling the list of units can change the unit chosen, so the selection is remembered only
    // afterwards; otherwise that change would later look like one made by the clerk.
    m_claveJuris = ControlesCaptura::llenaClues(m_flujo, CbBnumJuris, CmbCLUES);
    m_cambios->recuerda();
}

void TFrmCapturaBiologico::CmbCLUESSelect()
{
    if (!saleDeLaUnidad())
        return;
    // Kept because datos() sends this unit along with the counts.
    m_unidad =
        ControlesCaptura::muestraUnidad(m_flujo, CmbCLUES, LblNomUnidad, LblMunicipio,
                                        QStringLiteral("Unidad"), QStringLiteral("Municipio"));
    m_cambios->recuerda();
    // Only a notice: the key stays selected and the counts are not touched.
    if (!m_unidad.existe)
        MuestraAviso(ControlesCaptura::cluesInexistente());
}

void TFrmCapturaBiologico::CbBmesesSelect()
{
    if (saleDeLaUnidad())
        m_cambios->recuerda();
}

void TFrmCapturaBiologico::CbBanniocapturaSelect()
{
    if (saleDeLaUnidad())
        m_cambios->recuerda();
}

void TFrmCapturaBiologico::cluesEscrita()
{
    ControlesCaptura::muestraEscrita(CmbCLUES, m_unidad, LblNomUnidad, LblMunicipio, QString(),
                                     QString());
}

ControlesCaptura::Selectores TFrmCapturaBiologico::selectores() const
{
    return {CbBnumJuris, CmbCLUES, CbBmeses, CbBanniocaptura};
}

bool TFrmCapturaBiologico::revisaSeleccion(Uso uso)
{
    // The save's message of a missing month is not the load's.
    const QString falta = ControlesCaptura::falta(
        selectores(), uso == Uso::Carga ? QStringLiteral("Debe seleccionar un mes")
                                        : QStringLiteral("Debe seleccionatr un mes"));
    if (falta.isEmpty())
        return true;
    MuestraAviso(falta);
    return false;
}

CapturaUnidad::Datos TFrmCapturaBiologico::datos() const
{
    // The counts go in dictionary order, and hecho() relies on it to find a refused one again.
    QStringList conteos;
    for (const auto &v : Diccionario::biologicos())
        conteos << conteo(v.fila);
    // Carries the version read on loading, which modifica uses to tell whether the record is still
    // the one on screen.
    return ControlesCaptura::datos(selectores(), ControlesCaptura::claveMes(CbBmeses), m_unidad,
                                   conteos, m_version);
}

// Turns the answer into a notice and returns true only when the record was written, so that
// callers clear the window on success alone.
bool TFrmCapturaBiologico::hecho(const CapturaUnidad::Respuesta &r,
                                 const ControlesCaptura::Rechazos &textos)
{
    if (r.resultado == CapturaUnidad::Resultado::ConteoNoValido) {
        // r.conteo is a position in the list built by datos(): 1 means the second dictionary
        // entry, whose cell is grid row fila - 1.
        const auto &v = Diccionario::biologicos().at(r.conteo);
        sgBiologicos->setCurrentCell(v.fila - 1, kColumnaConteo);
        // The digits typed next go to the cell (the notice gives the focus back).
        sgBiologicos->setFocus();
        MuestraAviso(QStringLiteral("La cantidad de %1 \"%2\" no es válida: escriba un número "
                                    "entero de 0 a 2147483647")
                         .arg(v.codigo, v.etiqueta));
    } else if (r.resultado != CapturaUnidad::Resultado::Hecho) {
        MuestraAviso(ControlesCaptura::rechazo(r, textos));
    }
    return r.resultado == CapturaUnidad::Resultado::Hecho;
}

void TFrmCapturaBiologico::ImageBuscaUMClick()
{
    if (!revisaSeleccion(Uso::Carga))
        return;
    const QString id =
        Filas::idUnidad(CmbCLUES->currentText(), ControlesCaptura::claveMes(CbBmeses),
                        CbBanniocaptura->currentText());
    std::optional<Filas::Guardada> guardados;
    // False means that the reading failed and the clerk was already told. A record that does not
    // exist is no failure: it leaves guardados empty, which is checked next.
    if (!ControlesCaptura::leeOExplica(m_flujo, id, guardados,
                                       [](const QString &texto) { MuestraAviso(texto); }))
        return;
    if (!guardados) {
        MuestraAviso(QStringLiteral("Los datos de la unidad no existen"));
        return;
    }
    // Answering "No" leaves the counts on screen as they were and the window in new mode.
    if (!mensajes().confirma(
            QStringLiteral("El registro existe, desea realizar alguna modificación?"))) {
        ponModo(kNuevo);
        return;
    }
    // Asked only now, when a record was found and wanted, because the next step replaces the typed
    // counts.
    if (!m_cambios->dejaSalir())
        return;
    // Also resets the change mark, so the loaded counts start as unchanged.
    llenaConteos(guardados->conteos);
    m_version = guardados->version;
    m_historial->cargada(id);
    BtnModificar->show();
    BtnGuardar->hide();
    // Locked so that the unit, month and year cannot drift away from the record being modified.
    // The buttons were swapped just before, so the focus can land on the visible one.
    DeshabilitaCombos();
    ponModo(kModificar);
}

void TFrmCapturaBiologico::BtnGuardarClick()
{
    if (!revisaSeleccion(Uso::Guardado))
        return;
    // On any refusal what was typed stays on screen, to be corrected or loaded.
    const CapturaUnidad::Respuesta r = m_flujo.guarda(datos());
    if (!hecho(r,
               {.sinDatos = QStringLiteral("No contiene datos de biologicos"),
                .duplicada = QStringLiteral("Al parecer ya se capturo esta unidad, Verifique!! "),
                .error = QStringLiteral("Error al guardar el registro\n"),
                .conMensaje = true}))
        return;
    // Saved as typed; the label says when the year's doses no longer agree.
    MuestraAviso(QStringLiteral("Se ha guardado los Datos...."));
    enBloque([this] {
        // Only the unit is cleared; jurisdiction, month and year stay for the next one.
        CmbCLUES->setCurrentIndex(-1);
        LimpiaTStringGrid();
    });
    ponModo(kNuevo);
    // Set last: MarcasHabituales holds this label too, and its review runs when the block above
    // ends.
    LblFueraDeLoHabitual->setText(r.aviso);
}

void TFrmCapturaBiologico::BtnModificarClick()
{
    // In new mode no record has been loaded, so there is no version to modify against.
    if (m_modo == kNuevo) {
        MuestraAviso(QStringLiteral("Debe elegir una unida a modificar..."));
        return;
    }
    // Only the row as it was loaded is overwritten; on any refusal nothing
    // is written and the typed counts stay.
    const QString otraVez = QStringLiteral("Error al grabar...intente otra vez");
    const CapturaUnidad::Respuesta r = m_flujo.modifica(datos());
    if (!hecho(r, {.borrada = otraVez, .error = otraVez}))
        return;
    MuestraAviso(QStringLiteral("Se ha guardado lo cambios...."));
    // Unlike a new save, this clears the whole selection along with the counts.
    enBloque([this] {
        LimpiaComponentes();
        LimpiaTStringGrid();
    });
    BtnModificar->hide();
    BtnGuardar->show();
    HabilitaCombos();
    ponModo(kNuevo);
    LblFueraDeLoHabitual->setText(r.aviso);
}

void TFrmCapturaBiologico::BtnCancelarClick()
{
    BtnModificar->hide();
    BtnGuardar->show();
    // Before the focus is set below, since a disabled selector cannot take it.
    HabilitaCombos();
    enBloque([this] {
        LimpiaComponentes();
        LimpiaTStringGrid();
    });
    ponModo(kNuevo);
    CbBnumJuris->setFocus();
}

void TFrmCapturaBiologico::SoloNumeros()
{
    MuestraAviso(QStringLiteral("Solo se permiten números"));
}

void TFrmCapturaBiologico::LimpiaTStringGrid()
{
    // An empty list empties every row and resets the change mark and the typed flags.
    llenaConteos({});
}

void TFrmCapturaBiologico::llenaConteos(const QStringList &conteos)
{
    {
        // The block ends with the inner braces. While it lasts, itemChanged stays silent, so
        // filled cells are not taken for typed ones.
        const QSignalBlocker bloqueo(sgBiologicos);
        for (int r = 1; r <= sgBiologicos->rowCount(); ++r)
            fijaConteo(r, conteos.value(r - 1));
    }
    // Loaded counts all count as touched and a cleared grid has none: a loaded list sets every
    // flag, an empty one resets them all.
    std::fill(m_tocados.begin(), m_tocados.end(), !conteos.isEmpty());
    m_cambios->limpia();
    // With the signals blocked nobody asked for the review, so it is requested here.
    pideRevision();
}

void TFrmCapturaBiologico::LimpiaComponentes()
{
    // Changing the index in code does not run the selection handlers, so the unit labels are
    // cleared by hand below.
    for (TCbB *c : {CbBnumJuris, CmbCLUES, CbBmeses, CbBanniocaptura})
        c->setCurrentIndex(-1);
    LblNomUnidad->clear();
    LblMunicipio->clear();
}

void TFrmCapturaBiologico::DeshabilitaCombos()
{
    // A disabled selector hands its focus on to the next control; straight
    // to where it lands, not through each selector in turn (every hop
    // recolours and lays out a list).
    const auto enSelector = [this](const QWidget *w) {
        // The ancestor test also covers the line edit inside an editable selector, which is the
        // widget that really holds the focus.
        for (const QWidget *c : {CbBnumJuris, CmbCLUES, CbBmeses, CbBanniocaptura})
            if (w == c || c->isAncestorOf(w))
                return true;
        return false;
    };
    QWidget *foco = focusWidget();
    if (foco && enSelector(foco)) {
        // The focus chain is a ring, so the walk ends on coming back to the start if no control
        // qualifies.
        for (QWidget *w = foco->nextInFocusChain(); w && w != foco; w = w->nextInFocusChain()) {
            // isVisibleTo skips the button hidden for the current mode without requiring the
            // dialog itself to be on screen.
            if (!enSelector(w) && w->isEnabled() && w->isVisibleTo(this) &&
                (w->focusPolicy() & Qt::TabFocus) && isAncestorOf(w)) {
                w->setFocus(Qt::TabFocusReason);
                break;
            }
        }
    }
    ControlesCaptura::habilita(selectores(), false);
}

void TFrmCapturaBiologico::HabilitaCombos()
{
    ControlesCaptura::habilita(selectores(), true);
}

void TFrmCapturaBiologico::bajaFila()
{
    const int fila = sgBiologicos->currentRow();
    const int ultima = sgBiologicos->rowCount() - 1;
    // On the last row it stays put: with 10 rows, from row 9 it gives qMin(10, 9) = 9. With no
    // current row (-1) it goes to row 0.
    sgBiologicos->setCurrentCell(qMin(fila + 1, ultima), kColumnaConteo);
}

bool TFrmCapturaBiologico::eventFilter(QObject *objeto, QEvent *evento)
{
    if (objeto == sgBiologicos && evento->type() == QEvent::KeyPress) {
        const int k = static_cast<QKeyEvent *>(evento)->key();
        // Consumed here; otherwise Enter would climb to keyPressEvent and move the focus out of
        // the grid.
        if (k == Qt::Key_Return || k == Qt::Key_Enter) {
            bajaFila();
            return true;
        }
        // As in a spreadsheet: Delete empties the counts of the chosen rows,
        // Backspace the current one. An empty count is stored as "0".
        if (k == Qt::Key_Delete || k == Qt::Key_Backspace) {
            QList<int> filas;
            if (k == Qt::Key_Delete)
                for (const QModelIndex &i : sgBiologicos->selectionModel()->selectedRows())
                    filas << i.row();
            // Backspace always comes this way, and so does Delete when no row is selected.
            if (filas.isEmpty() && sgBiologicos->currentRow() >= 0)
                filas << sgBiologicos->currentRow();
            // Grid rows 2 and 4 become rows 3 and 5 for fijaConteo. Signals are live, so emptying
            // counts as an unsaved change.
            for (int f : filas)
                fijaConteo(f + 1, QString());
            // Passed on, the key could open the cell's editor, since the grid starts editing on
            // any key.
            return true;
        }
    }
    return QDialog::eventFilter(objeto, evento);
}

void TFrmCapturaBiologico::keyPressEvent(QKeyEvent *e)
{
    switch (e->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Enter goes on to the next control; it never presses a button of its own.
        focusNextChild();
        return;
    default:
        // Escape closes, asking first about typed counts (reject).
        QDialog::keyPressEvent(e);
    }
}

// Escape, "Salir" and the window's close button all end up here, as QDialog answers a close event
// by calling reject. Committing the open editor stores its text, itemChanged then marks the
// change, and so dejaSalir knows that it must ask. On "No" the dialog stays open.
void TFrmCapturaBiologico::reject()
{
    // A count still in its editor was typed too (Escape there drops it).
    if (QWidget *editor = sgBiologicos->indexWidget(sgBiologicos->currentIndex()))
        emit sgBiologicos->itemDelegateForColumn(kColumnaConteo)->commitData(editor);
    if (m_cambios->dejaSalir())
        QDialog::reject();
}
