/*
 * Loads the rows of one vaccine table, for a range of months of a year, into a grid and writes the
 * grid's visible columns to a workbook. BCButtonCargarDatosClick() fills the model DSexcel, on
 * which search, sorting, filters, copying and export then work. Which columns show, and in what
 * order, is kept only in the grid's header and read through columnasMostradas(). Changing a month
 * drops the loaded rows, and each load resets sorting, columns and filters. Loading and saving run
 * on the UI thread and let events in, so the slots and commands test m_ocupado before they act.
 */
#include "ui/reports/uexportaxls.h"

#include "core/firebird/conexion.h"
#include "core/model/almacenunidades.h"
#include "core/model/catalogos.h"
#include "core/platform/archivos.h"
#include "core/platform/configuracion.h"
#include "core/reports/exportaxls.h"
#include "core/reports/modelofilas.h"
#include "ui/kit/ucierre.h"
#include "ui/kit/ucontroles.h"
#include "ui/kit/umensajes.h"
#include "ui/kit/uoperaciones.h"
#include "ui/reports/ucomunreportes.h"
#include "ui/reports/ufiltrorejilla.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelection>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QShortcut>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

namespace
{

// Rows measured for the column widths after a load: a screenful and more.
constexpr int kFilasParaAnchos = 32;

} // namespace

