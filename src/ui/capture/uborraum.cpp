/*
 * Lets a clerk pick a jurisdiction, month, year and vaccine type, lists the matching rows in a
 * read-only grid and deletes the current one on F3. The filter button runs the list query,
 * remembers which vaccine type the rows came from and keeps their versions aside by key. F3
 * reaches the deletion through the event filter; it acts only while the chosen type is still the
 * listed one, and hands the row's key and version to the workflow that produced the list. That
 * list has to end before the deletion starts, so what is needed from the row is copied out first.
 */
#include "ui/capture/uborraum.h"

#include "core/model/almacenunidades.h"
#include "core/model/catalogos.h"
#include "core/platform/configuracion.h"
#include "core/platform/fallo.h"
#include "ui/capture/ucontrolescaptura.h"
#include "ui/capture/uestilo.h"
#include "ui/kit/umensajes.h"
#include "ui/kit/uoperaciones.h"
#include "ui/kit/upopup.h"
#include "ui/kit/uradiogrupo.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSqlError>
#include <QSqlQueryModel>
#include <QSqlRecord>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace
{

void pintaAzul(QWidget *w)
{
    // A child widget does not paint its Window colour by itself; without this the palette set
    // below would change only the text.
    w->setAutoFillBackground(true);
    QPalette pal = w->palette();
    pal.setColor(QPalette::Window, QColor(43, 87, 154));
    pal.setColor(QPalette::WindowText, Qt::white);
    w->setPalette(pal);
}

// "¿Esta seguro...?", then the unit-month to delete (its key and the unit's
// name, when the catalogue has it), then "Verifique!! ".
QString preguntaBorrado(FlujoCaptura &flujo, const QSqlRecord &fila)
{
    const QString id = fila.value(QStringLiteral("ID_UNIDAD")).toString();
    // Falls back to the bare key when the catalogue lacks the unit or holds no name for it, so the
    // question still says what would be deleted.
    QString unidad = id;
    const UnidadCatalogo u = flujo.unidad(fila.value(QStringLiteral("CLUES")).toString());
    if (u.existe && !u.nombre.isEmpty())
        unidad += QStringLiteral(" - ") + u.nombre;
    return QStringLiteral("¿Esta seguro de borrar los datos de la Unidad?\n") + unidad +
           QStringLiteral("\nVerifique!! ");
}

} // namespace

