/*
 * Builds the main window in code and opens the application's other windows from it. The
 * constructor lays out the ribbon, the clock area and the four status panels; the button handlers
 * at the end go through abreModal, which builds a window, runs it modally and then refreshes this
 * one. FormActivate is that refresh and also runs whenever the window is activated, so the panels,
 * the date and the week are filled there and not in the constructor. Session data comes from the
 * shared DMcx, MDtbl and MDcat: the panels cope with a null DMcx, while modulosSesion dereferences
 * all three.
 */
#include "ui/app/uprincipal.h"

#include "core/firebird/conexion.h"
#include "core/model/catalogos.h"

#include "ui/app/uacerca.h"
#include "ui/app/uconexion.h"
#include "ui/respaldos/urespaldodiario.h"
#include "ui/respaldos/urespaldos.h"
#include "ui/historial/uhistorialcambios.h"
#include "ui/capture/uborraum.h"
#include "ui/capture/ucapturabiologico.h"
#include "ui/capture/uinfluenza.h"
#include "ui/interchange/uexportadatos.h"
#include "ui/interchange/uimportadatos.h"
#include "ui/interchange/uimportar.h"
#include "ui/reports/uavance.h"
#include "ui/reports/ucalidad.h"
#include "ui/reports/ucsv.h"
#include "ui/reports/uexportaxls.h"
#include "core/model/operaciones.h"
#include "core/model/modulotablas.h"
#include "ui/kit/umensajes.h"
#include "ui/kit/ureloj.h"
#include "core/platform/configuracion.h"
#include "core/platform/fallo.h"
#include "core/platform/reloj.h"
#include "core/respaldos/respaldoservidor.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QMouseEvent>
#include <QStatusBar>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace
{
// Sizes are in pixels, like the fixed heights and widths of the layout, so the titles keep their
// proportion to the widgets around them.
QFont fuente(int pixeles, bool negrita)
{
    QFont f = QApplication::font();
    f.setPixelSize(pixeles);
    f.setBold(negrita);
    return f;
}

// The locale's long time without the time-zone name.
QString horaLarga(const QTime &hora)
{
    // In a Qt time format "t" stands for the time zone, which a bare QTime does not have. "H:mm:ss
    // t" becomes "H:mm:ss", with trimmed() taking off the space left behind.
    QString formato = QLocale().timeFormat(QLocale::LongFormat);
    formato.remove(QLatin1Char('t'));
    return QLocale().toString(hora, formato.trimmed());
}
} // namespace

QString TFrmPrincipal::nombreProducto()
{
    return QStringLiteral("Sistema de Información en Salud VIRKO");
}

