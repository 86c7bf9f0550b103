/*
 * Lets the user pick a range of months, a year and a vaccine type, loads the matching rows into a
 * sortable grid and saves them to an .xls file. The month handlers look up and keep the keys that
 * the load reads later, and empty the grid. Load and save run on the UI thread under an Ocupado
 * guard and process events as they go, so the handlers that would disturb them test m_ocupado
 * first. Save and search both take their columns from columnasMostradas, so hiding or moving a
 * column in the grid changes them too.
 */
#include "reports/uexportaxls.h"

#include "reports/exportaxls.h"
#include "reports/modelofilas.h"
#include "reports/ucomunreportes.h"
#include "shell/ucontroles.h"
#include "shell/umensajes.h"
#include "shell/uoperaciones.h"
#include "store/catalogos.h"

#include <QApplication>
#include <QDir>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QShortcut>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

TFrmExportaXls::TFrmExportaXls(QWidget *parent)
    : TFrmReporte(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowSystemMenuHint |
                              Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("FrmExportaXls"));
    setWindowTitle(QStringLiteral("FrmExportaXls"));
    setFixedSize(684, 304);

    PnlTitulo = creaPanelTitulo(this, QStringLiteral("Exportar Datos a Excel"), &BCBtnSalir);
    BCBtnSalir->hide(); // closed with the system's close box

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
    // Built but kept out of the layout: no jurisdiction goes into the load options.
    Label3->hide();
    CbBJuris->hide();
    RadioGroupVacuna = creaTipoVacuna(QStringLiteral("          Tipo de Vacuna"), this);

    DSexcel = new ModeloFilas(this);
    DSexcel->setObjectName(QStringLiteral("DSexcel"));
    RxDBGrid1 = con_nombre(new QTableView(this), "RxDBGrid1");
    RxDBGrid1->setModel(DSexcel);
    RxDBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    RxDBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    RxDBGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    RxDBGrid1->setAlternatingRowColors(true);
    RxDBGrid1->verticalHeader()->setDefaultSectionSize(22);
    QHeaderView *encabezado = RxDBGrid1->horizontalHeader();
    encabezado->setSectionsMovable(true);
    encabezado->setContextMenuPolicy(Qt::CustomContextMenu);
    encabezado->setSortIndicator(-1, Qt::AscendingOrder); // rows as the database returns them
    // Enabling sorting sorts at once by the header's indicator, so the -1 above has to be set
    // first; otherwise the view would sort by the section the header starts with.
    RxDBGrid1->setSortingEnabled(true);

    BCButtonCargarDatos = con_nombre(new QPushButton(QStringLiteral("Cargar Datos"), this), "BCButtonCargarDatos");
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
    botones->addWidget(BtnGrabaXLS);

    auto *contenido = new QVBoxLayout;
    contenido->setContentsMargins(10, 6, 10, 8);
    contenido->setSpacing(6);
    contenido->addLayout(elecciones);
    contenido->addWidget(RxDBGrid1, 1);
    contenido->addWidget(PnlBuscar);
    contenido->addLayout(botones);

    colocaBajoTitulo(this, PnlTitulo, contenido);

    // Turns a handler into a slot that runs it inside protege. The returned lambda copies this and
    // h because it outlives the constructor's locals, and it takes no arguments, so Qt drops the
    // bool of clicked and the index of activated.
    const auto enGuarda = [this](void (TFrmExportaXls::*h)()) {
        return [this, h] { protege([this, h] { (this->*h)(); }); };
    };
    connect(BCBtnSalir, &QToolButton::clicked, this, enGuarda(&TFrmExportaXls::BCBtnSalirClick));
    // activated fires only on a choice by the user, so filling or resetting the combos in code
    // starts no look-up.
    connect(CbBmesIni, &QComboBox::activated, this, enGuarda(&TFrmExportaXls::CbBmesIniSelect));
    connect(CbBmesFin, &QComboBox::activated, this, enGuarda(&TFrmExportaXls::CbBmesFinSelect));
    connect(CbBJuris, &QComboBox::activated, this, enGuarda(&TFrmExportaXls::CbBJurisSelect));
    connect(CbBAnio, &QComboBox::activated, this, enGuarda(&TFrmExportaXls::CbBAnioSelect));
    connect(BCButtonCargarDatos, &QPushButton::clicked, this,
            enGuarda(&TFrmExportaXls::BCButtonCargarDatosClick));
    connect(BtnGrabaXLS, &QPushButton::clicked, this, enGuarda(&TFrmExportaXls::BtnGrabaXLSClick));
    connect(RadioGroupVacuna, &TRadioGroup::dobleClic, this, [this] {
        if (!m_ocupado)
            RadioGroupVacuna->setItemIndex(-1);
    });
    connect(encabezado, &QHeaderView::customContextMenuRequested, this,
            [this](const QPoint &p) { protege([this, p] { menuEncabezado(p); }); });
    // Ctrl+C of the current cell is the view's own; Ctrl+F opens the find bar.
    auto *buscar = new QShortcut(QKeySequence::Find, this);
    connect(buscar, &QShortcut::activated, this, [this] { muestraBuscar(); });
    connect(EdBuscar, &QLineEdit::returnPressed, this, [this] { protege([this] { buscaSiguiente(); }); });
    auto *cierraBuscar = new QShortcut(QKeySequence(Qt::Key_Escape), EdBuscar);
    // With this context Escape hides the bar only while EdBuscar has the focus; elsewhere it still
    // goes to the dialog's reject().
    cierraBuscar->setContext(Qt::WidgetShortcut);
    connect(cierraBuscar, &QShortcut::activated, this, [this] {
        PnlBuscar->hide();
        RxDBGrid1->setFocus();
    });

    protege([this] { FormCreate(); });
}

