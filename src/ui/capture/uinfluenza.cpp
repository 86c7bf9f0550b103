/*
 * Captures the influenza counts of a health unit for one month, as a new row or as a correction of
 * a stored one. The four selectors name the unit-month, the fields hold its counts, and m_flujo
 * checks, reads and writes them. ImageBuscarUnidad loads a row and switches m_modo to Modificar;
 * saving the correction or cancelling goes back to Nuevo, and each save button writes only in its
 * own mode. Texts the window itself puts in the fields go through llena, so that they are not
 * taken for typing and are reviewed once. A change of selector or a way out first asks m_cambios
 * about unsaved counts.
 */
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

const QString kNuevo = QStringLiteral("Nuevo");
const QString kModificar = QStringLiteral("Modificar");

} // namespace

// instalaMarcas comes last: it needs the fields to exist, and its connections to the selectors are
// made after FormCreate has filled the lists, so that filling does not ask for reviews through
// them.
TFrmInfluenza::TFrmInfluenza(AlmacenUnidades &almacen, TMDcat &catalogos, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint),
      m_flujo(almacen, catalogos, Tabla::influenza()),
      m_historial(new HistorialCaptura(this, almacen, Tabla::influenza()))
{
    construye();
    protege([this] { FormCreate(); });
    instalaMarcas();
}

void TFrmInfluenza::instalaMarcas()
{
    // Under the picture: the narrow button panel cut the variables' names.
    LblFueraDeLoHabitual = new QLabel(Historia);
    // The cast holds because HistoriaConteo gives itself a QVBoxLayout in its constructor.
    static_cast<QBoxLayout *>(Historia->layout())->addWidget(LblFueraDeLoHabitual);
    m_marcas = new MarcasHabituales(m_flujo, LblFueraDeLoHabitual, this);
    // The first field's colour without the focus is kept as the plain one for all the fields, to
    // return to when a mark goes away.
    m_fondo = m_campos.first()->ColorExit;
    const auto revisa = [this] { protege([this] { pideRevision(); }); };
    // One flag per field at the same index as in m_campos, true once the user has typed in it or a
    // stored row was loaded.
    m_tocados.assign(m_campos.size(), false);
    for (int i = 0; i < m_campos.size(); ++i)
        connect(m_campos.at(i), &QLineEdit::textChanged, this, [this, i] {
            // While llena is writing, the change is not the user's: it neither counts as unsaved
            // nor as touched.
            if (!m_propio) {
                m_cambios->marca();
                m_tocados[size_t(i)] = true;
            }
            protege([this] { pideRevision(); });
        });
    for (QComboBox *c : {CmbCLUES, CbBmeses, CbBanniocaptura})
        connect(c, &QComboBox::currentIndexChanged, this, revisa);
    // A field that takes the focus is drawn; nothing is read for it.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *ahora) {
        // Another widget, or none, casts to null and gives -1, so the picture keeps the last field
        // when the focus goes to a button or a selector.
        const int i = int(m_campos.indexOf(qobject_cast<TTxt *>(ahora)));
        if (i >= 0 && i != m_campoHistoria) {
            m_campoHistoria = i;
            protege([this] { muestraHistoria(); });
        }
    });
    connect(Historia->ChkHistoria, &QCheckBox::toggled, this,
            [this] { protege([this] { muestraHistoria(); }); });
    connect(m_marcas, &MarcasHabituales::primeraPedida, this, [this](int posicion) {
        // The page is turned first, since a field on a hidden page cannot show the focus it is
        // given.
        PageControl->setCurrentIndex(Diccionario::influenza().at(posicion).pagina);
        m_campos.at(posicion)->setFocus();
    });
    Historia->limpia();
}