// Order matters here: the central widget comes first because the ribbon, labels and clock are its
// children, each button exists before it is added to a row, and the status panels exist before the
// daily backup's signal is connected. Texts that depend on the session are left to FormActivate.
TFrmPrincipal::TFrmPrincipal(QWidget *parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("FrmPrincipal"));
    setWindowTitle(QStringLiteral("VIRKO Vacunación"));
    resize(1000, 600);
    auto *centro = new QWidget(this);
    // A plain child widget does not paint its palette's Window colour unless it fills its own
    // background, so the grey set below depends on this. The ribbon pages need the same.
    centro->setAutoFillBackground(true);
    QPalette pal = centro->palette();
    pal.setColor(QPalette::Window, QColor(174, 174, 174));
    centro->setPalette(pal);
    setCentralWidget(centro);

    // Ribbon: two tabs of large-icon buttons.
    SpkMenu = new QTabWidget(centro);
    SpkMenu->setObjectName(QStringLiteral("SpkMenu"));
    SpkMenu->setFixedHeight(112);
    SpkMenu->setDocumentMode(true);
    SpkMenu->setAutoFillBackground(true);
    auto *menu = new QToolButton(SpkMenu);
    menu->setText(QStringLiteral("Menu"));
    menu->setPopupMode(QToolButton::InstantPopup);
    menu->setAutoRaise(true);
    SpkMenu->setCornerWidget(menu, Qt::TopLeftCorner);

    // Builds one ribbon page: a page widget, a group box in it and a row of buttons in the box. It
    // returns the row, the innermost part, because that is what gets filled; the page is reached
    // from it later through its parents.
    auto panel = [this](const QString &tab, const QString &nombrePanel) {
        auto *pagina = new QWidget;
        pagina->setObjectName(tab);
        pagina->setAutoFillBackground(true);
        QPalette palPagina = pagina->palette();
        palPagina.setColor(QPalette::Window, QColor(242, 242, 242));
        pagina->setPalette(palPagina);
        auto *fila = new QHBoxLayout(pagina);
        fila->setContentsMargins(4, 2, 4, 2);
        auto *grupo = new QGroupBox(QStringLiteral("."), pagina);
        grupo->setObjectName(nombrePanel);
        grupo->setAlignment(Qt::AlignHCenter);
        fila->addWidget(grupo);
        fila->addStretch();
        auto *botones = new QHBoxLayout(grupo);
        botones->setContentsMargins(4, 0, 4, 0);
        botones->setSpacing(2);
        return botones;
    };
    QHBoxLayout *pane1 = panel(QStringLiteral("SpkCaptura"), QStringLiteral("SpkPane1"));
    SpkBiologico = boton(QStringLiteral("SpkBiologico"), QStringLiteral("Biológicos"),
                         QStringLiteral("biologico"), &TFrmPrincipal::SpkBiologicoClick);
    SpkInfluenza = boton(QStringLiteral("SpkInfluenza"), QStringLiteral("Anti Influenza"),
                         QStringLiteral("influenza"), &TFrmPrincipal::SpkInfluenzaClick);
    SpkAvance = boton(QStringLiteral("SpkAvance"), QStringLiteral("Avance de Captura"),
                      QStringLiteral("avance"), &TFrmPrincipal::SpkAvanceClick);
    SpkCalidad = boton(QStringLiteral("SpkCalidad"), QStringLiteral("Calidad de Datos"),
                       QStringLiteral("calidad"), &TFrmPrincipal::SpkCalidadClick);
    SpkSalir = boton(QStringLiteral("SpkSalir"), QStringLiteral("Salir"), QStringLiteral("salir"),
                     &TFrmPrincipal::SpkSalirClick);
    // The order of this list is the order of the buttons on the ribbon.
    for (QToolButton *b : {SpkBiologico, SpkInfluenza, SpkAvance, SpkCalidad, SpkSalir})
        pane1->addWidget(b);

    QHBoxLayout *pane2 = panel(QStringLiteral("SpkHerramientas"), QStringLiteral("SpkPane2"));
    SPK_BorraUM = boton(QStringLiteral("SPK_BorraUM"), QStringLiteral("Borrar UM"),
                        QStringLiteral("borrar"), &TFrmPrincipal::SPK_BorraUMClick);
    SPK_ExportarXls = boton(QStringLiteral("SPK_ExportarXls"), QStringLiteral("Exportar XLS"),
                            QStringLiteral("xls"), &TFrmPrincipal::SPK_ExportarXlsClick);
    SPK_CSV = boton(QStringLiteral("SPK_CSV"), QStringLiteral("CSV para SINBA"),
                    QStringLiteral("csv"), &TFrmPrincipal::SPK_CSVClick);
    SPK_Importar = boton(QStringLiteral("SPK_Importar"), QStringLiteral("Importar Datos CVS"),
                         QStringLiteral("importar"), &TFrmPrincipal::SPK_ImportarClick);
    Spk_ExportarDatos =
        boton(QStringLiteral("Spk_ExportarDatos"), QStringLiteral("Envio Datos FDB"),
              QStringLiteral("exportarbd"), &TFrmPrincipal::Spk_ExportarDatosClick);
    Spk_ImportarDatos =
        boton(QStringLiteral("Spk_ImportarDatos"), QStringLiteral("Importar Datos FDB"),
              QStringLiteral("importar"), &TFrmPrincipal::Spk_ImportarDatosClick);
    Spk_TDinamica = boton(QStringLiteral("Spk_TDinamica"), QStringLiteral("Exportar Para TablaD"),
                          QStringLiteral("exportarbd"), &TFrmPrincipal::Spk_TDinamicaClick);
    SPK_Respaldos = boton(QStringLiteral("SPK_Respaldos"), QStringLiteral("Respaldos"),
                          QStringLiteral("respaldos"), &TFrmPrincipal::SPK_RespaldosClick);
    SPK_Historial = boton(QStringLiteral("SPK_Historial"), QStringLiteral("Historial de cambios"),
                          QStringLiteral("avance"), &TFrmPrincipal::SPK_HistorialClick);
    for (QToolButton *b : {SPK_BorraUM, SPK_ExportarXls, SPK_CSV, SPK_Importar, Spk_ExportarDatos,
                           Spk_ImportarDatos, Spk_TDinamica, SPK_Respaldos, SPK_Historial})
        pane2->addWidget(b);
    // Each PC of an office chooses and tests its connection here.
    BtnConecionWeb = boton(QStringLiteral("BtnConecionWeb"), QStringLiteral("Conexión"),
                           QStringLiteral("conexion"), &TFrmPrincipal::BtnConecionWebClick);
    pane2->addWidget(BtnConecionWeb);
    // From the row, the first parentWidget() is the group box and the second the page that addTab
    // needs. Another widget level inside the panel lambda would have to be matched here.
    SpkMenu->addTab(pane1->parentWidget()->parentWidget(), QStringLiteral("Captura"));
    SpkMenu->addTab(pane2->parentWidget()->parentWidget(), QStringLiteral("Herramientas"));
    // Each menu entry clicks its ribbon button, so both ways in run the same handler and take icon
    // and text from one place. The three buttons that FormActivate hides are left out of this
    // list. The button is also the connection's context object, so the link goes when the button
    // does.
    for (QToolButton *b : {SpkBiologico, SpkInfluenza, SpkAvance, SpkCalidad, SPK_BorraUM,
                           SPK_ExportarXls, SPK_CSV, SPK_Importar, SPK_Respaldos, SpkSalir})
        menu->addAction(b->icon(), b->text(), b, &QToolButton::click);
    menu->addAction(BtnConecionWeb->icon(), BtnConecionWeb->text(), BtnConecionWeb,
                    &QToolButton::click);

    // Clock, date and week, with the picture that opens the about window.
    DTAnalogClock1 = new TDTAnalogClock(centro);
    DTAnalogClock1->setObjectName(QStringLiteral("DTAnalogClock1"));
    DTAnalogClock1->setFixedSize(110, 110);
    PnlDia = new QLabel(QStringLiteral("."), centro);
    PnlDia->setObjectName(QStringLiteral("PnlDia"));
    PnlDia->setFont(fuente(14, true));
    PnlSemana = new QLabel(centro);
    PnlSemana->setObjectName(QStringLiteral("PnlSemana"));
    PnlSemana->setFont(fuente(16, true));
    Image1 = new QLabel(centro);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setPixmap(QIcon(QStringLiteral(":/iconos/logo.svg")).pixmap(32, 32));
    Image1->setFixedSize(32, 32);
    Image1->setCursor(Qt::PointingHandCursor);
    Image1->setToolTip(QStringLiteral("Acerca de VIRKO Vacunación"));
    // A QLabel has no clicked signal, so the mouse release is caught in eventFilter, which
    // compares the watched object with Image1.
    Image1->installEventFilter(this);

    LblVIRKOVac = new QLabel(QStringLiteral("VIRKO Vacunación"), centro);
    LblVIRKOVac->setObjectName(QStringLiteral("LblVIRKOVac"));
    LblVIRKOVac->setAlignment(Qt::AlignHCenter | Qt::AlignBottom);
    LblVIRKOVac->setFont(fuente(67, true));
    QPalette palTitulo = LblVIRKOVac->palette();
    palTitulo.setColor(QPalette::WindowText, QColor(98, 17, 50));
    LblVIRKOVac->setPalette(palTitulo);
    LblVIRKO = new QLabel(nombreProducto() + QStringLiteral(" - Vacunación"), centro);
    LblVIRKO->setObjectName(QStringLiteral("LblVIRKO"));
    LblVIRKO->setAlignment(Qt::AlignHCenter);
    LblVIRKO->setFont(fuente(15, true));

    auto *reloj = new QVBoxLayout;
    reloj->addWidget(DTAnalogClock1, 0, Qt::AlignHCenter);
    reloj->addWidget(PnlDia, 0, Qt::AlignHCenter);
    reloj->addWidget(PnlSemana, 0, Qt::AlignHCenter);
    auto *medio = new QHBoxLayout;
    medio->addStretch();
    medio->addLayout(reloj);
    medio->addStretch();
    auto *arriba = new QHBoxLayout;
    arriba->addWidget(SpkMenu, 1);
    arriba->addWidget(Image1, 0, Qt::AlignTop | Qt::AlignRight);
    auto *columna = new QVBoxLayout(centro);
    columna->setContentsMargins(0, 0, 4, 8);
    columna->addLayout(arriba);
    columna->addSpacing(24);
    columna->addLayout(medio);
    columna->addStretch();
    columna->addWidget(LblVIRKOVac);
    columna->addWidget(LblVIRKO);

    // Status bar: four panels of 175, 200, 200 and the rest of the width.
    // The first three grow with their text ("Tipo de conexión: RED" and a
    // server's name is wider than 175); the folder takes what they leave,
    // and its tooltip holds it whole.
    auto *estado = new QStatusBar(this);
    estado->setObjectName(QStringLiteral("StbPrincipal"));
    estado->setSizeGripEnabled(false);
    // Minimum widths in pixels. For the last panel 50 is just a floor, since it is the one given a
    // stretch factor below.
    const int anchos[4] = {175, 200, 200, 50};
    for (int i = 0; i < 4; ++i) {
        panelEstado[i] = new QLabel(estado);
        panelEstado[i]->setFrameShape(QFrame::StyledPanel);
        panelEstado[i]->setMinimumWidth(anchos[i]);
        panelEstado[i]->setMargin(1);
        // With Ignored, the length of the folder's path does not count towards the window's width.
        // With Minimum, the text's own width becomes the least the panel may have, which is how
        // the first three grow.
        if (i == 3)
            panelEstado[i]->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        else
            panelEstado[i]->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Preferred);
        if (i == 0 || i == 3)
            panelEstado[i]->setAlignment(Qt::AlignCenter);
        estado->addWidget(panelEstado[i], i == 3 ? 1 : 0);
    }
    setStatusBar(estado);

    // Connected after the panels are made, because muestraRespaldo writes to panelEstado[1].
    m_respaldoDiario = new RespaldoDiario(this);
    connect(m_respaldoDiario, &RespaldoDiario::cambio, this, &TFrmPrincipal::muestraRespaldo);
}

