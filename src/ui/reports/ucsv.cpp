/*
 * Collects a jurisdiction, an optional unit, a year, a month and a vaccine type, checks them and
 * hands them to Sinba::genera(), which reports its progress through a callback. Choosing a
 * jurisdiction stores its key and refills the unit list; choosing a unit only fills the
 * descriptive labels. The callback runs pending events so that the window repaints, which also
 * lets other slots start in the middle of a generation; they test m_ocupado before they change
 * anything. A written file ends with its path in the progress label, and a run without units
 * resets the form.
 */
#include "ui/reports/ucsv.h"

#include "core/firebird/conexion.h"
#include "core/model/almacenunidades.h"
#include "core/model/catalogos.h"
#include "core/platform/configuracion.h"
#include "core/reports/sinba.h"
#include "ui/kit/ucontroles.h"
#include "ui/kit/umensajes.h"
#include "ui/kit/uoperaciones.h"
#include "ui/kit/upopup.h"
#include "ui/reports/ucomunreportes.h"

#include <QCoreApplication>
#include <QDir>
#include <QFontMetrics>
#include <QFileInfo>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace
{

// An editable list counts as chosen only when its text is one of its items
// (a typed year that is not in the list is no choice).
bool elegido(const QComboBox *c)
{
    // A fixed list can show nothing but its own items, so the index is enough. In an editable one
    // the index may still point at an item after its text has been typed over, so there the text
    // decides.
    if (!c->isEditable())
        return c->currentIndex() >= 0;
    // Empty text is refused before the search, because a blank item in the list would match it.
    return !c->currentText().isEmpty() && c->findText(c->currentText(), Qt::MatchExactly) >= 0;
}

} // namespace