// Draws the series m_marcas holds for the last field that had the focus. It must run after revisa
// when counts or selectors change, which is why revisaHabitual ends with it.
void TFrmInfluenza::muestraHistoria()
{
    // Nothing is drawn while hidden; ticking the box comes back here and brings the picture up to
    // date.
    if (!Historia->visible())
        return;
    if (!m_marcas->elegida()) {
        Historia->limpia();
        return;
    }
    const auto &v = Diccionario::influenza().at(m_campoHistoria);
    // The code goes first and a space follows it because HistoriaConteo::pon cuts the title at the
    // first space to name the picture's file.
    Historia->pon(v.codigo + QStringLiteral(" ") + v.renglon + QStringLiteral(", ") + v.columna,
                  ControlesCaptura::claveMes(CbBmeses), CbBanniocaptura->currentText(),
                  m_marcas->serie(m_campoHistoria));
}

// A warning only: the counts are saved as they are, flagged or not. The
// field's colour without the focus is the tint, so leaving it keeps it.
void TFrmInfluenza::revisaHabitual()
{
    // The texts go in field order, so the numbers revisa gives back are positions in m_campos.
    QStringList conteos;
    for (TTxt *t : m_campos)
        conteos << t->text();
    // Until unit, month and year are all chosen, the unit is passed as an empty text.
    const bool elegida = ControlesCaptura::eligio(CmbCLUES) && ControlesCaptura::eligio(CbBmeses) &&
                         ControlesCaptura::eligio(CbBanniocaptura);
    const std::vector<int> marcados = m_marcas->revisa(
        elegida ? CmbCLUES->currentText() : QString(), ControlesCaptura::claveMes(CbBmeses),
        CbBanniocaptura->currentText(), conteos, m_tocados);
    // A flag for every field, not just the marked ones, so that the loop below also takes the tint
    // off those that are no longer marked.
    std::vector<bool> marca(m_campos.size(), false);
    for (int v : marcados)
        marca[v] = true;
    for (int i = 0; i < m_campos.size(); ++i) {
        TTxt *t = m_campos.at(i);
        const QColor fondo = marca[i] ? MarcasHabituales::color() : m_fondo;
        const QString &codigo = Diccionario::influenza().at(i).codigo;
        const QString porque = marca[i] ? codigo + QStringLiteral(": ") + m_marcas->motivo(i) : codigo;
        // Done before the colour test: a field can stay marked while the reason changes.
        if (t->toolTip() != porque)
            t->setToolTip(porque);
        if (t->ColorExit == fondo)
            continue;
        t->ColorExit = fondo;
        // The field with the focus keeps its present colour; the new ColorExit shows when it is
        // left.
        if (!t->hasFocus())
            pintaFondo(t, fondo);
    }
    muestraHistoria();
}

// Reviews at once, or only notes that a review is due while llena is writing. Before instalaMarcas
// has made m_marcas there is nothing to review with.
void TFrmInfluenza::pideRevision()
{
    if (!m_marcas)
        return;
    if (m_propio) {
        m_revisionPendiente = true;
        return;
    }
    m_revisionPendiente = false;
    revisaHabitual();
}

// Runs `f` as the window's own writing, then takes the result as the state without unsaved changes
// and reviews it once instead of once per field. `cargados` becomes the touched flag of every
// field: true for a stored row, false for emptied ones.
template <typename F> void TFrmInfluenza::llena(F &&f, bool cargados)
{
    {
        // The inner block ends before the review: with m_propio still true, pideRevision would
        // only postpone it. The rollback also restores the flag if `f` throws.
        const QScopedValueRollback propio(m_propio, true);
        f();
    }
    std::fill(m_tocados.begin(), m_tocados.end(), cargados);
    m_cambios->limpia();
    m_revisionPendiente = true;
    pideRevision();
}

// Starts on a new row; Modificar and Cancelar stay hidden until ImageBuscarUnidad loads one.
void TFrmInfluenza::FormCreate()
{
    CbBanniocaptura->setCurrentIndex(-1);
    ponModo(kNuevo);
    BCButtonModificar->hide();
    BCButtonCancelar->hide();
    PageControl->setCurrentIndex(0);
    CbBnumJuris->setFocus();
    LlenaCombo(m_flujo.jurisdicciones(), CbBnumJuris);
    LlenaCombo(m_flujo.meses(), CbBmeses);
}