void TFrmExportaXls::FormCreate()
{
    LlenaCombo(Consultas::ListaMeses(), CbBmesIni);
    LlenaCombo(Consultas::ListaMeses(), CbBmesFin);
    LlenaCombo(Consultas::ListaJurisdicciones(), CbBJuris);
    CbBAnio->addItems(Reportes::anios());
    // Adding items to an empty combo can select the first one; with -1 the user has to choose, and
    // the load can tell that the year is missing.
    CbBAnio->setCurrentIndex(-1);
}

// A month look-up runs on the catalogue's scratch query, which also carried
// the loaded rows: the grid is left empty and the count cleared.
void TFrmExportaXls::CbBmesIniSelect()
{
    if (m_ocupado)
        return;
    // Only the first two characters are kept as the key. The load reads this member, not the
    // combo, so it is set at each choice.
    m_claveMesIni = BuscaCampo(CbBmesIni, Consultas::ClaveMes(), QStringLiteral("idmes")).left(2);
    olvidaCarga();
}

void TFrmExportaXls::CbBmesFinSelect()
{
    if (m_ocupado)
        return;
    m_claveMesFin = BuscaCampo(CbBmesFin, Consultas::ClaveMes(), QStringLiteral("idmes")).left(2);
    olvidaCarga();
}

void TFrmExportaXls::CbBJurisSelect()
{
    if (m_ocupado)
        return;
    m_claveJurisdiccion = BuscaCampo(CbBJuris, Consultas::ClaveJurisdiccion(),
                                     QStringLiteral("catalog_key")).left(2);
    olvidaCarga();
}

void TFrmExportaXls::olvidaCarga()
{
    LblRegistros->clear();
    DSexcel->limpia();
}

void TFrmExportaXls::CbBAnioSelect()
{
    if (!m_ocupado)
        LblRegistros->clear();
}

void TFrmExportaXls::BCButtonCargarDatosClick()
{
    // Events processed during a load or save can deliver another click here; the flag keeps a
    // second load from starting inside the first.
    if (m_ocupado)
        return;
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
    // Index 0 is the first item given in creaTipoVacuna, Biologicos; with -1 turned away above,
    // the only other value is 1, influenza.
    o.tipo = RadioGroupVacuna->itemIndex() == 0 ? ExportaXls::Tipo::Biologicos : ExportaXls::Tipo::Influenza;
    o.claveMesInicial = m_claveMesIni;
    o.claveMesFinal = m_claveMesFin;
    o.anio = CbBAnio->currentText();
    int filas = 0;
    {
        // The braces end the guard before the message below, so the window is unlocked by the time
        // the user reads it. The destructor also unlocks it if the load throws.
        Ocupado ocupado(m_ocupado, entradas(), Ocupado::Cursor::Espera);
        // Drops the column sort chosen for the previous rows, so the grid goes back to the order
        // in which rows are read.
        RxDBGrid1->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
        filas = ExportaXls::carga(MDcat->ZQtmp, o, *DSexcel,
                                  [](int) { QCoreApplication::processEvents(); });
    }
    RxDBGrid1->resizeColumnsToContents(); // measures the rows in view only
    LblRegistros->setText(QString::number(filas) + QStringLiteral(" Unidades."));
    // Needed because a save switches the button off; a load without rows switches it off again
    // below.
    BtnGrabaXLS->setEnabled(true);
    if (filas == 0) {
        mensajes().informa(Reportes::Textos::sinRegistros());
        BtnGrabaXLS->setEnabled(false);
    }
}