// Kept apart from the constructor, so the caller decides when the daily backup begins. The panel
// is filled right away instead of waiting for the first cambio signal.
void TFrmPrincipal::iniciaRespaldoDiario()
{
    m_respaldoDiario->inicia();
    muestraRespaldo();
}

// Fills the backup panel from one of two sources. A connection with a server name asks the
// database for the server's last backup; a local one, or no DMcx yet, shows what RespaldoDiario
// reports for this PC. It runs on each refresh and each time RespaldoDiario signals a change.
void TFrmPrincipal::muestraRespaldo()
{
    QLabel *panel = panelEstado[1];
    if (DMcx && !DMcx->servidor().isEmpty()) {
        // The server PC makes the backups; the database says when.
        try {
            const auto ultimo = RespaldoServidor::ultimo(DMcx->Zcx());
            panel->setText(RespaldoServidor::texto(ultimo));
            panel->setToolTip(QStringLiteral("El último respaldo verificado que hizo la PC "
                                             "servidora (scripts/servidor respalda)."));
            // The limit passed to alDia is yesterday's date: on 10 March it gets 9 March. The text
            // turns red when the answer is false.
            panel->setStyleSheet(RespaldoServidor::alDia(ultimo, Reloj::ahora().date().addDays(-1))
                                     ? QString()
                                     : QStringLiteral("color: #c00000;"));
        } catch (const Fallo &) {
            // A query that fails empties the panel and goes no further. This also runs from a
            // plain signal connection, and an exception must not travel through Qt's signal
            // delivery.
            panel->clear();
        }
        return;
    }
    panel->setText(m_respaldoDiario->texto());
    panel->setToolTip(m_respaldoDiario->detalle());
    panel->setStyleSheet(m_respaldoDiario->alerta() ? QStringLiteral("color: #c00000;")
                                                    : QString());
}