TFrmExportaXls::TFrmExportaXls(const ModulosSesion &modulos, QWidget *parent)
    : TFrmReporte(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowSystemMenuHint |
                              Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint),
      m_modulos(modulos)
{
    setObjectName(QStringLiteral("FrmExportaXls"));
    setWindowTitle(QStringLiteral("FrmExportaXls"));
    setFixedSize(684, 304);

    PnlTitulo = creaPanelTitulo(this, QStringLiteral("Exportar Datos a Excel"), &BCBtnSalir);
    // Closed with the system's close box; with no window manager to draw
    // one, with the band's.
    BCBtnSalir->setVisible(!hayGestorDeVentanas());

    Label1 = con_nombre(new QLabel(QStringLiteral("Mes Inicial"), this), "Label1");
    CbBmesIni = con_nombre(new TCbB(this), "CbBmesIni");
    Label2 = con_nombre(new QLabel(QStringLiteral("Mes Final"), this), "Label2");
    CbBmesFin = con_nombre(new TCbB(this), "CbBmesFin");
    LblAnio = con_nombre(new QLabel(QStringLiteral("Año"), this), "LblAnio");
    CbBAnio = con_nombre(new TCbB(this), "CbBAnio");
    Label3 = con_nombre(new QLabel(QStringLiteral("Jurisdicción Sanitaria"), this), "Label3");
    CbBJuris = con_nombre(new TCbB(this), "CbBJuris");
    CbBmesIni->setMaxVisibleItems(12);
    CbBmesFin->setMaxVisibleItems(12);
    CbBJuris->setMaxVisibleItems(10);
    Label3->hide();
    CbBJuris->hide();
    RadioGroupVacuna = creaTipoVacuna(QStringLiteral("          Tipo de Vacuna"), this);

    DSexcel = new ModeloFilas(this);
    DSexcel->setObjectName(QStringLiteral("DSexcel"));
    RxDBGrid1 = con_nombre(new QTableView(this), "RxDBGrid1");
    RxDBGrid1->setModel(DSexcel);
    RxDBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    RxDBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    RxDBGrid1->setSelectionMode(QAbstractItemView::ExtendedSelection);
    RxDBGrid1->setAlternatingRowColors(true);
    RxDBGrid1->verticalHeader()->setDefaultSectionSize(22);
    QHeaderView *encabezado = RxDBGrid1->horizontalHeader();
    // Once columns can be dragged, a column's place on screen (visual index) and its number in the
    // model (logical index) may differ. Code that follows what the user sees has to translate
    // between them.
    encabezado->setSectionsMovable(true);
    encabezado->setContextMenuPolicy(Qt::CustomContextMenu);
    // Section -1 means no sort column. It is set before sorting is enabled because
    // setSortingEnabled(true) sorts at once by whatever the indicator says.
    encabezado->setSortIndicator(-1, Qt::AscendingOrder); // rows as the database returns them
    RxDBGrid1->setSortingEnabled(true);

    BCButtonCargarDatos =
        con_nombre(new QPushButton(QStringLiteral("Cargar Datos"), this), "BCButtonCargarDatos");
    BtnGrabaXLS = con_nombre(new QPushButton(QStringLiteral("Guardar Excel"), this), "BtnGrabaXLS");
    // Enter in the find bar must not press a button of the dialog.
    for (QPushButton *b : {BCButtonCargarDatos, BtnGrabaXLS}) {
        b->setMinimumSize(120, 30);
        b->setAutoDefault(false);
    }
    LblRegistros = con_nombre(new QLabel(this), "LblRegistros");
    LblRegistros->setAlignment(Qt::AlignCenter);

    PnlBuscar = con_nombre(new QWidget(this), "PnlBuscar");
    EdBuscar = con_nombre(new QLineEdit(PnlBuscar), "EdBuscar");
    EdBuscar->setPlaceholderText(QStringLiteral("Texto a buscar; Intro busca el siguiente"));
    LblBuscar = con_nombre(new QLabel(PnlBuscar), "LblBuscar");
    auto *filaBuscar = new QHBoxLayout(PnlBuscar);
    filaBuscar->setContentsMargins(0, 0, 0, 0);
    filaBuscar->addWidget(new QLabel(QStringLiteral("Buscar:"), PnlBuscar));
    EdBuscar->setFixedWidth(260);
    filaBuscar->addWidget(EdBuscar);
    filaBuscar->addWidget(LblBuscar, 1);
    PnlBuscar->hide();
    // The filter helper works on the grid and model made above, and its two bars are placed under
    // the grid by this window's layout.
    Filtro = new TFiltroRejilla(RxDBGrid1, DSexcel, this);
    LblFiltro = con_nombre(new QLabel(this), "LblFiltro");
    LblFiltro->hide();

    auto *elecciones = new QGridLayout;
    elecciones->setHorizontalSpacing(10);
    elecciones->setVerticalSpacing(2);
    elecciones->addWidget(Label1, 0, 0);
    elecciones->addWidget(CbBmesIni, 1, 0);
    elecciones->addWidget(Label2, 0, 1);
    elecciones->addWidget(CbBmesFin, 1, 1);
    elecciones->addWidget(LblAnio, 0, 2);
    elecciones->addWidget(CbBAnio, 1, 2);
    elecciones->addWidget(RadioGroupVacuna, 0, 3, 2, 1);
    elecciones->setColumnStretch(0, 2);
    elecciones->setColumnStretch(1, 2);
    elecciones->setColumnStretch(2, 1);

    auto *botones = new QHBoxLayout;
    botones->addWidget(BCButtonCargarDatos);
    botones->addWidget(LblRegistros, 1);
    botones->addWidget(LblFiltro);
    botones->addWidget(BtnGrabaXLS);

    auto *contenido = new QVBoxLayout;
    contenido->setContentsMargins(10, 6, 10, 8);
    contenido->setSpacing(6);
    contenido->addLayout(elecciones);
    contenido->addWidget(RxDBGrid1, 1);
    contenido->addWidget(PnlBuscar);
    contenido->addWidget(Filtro->PnlFiltro);
    contenido->addWidget(Filtro->PnlFiltroRapido);
    contenido->addLayout(botones);

    colocaBajoTitulo(this, PnlTitulo, contenido);

    conecta(BCBtnSalir, &QToolButton::clicked, this, &TFrmExportaXls::BCBtnSalirClick);
    // activated comes only from a choice by the user, so FormCreate() can fill the lists without
    // running these slots.
    conecta(CbBmesIni, &QComboBox::activated, this, &TFrmExportaXls::CbBmesIniSelect);
    conecta(CbBmesFin, &QComboBox::activated, this, &TFrmExportaXls::CbBmesFinSelect);
    conecta(CbBJuris, &QComboBox::activated, this, &TFrmExportaXls::CbBJurisSelect);
    conecta(CbBAnio, &QComboBox::activated, this, &TFrmExportaXls::CbBAnioSelect);
    conecta(BCButtonCargarDatos, &QPushButton::clicked, this,
            &TFrmExportaXls::BCButtonCargarDatosClick);
    conecta(BtnGrabaXLS, &QPushButton::clicked, this, &TFrmExportaXls::BtnGrabaXLSClick);
    // A double click leaves no vaccine type chosen, and the next load then asks for one.
    connect(RadioGroupVacuna, &TRadioGroup::dobleClic, this, [this] {
        if (!m_ocupado)
            RadioGroupVacuna->setItemIndex(-1);
    });
    // The position arrives in the header's viewport coordinates: logicalIndexAt() turns it into a
    // model column, or -1 beyond the last one, and the menu needs it in screen coordinates.
    connect(encabezado, &QHeaderView::customContextMenuRequested, this, [this](const QPoint &p) {
        QHeaderView *h = RxDBGrid1->horizontalHeader();
        creaMenuColumnas(h->logicalIndexAt(p), this)->popup(h->viewport()->mapToGlobal(p));
    });
    RxDBGrid1->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(RxDBGrid1, &QWidget::customContextMenuRequested, this, [this](const QPoint &p) {
        creaMenuRejilla(this)->popup(RxDBGrid1->viewport()->mapToGlobal(p));
    });
    // The label follows the filter's own signal, so it is right whichever bar, key or menu entry
    // changed the filter.
    connect(Filtro, &TFiltroRejilla::cambiado, this, [this] { actualizaLblFiltro(); });
    // The grid's context menu lists the actions made here, so they have to exist before it can be
    // opened.
    creaComandos();
    conecta(EdBuscar, &QLineEdit::returnPressed, this, &TFrmExportaXls::buscaSiguiente);
    // Without this shortcut Escape in the find field would go on to the dialog and close it. The
    // widget context limits it to the moments when that field has the focus; elsewhere Escape
    // keeps its usual meaning.
    auto *cierraBuscar = new QShortcut(QKeySequence(Qt::Key_Escape), EdBuscar);
    cierraBuscar->setContext(Qt::WidgetShortcut);
    connect(cierraBuscar, &QShortcut::activated, this, [this] {
        PnlBuscar->hide();
        RxDBGrid1->setFocus();
    });

    protege([this] { FormCreate(); });
}