TFrmCSV::TFrmCSV(const ModulosSesion &modulos, QWidget *parent)
    : TFrmReporte(parent, Qt::Dialog | Qt::FramelessWindowHint), m_modulos(modulos)
{
    setObjectName(QStringLiteral("FrmCSV"));
    setWindowTitle(QStringLiteral("Genera CSV"));
    // The height is only a starting value: muestraArchivo() raises it when a long path needs more
    // lines, while the width stays at 750.
    setFixedSize(750, 239);
    setAutoFillBackground(true);

    PnlTitulo = creaPanelTitulo(this, QStringLiteral("Genera archivo SINBA"), &BCBtnSalir);

    Label1 = con_nombre(new QLabel(QStringLiteral("Jurisdicción:"), this), "Label1");
    CbBJuris = con_nombre(new TCbB(this), "CbBJuris");
    LblCLUES = con_nombre(new QLabel(QStringLiteral("CLUES"), this), "LblCLUES");
    CbBCLUES = con_nombre(new TCbB(this), "CbBCLUES");
    CbBCLUES->setEditable(true);
    LblAnio = con_nombre(new QLabel(QStringLiteral("Año"), this), "LblAnio");
    CbBAnio = con_nombre(new TCbB(this), "CbBAnio");
    CbBAnio->setEditable(true);
    LblMes = con_nombre(new QLabel(QStringLiteral("Mes"), this), "LblMes");
    CmbMes = con_nombre(new TCbB(this), "CmbMes");
    CmbMes->setEditable(true);
    CmbMes->setMaxVisibleItems(12);
    LblNomUnidad = con_nombre(new QLabel(QStringLiteral("Unidad"), this), "LblNomUnidad");
    LblMunicipio = con_nombre(new QLabel(QStringLiteral("Municipio"), this), "LblMunicipio");
    Lbljurisdiccion =
        con_nombre(new QLabel(QStringLiteral("Jurisdicción"), this), "Lbljurisdiccion");
    RadioGroupVacuna = creaTipoVacuna(QStringLiteral("Tipo de Vacuna"), this);
    BCButtonAceptar =
        con_nombre(new QPushButton(QStringLiteral("Aceptar"), this), "BCButtonAceptar");
    BCButtonAceptar->setMinimumSize(110, 32);
    BCButtonAceptar->setAutoDefault(false); // Enter in a list is no request for a file
    ProgressBar = con_nombre(new QProgressBar(this), "ProgressBar");
    // Stays hidden until the first progress call of genera() brings the total.
    ProgressBar->hide();
    Lblregaextra = con_nombre(new QLabel(QStringLiteral("."), this), "Lblregaextra");
    Lblregaextra->setFont(RadioGroupVacuna->font()); // bold like the type
    Lblregaextra->setWordWrap(true); // the written file's whole path
    PickIni = con_nombre(new QDateEdit(this), "PickIni");
    PickFin = con_nombre(new QDateEdit(this), "PickFin");
    for (QDateEdit *p : {PickIni, PickFin}) {
        p->setEnabled(false);
        p->hide();
    }
    PopupNotifier1 = new TPopupNotifier(this);
    Timer1 = creaTimerPopup(this, PopupNotifier1);

    for (QComboBox *c : {static_cast<QComboBox *>(CbBJuris), static_cast<QComboBox *>(CbBCLUES)})
        c->setMinimumWidth(160);
    // The right column holds the type and the progress text at a fixed width,
    // so a long unit name never pushes it out of the window.
    RadioGroupVacuna->setFixedWidth(250);
    Lblregaextra->setFixedWidth(250);
    // An Ignored horizontal policy leaves the text's own width out of the layout's sums, so a long
    // name is cut off at the grid's edge instead of widening the left side.
    for (QLabel *l : {LblNomUnidad, LblMunicipio, Lbljurisdiccion})
        l->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);

    auto *rejilla = new QGridLayout;
    rejilla->setHorizontalSpacing(8);
    rejilla->setVerticalSpacing(6);
    rejilla->addWidget(Label1, 0, 0);
    rejilla->addWidget(CbBJuris, 0, 1);
    rejilla->addWidget(LblCLUES, 0, 2, Qt::AlignRight);
    rejilla->addWidget(CbBCLUES, 0, 3);
    rejilla->addWidget(LblAnio, 1, 0);
    rejilla->addWidget(CbBAnio, 1, 1);
    rejilla->addWidget(LblMes, 1, 2, Qt::AlignRight);
    rejilla->addWidget(CmbMes, 1, 3);
    rejilla->addWidget(LblNomUnidad, 2, 0, 1, 4);
    rejilla->addWidget(LblMunicipio, 3, 0, 1, 4);
    rejilla->addWidget(Lbljurisdiccion, 4, 0, 1, 4);
    rejilla->setColumnStretch(1, 1);
    rejilla->setColumnStretch(3, 1);

    auto *derecha = new QVBoxLayout;
    derecha->setSpacing(6);
    derecha->addWidget(RadioGroupVacuna);
    derecha->addWidget(Lblregaextra, 0, Qt::AlignTop);
    derecha->addStretch();

    auto *cuerpo = new QHBoxLayout;
    cuerpo->setSpacing(14);
    cuerpo->addLayout(rejilla, 1);
    cuerpo->addLayout(derecha);

    auto *pie = new QHBoxLayout;
    pie->addWidget(ProgressBar, 1);
    pie->addStretch();
    pie->addWidget(BCButtonAceptar);

    auto *contenido = new QVBoxLayout;
    contenido->setContentsMargins(14, 10, 14, 10);
    contenido->addLayout(cuerpo, 1);
    contenido->addLayout(pie);

    colocaBajoTitulo(this, PnlTitulo, contenido);

    conecta(BCBtnSalir, &QToolButton::clicked, this, &TFrmCSV::BCBtnSalirClick);
    // activated is emitted for a choice made by the user, not when code fills, clears or resets a
    // list, so FormCreate() and the refill of the units do not run these slots.
    conecta(CbBJuris, &QComboBox::activated, this, &TFrmCSV::CbBJurisSelect);
    conecta(CbBCLUES, &QComboBox::activated, this, &TFrmCSV::CbBCLUESSelect);
    conecta(RadioGroupVacuna, &TRadioGroup::dobleClic, this, &TFrmCSV::RadioGroupVacunaDblClick);
    conecta(BCButtonAceptar, &QPushButton::clicked, this, &TFrmCSV::BCButtonAceptarClick);

    protege([this] { FormCreate(); });
    // The band's close button comes first in the window; the clerk starts
    // with the jurisdiction, and Space must not close the window.
    CbBJuris->setFocus();
}

