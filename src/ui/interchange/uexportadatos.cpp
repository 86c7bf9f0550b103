/*
 * Counts a jurisdiction's month of data and then writes it to a transfer file, in two steps tied
 * by m_preparado. "Aceptar" stores the keys and the month's tag, shows the counts and sets "SI";
 * "Generar Envío" refuses to run without it, and changing a combo takes it back to "NO". The send
 * creates the file, copies the two tables in turn and finishes only if both succeeded. Its
 * progress comes back through avance, which lets events run during the copy, so m_ocupado guards
 * the handlers and the closing of the dialog until the send is over.
 */
#include "ui/interchange/uexportadatos.h"

#include "core/firebird/conexion.h"
#include "core/model/almacenunidades.h"
#include "core/model/catalogos.h"
#include "core/platform/configuracion.h"
#include "ui/kit/ucontroles.h"
#include "ui/kit/umensajes.h"
#include "ui/kit/uocupado.h"
#include "ui/kit/uoperaciones.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QVBoxLayout>

namespace
{

// Hands back the same pointer with its own type, so a widget can be created, named and stored in
// one expression.
template <typename T> T *nombrado(T *w, const char *nombre)
{
    w->setObjectName(QLatin1String(nombre));
    return w;
}

// Returns its argument so that it nests inside nombrado; the font is changed on a copy and has to
// be set again to take effect.
QLabel *negrita(QLabel *l)
{
    QFont f = l->font();
    f.setBold(true);
    l->setFont(f);
    return l;
}

// The day a picker shows when it has none: it then reads "NULL".
const QDate kSinFecha(1900, 1, 1);

} // namespace