void TFrmExportaXls::FormCreate()
{
    const QList<Mes> meses = m_modulos.catalogos.meses();
    LlenaCombo(meses, CbBmesIni);
    LlenaCombo(meses, CbBmesFin);
    LlenaCombo(m_modulos.catalogos.jurisdicciones(), CbBJuris);
    CbBAnio->addItems(Configuracion::anios());
    // Adding items to an empty list makes the first one current; -1 takes that back, so the load
    // can tell that no year was chosen.
    CbBAnio->setCurrentIndex(-1);
}

// Another choice changes what the loaded rows stand for: the grid is left
// empty and the count cleared.
void TFrmExportaXls::CbBmesIniSelect()
{
    if (m_ocupado)
        return;
    // The load reads this stored key and not the list, so it has to be renewed with every choice.
    m_claveMesIni = claveElegida(CbBmesIni);
    olvidaCarga();
}

void TFrmExportaXls::CbBmesFinSelect()
{
    if (m_ocupado)
        return;
    m_claveMesFin = claveElegida(CbBmesFin);
    olvidaCarga();
}

void TFrmExportaXls::CbBJurisSelect()
{
    if (m_ocupado)
        return;
    m_claveJurisdiccion = claveElegida(CbBJuris);
    olvidaCarga();
}

void TFrmExportaXls::olvidaCarga()
{
    // Count, rows and filters go together, so that neither a number nor a filter of the old rows
    // is left over an empty grid. With no rows, BtnGrabaXLSClick() answers that there are no
    // records.
    LblRegistros->clear();
    DSexcel->limpia();
    Filtro->olvida();
}