// Shows the account only for a server connection; a local one leaves the panel empty. Every path
// sets or clears text, tooltip and style together, so that the red warning of one account does not
// stay on for the next.
void TFrmPrincipal::muestraUsuario()
{
    QLabel *panel = panelEstado[2];
    const bool remota = DMcx && !DMcx->servidor().isEmpty();
    if (!remota) {
        panel->clear();
        panel->setStyleSheet(QString());
        panel->setToolTip(QString());
        return;
    }
    const QString usuario = DMcx->usuario();
    if (Cuenta::esAdministrador(usuario)) {
        // It keeps working, but the server's master password is on this PC.
        panel->setText(QStringLiteral("Usuario: %1 · cuenta de administración del servidor en "
                                      "uso en esta PC")
                           .arg(usuario));
        panel->setToolTip(QStringLiteral("Con la cuenta SYSDBA se puede borrar o reemplazar la "
                                         "base del servidor. Pida una cuenta propia a la persona "
                                         "encargada (scripts/servidor usuario alta)."));
        panel->setStyleSheet(QStringLiteral("color: #c00000; font-weight: bold;"));
    } else {
        panel->setText(QStringLiteral("Usuario: ") + usuario);
        // The tooltip tells just two cases apart: any permission other than Encargado is described
        // as a capture account.
        panel->setToolTip(DMcx->permiso() == Cuenta::Permiso::Encargado
                              ? QStringLiteral("Cuenta con el rol VIRKO_ENCARGADO: captura e "
                                               "importa.")
                              : QStringLiteral("Cuenta con el rol VIRKO_CAPTURA: captura y "
                                               "reportes."));
        panel->setStyleSheet(QString());
    }
}