// Controls locked during a load or save. The two buttons are not among them: their handlers turn
// clicks away through m_ocupado.
QList<QWidget *> TFrmExportaXls::entradas() const
{
    return {CbBmesIni, CbBmesFin, CbBAnio, CbBJuris, RadioGroupVacuna, RxDBGrid1, PnlBuscar};
}

// Walks the header by visual position and maps each position to its model column. With columns 0,
// 1, 2 dragged into the order 2, 0, 1 and column 0 hidden, the result is {2, 1}.
QList<int> TFrmExportaXls::columnasMostradas() const
{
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
    const QList<int> columnas = columnasMostradas();
    if (columnas.isEmpty())
        return mensajes().informa(QStringLiteral("No hay columnas visibles que exportar"));
    const QString elegido = mensajes().archivoParaGuardar(
        QStringLiteral("Guardar Excel"), QDir::home().filePath(QStringLiteral("Datos.xls")),
        QStringLiteral("Excel (*.xls)"));
    // An empty name ends here, with nothing written and the button still enabled.
    if (elegido.isEmpty())
        return;
    const QString ruta = ExportaXls::conExtension(elegido);
    {
        Ocupado ocupado(m_ocupado, entradas(), Ocupado::Cursor::Espera);
        // Events are processed only at multiples of 256, which keeps the window painting without
        // paying for it at each call.
        ExportaXls::guarda(ruta, *DSexcel, columnas, [](int hechas) {
            if (hechas % 256 == 0)
                QCoreApplication::processEvents();
        });
    }
    // An exception from guarda skips this line, so the button stays enabled for another try;
    // otherwise it stays off until a later load brings rows.
    BtnGrabaXLS->setEnabled(false);
    mensajes().abreConAplicacion(ruta);
}

void TFrmExportaXls::BCBtnSalirClick()
{
    close();
}

void TFrmExportaXls::muestraBuscar()
{
    PnlBuscar->show();
    EdBuscar->setFocus();
    EdBuscar->selectAll();
}

bool TFrmExportaXls::buscaSiguiente()
{
    const QString buscado = EdBuscar->text();
    LblBuscar->clear();
    const int filas = DSexcel->rowCount();
    const QList<int> columnas = columnasMostradas();
    // An empty text is contained in any cell, so it would match at once; it is turned away here.
    if (buscado.isEmpty() || filas == 0 || columnas.isEmpty())
        return false;
    // Cells in reading order: row by row, columns as shown; start just after
    // the current cell and wrap around once.
    const int total = filas * int(columnas.size());
    const QModelIndex actual = RxDBGrid1->currentIndex();
    int inicio = 0;
    if (actual.isValid()) {
        // Cells are numbered row * shown columns + position. With 3 rows and 4 shown columns, a
        // current cell in row 1 at position 2 is cell 6, so the search starts at 7: row 1,
        // position 3. From the last cell, 11, it starts at 12, which the % below turns into 0. A
        // current column that is hidden gives -1 and counts as position 0.
        const int visual = int(columnas.indexOf(actual.column()));
        inicio = actual.row() * int(columnas.size()) + qMax(0, visual) + 1;
    }
    // With a visible current cell, it is the last one tested, so a text found nowhere else is
    // found there again.
    for (int k = 0; k < total; ++k) {
        const int n = (inicio + k) % total;
        const int fila = n / int(columnas.size());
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

void TFrmExportaXls::menuEncabezado(const QPoint &punto)
{
    QHeaderView *h = RxDBGrid1->horizontalHeader();
    const int seccion = h->logicalIndexAt(punto);
    QMenu menu(this);
    // logicalIndexAt gives -1 beyond the last column; the menu then offers only to show columns.
    if (seccion >= 0) {
        // Hiding touches the header only: the model keeps the column, and showing it again needs
        // no new load.
        menu.addAction(QStringLiteral("Ocultar la columna %1").arg(DSexcel->titulos().value(seccion)),
                       this, [h, seccion] { h->hideSection(seccion); });
    }
    QMenu *mostrar = menu.addMenu(QStringLiteral("Mostrar columna"));
    for (int i = 0; i < h->count(); ++i)
        if (h->isSectionHidden(i))
            mostrar->addAction(DSexcel->titulos().value(i), this, [h, i] { h->showSection(i); });
    mostrar->setEnabled(!mostrar->isEmpty());
    menu.addAction(QStringLiteral("Mostrar todas las columnas"), this, [h] {
        for (int i = 0; i < h->count(); ++i)
            h->showSection(i);
    });
    // The header reports the point in its viewport's coordinates. exec() waits for the choice, so
    // the menu can live on the stack.
    menu.exec(h->viewport()->mapToGlobal(punto));
}