void TFrmExportaXls::CbBAnioSelect()
{
    if (!m_ocupado)
        LblRegistros->clear();
}

void TFrmExportaXls::BCButtonCargarDatosClick()
{
    if (m_ocupado)
        return;
    // The first missing choice ends the attempt with its message, and the rows already in the grid
    // stay untouched.
    if (CbBmesIni->currentIndex() < 0)
        return mensajes().informa(Reportes::Textos::faltaMes());
    if (RadioGroupVacuna->itemIndex() < 0)
        return mensajes().informa(Reportes::Textos::faltaTipoXls());
    // The range needs its end and the year too.
    if (CbBmesFin->currentIndex() < 0)
        return mensajes().informa(Reportes::Textos::faltaMesFinal());
    if (CbBAnio->currentIndex() < 0)
        return mensajes().informa(Reportes::Textos::faltaAnio());

    ExportaXls::Opciones o;
    // The options keep a pointer to the table, so the table has to outlive them; the checks above
    // have ruled out an index of -1.
    o.tabla = &Tabla::deTipoVacuna(RadioGroupVacuna->itemIndex());
    o.claveMesInicial = m_claveMesIni;
    o.claveMesFinal = m_claveMesFin;
    o.anio = CbBAnio->currentText();
    int filas = 0;
    {
        // The inner block bounds the busy state: it ends when the rows are in, even if the load
        // throws, so the column reset and the message below run with the window free again.
        Ocupado ocupado(m_ocupado, entradas(), Ocupado::Cursor::Espera);
        // The sort is dropped before the new rows arrive, so they appear as the database returns
        // them and not in an order chosen for the previous load.
        RxDBGrid1->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
        // Events every 64 rows: the window stays as responsive, and a year of
        // a state's rows is not held up by tens of thousands of event rounds.
        filas = ExportaXls::carga(m_modulos.almacen.db(), o, *DSexcel, [](int leidas) {
            if (leidas % 64 == 0)
                QCoreApplication::processEvents();
        });
    }
    // Each load shows the table's own columns in its own order, unfiltered.
    restableceColumnas();
    Filtro->olvida();
    // Widths from the first rows only: by default the header measures up to
    // 1,000 rows of each of the 261 columns, a quarter of the whole load.
    QHeaderView *h = RxDBGrid1->horizontalHeader();
    // The header's own precision is put back after the measuring, so the command that adjusts the
    // widths later still works with the usual number of rows.
    const int precision = h->resizeContentsPrecision();
    h->setResizeContentsPrecision(kFilasParaAnchos);
    RxDBGrid1->resizeColumnsToContents();
    h->setResizeContentsPrecision(precision);
    LblRegistros->setText(QString::number(filas) + QStringLiteral(" Unidades."));
    // A finished save and an empty load both leave the button disabled, so each load enables it
    // first and takes that back when no row came.
    BtnGrabaXLS->setEnabled(true);
    if (filas == 0) {
        mensajes().informa(Reportes::Textos::sinRegistros());
        BtnGrabaXLS->setEnabled(false);
    }
}

QList<QWidget *> TFrmExportaXls::entradas() const
{
    // These are the inputs handed to Ocupado for a load or a save. The two push buttons are not
    // among them, so their slots test m_ocupado themselves.
    return {CbBmesIni, CbBmesFin,         CbBAnio,
            CbBJuris,  RadioGroupVacuna,  RxDBGrid1,
            PnlBuscar, Filtro->PnlFiltro, Filtro->PnlFiltroRapido};
}