// Creates a ribbon button and ties its click to a member function of this window. The icon name is
// a resource without folder or extension: "csv" loads ":/iconos/csv.svg". The button has no parent
// yet, so the caller has to add it to a layout, which gives it one and with it an owner.
QToolButton *TFrmPrincipal::boton(const QString &nombre, const QString &texto, const QString &icono,
                                  void (TFrmPrincipal::*accion)())
{
    auto *b = new QToolButton;
    b->setObjectName(nombre);
    b->setText(texto);
    b->setIcon(QIcon(QStringLiteral(":/iconos/%1.svg").arg(icono)));
    b->setIconSize(QSize(32, 32));
    b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    b->setAutoRaise(true);
    b->setMinimumWidth(76);
    b->setFocusPolicy(Qt::StrongFocus);
    conecta(b, &QToolButton::clicked, this, accion);
    return b;
}

// The refresh is tied to activation, so coming back from another application also brings the date,
// the week and the panels up to date. The event still goes on to QMainWindow, which needs it for
// its own handling.
bool TFrmPrincipal::event(QEvent *e)
{
    if (e->type() == QEvent::WindowActivate)
        protege([this] { FormActivate(); });
    return QMainWindow::event(e);
}

// Acts on the release of the left button over the logo and consumes that event by returning true.
// Everything else, including other buttons, passes to the base class.
bool TFrmPrincipal::eventFilter(QObject *objeto, QEvent *evento)
{
    if (objeto == Image1 && evento->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent *>(evento)->button() == Qt::LeftButton) {
        protege([this] { Image1Click(); });
        return true;
    }
    return QMainWindow::eventFilter(objeto, evento);
}