void TFrmCSV::FormCreate()
{
    LlenaCombo(m_modulos.catalogos.jurisdicciones(), CbBJuris);
    LlenaCombo(m_modulos.catalogos.meses(), CmbMes);
    CbBAnio->addItems(Configuracion::anios());
    // Adding items to an empty list makes the first one current; -1 takes that back, so no year
    // counts as chosen until the clerk picks or types one.
    CbBAnio->setCurrentIndex(-1);
}

void TFrmCSV::CbBJurisSelect()
{
    if (m_ocupado)
        return;
    CbBCLUES->clear();
    // The typed text is emptied as well as the items, since BCButtonAceptarClick() refuses a CLUES
    // that the new jurisdiction's list does not hold.
    CbBCLUES->clearEditText();
    // genera() uses this stored key and takes just the name from the list, so the key has to
    // follow every choice made here.
    m_claveJurisdiccion = claveElegida(CbBJuris);
    LlenaCombo(m_modulos.catalogos.cluesReporte(m_claveJurisdiccion), CbBCLUES);
}

void TFrmCSV::CbBCLUESSelect()
{
    if (m_ocupado)
        return;
    // What is looked up here is only for reading on screen; genera() takes the CLUES from the box
    // itself.
    const UnidadCatalogo u = m_modulos.catalogos.unidad(CbBCLUES->currentText());
    LblNomUnidad->setText(QStringLiteral("Unidad: ") + u.nombre);
    // Despite its name, this label shows the unit's typology from here on.
    Lbljurisdiccion->setText(QStringLiteral("Tipología: ") + u.tipologia);
    LblMunicipio->setText(QStringLiteral("Municipio: ") + u.municipio);
}

void TFrmCSV::RadioGroupVacunaDblClick()
{
    // Index -1 leaves no type chosen, which BCButtonAceptarClick() then reports as missing.
    if (!m_ocupado)
        RadioGroupVacuna->setItemIndex(-1);
}

void TFrmCSV::Tips(const QString &mensaje)
{
    ::Tips(PopupNotifier1, mensaje);
}

void TFrmCSV::BCBtnSalirClick()
{
    // No busy test is needed here: close() goes through closeEvent(), which ignores the request
    // while a file is generated.
    close();
}

void TFrmCSV::BCButtonAceptarClick()
{
    // Events run once per row while a file is generated; a second press of
    // "Aceptar" then must not start another generation over the same query.
    if (m_ocupado)
        return;
    // The checks stop at the first missing choice and show its tip. genera() repeats none of them,
    // so it must be reached only after they have passed.
    if (CbBJuris->currentIndex() < 0)
        return Tips(Reportes::Textos::faltaJurisdiccion());
    if (!elegido(CbBAnio))
        return Tips(Reportes::Textos::faltaAnio());
    if (!elegido(CmbMes))
        return Tips(Reportes::Textos::faltaMes());
    // CmbMes has no slot that stores its key, so the key is read here, once the text is known to
    // be one of the months.
    m_claveMes = claveElegida(CmbMes);
    if (RadioGroupVacuna->itemIndex() < 0)
        return Tips(Reportes::Textos::faltaTipoCsv());
    // A CLUES typed into the box that is not one of the jurisdiction's would
    // otherwise give the whole jurisdiction's file.
    const QString clues = CbBCLUES->currentText().trimmed();
    // An empty box passes, since it stands for the whole jurisdiction. genera() trims the text in
    // the same way, so the CLUES checked here is the one it uses.
    if (!clues.isEmpty() && CbBCLUES->findText(clues, Qt::MatchExactly) < 0)
        return Tips(Reportes::Textos::cluesFueraDeLista(clues, CbBJuris->currentText()));
    genera();
}

