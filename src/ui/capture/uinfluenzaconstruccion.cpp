// How "Anti Influenza" is built: its panels, buttons and the two pages of
// counts laid out from the variable dictionary.

#include "ui/capture/uinfluenza.h"
#include "ui/capture/uhistorialunidad.h"

#include "core/model/capturaunidad.h"
#include "core/platform/fallo.h"

#include "core/model/catalogos.h"
#include "core/model/diccionario.h"
#include "core/model/filas.h"
#include "core/platform/fallo.h"
#include "ui/capture/ucambios.h"
#include "ui/capture/ucontrolescaptura.h"
#include "ui/capture/uestilo.h"
#include "ui/capture/uhistoria.h"
#include "ui/capture/umarcas.h"
#include "ui/kit/ucontroles.h"
#include "ui/kit/ufiltros.h"
#include "ui/kit/umensajes.h"
#include "ui/kit/uoperaciones.h"
#include "ui/kit/upopup.h"
#include "ui/kit/uteclado.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QStatusBar>
#include <QApplication>
#include <QCheckBox>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace
{

// Qt paints a child widget's Window colour only when autoFillBackground is on, so the flag and the
// palette go together: without the flag the colour would not show.
QFrame *panel(QWidget *padre, const QString &nombre, const QColor &color)
{
    auto *p = new QFrame(padre);
    p->setObjectName(nombre);
    p->setAutoFillBackground(true);
    QPalette pal = p->palette();
    pal.setColor(QPalette::Window, color);
    p->setPalette(pal);
    return p;
}

QPushButton *botonDegradado(const QString &texto, const QString &nombre, QWidget *padre)
{
    auto *b = new QPushButton(texto, padre);
    b->setObjectName(nombre);
    b->setMinimumHeight(34);
    Estilo::pintaDegradado(b);
    return b;
}

// Repeats are dropped and first-seen order is kept, so a text's place in the list can serve as its
// grid line or column: A, B, A gives A = 0 and B = 1.
void indexa(QStringList &lista, const QString &texto)
{
    if (!lista.contains(texto))
        lista << texto;
}

} // namespace