// Rewrites all that can change while the window is open. It can run many times in a session, so
// each step has to give the same result when repeated; it adds nothing to what is already shown.
void TFrmPrincipal::FormActivate()
{
    for (QToolButton *b : {Spk_ImportarDatos, Spk_ExportarDatos, Spk_TDinamica})
        b->setVisible(false);

    // The date shown as the build's is the executable's modification time, so it follows the file
    // on disk. A time of exactly 00:00 is taken as no time, and then the date stands alone.
    const QDateTime compilado = QFileInfo(QCoreApplication::applicationFilePath()).lastModified();
    QString cuando = QLocale().toString(compilado.date(), QLocale::ShortFormat);
    if (compilado.time() != QTime(0, 0))
        cuando += QLatin1Char(' ') + horaLarga(compilado.time());
    // The 50 spaces push the build date away from the version in the title bar.
    setWindowTitle(QStringLiteral("VIRKO vacunación V.") + QStringLiteral(VIRKO_VERSION) +
                   QString(50, QLatin1Char(' ')) + QStringLiteral("[Compilación: ") + cuando +
                   QStringLiteral(" ] - CATCLUES Jun24 incluye OPD"));

    // Without a connection object the panel falls back to the text for a local PC.
    panelEstado[0]->setText(DMcx ? DMcx->tipoConexion()
                                 : QStringLiteral("Tipo de conexión: PC LOCAL"));
    muestraUsuario();
    // A folder longer than its panel shows its end, where the installation's
    // own name is; the tooltip has it whole.
    const QString carpeta = QDir::toNativeSeparators(RutaAplicacion());
    QLabel *panelCarpeta = panelEstado[3];
    panelCarpeta->setToolTip(carpeta);
    // The panel's width means something only once it is on screen, so before that the whole path
    // is set and a later activation shortens it. Eliding on the left keeps the end: a long path
    // may show as "…/oficina/virko". The 4 pixels leave a little room at the edges.
    panelCarpeta->setText(panelCarpeta->isVisible()
                              ? panelCarpeta->fontMetrics().elidedText(
                                    carpeta, Qt::ElideLeft, panelCarpeta->contentsRect().width() - 4)
                              : carpeta);
    muestraRespaldo();

    const QDate hoy = Reloj::ahora().date();
    PnlDia->setText(QLocale().toString(hoy, QStringLiteral("dddd', 'dd' de 'MMMM' de 'yyyy")));
    PnlSemana->setText(QStringLiteral("Semana: ") + QString::number(SemanaDelAnio(hoy)));
}

// Bundles the session's connection, store and catalogues for the windows that need all three. The
// pointers are dereferenced unchecked, so they must be set before a handler gets here.
ModulosSesion TFrmPrincipal::modulosSesion()
{
    return {*DMcx, MDtbl->almacen(), *MDcat};
}