void TFrmCSV::genera()
{
    Sinba::Opciones o;
    // The options hold a pointer to the table, so the table has to outlive them; the index is 0 or
    // more here because the caller has checked it.
    o.tabla = &Tabla::deTipoVacuna(RadioGroupVacuna->itemIndex());
    o.claveJurisdiccion = m_claveJurisdiccion;
    o.jurisdiccion = CbBJuris->currentText();
    o.clues = CbBCLUES->currentText().trimmed(); // empty: the whole jurisdiction
    o.claveMes = m_claveMes;
    o.mes = CmbMes->currentText();
    o.anio = CbBAnio->currentText();

    // Only influenza for a single unit gets the first wording; routine vaccines, or influenza for
    // a whole jurisdiction, get the second.
    const QString rotulo = (*o.tabla == Tabla::influenza() && !o.clues.isEmpty())
                               ? QStringLiteral("CLUES Exportada -> ")
                               : QStringLiteral("CLUES actual -> ");
    // Locals are destroyed in reverse order, so the bar is hidden first and the busy state ends
    // after it. Both last to the end of the method, so the closing message and the reset of the
    // form still run while the window is busy.
    Ocupado ocupado(m_ocupado, {CbBJuris, CbBCLUES, CbBAnio, CmbMes, RadioGroupVacuna});
    // The bar goes away however the generation ends.
    struct Oculta {
        QProgressBar *barra;
        ~Oculta() { barra->hide(); }
    } oculta{ProgressBar};

    const Sinba::Resultado r =
        Sinba::genera(m_modulos.almacen.db(), o, [&](int hechas, int total, const QString &clues) {
            // The call with 0 units done announces the total and shows the bar before there is any
            // unit to name.
            if (hechas == 0) {
                ProgressBar->setRange(0, total);
                ProgressBar->setValue(0);
                ProgressBar->show();
            } else {
                // The count may pass the announced total, and QProgressBar ignores a value above
                // its maximum. With a total of 10 and 12 done, the maximum becomes 12 first and
                // the bar stays full.
                ProgressBar->setMaximum(qMax(total, hechas));
                ProgressBar->setValue(hechas);
                Lblregaextra->setText(rotulo + clues +
                                      QStringLiteral("\r\n  Unidades Exportadas -> ") +
                                      QString::number(hechas));
            }
            // Besides repainting, this delivers clicks and keys, so slots of this window can run
            // before genera() returns.
            QCoreApplication::processEvents();
        });
    if (r.unidades > 0 && !r.ruta.isEmpty())
        muestraArchivo(r.ruta);
    if (r.unidades == 0) {
        mensajes().informa(Reportes::Textos::sinRegistros());
        // The type is unset separately after the general reset, so the next run has to choose it
        // again.
        LimpiaControles(this);
        RadioGroupVacuna->setItemIndex(-1);
    }
}

void TFrmCSV::muestraArchivo(const QString &archivo)
{
    // The clerk uploads this file to SINBA: say where it went. The path may
    // break after any separator (and inside a name too long for a line), and
    // the window grows (within the screen) until the whole of it shows.
    const QString ruta = QDir::toNativeSeparators(QFileInfo(archivo).absoluteFilePath());
    const QFontMetrics medida(Lblregaextra->font());
    // The label is fixed at 250 pixels, so a piece of the path may take up to 242 and leaves a
    // little room at the edge.
    const int ancho = Lblregaextra->width() - 8;
    QString partida, tramo;
    for (const QChar c : ruta) {
        if (medida.horizontalAdvance(tramo + c) > ancho) {
            // U+200B is a zero-width space: it shows nothing but gives word wrap a place to break,
            // here inside a name too long for one line.
            partida += tramo + QChar(0x200B);
            tramo.clear();
        }
        tramo += c;
        if (c == QDir::separator() || c == QLatin1Char(' ')) {
            // A separator needs a break added after it, while a space already is one.
            // "C:\Envios\a.csv" becomes "C:\", "Envios\" and "a.csv", with a zero-width space at
            // each of the two joins.
            partida += tramo + (c == QDir::separator() ? QString(QChar(0x200B)) : QString());
            tramo.clear();
        }
    }
    partida += tramo;
    // The path is added below the text of the last progress call, so the unit count stays visible.
    Lblregaextra->setText(Lblregaextra->text() + QStringLiteral("\r\n  Archivo: ") + partida);
    // The tooltip gets the path without the zero-width spaces.
    Lblregaextra->setToolTip(ruta);
    // Pending layout work is done now, because the next step subtracts the label's current height.
    if (QLayout *l = layout())
        l->activate();
    // This is the height the wrapped text needs less the height the label has. If it needs 90 and
    // has 60, a window of 239 grows to 269; a negative difference counts as 0, so a short text
    // adds nothing.
    const int falta = Lblregaextra->heightForWidth(Lblregaextra->width()) - Lblregaextra->height();
    int alto = height() + qMax(0, falta);
    if (const QScreen *pantalla = screen())
        alto = qMin(alto, pantalla->availableGeometry().height());
    setFixedHeight(alto);
}