// posicion counts from 1 and gives 0 for an unknown code: position 3 is m_campos.at(2), and 0
// becomes a null pointer the caller must check.
TTxt *TFrmInfluenza::campo(const QString &codigo) const
{
    const int p = Diccionario::posicion(Diccionario::Conjunto::Influenza, codigo);
    return p ? m_campos.at(p - 1) : nullptr;
}

void TFrmInfluenza::Tips(const QString &mensaje)
{
    ::Tips(PopupNotifier1, mensaje);
}

void TFrmInfluenza::solonum()
{
    Tips(QStringLiteral("Solo se permiten números"));
}

void TFrmInfluenza::ponModo(const QString &modo)
{
    // Outside a correction no row is loaded, so its history is forgotten. ImageBuscarUnidad calls
    // cargada just before switching to kModificar, which leaves it in place.
    if (modo != kModificar)
        m_historial->olvida();
    // The cut at ten characters leaves both modes whole, "Modificar" having nine, so comparing
    // m_modo with the constants still works.
    m_modo = modo.left(10);
    panelEstado[0]->setText(m_modo);
}

void TFrmInfluenza::habilitaSelectores(bool si)
{
    ControlesCaptura::habilita(selectores(), si);
}

ControlesCaptura::Selectores TFrmInfluenza::selectores() const
{
    return {CbBnumJuris, CmbCLUES, CbBmeses, CbBanniocaptura};
}

bool TFrmInfluenza::sinGuardar() const
{
    return m_cambios->hay();
}

// Called after a selector has changed. False means the user stays with the old unit-month, and the
// caller must do nothing more; after true the caller calls recuerda, so that the new choice is the
// one to go back to.
bool TFrmInfluenza::saleDeLaUnidad()
{
    switch (m_cambios->cambiaSeleccion()) {
    case CambiosSinGuardar::Cambio::Queda:
        cluesEscrita(); // the unit labels of the choice put back
        return false;
    case CambiosSinGuardar::Cambio::Descarta:
        // Counts typed for the unit-month being left must not remain to be saved under the new
        // one.
        limpiaCampos();
        break;
    case CambiosSinGuardar::Cambio::Sigue:
        break;
    }
    return true;
}

// Empties the counts alone and leaves the selectors, where the user has just made a choice;
// limpiaTodo clears those too.
void TFrmInfluenza::limpiaCampos()
{
    llena(
        [this] {
            for (TTxt *t : m_campos)
                t->clear();
        },
        false);
}

void TFrmInfluenza::CbBnumJurisSelect()
{
    if (!saleDeLaUnidad())
        return;
    // The unit list is replaced before recuerda, so that what is remembered is the choice as it
    // now stands on screen.
    m_claveJuris = ControlesCaptura::llenaClues(m_flujo, CbBnumJuris, CmbCLUES);
    m_cambios->recuerda();
}

void TFrmInfluenza::CmbCLUESSelect()
{
    if (!saleDeLaUnidad())
        return;
    // The unit found is kept for datos and for putting the labels back in cluesEscrita. One that
    // does not exist is only announced here.
    m_unidad = ControlesCaptura::muestraUnidad(m_flujo, CmbCLUES, LblNomUnidad, LblMunicipio,
                                               QStringLiteral("."), QStringLiteral("."));
    m_cambios->recuerda();
    if (!m_unidad.existe)
        Tips(ControlesCaptura::cluesInexistente());
}