// Widgets come first, then the layouts, the tab order and the connections, since the later steps
// use the pointers the earlier ones set. It is meant to run once per window: construyePagina()
// appends to m_campos and m_orden without clearing them.
void TFrmInfluenza::construye()
{
    setObjectName(QStringLiteral("FrmInfluenza"));
    setWindowTitle(QStringLiteral("VIRKO"));
    // The fields keep their room with the picture beside them on 1366 x 768.
    resize(1340, 650);
    // Has to exist before the pages are built, because construyePagina() installs it in each
    // field.
    m_filtro = new FiltroNumeros(
        true, [this] { protege([this] { solonum(); }); }, this);

    Pnltitutlo = new QLabel(
        QStringLiteral("Registro de Aplicación de biológico, Anti Influenza Estacional (225)"),
        this);
    Pnltitutlo->setObjectName(QStringLiteral("Pnltitutlo"));
    Pnltitutlo->setFixedHeight(34);
    Pnltitutlo->setIndent(12);
    Pnltitutlo->setAutoFillBackground(true);
    QPalette pal = Pnltitutlo->palette();
    pal.setColor(QPalette::Window, QColor(0, 0, 128));
    pal.setColor(QPalette::WindowText, Qt::white);
    Pnltitutlo->setPalette(pal);
    BCBtnSalir = Estilo::rotulaBanda(Pnltitutlo);

    PnlBotones = panel(this, QStringLiteral("PnlBotones"), QColor(135, 206, 235));
    PnlBotones->setFixedWidth(90);
    BCButtonGrabar =
        botonDegradado(QStringLiteral("Grabar"), QStringLiteral("BCButtonGrabar"), PnlBotones);
    BCButtonModificar = botonDegradado(QStringLiteral("Modificar"),
                                       QStringLiteral("BCButtonModificar"), PnlBotones);
    BCButtonCancelar =
        botonDegradado(QStringLiteral("Cancelar"), QStringLiteral("BCButtonCancelar"), PnlBotones);
    auto *botones = new QVBoxLayout(PnlBotones);
    botones->setContentsMargins(6, 12, 6, 12);
    botones->setSpacing(10);
    // m_historial starts as nullptr in the class and is dereferenced here and in
    // construyePagina(), so it must be set before construye() runs. Its button is only placed
    // here; the layout makes it a child of PnlBotones.
    BtnHistorial = m_historial->BtnHistorial;
    for (QPushButton *b : {BCButtonGrabar, BCButtonModificar, BCButtonCancelar, BtnHistorial})
        botones->addWidget(b);
    botones->addStretch();

    PnlDatosUnidad = panel(this, QStringLiteral("PnlDatosUnidad"), QColor(195, 195, 195));
    // The last list goes by position, unlike the named options before it: two labels swapped there
    // would still compile and end up in each other's place. The call comes before the tab order
    // and the connections, which use these controls.
    ControlesCaptura::creaPanel(PnlDatosUnidad,
                                {.etiquetaClues = QStringLiteral("Label1"),
                                 .etiquetaMes = QStringLiteral("Label4"),
                                 .etiquetaAnio = QStringLiteral("Label5"),
                                 .botonBusca = QStringLiteral("Image1"),
                                 .textoAnio = QStringLiteral("Año"),
                                 .anchoJuris = 180},
                                {LblNumJuris, CbBnumJuris, Label1, CmbCLUES, Label4, CbBmeses,
                                 Label5, CbBanniocaptura, Image1, LblNomUnidad, LblMunicipio});

    PageControl = new QTabWidget(this);
    PageControl->setObjectName(QStringLiteral("PageControl"));
    // The tab index is also the page number construyePagina() compares with v.pagina. Building the
    // pages in rising order makes m_campos run page after page, so it matches the dictionary's
    // order only while the dictionary lists one page's variables before the next one's.
    for (int p = 0; p < Diccionario::paginasInfluenza().size(); ++p)
        PageControl->addTab(construyePagina(p), Diccionario::paginasInfluenza().at(p).nombre);

    StatusBar = new QStatusBar(this);
    StatusBar->setObjectName(QStringLiteral("StatusBar"));
    StatusBar->setSizeGripEnabled(false);
    const int anchos[3] = {200, 200, 50};
    for (int i = 0; i < 3; ++i) {
        panelEstado[i] = new QLabel(StatusBar);
        panelEstado[i]->setFixedWidth(anchos[i]);
        StatusBar->addWidget(panelEstado[i]);
    }

    PopupNotifier1 = new TPopupNotifier(this);
    Timer1 = creaTimerPopup(this, PopupNotifier1);

    auto *derecha = new QVBoxLayout;
    derecha->setContentsMargins(0, 0, 0, 0);
    derecha->setSpacing(0);
    derecha->addWidget(PnlDatosUnidad);
    Historia = new HistoriaConteo(this);
    // The cap protects the fields: of 1340 pixels the buttons take 90 and the picture at most 360,
    // which leaves about 890 for the pages. Nine columns of 80 need 720 of them, before gaps,
    // margins and line labels.
    Historia->setMaximumWidth(360);
    auto *paginas = new QHBoxLayout;
    paginas->setSpacing(0);
    paginas->addWidget(PageControl, 1);
    paginas->addWidget(Historia);
    derecha->addLayout(paginas, 1);
    auto *cuerpo = new QHBoxLayout;
    cuerpo->setContentsMargins(0, 0, 0, 0);
    cuerpo->setSpacing(0);
    cuerpo->addWidget(PnlBotones);
    cuerpo->addLayout(derecha, 1);
    auto *columna = new QVBoxLayout(this);
    columna->setContentsMargins(0, 0, 0, 0);
    columna->setSpacing(0);
    columna->addWidget(Pnltitutlo);
    columna->addLayout(cuerpo, 1);
    columna->addWidget(StatusBar);

    // Selectors, the fields as they read, page after page, then the buttons;
    // the tab bar last, out of the way of the typing.
    QList<QWidget *> orden = {CbBnumJuris, CmbCLUES, CbBmeses, CbBanniocaptura, Image1};
    for (TTxt *t : m_orden)
        orden << t;
    // The close button last: the window opens with the focus on the first selector.
    orden << BCButtonGrabar << BCButtonModificar << BCButtonCancelar << PageControl << BCBtnSalir;
    // Each call places the second widget right after the first, so the pairs must be linked from
    // the front of the list to the back. The widgets must also be in this window already, which is
    // why the layouts and tabs come before.
    for (int i = 0; i + 1 < orden.size(); ++i)
        setTabOrder(orden.at(i), orden.at(i + 1));
    // focusNextChild() goes through focusNextPrevChild(), which this class overrides, so Enter
    // takes the same route as Tab.
    enterAvanza(this, [this] { focusNextChild(); });

    // activated comes only from the user's choice, also when the same entry is picked again;
    // setting the index from code does not raise it, so the window can restore a selection without
    // running these handlers.
    conecta(CbBnumJuris, &QComboBox::activated, this, &TFrmInfluenza::CbBnumJurisSelect);
    conecta(CmbCLUES, &QComboBox::activated, this, &TFrmInfluenza::CmbCLUESSelect);
    conecta(CbBmeses, &QComboBox::activated, this, &TFrmInfluenza::CbBmesesSelect);
    conecta(CbBanniocaptura, &QComboBox::activated, this, &TFrmInfluenza::CbBanniocapturaSelect);
    // textEdited likewise skips text set from code. lineEdit() is null on a combo that is not
    // editable, so CmbCLUES must be editable by now.
    conecta(CmbCLUES->lineEdit(), &QLineEdit::textEdited, this, &TFrmInfluenza::cluesEscrita);
    m_cambios = std::make_unique<CambiosSinGuardar>(selectores());
    conecta(Image1, &QPushButton::clicked, this, &TFrmInfluenza::ImageBuscarUnidad);
    conecta(BCButtonGrabar, &QPushButton::clicked, this, &TFrmInfluenza::BCButtonGrabarClick);
    conecta(BCButtonModificar, &QPushButton::clicked, this, &TFrmInfluenza::BCButtonModificarClick);
    conecta(BCButtonCancelar, &QPushButton::clicked, this, &TFrmInfluenza::BCButtonCancelarClick);
    connect(BCBtnSalir, &QToolButton::clicked, this, [this] { BCBtnSalirClick(); });
}