QList<int> TFrmExportaXls::columnasMostradas() const
{
    // Walks the header from left to right and returns the model columns that are not hidden. If
    // column 3 of 0 to 3 is dragged to the front and column 1 is hidden, the result is 3, 0, 2.
    // Export, search and copying all take their columns from here, so they agree with the screen.
    const QHeaderView *h = RxDBGrid1->horizontalHeader();
    QList<int> r;
    for (int visual = 0; visual < h->count(); ++visual) {
        const int logica = h->logicalIndex(visual);
        if (!h->isSectionHidden(logica))
            r << logica;
    }
    return r;
}

void TFrmExportaXls::BtnGrabaXLSClick()
{
    if (m_ocupado)
        return;
    // Nothing loaded yet, or a month look-up emptied the grid.
    if (DSexcel->rowCount() == 0)
        return mensajes().informa(Reportes::Textos::sinRegistros());
    // The columns are settled before the save dialog opens, so a grid with all of them hidden is
    // refused without asking for a path.
    const QList<int> columnas = columnasMostradas();
    if (columnas.isEmpty())
        return mensajes().informa(QStringLiteral("No hay columnas visibles que exportar"));
    const QString ruta = eligeLibroXls(QStringLiteral("Datos.xls"));
    // An empty path means that the user gave up: nothing is written and the button stays enabled
    // for another try.
    if (ruta.isEmpty())
        return;
    {
        // The window is free again before the workbook is opened. If writing throws, the lines
        // after this block are skipped, so the button stays enabled and no workbook is opened.
        Ocupado ocupado(m_ocupado, entradas(), Ocupado::Cursor::Espera);
        // Counts such as 256 or 512 let events in and those between return at once, so a long save
        // is not slowed down by an event round for each row.
        ExportaXls::guarda(ruta, *DSexcel, columnas, [](int hechas) {
            if (hechas % 256 == 0)
                QCoreApplication::processEvents();
        });
    }
    // Only the next load that brings rows enables the button again.
    BtnGrabaXLS->setEnabled(false);
    abreLibroXls(ruta);
}

void TFrmExportaXls::BCBtnSalirClick()
{
    // close() ends in closeEvent(), which refuses while a load or a save is running.
    close();
}

void TFrmExportaXls::muestraBuscar()
{
    PnlBuscar->show();
    EdBuscar->setFocus();
    // The previous text is selected, so typing replaces it and Enter alone repeats the search.
    EdBuscar->selectAll();
}

bool TFrmExportaXls::buscaSiguiente()
{
    const QString buscado = EdBuscar->text();
    LblBuscar->clear();
    const int filas = DSexcel->rowCount();
    const QList<int> columnas = columnasMostradas();
    // Nothing to look for or nowhere to look gives false without a message; the label speaks only
    // after a full search that failed.
    if (buscado.isEmpty() || filas == 0 || columnas.isEmpty())
        return false;
    // Cells in reading order: row by row, columns as shown; start just after
    // the current cell and wrap around once.
    const int total = filas * int(columnas.size());
    const QModelIndex actual = RxDBGrid1->currentIndex();
    int inicio = 0;
    if (actual.isValid()) {
        // A current cell in a hidden column is not in the list and gives -1; it then counts as the
        // row's first visible column.
        const int visual = int(columnas.indexOf(actual.column()));
        // Cells are numbered along the rows. With 5 visible columns, a current cell in row 2 at
        // place 3 has number 2 * 5 + 3 = 13, so the search starts at 14.
        inicio = actual.row() * int(columnas.size()) + qMax(0, visual) + 1;
    }
    // Each visible cell is tried once. With 20 cells and a start at 14, the order is 14 to 19 and
    // then 0 to 13, so the current cell comes last and is found again when it is the only match. A
    // start just past the last cell wraps to 0.
    for (int k = 0; k < total; ++k) {
        const int n = (inicio + k) % total;
        const int fila = n / int(columnas.size());
        // The remainder is a place among the visible columns, not a model column, and the list
        // translates it. Number 14 with 5 columns is row 2, place 4.
        const int columna = columnas.at(n % columnas.size());
        if (DSexcel->texto(fila, columna).contains(buscado, Qt::CaseInsensitive)) {
            const QModelIndex i = DSexcel->index(fila, columna);
            RxDBGrid1->setCurrentIndex(i);
            RxDBGrid1->scrollTo(i);
            return true;
        }
    }
    LblBuscar->setText(QStringLiteral("No se encontró \"%1\"").arg(buscado));
    return false;
}