void TFrmInfluenza::CbBmesesSelect()
{
    // April to September are outside the vaccination season. Refused first,
    // so that the question is about the month left, and "No" brings it back.
    if (CbBmeses->currentIndex() >= 0 &&
        !Mes::deClave(ControlesCaptura::claveMes(CbBmeses)).enTemporada()) {
        // With August picked, the selector goes back to no choice and the message is shown; the
        // question about unsaved counts still follows, since the month has changed either way.
        CbBmeses->setCurrentIndex(-1);
        Tips(QStringLiteral("Mes no permitido.... para vacuna influenza"));
    }
    if (saleDeLaUnidad())
        m_cambios->recuerda();
}

void TFrmInfluenza::CbBanniocapturaSelect()
{
    if (saleDeLaUnidad())
        m_cambios->recuerda();
}

// Works from the unit kept in m_unidad without going through m_flujo, so it also serves to restore
// the labels after a refused change.
void TFrmInfluenza::cluesEscrita()
{
    ControlesCaptura::muestraEscrita(CmbCLUES, m_unidad, LblNomUnidad, LblMunicipio,
                                     QStringLiteral("."), QStringLiteral("."));
}

bool TFrmInfluenza::revisaSeleccion()
{
    const QString falta =
        ControlesCaptura::falta(selectores(), QStringLiteral("Debe seleccionar un mes"));
    if (falta.isEmpty())
        return true;
    Tips(falta);
    return false;
}

// Reads the selectors as they stand, so revisaSeleccion must have passed before.
QString TFrmInfluenza::idUnidad() const
{
    const QString clave = ControlesCaptura::claveMes(CbBmeses);
    return Filas::idUnidad(CmbCLUES->currentText(), clave, CbBanniocaptura->currentText());
}

// The counts follow the order of m_campos, which lets hecho use the position in a refusal to find
// the field. m_version is the one read with the loaded row.
CapturaUnidad::Datos TFrmInfluenza::datos() const
{
    QStringList conteos;
    for (TTxt *t : m_campos)
        conteos << TextoOCero(t); // stored as typed: no trimming, no conversion
    return ControlesCaptura::datos(selectores(), ControlesCaptura::claveMes(CbBmeses), m_unidad,
                                   conteos, m_version);
}

// Turns a reply into what the user sees and returns true only for Hecho; on false the callers stop
// and leave the screen as it is. `textos` carries the caller's own wording for some refusals.
bool TFrmInfluenza::hecho(const CapturaUnidad::Respuesta &r,
                          const ControlesCaptura::Rechazos &textos)
{
    using R = CapturaUnidad::Resultado;
    if (r.resultado == R::ConteoNoValido) {
        // The SINBA file would carry it as it stands: the field is shown
        // and named, and nothing is written.
        const auto &v = Diccionario::influenza().at(r.conteo);
        PageControl->setCurrentIndex(v.pagina);
        m_campos.at(r.conteo)->setFocus();
        // The row title is laid out for the screen: "Primera\ndosis." would read "Primera dosis"
        // inside the message, with the line break made a space and the final point dropped.
        QString renglon =
            QString(v.renglon).replace(QLatin1Char('\n'), QLatin1Char(' ')).simplified();
        if (renglon.endsWith(QLatin1Char('.')))
            renglon.chop(1);
        Tips(QStringLiteral("La cantidad de %1 (%2, %3) no es válida: escriba solo dígitos, con un "
                            "punto entre ellos si lleva decimales (por ejemplo 12 o 1.5)")
                 .arg(v.codigo, renglon, v.columna));
    } else if (r.resultado == R::Duplicada) {
        // A duplicate is told in a message that informa shows; the other refusals use the popup.
        mensajes().informa(ControlesCaptura::rechazo(r, textos));
    } else if (r.resultado != R::Hecho) {
        Tips(ControlesCaptura::rechazo(r, textos));
    }
    return r.resultado == R::Hecho;
}

TFrmInfluenza::~TFrmInfluenza() = default;