// One line per dose or risk group and one column per age band or group, each
// in the order the dictionary first names it; a field where they cross.
QWidget *TFrmInfluenza::construyePagina(int pagina)
{
    QStringList renglones, columnas;
    // Both lists must be complete before the second pass over the dictionary, which looks up each
    // field's cell in them.
    for (const auto &v : Diccionario::influenza()) {
        if (v.pagina != pagina)
            continue;
        indexa(renglones, v.renglon);
        indexa(columnas, v.columna);
    }
    // The sheet has no parent until addTab() takes it, and the grid none until addLayout() below;
    // that is why the labels and fields get the sheet as parent explicitly.
    auto *hoja = new QWidget;
    auto *rejilla = new QGridLayout;
    rejilla->setHorizontalSpacing(6);
    rejilla->setVerticalSpacing(8);
    for (int c = 0; c < columnas.size(); ++c) {
        // As wide as a field: nine age bands must fit the window's width.
        auto *l = new QLabel(columnas.at(c), hoja);
        l->setAlignment(Qt::AlignHCenter | Qt::AlignBottom);
        l->setWordWrap(true);
        l->setFixedWidth(80);
        rejilla->addWidget(l, 0, c + 1, Qt::AlignHCenter | Qt::AlignBottom);
    }
    for (int r = 0; r < renglones.size(); ++r) {
        auto *l = new QLabel(renglones.at(r), hoja);
        l->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        rejilla->addWidget(l, r + 1, 0);
    }
    for (const auto &v : Diccionario::influenza()) {
        if (v.pagina != pagina)
            continue;
        auto *t = new TTxt(hoja);
        t->setObjectName(QStringLiteral("txt") + v.codigo);
        t->setFixedSize(80, 23);
        t->setToolTip(v.codigo);
        // Ten digits limit the typing, not the value: 9999999999 fits the field but not a 32-bit
        // integer. A count that can't be stored is dealt with in hecho().
        t->setMaxLength(10);
        t->setAlignment(Qt::AlignRight);
        m_filtro->instala(t);
        rejilla->addWidget(t, renglones.indexOf(v.renglon) + 1, columnas.indexOf(v.columna) + 1,
                           Qt::AlignHCenter);
        m_campos << t;
        m_historial->enCampo(t, v.codigo);
    }
    // The page is read line by line, left to right: not in set order, whose
    // age bands jump back and forth along a line.
    QList<TTxt *> lectura = m_campos.mid(m_orden.size());
    // Cells compare by line and then by column, so (1, 4) comes before (2, 1). The spans
    // getItemPosition() also returns are dropped into n.
    std::stable_sort(lectura.begin(), lectura.end(), [rejilla](TTxt *a, TTxt *b) {
        int fa, ca, fb, cb, n;
        rejilla->getItemPosition(rejilla->indexOf(a), &fa, &ca, &n, &n);
        rejilla->getItemPosition(rejilla->indexOf(b), &fb, &cb, &n, &n);
        return std::pair(fa, ca) < std::pair(fb, cb);
    });
    m_orden += lectura;
    // An empty column after the last one takes the spare width, so the fields stay together at the
    // left.
    rejilla->setColumnStretch(columnas.size() + 1, 1);

    auto *encabezado = new QLabel(Diccionario::paginasInfluenza().at(pagina).encabezado, hoja);
    QFont f = encabezado->font();
    f.setBold(true);
    f.setPointSizeF(f.pointSizeF() * 1.2);
    encabezado->setFont(f);
    auto *columna = new QVBoxLayout(hoja);
    columna->setContentsMargins(12, 10, 12, 10);
    columna->setSpacing(12);
    columna->addWidget(encabezado);
    columna->addLayout(rejilla);
    columna->addStretch();
    return hoja;
}

// The lists are read last, so a list that cannot be read leaves a whole
// window behind (one that does not open).