QMenu *TFrmExportaXls::creaMenuColumnas(int seccion, QWidget *padre)
{
    // The menu is built anew each time because its entries depend on which columns are hidden at
    // that moment.
    QHeaderView *h = RxDBGrid1->horizontalHeader();
    auto *menu = new QMenu(padre);
    // The callers only pop the menu up and keep no pointer to it, so it deletes itself when it
    // closes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // Only a visible column can be hidden: -1, for a click beyond the columns or no current cell,
    // simply leaves this entry out.
    if (seccion >= 0 && seccion < h->count() && !h->isSectionHidden(seccion)) {
        menu->addAction(
            QStringLiteral("Ocultar la columna %1").arg(DSexcel->titulos().value(seccion)), this,
            [h, seccion] { h->hideSection(seccion); });
    }
    QMenu *mostrar = menu->addMenu(QStringLiteral("Mostrar columna"));
    // The column is captured by value because the entry is chosen long after this loop has ended.
    for (int i = 0; i < h->count(); ++i)
        if (h->isSectionHidden(i))
            mostrar->addAction(DSexcel->titulos().value(i), this, [h, i] { h->showSection(i); });
    // With no column hidden the submenu stays in its place but cannot be opened.
    mostrar->setEnabled(!mostrar->isEmpty());
    menu->addAction(QStringLiteral("Mostrar todas las columnas"), this, [h] {
        for (int i = 0; i < h->count(); ++i)
            h->showSection(i);
    });
    return menu;
}

QMenu *TFrmExportaXls::creaMenuRejilla(QWidget *padre)
{
    auto *menu = new QMenu(padre);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // The menu shows the window's own actions instead of copies, so an entry and its key do the
    // same and share the busy check. They belong to the window and outlive the menu, which goes
    // when it closes.
    menu->addActions({AcBuscar, AcCopiarCelda, AcCopiarFilas});
    menu->addSeparator();
    menu->addActions({AcOrdenar, AcOrdenOriginal});
    menu->addSeparator();
    menu->addActions({AcFiltrar, AcFiltroRapido, AcQuitarFiltros});
    menu->addSeparator();
    menu->addActions({AcSeleccionarTodo, AcQuitarSeleccion, AcInvertirSeleccion});
    menu->addSeparator();
    menu->addActions({AcElegirColumnas, AcAjustarAnchos});
    return menu;
}