// Loads the stored row of the chosen unit-month for correction. Everything that can stop it comes
// first: an incomplete choice, a failed read, a missing row, either question answered no. Only
// then are the buttons and fields changed.
void TFrmInfluenza::ImageBuscarUnidad()
{
    PageControl->setCurrentIndex(0);
    if (!revisaSeleccion())
        return;
    const QString id = idUnidad();
    // leeOExplica returns false when the read fails, having explained it; true with this left
    // empty means there is no such row.
    std::optional<Filas::Guardada> guardados;
    if (!ControlesCaptura::leeOExplica(m_flujo, id, guardados,
                                       [this](const QString &texto) { Tips(texto); }))
        return;
    if (!guardados) {
        Tips(QStringLiteral("Los datos de la unidad no existe"));
        return;
    }
    if (!mensajes().confirma(
            QStringLiteral("El registro existe, desea realizar alguna modificación?"))) {
        habilitaSelectores(true);
        ponModo(kNuevo);
        CbBnumJuris->setFocus();
        return;
    }
    // Asked before anything is replaced, so that refusing keeps the counts already typed.
    if (!m_cambios->dejaSalir())
        return;
    BCButtonCancelar->show();
    BCButtonModificar->show();
    BCButtonGrabar->hide();
    // datos takes the unit-month from the selectors, so they stay locked while the row is
    // corrected; otherwise the correction could go to another unit-month.
    habilitaSelectores(false);
    // The stored counts come in field order and there must be one for each field.
    llena(
        [&] {
            for (int i = 0; i < m_campos.size(); ++i)
                m_campos.at(i)->setText(guardados->conteos.at(i));
        },
        true);
    m_version = guardados->version;
    m_historial->cargada(id);
    ponModo(kModificar);
    m_campos.first()->setFocus();
}

// The selectors are cleared inside llena as well, so their signals lead to one review at the end
// rather than one each.
void TFrmInfluenza::limpiaTodo()
{
    llena(
        [this] {
            LimpiaControles(this);
            CbBanniocaptura->setCurrentIndex(0);
        },
        false);
    LblNomUnidad->setText(QStringLiteral("."));
    LblMunicipio->setText(QStringLiteral("."));
}

void TFrmInfluenza::BCButtonGrabarClick()
{
    if (!revisaSeleccion())
        return;
    const CapturaUnidad::Datos d = datos();
    if (!hecho(m_flujo.revisa(d), {}))
        return;
    const QString existe =
        QStringLiteral("Existe datos en la unidad....Si desea modificar, cargue los datos");
    // A row loaded for a correction is written with Modificar.
    if (m_modo != kNuevo) {
        // In a correction this button writes nothing; it looks the row up and, if it is there,
        // points the user to loading it.
        std::optional<Filas::Guardada> guardada;
        if (ControlesCaptura::leeOExplica(m_flujo, d.idUnidad(), guardada,
                                          [this](const QString &texto) { Tips(texto); }) &&
            guardada)
            mensajes().informa(existe);
        return;
    }
    // What was typed stays on screen after any refusal, to be saved again; a
    // unit-month already stored is told by the insert itself.
    const QString otraVez = QStringLiteral("Error al grabar...intente otra vez");
    const CapturaUnidad::Respuesta r = m_flujo.guarda(d);
    if (!hecho(r, {.duplicada = existe, .error = otraVez}))
        return;
    // Saved as typed; the label says when the season's doses no longer agree.
    Tips(QStringLiteral("Se ha guardado la Consulta...."));
    limpiaTodo();
    CbBnumJuris->setFocus();
    // Set after limpiaTodo, whose review works on the same label and could replace the notice.
    LblFueraDeLoHabitual->setText(r.aviso);
}