TFrmExportaDatos::TFrmExportaDatos(const ModulosSesion &modulos, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      m_modulos(modulos)
{
    setObjectName(QStringLiteral("FrmExportaDatos"));
    setWindowTitle(QStringLiteral("Exporta Datos"));
    setFixedSize(740, 185);

    PnlTitulo =
        nombrado(negrita(new QLabel(
                     QStringLiteral("Envio de información para su incorporación a SINBA"), this)),
                 "PnlTitulo");
    // A label does not paint its own background by default; without this the title's highlight
    // colour would not show.
    PnlTitulo->setAutoFillBackground(true);
    PnlTitulo->setIndent(8);
    PnlTitulo->setFixedHeight(26);
    QPalette titulo = PnlTitulo->palette();
    // Taken from the Active group but set for all groups, so the title keeps its colours when the
    // window loses focus.
    titulo.setColor(QPalette::Window, titulo.color(QPalette::Active, QPalette::Highlight));
    titulo.setColor(QPalette::WindowText,
                    titulo.color(QPalette::Active, QPalette::HighlightedText));
    PnlTitulo->setPalette(titulo);

    Label1 = nombrado(new QLabel(QStringLiteral("Jurisdicción"), this), "Label1");
    CmbJuris = nombrado(new TCbB(this), "CmbJuris");
    CmbJuris->setMinimumWidth(170);
    LblAnio = nombrado(new QLabel(QStringLiteral("Año"), this), "LblAnio");
    CmbAnio = nombrado(new TCbB(this), "CmbAnio");
    LblMes = nombrado(new QLabel(QStringLiteral("Seleccione mes "), this), "LblMes");
    CmbMes = nombrado(new TCbB(this), "CmbMes");
    CmbMes->setMaxVisibleItems(12);
    CmbMes->setMinimumWidth(120);
    Label2 = nombrado(new QLabel(QStringLiteral("Mes Inicial"), this), "Label2");
    PickIni = nombrado(new QDateEdit(this), "PickIni");
    Label3 = nombrado(new QLabel(QStringLiteral("Mes Final"), this), "Label3");
    PickFin = nombrado(new QDateEdit(this), "PickFin");
    for (QDateEdit *p : {PickIni, PickFin}) {
        // The special text appears only while the date equals the minimum. Both are kSinFecha, so
        // the picker reads "NULL"; a lower minimum would show 01/01/1900 instead.
        p->setMinimumDate(kSinFecha);
        p->setSpecialValueText(QStringLiteral("NULL"));
        p->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
        p->setDate(kSinFecha);
    }
    BtnAceptar = nombrado(new QPushButton(QStringLiteral("Aceptar"), this), "BtnAceptar");
    BtnImportar = nombrado(new QPushButton(QStringLiteral("Generar Envío"), this), "BtnImportar");
    for (QPushButton *b : {BtnAceptar, BtnImportar}) {
        b->setAutoDefault(false); // Enter in a list sends nothing
        b->setMinimumWidth(110);
    }
    LblProcesos = nombrado(negrita(new QLabel(QStringLiteral("....."), this)), "LblProcesos");
    QPalette azul = LblProcesos->palette();
    azul.setColor(QPalette::WindowText, QColor(0, 0, 128));
    LblProcesos->setPalette(azul);
    ProgressBar = nombrado(new QProgressBar(this), "ProgressBar");
    ProgressBar->setTextVisible(false);
    ProgressBar->setFixedHeight(14);
    ProgressBar->setValue(0);
    LblInicia = nombrado(negrita(new QLabel(QStringLiteral("0"), this)), "LblInicia");
    LblPorcentaje = nombrado(negrita(new QLabel(QStringLiteral("%"), this)), "LblPorcentaje");
    LblFinal = nombrado(negrita(new QLabel(QStringLiteral("100"), this)), "LblFinal");

    StatusBar = nombrado(new QStatusBar(this), "StatusBar");
    StatusBar->setSizeGripEnabled(false);
    // The first four panels are fixed and add up to 480 of the dialog's 740 pixels; the last has
    // just a minimum and stretches over what remains, for the connection text.
    const int anchos[5] = {160, 160, 80, 80, 50};
    for (int i = 0; i < 5; ++i) {
        Panel[i] = new QLabel(StatusBar);
        Panel[i]->setFrameShape(QFrame::StyledPanel);
        Panel[i]->setMinimumWidth(anchos[i]);
        if (i < 4)
            Panel[i]->setFixedWidth(anchos[i]);
        if (i == 3)
            Panel[i]->setAlignment(Qt::AlignCenter);
        StatusBar->addWidget(Panel[i], i == 4 ? 1 : 0);
    }

    auto *rejilla = new QGridLayout;
    rejilla->setHorizontalSpacing(6);
    rejilla->setVerticalSpacing(4);
    rejilla->addWidget(Label1, 0, 0);
    rejilla->addWidget(CmbJuris, 0, 1);
    rejilla->addWidget(LblAnio, 0, 2, Qt::AlignRight);
    rejilla->addWidget(CmbAnio, 0, 3);
    rejilla->addWidget(LblMes, 0, 4, Qt::AlignRight);
    rejilla->addWidget(CmbMes, 0, 5);
    rejilla->addWidget(BtnAceptar, 0, 6);
    rejilla->addWidget(Label2, 1, 0);
    rejilla->addWidget(PickIni, 1, 1);
    rejilla->addWidget(Label3, 1, 2, Qt::AlignRight);
    rejilla->addWidget(PickFin, 1, 3, 1, 3, Qt::AlignLeft);
    rejilla->addWidget(BtnImportar, 1, 6);
    rejilla->setColumnStretch(1, 1);
    rejilla->setColumnStretch(5, 1);

    auto *marcas = new QHBoxLayout;
    marcas->addWidget(LblInicia);
    marcas->addStretch();
    marcas->addWidget(LblPorcentaje);
    marcas->addStretch();
    marcas->addWidget(LblFinal);

    auto *cuerpo = new QVBoxLayout;
    cuerpo->setContentsMargins(10, 6, 10, 2);
    cuerpo->setSpacing(2);
    cuerpo->addLayout(rejilla);
    cuerpo->addSpacing(4);
    cuerpo->addWidget(LblProcesos);
    cuerpo->addWidget(ProgressBar);
    cuerpo->addLayout(marcas);

    auto *columna = new QVBoxLayout(this);
    columna->setContentsMargins(0, 0, 0, 0);
    columna->setSpacing(0);
    columna->addWidget(PnlTitulo);
    columna->addLayout(cuerpo, 1);
    columna->addWidget(StatusBar);

    // A new choice comes before its handler: the counts go, the tag is the
    // new month's.
    for (QComboBox *c : {static_cast<QComboBox *>(CmbJuris), static_cast<QComboBox *>(CmbAnio),
                         static_cast<QComboBox *>(CmbMes)})
        conecta(c, &QComboBox::currentIndexChanged, this, &TFrmExportaDatos::olvidaPreparado);
    // The activated signal comes from a choice by the user and not from setCurrentIndex, so
    // filling or resetting the combos leaves the dates alone.
    conecta(CmbMes, &QComboBox::activated, this, &TFrmExportaDatos::CmbMesSelect);
    // Once set, the tag and the dates follow a change of year too.
    conecta(CmbAnio, &QComboBox::activated, this, &TFrmExportaDatos::CmbAnioSelect);
    conecta(BtnAceptar, &QPushButton::clicked, this, &TFrmExportaDatos::BtnAceptarClick);
    conecta(BtnImportar, &QPushButton::clicked, this, &TFrmExportaDatos::BtnImportarClick);

    // Runs once the widgets and connections exist. Index changes caused by the filling do reach
    // olvidaPreparado, which returns because m_preparado is still empty.
    protege([this] { FormCreate(); });
}

// Sets the starting state: no year and no month chosen, and the send disabled until a count has
// been made.
void TFrmExportaDatos::FormCreate()
{
    // The pickers only display the limits of the chosen month; no method of the form enables them
    // later.
    for (QWidget *w : {static_cast<QWidget *>(PickIni), static_cast<QWidget *>(PickFin),
                       static_cast<QWidget *>(BtnImportar)})
        w->setEnabled(false);
    CmbAnio->addItems(Configuracion::anios());
    // Adding items to an empty combo selects the first one. Clearing that makes the user choose,
    // and lets BtnAceptarClick recognise a missing year by its negative index.
    CmbAnio->setCurrentIndex(-1);
    // The months are the calendar's twelve names; each keeps the key the
    // catalogue gives that name ("" for a name it lacks).
    const QList<Mes> catalogo = m_modulos.catalogos.meses();
    QStringList claves;
    for (const Mes &m : Meses::calendario()) {
        QString clave;
        for (const Mes &c : catalogo)
            if (c.nombre == m.nombre)
                clave = c.clave;
        // A name without a key still adds its blank, so that the keys stay level with the names;
        // skipping it would give the later months their neighbour's key.
        claves << clave;
    }
    LlenaCombo(Meses::nombres(), CmbMes, claves);
    CmbMes->setCurrentIndex(-1);
    Panel[4]->setText(QStringLiteral("BD de Envío: Desconectada"));
    LlenaCombo(m_modulos.catalogos.jurisdicciones(), CmbJuris);
}

// Shows the month's first and last day and sets the tag. It needs both year and month, so with one
// of them missing it changes nothing.
void TFrmExportaDatos::CmbMesSelect()
{
    if (m_ocupado || CmbAnio->currentIndex() < 0 || CmbMes->currentIndex() < 0)
        return;
    const QString anio = CmbAnio->currentText();
    const QDate inicio(anio.toInt(), Mes::deNombre(CmbMes->currentText()).numero, 1);
    PickIni->setDate(inicio);
    // One month on and one day back gives the last day whatever the length: for February 2024,
    // 01/03/2024 less a day is 29/02/2024.
    PickFin->setDate(inicio.addMonths(1).addDays(-1));
    m_etiqueta = Transferencia::etiquetaMes(CmbMes->currentText(), anio);
}

// Acts only when a month has been set before. If the month is chosen first and the year second,
// the pickers go on reading "NULL" and the tag waits for "Aceptar".
void TFrmExportaDatos::CmbAnioSelect()
{
    // The pickers show a month chosen with a year even once the counts
    // (and the tag with them) have gone.
    if (!m_etiqueta.isEmpty() || PickIni->date() != kSinFecha)
        CmbMesSelect();
}

// Withdraws the count when a combo changes. For a new month this runs first and clears the tag,
// then CmbMesSelect writes the new one; m_preparado stays "NO" until "Aceptar" is pressed again.
// Before any count there is nothing to withdraw.
void TFrmExportaDatos::olvidaPreparado()
{
    // The file would be named for one month and hold the rows of another;
    // "Generar Envío" now asks to prepare again.
    if (m_ocupado || m_preparado != QStringLiteral("SI"))
        return;
    m_preparado = QStringLiteral("NO");
    m_etiqueta.clear();
    Panel[0]->clear();
    Panel[1]->clear();
}

// Checks the choices in order, stopping with a notice at the first one missing, then counts and
// marks the data as ready.
void TFrmExportaDatos::BtnAceptarClick()
{
    if (m_ocupado)
        return;
    if (CmbJuris->currentIndex() < 0)
        return MuestraAviso(Transferencia::Textos::faltaJurisdiccion());
    if (CmbAnio->currentIndex() < 0)
        return MuestraAviso(Transferencia::Textos::faltaAnio());
    if (CmbMes->currentIndex() < 0)
        return MuestraAviso(Transferencia::Textos::faltaMes());
    // Kept in members because the send uses these keys, the ones that were counted.
    m_claveJurisdiccion = claveElegida(CmbJuris);
    m_claveMes = claveElegida(CmbMes);
    // The file is named for the month and year that are counted, whichever
    // was chosen first.
    m_etiqueta = Transferencia::etiquetaMes(CmbMes->currentText(), CmbAnio->currentText());
    const Transferencia::Conteo c =
        Transferencia::cuenta(m_modulos.almacen.db(), {m_claveJurisdiccion, m_claveMes,
                                                       CmbAnio->currentText(), m_etiqueta});
    Panel[0]->setText(QStringLiteral("Biologicos: ") + QString::number(c.biologicos));
    Panel[1]->setText(QStringLiteral("Antiinfluenza: ") + QString::number(c.influenza));
    m_preparado = QStringLiteral("SI");
    // Stays enabled if a choice changes afterwards; the press is then answered with a notice. It
    // is disabled again in reinicia, after a successful send.
    BtnImportar->setEnabled(true);
}

// Writes the file for the choices last counted. The form is reset only if both tables were copied
// and the file was finished.
void TFrmExportaDatos::BtnImportarClick()
{
    // Events run once per row while the file is written; a second press
    // then must not start another send.
    if (m_ocupado)
        return;
    if (m_preparado != QStringLiteral("SI"))
        return MuestraAviso(QStringLiteral("Debe preparar los datos a enviar"));
    // Built from the counted key and tag, which is why a changed combo must void the count first.
    m_archivo = Transferencia::nombreArchivo(m_claveJurisdiccion, m_etiqueta);
    bool escrito = false;
    {
        // The step text goes however the send ends.
        struct Limpia {
            // Locals are destroyed in reverse order, so this one, declared first, clears the label
            // after envio and ocupado are gone, also when an exception leaves the block.
            QLabel *etiqueta;
            ~Limpia() { etiqueta->clear(); }
        } limpia{LblProcesos};
        Ocupado ocupado(m_ocupado, {CmbJuris, CmbAnio, CmbMes});
        // The year can be read straight from the combo: had it changed since the count,
        // m_preparado would be "NO" and the method would have returned above.
        Transferencia::EscrituraEnvio envio(
            m_modulos.almacen.db(),
            {m_claveJurisdiccion, m_claveMes, CmbAnio->currentText(), m_etiqueta},
            [this](const Transferencia::Marcha &a) { avance(a); });
        envio.crea();
        // The second table is tried only if the first was copied. After a failure termina is not
        // called and escrito stays false.
        if (EnviaDatosBiologicos(envio) && EnviaDatosInfluenza(envio)) {
            envio.termina();
            escrito = true;
        }
    }
    // A failed copy writes no file at all: the choices stay, so the user
    // can try again.
    if (escrito)
        reinicia();
}

bool TFrmExportaDatos::EnviaDatosBiologicos(Transferencia::EscrituraEnvio &envio)
{
    return copia(envio, Tabla::biologicos());
}

bool TFrmExportaDatos::EnviaDatosInfluenza(Transferencia::EscrituraEnvio &envio)
{
    return copia(envio, Tabla::influenza());
}

// Copies one table and turns a copy error into a notice and a false, which stops the send. Other
// exceptions pass through to the caller.
bool TFrmExportaDatos::copia(Transferencia::EscrituraEnvio &envio, const Tabla &datos)
{
    try {
        envio.copia(datos);
        return true;
    } catch (const Transferencia::ErrorCopia &e) {
        using namespace Transferencia::Textos;
        // The notice is built as the failure, its detail on the next line and, after a blank line,
        // the statement that no file was made. A duplicate adds ": " before the detail.
        MuestraAviso(falloCopia(e) +
                     (e.tipo() == Fallo::Tipo::Duplicado ? QStringLiteral(": ") : QString()) +
                     QLatin1Char('\r') + e.mensaje() + QStringLiteral("\r\r") +
                     envioNoGenerado());
        return false;
    }
}

// Shows the progress that EscrituraEnvio reports while it works. The send runs inside a click
// handler, so the window would not refresh by itself between steps.
void TFrmExportaDatos::avance(const Transferencia::Marcha &a)
{
    using Transferencia::Paso;
    const auto paso = [this](const QString &texto) {
        LblProcesos->setText(texto);
        // Setting the text merely schedules a paint; repaint draws it before the next long step
        // begins.
        LblProcesos->repaint();
    };
    switch (a.paso) {
    case Paso::CreandoBase:
        paso(QStringLiteral("Creando la BD.. "));
        break;
    case Paso::Conectada:
        Panel[4]->setText(QStringLiteral("BD de Envío: Conectada"));
        break;
    case Paso::CreandoTablas:
        paso(QStringLiteral("Creando las TBLS.. "));
        break;
    case Paso::IniciaEnvio:
        paso(QStringLiteral("Inicia envio de información.."));
        break;
    case Paso::IniciaTabla:
        paso(*a.tabla == Tabla::influenza()
                 ? QStringLiteral("Enviando información de Antiinfluenza...")
                 : QStringLiteral("Enviando información de Biologicos..."));
        ProgressBar->setValue(0);
        // A maximum of 0 would turn the bar into a busy indicator, so an empty table gets a range
        // of 0 to 1.
        ProgressBar->setMaximum(qMax(a.total, 1));
        QCoreApplication::processEvents();
        break;
    case Paso::Fila:
        ProgressBar->setMaximum(qMax(a.total, 1));
        ProgressBar->setValue(a.hechas);
        // Keeps the window alive between rows, but also delivers clicks and close requests in the
        // middle of the copy, hence the m_ocupado checks.
        QCoreApplication::processEvents();
        break;
    case Paso::TablaCopiada:
        paso(QStringLiteral("Envio se realizó con exito!!"));
        LblPorcentaje->setText(QStringLiteral("%"));
        // Reached once per table, so the bar is back at 0 before the next one starts and after the
        // last.
        ProgressBar->setValue(0);
        break;
    case Paso::Desconectada:
        Panel[4]->setText(QStringLiteral("BD de Envío: Desconectada"));
        break;
    }
}

// Puts the picker back on its minimum date, which it shows as "NULL".
void TFrmExportaDatos::fechaVacia(QDateEdit *picker)
{
    picker->setDate(kSinFecha);
}

// Readies the form for another send, with nothing chosen.
void TFrmExportaDatos::reinicia()
{
    // Set before the combos are cleared: their index changes then find nothing to withdraw in
    // olvidaPreparado, so the panels keep showing the counts of the data just sent.
    m_preparado = QStringLiteral("NO");
    for (QComboBox *c : {static_cast<QComboBox *>(CmbJuris), static_cast<QComboBox *>(CmbAnio),
                         static_cast<QComboBox *>(CmbMes)})
        c->setCurrentIndex(-1);
    fechaVacia(PickIni);
    fechaVacia(PickFin);
    BtnImportar->setEnabled(false);
}

// Esc comes here without a close event, so it needs its own check; closing mid-send would take the
// dialog away from under the running copy.
void TFrmExportaDatos::reject()
{
    if (!m_ocupado)
        QDialog::reject();
}

// The title bar's close button arrives here. Ignoring the event keeps the window open until the
// send has ended.
void TFrmExportaDatos::closeEvent(QCloseEvent *evento)
{
    if (m_ocupado)
        evento->ignore();
    else
        QDialog::closeEvent(evento);
}