// Keys of the usual meanings where there is one (find, copy, select all,
// deselect); the rest on letters no other command of the window takes.
void TFrmExportaXls::creaComandos()
{
    // Makes one command out of a text, a key and a function, so that all of them get the same key
    // scope and the same busy check.
    const auto accion = [this](const QString &texto, const QKeySequence &tecla,
                               const std::function<void()> &hace) {
        auto *a = new QAction(texto, this);
        a->setShortcut(tecla);
        // The key works while the focus is on the window or on any of its children, such as the
        // grid or the find field.
        a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        // Some platforms leave the keys out of context menus unless the action asks for them.
        a->setShortcutVisibleInContextMenu(true);
        // The function is captured by copy, since the parameter is gone by the time the command
        // runs. The busy flag is read at each trigger, so a key pressed during the event rounds of
        // a load does nothing.
        connect(a, &QAction::triggered, this, [this, hace] {
            if (!m_ocupado)
                protege(hace);
        });
        // A key works only for an action added to a widget; the menus exist just while they are
        // open, so the window itself has to hold it.
        addAction(a);
        return a;
    };
    QHeaderView *h = RxDBGrid1->horizontalHeader();
    AcBuscar = accion(QStringLiteral("Buscar…"), QKeySequence(Qt::CTRL | Qt::Key_F),
                      [this] { muestraBuscar(); });
    AcCopiarCelda = accion(QStringLiteral("Copiar el valor de la celda"),
                           QKeySequence(Qt::CTRL | Qt::Key_C), [this] { copiaCelda(); });
    AcCopiarFilas =
        accion(QStringLiteral("Copiar las filas seleccionadas"),
               QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_C), [this] { copiaFilas(); });
    AcOrdenar = accion(QStringLiteral("Ordenar por la columna (otra vez: al revés)"),
                       QKeySequence(Qt::CTRL | Qt::Key_R), [this] { ordenaPorColumna(); });
    // Section -1 asks for no sort column, the same state that a load starts with.
    AcOrdenOriginal =
        accion(QStringLiteral("Orden original"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_R),
               [h] { h->setSortIndicator(-1, Qt::AscendingOrder); });
    AcFiltrar = accion(QStringLiteral("Filtrar…"), QKeySequence(Qt::CTRL | Qt::Key_T),
                       [this] { Filtro->muestraFiltro(); });
    AcFiltroRapido =
        accion(QStringLiteral("Mostrar u ocultar el filtro rápido"),
               QKeySequence(Qt::CTRL | Qt::Key_Q), [this] { Filtro->alternaRapido(); });
    AcQuitarFiltros =
        accion(QStringLiteral("Quitar los filtros"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_T),
               [this] { Filtro->quita(); });
    AcSeleccionarTodo =
        accion(QStringLiteral("Seleccionar todo"), QKeySequence(Qt::CTRL | Qt::Key_A),
               [this] { RxDBGrid1->selectAll(); });
    AcQuitarSeleccion = accion(QStringLiteral("Quitar la selección"),
                               QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_A),
                               [this] { RxDBGrid1->clearSelection(); });
    AcInvertirSeleccion =
        accion(QStringLiteral("Invertir la selección"), QKeySequence(Qt::CTRL | Qt::Key_I),
               [this] { invierteSeleccion(); });
    AcElegirColumnas =
        accion(QStringLiteral("Elegir las columnas…"), QKeySequence(Qt::CTRL | Qt::Key_E), [this] {
            // A key press has no position, so the current cell decides which column is offered for
            // hiding, and the menu opens at the grid's top left corner.
            const QModelIndex i = RxDBGrid1->currentIndex();
            creaMenuColumnas(i.isValid() ? i.column() : -1, this)
                ->popup(RxDBGrid1->viewport()->mapToGlobal(QPoint(0, 0)));
        });
    AcAjustarAnchos = accion(QStringLiteral("Ajustar el ancho de las columnas"),
                             QKeySequence(Qt::CTRL | Qt::Key_J),
                             [this] { RxDBGrid1->resizeColumnsToContents(); });
}

void TFrmExportaXls::restableceColumnas()
{
    QHeaderView *h = RxDBGrid1->horizontalHeader();
    // Columns are put in place from left to right, so those before i are already right and each
    // move brings one in from further along. From the order 2, 0, 1, placing column 0 gives 0, 2,
    // 1 and placing column 1 gives 0, 1, 2. Hidden columns are shown on the way.
    for (int i = 0; i < h->count(); ++i) {
        h->showSection(i);
        if (h->visualIndex(i) != i)
            h->moveSection(h->visualIndex(i), i);
    }
}

void TFrmExportaXls::actualizaLblFiltro()
{
    LblFiltro->setVisible(Filtro->activo());
    // The model's row count covers only the rows that pass the filter, so the label sets it
    // against all the loaded ones.
    LblFiltro->setText(QStringLiteral("Filtro: %1 de %2 filas")
                           .arg(DSexcel->rowCount())
                           .arg(DSexcel->filasCargadas()));
    LblFiltro->setToolTip(Filtro->resumen());
}