void TFrmInfluenza::BCButtonModificarClick()
{
    // Only a loaded row is written back; otherwise nothing is written and
    // what is on screen stays.
    if (m_modo != kModificar)
        return;
    const QString otraVez = QStringLiteral("Error al grabar...intente otra vez");
    const CapturaUnidad::Respuesta r = m_flujo.modifica(datos());
    // A row deleted in the meantime is told with the same words as a failed write, and the
    // correction stays on screen.
    if (!hecho(r, {.borrada = otraVez, .error = otraVez}))
        return;
    Tips(QStringLiteral("Se ha guardado los cambios...."));
    ponModo(kNuevo);
    BCButtonCancelar->hide();
    BCButtonModificar->hide();
    BCButtonGrabar->show();
    // The selectors are enabled before the focus goes to the first of them, as a disabled widget
    // does not take it.
    habilitaSelectores(true);
    CbBnumJuris->setFocus();
    limpiaTodo();
    LblFueraDeLoHabitual->setText(r.aviso);
}

// Leaves the correction without writing: the fields are emptied through llena, so nothing counts
// as unsaved, and ponModo forgets the loaded row's history.
void TFrmInfluenza::BCButtonCancelarClick()
{
    llena([this] { LimpiaControles(this); }, false);
    BCButtonCancelar->hide();
    BCButtonModificar->hide();
    BCButtonGrabar->show();
    LblNomUnidad->setText(QStringLiteral("."));
    LblMunicipio->setText(QStringLiteral("."));
    ponModo(kNuevo);
    habilitaSelectores(true);
    CbBnumJuris->setFocus();
}

void TFrmInfluenza::BCBtnSalirClick()
{
    // For a visible QDialog, close goes through reject, where the question about unsaved counts is
    // asked.
    close();
}

// When the user chooses to stay, the base method is not called and the dialog remains open.
void TFrmInfluenza::reject()
{
    if (m_cambios->dejaSalir())
        QDialog::reject();
}

// From a field, Tab and Enter go to the next field as the pages read, on to
// the other page when this one ends; elsewhere the tab order holds.
bool TFrmInfluenza::focusNextPrevChild(bool siguiente)
{
    QWidget *foco = focusWidget();
    const int i = m_orden.indexOf(qobject_cast<TTxt *>(foco));
    // On the first field going back gives -1, and on the last going forward gives m_orden.size();
    // both fall to the normal tab order. Without a focused widget `foco` is null and i is -1, so
    // the test on i must come before foco->isVisible().
    const int j = i + (siguiente ? 1 : -1);
    // Turning the page hides the focused field, and Qt moves the focus on
    // by itself meanwhile: that move is not the user's. Turning the page
    // back from here would leave the tab bar on one page and show the other.
    if (m_cambiandoPagina || i < 0 || !foco->isVisible() || j < 0 || j >= m_orden.size())
        return QDialog::focusNextPrevChild(siguiente);
    TTxt *t = m_orden.at(j);
    {
        // While this is true, the call Qt makes when the page is hidden takes the normal path
        // above instead of moving a second time.
        const QScopedValueRollback cambiando(m_cambiandoPagina, true);
        for (int p = 0; p < PageControl->count(); ++p)
            if (PageControl->widget(p)->isAncestorOf(t))
                PageControl->setCurrentIndex(p);
    }
    // Given after the page is turned, with the reason of a real Tab press, on which a QLineEdit
    // selects its text.
    t->setFocus(siguiente ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}

void TFrmInfluenza::keyPressEvent(QKeyEvent *e)
{
    switch (e->key()) {
    case Qt::Key_Return:
    // Handled here and not passed on, since QDialog would press its default button; focusNextChild
    // leads to focusNextPrevChild, so Enter moves as Tab does.
    case Qt::Key_Enter:
        focusNextChild();
        return;
    case Qt::Key_Escape:
        // Shown, not obeyed: Escape must not close the window over typed counts.
        protege([this] { Tips(QStringLiteral("Escape")); });
        return;
    case Qt::Key_F3:
        protege([] { mensajes().informa(QStringLiteral("Borra")); });
        return;
    default:
        QDialog::keyPressEvent(e);
    }
}