// Both workflows are made up front on the same store and catalogue, so changing the vaccine type
// only changes which one flujo() returns.
TFrmBorraUM::TFrmBorraUM(AlmacenUnidades &almacen, TMDcat &catalogos, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      m_biologicos(almacen, catalogos, Tabla::biologicos()),
      m_influenza(almacen, catalogos, Tabla::influenza())
{
    setObjectName(QStringLiteral("FrmBorraUM"));
    setWindowTitle(QStringLiteral("Borra UM"));
    setFixedSize(850, 552);

    LblTitulo = new QLabel(QStringLiteral("Datos de captura de Vacunación"), this);
    LblTitulo->setObjectName(QStringLiteral("LblTitulo"));
    LblTitulo->setFixedHeight(32);
    LblTitulo->setAlignment(Qt::AlignCenter);
    pintaAzul(LblTitulo);
    BCBtnSalir = Estilo::rotulaBanda(LblTitulo);

    Pnl_Encabezado = new QFrame(this);
    Pnl_Encabezado->setObjectName(QStringLiteral("Pnl_Encabezado"));
    Pnl_Encabezado->setFixedHeight(66);
    LblJuris = new QLabel(QStringLiteral("Jurisdicción Sanitaria"), Pnl_Encabezado);
    LblJuris->setObjectName(QStringLiteral("LblJuris"));
    CbNumJuris = new QComboBox(Pnl_Encabezado);
    CbNumJuris->setObjectName(QStringLiteral("CbNumJuris"));
    CbNumJuris->setMaxVisibleItems(10);
    CbNumJuris->setMinimumWidth(180);
    LblMes = new QLabel(QStringLiteral("Mes"), Pnl_Encabezado);
    LblMes->setObjectName(QStringLiteral("LblMes"));
    CbMes = new QComboBox(Pnl_Encabezado);
    CbMes->setObjectName(QStringLiteral("CbMes"));
    CbMes->setMaxVisibleItems(12);
    CbMes->setMinimumWidth(130);
    LblAnio = new QLabel(QStringLiteral("Año"), Pnl_Encabezado);
    LblAnio->setObjectName(QStringLiteral("LblAnio"));
    CbAnio = new QComboBox(Pnl_Encabezado);
    CbAnio->setObjectName(QStringLiteral("CbAnio"));
    CbAnio->addItems(Configuracion::anios());
    // Adding items to an empty combo selects the first one; -1 undoes that, so the year has to be
    // chosen and BCButtonFiltrarClick can tell when it was not.
    CbAnio->setCurrentIndex(-1);
    CbAnio->setMinimumWidth(80);
    LblJuris->setBuddy(CbNumJuris);
    LblMes->setBuddy(CbMes);
    LblAnio->setBuddy(CbAnio);

    RadioGroupVacuna = new QGroupBox(QStringLiteral("Tipo de Vacuna"), Pnl_Encabezado);
    RadioGroupVacuna->setObjectName(QStringLiteral("RadioGroupVacuna"));
    QFont grupoNegrita = RadioGroupVacuna->font();
    grupoNegrita.setBold(true);
    RadioGroupVacuna->setFont(grupoNegrita);
    grupoVacuna = new QButtonGroup(this);
    auto *opciones = new QHBoxLayout(RadioGroupVacuna);
    opciones->setContentsMargins(8, 2, 8, 2);
    const QStringList tipos = {QStringLiteral("Biologicos"), QStringLiteral("Anti-influenza")};
    for (int i = 0; i < tipos.size(); ++i) {
        auto *r = new QRadioButton(tipos.at(i), RadioGroupVacuna);
        // The button's id is its position: 0 for "Biologicos", 1 for "Anti-influenza". itemIndex()
        // returns this id and flujo() takes it, so the order of the texts matters.
        grupoVacuna->addButton(r, i);
        opciones->addWidget(r);
        // A double click on an option goes to the radio button and not to the box around it, so
        // each of them needs the filter too.
        r->installEventFilter(this);
    }
    RadioGroupVacuna->installEventFilter(this);

    BCButtonFiltrar = new QPushButton(QStringLiteral("Filtrar"), Pnl_Encabezado);
    BCButtonFiltrar->setObjectName(QStringLiteral("BCButtonFiltrar"));
    BCButtonFiltrar->setMinimumSize(90, 34);
    // Push buttons in a dialog are auto-default: without this, Enter in one of the selectors would
    // run the query.
    BCButtonFiltrar->setAutoDefault(false);
    Estilo::pintaDegradado(BCButtonFiltrar);

    auto *filtro = new QGridLayout(Pnl_Encabezado);
    filtro->setContentsMargins(10, 4, 10, 4);
    filtro->setVerticalSpacing(2);
    filtro->addWidget(LblJuris, 0, 0);
    filtro->addWidget(CbNumJuris, 1, 0);
    filtro->addWidget(LblMes, 0, 1);
    filtro->addWidget(CbMes, 1, 1);
    filtro->addWidget(LblAnio, 0, 2);
    filtro->addWidget(CbAnio, 1, 2);
    filtro->addWidget(RadioGroupVacuna, 0, 3, 2, 1);
    filtro->addWidget(BCButtonFiltrar, 0, 4, 2, 1, Qt::AlignVCenter);
    // The empty sixth column takes the spare width and keeps the filters together on the left.
    filtro->setColumnStretch(5, 1);

    DS = new QSqlQueryModel(this);
    DS->setObjectName(QStringLiteral("DS"));
    DBGrid1 = new QTableView(this);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->setModel(DS);
    DBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    DBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGrid1->horizontalHeader()->setSectionsMovable(true);
    DBGrid1->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    DBGrid1->verticalHeader()->setDefaultSectionSize(DBGrid1->fontMetrics().height() + 6);
    DBGrid1->installEventFilter(this);

    LblStatusBar = new QFrame(this);
    LblStatusBar->setObjectName(QStringLiteral("LblStatusBar"));
    pintaAzul(LblStatusBar);
    lblReg = new QLabel(QStringLiteral("."), LblStatusBar);
    lblReg->setObjectName(QStringLiteral("lblReg"));
    lblReg1 = new QLabel(QStringLiteral("Seleccione la unidad y presione la tecla F3 para borrar"),
                         LblStatusBar);
    lblReg1->setObjectName(QStringLiteral("lblReg1"));
    auto *estado = new QHBoxLayout(LblStatusBar);
    estado->setContentsMargins(8, 1, 8, 1);
    estado->addWidget(lblReg);
    estado->addStretch();
    estado->addWidget(lblReg1);

    PopupNotifier1 = new TPopupNotifier(this);
    Timer1 = creaTimerPopup(this, PopupNotifier1);

    auto *columna = new QVBoxLayout(this);
    columna->setContentsMargins(0, 0, 0, 0);
    columna->setSpacing(0);
    columna->addWidget(LblTitulo);
    columna->addWidget(Pnl_Encabezado);
    columna->addWidget(DBGrid1, 1);
    columna->addWidget(LblStatusBar);

    conecta(BCButtonFiltrar, &QPushButton::clicked, this, &TFrmBorraUM::BCButtonFiltrarClick);
    connect(BCBtnSalir, &QToolButton::clicked, this, [this] { BCBtnSalirClick(); });

    protege([this] { FormCreate(); });
    // The band's close button comes first in the window; the clerk starts
    // with the jurisdiction, and Space must not close the window.
    CbNumJuris->setFocus();
}

TFrmBorraUM::~TFrmBorraUM()
{
    // Covers a window destroyed without a close event. DS is a child object and still exists here,
    // and clearing it a second time does nothing more.
    FormClose();
}

void TFrmBorraUM::FormCreate()
{
    // Jurisdictions and months are read through the routine vaccines' workflow and serve for
    // influenza as well; they are not reloaded when the type changes.
    LlenaCombo(m_biologicos.jurisdicciones(), CbNumJuris);
    LlenaCombo(m_biologicos.meses(), CbMes);
}

FlujoCaptura &TFrmBorraUM::flujo(int tipo)
{
    // Whatever does not map to the influenza table gets the routine vaccines' workflow, so callers
    // check for -1 (no type chosen) beforehand.
    return Tabla::deTipoVacuna(tipo) == Tabla::influenza() ? m_influenza : m_biologicos;
}

void TFrmBorraUM::FormClose()
{
    // Ends the list's result, and with it the transaction it keeps open.
    DS->clear();
}

void TFrmBorraUM::closeEvent(QCloseEvent *e)
{
    // The result is released as soon as the window closes, even if the object lives on for a
    // while.
    FormClose();
    QDialog::closeEvent(e);
}

int TFrmBorraUM::itemIndex() const
{
    return grupoVacuna->checkedId();
}

void TFrmBorraUM::setItemIndex(int indice)
{
    // Callers here pass -1 to leave no type chosen, a state that the filter refuses and the
    // deletion ignores.
    fijaIndice(grupoVacuna, indice);
}

// The leading :: in the body reaches the free function; without it the name would find this
// one-argument member and the call would not compile.
void TFrmBorraUM::Tips(const QString &mensaje)
{
    ::Tips(PopupNotifier1, mensaje);
}

void TFrmBorraUM::BCButtonFiltrarClick()
{
    // Only the first missing choice is reported, in the order of the controls: with a jurisdiction
    // but neither month nor year, the notice is about the month.
    QString falta;
    if (CbNumJuris->currentIndex() < 0)
        falta = QStringLiteral("Debe seleccionar una Jurisdicción");
    else if (CbMes->currentIndex() < 0)
        falta = QStringLiteral("Debe seleccionar un mes");
    else if (CbAnio->currentIndex() < 0)
        falta = QStringLiteral("Debe seleccionar un año");
    else if (itemIndex() < 0)
        falta = QStringLiteral("No ha seleccionado el tipo de Vacuna");
    if (!falta.isEmpty()) {
        Tips(falta);
        return;
    }
    // Cleared before the query, so that an empty or failed list does not keep the count of the
    // previous one.
    lblReg->clear();
    m_claveJuris = claveElegida(CbNumJuris);
    m_claveMes = claveElegida(CbMes);
    const int tipo = itemIndex();
    DS->setQuery(flujo(tipo).lista(m_claveJuris, m_claveMes, CbAnio->currentText()));
    // The rows belong to this type whatever the clerk picks afterwards; BorraUnidaMedica compares
    // it with the current choice before it deletes.
    m_tipoMostrado = tipo;
    // The model may load its rows in batches and rowCount() tells only those loaded so far.
    // Fetching to the end makes the count shown, and the versions gathered below, cover the whole
    // list.
    while (DS->canFetchMore())
        DS->fetchMore();
    // The model takes a failed fetch for the end of the rows; a half list
    // must not pass for the whole one.
    if (const QSqlError e = DS->query().lastError(); e.isValid()) {
        // The error was copied into e first, because clearing the model drops the query it came
        // from.
        DS->clear();
        throw Fallo(e);
    }
    // The version only guards the deletion: kept aside, not shown.
    m_versiones.clear();
    const int version = DS->record().indexOf(QStringLiteral("VERSION_FILA"));
    if (version >= 0) {
        // Read while the column is still in the model: once removeColumn hides it, its position no
        // longer leads to the version.
        for (int f = 0; f < DS->rowCount(); ++f) {
            const QSqlRecord r = DS->record(f);
            m_versiones.insert(r.value(QStringLiteral("ID_UNIDAD")).toString(),
                               r.value(version).toLongLong());
        }
        DS->removeColumn(version);
    }
    DBGrid1->resizeColumnsToContents();
    const int filas = DS->rowCount();
    if (filas == 0) {
        // The choices stay as they are, so the clerk can change one of them and filter again.
        mensajes().informa(QStringLiteral("No hay registros que cargar"));
        return;
    }
    // Gives F3 a current row at once, without a click in the grid.
    DBGrid1->selectRow(0);
    lblReg->setText(QStringLiteral("Unidades Capturadas ") + QString::number(filas));
}

void TFrmBorraUM::DBGrid1KeyDown(int tecla)
{
    if (tecla == Qt::Key_F3)
        BorraUnidaMedica();
}

void TFrmBorraUM::BorraUnidaMedica()
{
    // With no current cell the first row is taken; the check of rowCount() below keeps this from
    // being used on an empty list.
    const int fila = DBGrid1->currentIndex().isValid() ? DBGrid1->currentIndex().row() : 0;
    // Only rows of the type still chosen are deleted; anything else just
    // clears the choices.
    if (DS->rowCount() > 0 && itemIndex() >= 0 && itemIndex() == m_tipoMostrado) {
        // The record, key and version are copies, needed after DS is cleared further down.
        const QSqlRecord registro = DS->record(fila);
        const QString id = registro.value(QStringLiteral("ID_UNIDAD")).toString();
        // The version as listed, not read afresh, lets the store notice a change made in between.
        // A key without an entry would give 0.
        const qint64 version = m_versiones.value(id);
        FlujoCaptura &f = flujo(m_tipoMostrado);
        // The question names the unit-month, and a hurried Enter answers No.
        if (mensajes().preguntaQueBorra(preguntaBorrado(f, registro), QStringLiteral("VIRKO"))) {
            // The list's result ends first: it keeps a transaction open.
            DS->clear();
            AlmacenUnidades::Resultado r;
            try {
                // The workflow comes from the listed type, so the key is looked for in the table
                // it was read from.
                r = f.borra(id, version);
            } catch (const Fallo &e) {
                // A failure with an explanation becomes a notice and the choices are cleared; one
                // without text goes on to the caller.
                const QString texto = ControlesCaptura::explica(e);
                if (texto.isEmpty())
                    throw;
                mensajes().informa(texto);
                limpiaEleccion();
                return;
            }
            // Three outcomes: deleted, kept because its version changed, or nothing deleted
            // because the row had already gone.
            if (r == AlmacenUnidades::Resultado::Hecho)
                mensajes().informa(QStringLiteral("Se ha borrado los datos de la Unidad .....\n") +
                                   id);
            else if (r == AlmacenUnidades::Resultado::ModificadaPorOtro)
                // Changed by another clerk since it was listed: kept.
                mensajes().informa(ControlesCaptura::modificadaPorOtro());
            else
                mensajes().informa(
                    QStringLiteral(
                        "No se borró nada: los datos de la Unidad ya no existen .....\n") +
                    id);
        }
    }
    // Also reached after a "No" and when the type no longer matches. After a "No" the rows stay in
    // the grid, but with no type chosen another F3 fails the check above and deletes nothing.
    limpiaEleccion();
}

// Leaves the grid and m_tipoMostrado alone; only the choices and the count of units go.
void TFrmBorraUM::limpiaEleccion()
{
    CbNumJuris->setCurrentIndex(-1);
    CbMes->setCurrentIndex(-1);
    CbAnio->setCurrentIndex(-1);
    setItemIndex(-1);
    lblReg->clear();
}

void TFrmBorraUM::RadioGroupVacunaDblClick()
{
    // A click can choose a radio button but not release it, so the double click is the way back to
    // no type.
    setItemIndex(-1);
}

void TFrmBorraUM::BCBtnSalirClick()
{
    close();
}

bool TFrmBorraUM::eventFilter(QObject *objeto, QEvent *evento)
{
    // F3 is consumed here; other keys go on to the grid, so the arrows still move through the
    // rows.
    if (objeto == DBGrid1 && evento->type() == QEvent::KeyPress) {
        const int tecla = static_cast<QKeyEvent *>(evento)->key();
        if (tecla == Qt::Key_F3) {
            protege([this, tecla] { DBGrid1KeyDown(tecla); });
            return true;
        }
    } else if (evento->type() == QEvent::MouseButtonDblClick &&
               (objeto == RadioGroupVacuna ||
                grupoVacuna->buttons().contains(qobject_cast<QAbstractButton *>(objeto)))) {
        // Consumed as well: passed on, a radio button would take the double click for another
        // press, and its release would choose the type again.
        RadioGroupVacunaDblClick();
        return true;
    }
    return QDialog::eventFilter(objeto, evento);
}