void TFrmExportaXls::copiaCelda()
{
    const QModelIndex i = RxDBGrid1->currentIndex();
    if (i.isValid())
        QGuiApplication::clipboard()->setText(DSexcel->texto(i.row(), i.column()));
}

void TFrmExportaXls::copiaFilas()
{
    // The rows go to the clipboard as lines of tab-separated text under a line of titles, the form
    // in which spreadsheets paste cells. Without a selected row the clipboard keeps what it had.
    QModelIndexList filas = RxDBGrid1->selectionModel()->selectedRows();
    if (filas.isEmpty())
        return;
    // The selection lists rows in the order they were picked; sorting the indexes brings back the
    // order of the grid. Rows picked as 7, 2, 5 are copied as 2, 5, 7.
    std::sort(filas.begin(), filas.end());
    const QList<int> columnas = columnasMostradas();
    // Tabs and line ends inside a value would move the cells of a paste.
    const auto limpio = [](QString t) {
        for (QChar &c : t)
            if (c == u'\t' || c == u'\r' || c == u'\n')
                c = u' ';
        return t;
    };
    QStringList lineas;
    QStringList campos;
    for (int c : columnas)
        campos << DSexcel->titulos().at(c);
    lineas << campos.join(QLatin1Char('\t'));
    for (const QModelIndex &f : std::as_const(filas)) {
        campos.clear();
        for (int c : columnas)
            campos << limpio(DSexcel->texto(f.row(), c));
        lineas << campos.join(QLatin1Char('\t'));
    }
    QGuiApplication::clipboard()->setText(lineas.join(QLatin1Char('\n')) + QLatin1Char('\n'));
}

void TFrmExportaXls::ordenaPorColumna()
{
    const QModelIndex i = RxDBGrid1->currentIndex();
    QHeaderView *h = RxDBGrid1->horizontalHeader();
    // With no current cell the column standing first in the header is taken, wherever it is in the
    // model; -1 means that there are no columns at all.
    const int columna = i.isValid() ? i.column() : h->logicalIndex(0);
    if (columna < 0)
        return;
    // Only a column already sorted upwards is turned round, so repeated use gives ascending,
    // descending and ascending again, while another column starts with ascending.
    const bool alReves =
        h->sortIndicatorSection() == columna && h->sortIndicatorOrder() == Qt::AscendingOrder;
    // Moving the indicator is enough, because with sorting enabled the grid sorts whenever it
    // changes.
    h->setSortIndicator(columna, alReves ? Qt::DescendingOrder : Qt::AscendingOrder);
}

void TFrmExportaXls::invierteSeleccion()
{
    QItemSelectionModel *sel = RxDBGrid1->selectionModel();
    const int filas = DSexcel->rowCount();
    const int ultima = DSexcel->columnCount() - 1;
    if (filas == 0 || ultima < 0)
        return;
    // Runs of unselected rows become the new selection.
    QItemSelection nueva;
    int inicio = -1;
    // The loop goes one step past the last row, where nothing counts as unselected, so a run that
    // reaches the end is closed too. With 6 rows and rows 1 and 4 selected, the runs are 0 to 0, 2
    // to 3 and 5 to 5.
    for (int f = 0; f <= filas; ++f) {
        const bool libre = f < filas && !sel->isRowSelected(f);
        if (libre && inicio < 0)
            inicio = f;
        if (!libre && inicio >= 0) {
            nueva.select(DSexcel->index(inicio, 0), DSexcel->index(f - 1, ultima));
            inicio = -1;
        }
    }
    // The old selection is replaced in one step, after all the runs have been read from it;
    // changing it inside the loop would alter what the loop tests. If every row was selected there
    // are no runs, and the selection ends up empty.
    sel->select(nueva, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}