// Builds a window from the given parts with this one added as its parent, so
// abreModal<TFrmBorraUM>(a, b) constructs TFrmBorraUM(a, b, this). A window class used here must
// therefore take its parent last.
template <typename Ventana, typename... Partes> void TFrmPrincipal::abreModal(Partes &&...partes)
{
    {
        // Declared before the window, so it is in place while the constructor runs and can tell
        // afterwards whether that failed.
        const CreacionVentana creacion;
        Ventana ventana(std::forward<Partes>(partes)..., this);
        // Its error has been shown; a window whose lists could not be read
        // would only offer commands that fail or act on nothing.
        if (!creacion.fallo())
            ventana.exec();
    }
    // The inner block has already destroyed the window by now. The refresh is called directly
    // because a window that failed to build was not shown, and this one then gets no activation
    // event.
    FormActivate();
}

// Capture windows, and the one that deletes a unit, take just the store and the catalogues; report
// and exchange windows take modulosSesion(), which adds the connection.
void TFrmPrincipal::SpkBiologicoClick()
{
    abreModal<TFrmCapturaBiologico>(MDtbl->almacen(), *MDcat);
}

void TFrmPrincipal::SpkInfluenzaClick()
{
    abreModal<TFrmInfluenza>(MDtbl->almacen(), *MDcat);
}

void TFrmPrincipal::SpkAvanceClick()
{
    abreModal<TFrmAvanceCaptura>(modulosSesion());
}

void TFrmPrincipal::SpkCalidadClick()
{
    abreModal<TFrmCalidadDatos>(modulosSesion());
}

// Ends the application's event loop with code 0. No close event is sent to this window, so code
// placed in a closeEvent would not run on this path.
void TFrmPrincipal::SpkSalirClick()
{
    QCoreApplication::exit(0);
}

void TFrmPrincipal::SPK_BorraUMClick()
{
    abreModal<TFrmBorraUM>(MDtbl->almacen(), *MDcat);
}

void TFrmPrincipal::SPK_ExportarXlsClick()
{
    abreModal<TFrmExportaXls>(modulosSesion());
}

void TFrmPrincipal::SPK_CSVClick()
{
    abreModal<TFrmCSV>(modulosSesion());
}

// An account of the server without VIRKO_ENCARGADO can't import: it hears
// so before it picks a file.
static bool puedeImportar()
{
    // DMcx is tested before it is dereferenced, so the order of the two conditions matters. The
    // right is asked for at every click and not remembered here.
    if (!DMcx || Cuenta::puedeImportar(DMcx->Zcx()))
        return true;
    mensajes().informa(Cuenta::rechazoImportar());
    return false;
}

void TFrmPrincipal::SPK_ImportarClick()
{
    if (!puedeImportar())
        return;
    // A notice, not a question: no answer is read, and the import window opens after it.
    // Cancelling is left to that window.
    mensajes().informa(
        QStringLiteral("Si importa datos y la unidad existe estos seran reemplazados"));
    abreModal<TFrmImportar>(modulosSesion());
}

// Their buttons stay hidden; virko-cli envia and incorpora reach the same work.
void TFrmPrincipal::Spk_ExportarDatosClick()
{
    abreModal<TFrmExportaDatos>(modulosSesion());
}

void TFrmPrincipal::Spk_ImportarDatosClick()
{
    // The same check as in SPK_ImportarClick, so both ways of importing refuse an account before
    // any window opens.
    if (!puedeImportar())
        return;
    abreModal<TFrmImportaDatos>(modulosSesion());
}

void TFrmPrincipal::Spk_TDinamicaClick() {}

void TFrmPrincipal::SPK_RespaldosClick()
{
    abreModal<TFrmRespaldos>(modulosSesion());
}

void TFrmPrincipal::SPK_HistorialClick()
{
    // No parts are passed, so the window is built with just its parent. The about and connection
    // windows are opened the same way.
    abreModal<TFrmHistorialCambios>();
}

void TFrmPrincipal::Image1Click()
{
    abreModal<TFrmAcerca>();
}

void TFrmPrincipal::BtnConecionWebClick()
{
    // When the window closes, abreModal's refresh fills the connection and user panels again from
    // DMcx, not from the fields of the window just closed.
    abreModal<TFrmConexion>();
}
