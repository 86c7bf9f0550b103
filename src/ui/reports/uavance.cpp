/*
 * Shows how far the capture of a month has got in each unit of a jurisdiction, with summaries,
 * charts, a sortable list and a second table for closed units. A query fills m_resultado once, and
 * muestra() draws everything from it again whenever the type or the filter changes. The list is
 * seen through a sorting proxy, so a row on the screen has to pass through renglon() before its
 * data is used. A double-click opens the capture window on that unit and month, and the query runs
 * again when it closes. The export writes the rows in the order shown.
 */
#include "ui/reports/uavance.h"

#include "core/firebird/conexion.h"
#include "core/model/almacenunidades.h"
#include "core/model/catalogos.h"
#include "core/platform/archivos.h"
#include "core/platform/configuracion.h"
#include "core/platform/reloj.h"
#include "core/reports/exportaxls.h"
#include "core/reports/reportes.h"
#include "ui/capture/ucapturabiologico.h"
#include "ui/capture/uinfluenza.h"
#include "ui/kit/ucontroles.h"
#include "ui/kit/umensajes.h"
#include "ui/kit/uoperaciones.h"
#include "ui/reports/ucomunreportes.h"
#include "ui/reports/ugraficaavance.h"

#include <QAbstractTableModel>
#include <QCheckBox>
#include <QColor>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QSplitter>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

// The rows of the list: texts as the console prints them, values for sorting.
class ModeloAvance : public QAbstractTableModel
{
public:
    using QAbstractTableModel::QAbstractTableModel;

    // The columns depend on the type, so rows, type and columns change inside one reset; a view
    // that read between two of these assignments could ask for a column the new type does not
    // have.
    void pon(QList<AvanceCaptura::Renglon> renglones, AvanceCaptura::Tipo tipo)
    {
        beginResetModel();
        m_renglones = std::move(renglones);
        m_tipo = tipo;
        m_columnas = AvanceCaptura::columnas(tipo);
        endResetModel();
    }
    // The reference points into the model's own list and holds only until the next pon().
    const AvanceCaptura::Renglon &renglon(int fila) const { return m_renglones.at(fila); }
    AvanceCaptura::Columna columna(int c) const { return m_columnas.at(c); }

    int rowCount(const QModelIndex &padre = {}) const override
    {
        // The table is flat: a valid parent is a cell, and cells have no children.
        return padre.isValid() ? 0 : int(m_renglones.size());
    }
    int columnCount(const QModelIndex &padre = {}) const override
    {
        return padre.isValid() ? 0 : int(m_columnas.size());
    }
    QVariant data(const QModelIndex &i, int rol) const override
    {
        if (!i.isValid())
            return {};
        const AvanceCaptura::Renglon &r = m_renglones.at(i.row());
        const AvanceCaptura::Columna c = m_columnas.at(i.column());
        switch (rol) {
        case Qt::DisplayRole:
            return AvanceCaptura::texto(r, c, m_tipo);
        case Qt::ToolTipRole: // the name may be cut to keep every column in view
            return c == AvanceCaptura::Columna::Unidad || c == AvanceCaptura::Columna::Municipio
                       ? QVariant(AvanceCaptura::texto(r, c, m_tipo))
                       : QVariant();
        // The proxy sorts by this role, so it compares these values and not the printed texts;
        // kept as numbers, 9 comes before 10, which as text it would not.
        case Qt::UserRole:
            return AvanceCaptura::dato(r, c, m_tipo);
        case Qt::TextAlignmentRole:
            return c == AvanceCaptura::Columna::Dosis || c == AvanceCaptura::Columna::Marcados
                       ? QVariant(Qt::AlignRight | Qt::AlignVCenter)
                       : QVariant();
        // The colour follows the printed word, so a change of the wording in AvanceCaptura::texto
        // has to be made here as well, or the missing captures lose their colour.
        case Qt::BackgroundRole:
            if ((c == AvanceCaptura::Columna::Biologicos ||
                 c == AvanceCaptura::Columna::Influenza) &&
                AvanceCaptura::texto(r, c, m_tipo) == QStringLiteral("Falta"))
                return QColor(255, 205, 205);
            if (c == AvanceCaptura::Columna::Marcados &&
                AvanceCaptura::dato(r, c, m_tipo).toInt() > 0)
                return QColor(255, 236, 160);
            return {};
        default:
            return {};
        }
    }
    QVariant headerData(int s, Qt::Orientation o, int rol) const override
    {
        if (o == Qt::Horizontal && rol == Qt::DisplayRole && s < m_columnas.size())
            return AvanceCaptura::titulo(m_columnas.at(s));
        return QAbstractTableModel::headerData(s, o, rol);
    }

private:
    QList<AvanceCaptura::Renglon> m_renglones;
    QList<AvanceCaptura::Columna> m_columnas;
    AvanceCaptura::Tipo m_tipo = AvanceCaptura::Tipo::Ambos;
};

namespace
{

// The name under which the divider's height is kept between windows: the destructor writes it and
// altoCerradas() reads it.
const QString kDivisionAvance = QStringLiteral("DivisionAvance");

QTableView *creaTabla(QWidget *padre, const QString &nombre, QAbstractItemModel *modelo)
{
    auto *t = new QTableView(padre);
    t->setObjectName(nombre);
    t->setModel(modelo);
    t->setSelectionBehavior(QAbstractItemView::SelectRows);
    t->setSelectionMode(QAbstractItemView::SingleSelection);
    t->setEditTriggers(QAbstractItemView::NoEditTriggers);
    t->verticalHeader()->setVisible(false);
    t->verticalHeader()->setDefaultSectionSize(22);
    t->horizontalHeader()->setHighlightSections(false);
    t->horizontalHeader()->setStretchLastSection(true);
    t->setAlternatingRowColors(true);
    return t;
}

// Every column in view, the flags last among them: the unit's name takes
// what the others leave (cut, with the whole name in its tooltip).
void ajustaColumnas(QTableView *t, const ModeloAvance *m)
{
    // Has to run after pon(), since the resize mode is set by column number and another type may
    // bring other columns. The stretch of the last section, turned on by creaTabla, goes off here
    // so that the unit's column alone takes the spare width.
    QHeaderView *h = t->horizontalHeader();
    h->setStretchLastSection(false);
    for (int c = 0; c < m->columnCount(); ++c)
        h->setSectionResizeMode(c, m->columna(c) == AvanceCaptura::Columna::Unidad
                                       ? QHeaderView::Stretch
                                       : QHeaderView::ResizeToContents);
}

// Asks for more than an index: in an editable box the user may have typed over the chosen item,
// and a text that matches no item does not count as a choice.
bool elegido(const QComboBox *c)
{
    return c->currentIndex() >= 0 && c->findText(c->currentText(), Qt::MatchExactly) >= 0;
}

// Chooses an item of a capture window's selector and runs its handler, as a
// click does. False when the item is not there.
template <typename Ventana>
bool eligeEn(Ventana &v, QComboBox *combo, const QString &texto, void (Ventana::*manejador)())
{
    const int i = combo->findText(texto, Qt::MatchExactly);
    if (i < 0)
        return false;
    combo->setCurrentIndex(i);
    // setCurrentIndex does not send activated(), the signal of a user's own choice, so the handler
    // is called by hand, once the new index is in place. A null handler means that choosing the
    // item is enough.
    if (manejador)
        (v.*manejador)();
    return true;
}

} // namespace

TFrmAvanceCaptura::TFrmAvanceCaptura(const ModulosSesion &modulos, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint),
      m_modulos(modulos)
{
    setObjectName(QStringLiteral("FrmAvanceCaptura"));
    setWindowTitle(QStringLiteral("Avance de Captura"));
    // Wide enough on a 1366 x 768 screen for every column with the names.
    resize(1340, 700);

    const auto etiqueta = [this](const QString &t) { return new QLabel(t, this); };
    CbBJuris = new TCbB(this);
    CbBJuris->setObjectName(QStringLiteral("CbBJuris"));
    CbBJuris->setMinimumWidth(190);
    CmbMes = new TCbB(this);
    CmbMes->setObjectName(QStringLiteral("CmbMes"));
    CmbMes->setMaxVisibleItems(12);
    CbBAnio = new TCbB(this);
    CbBAnio->setObjectName(QStringLiteral("CbBAnio"));
    CbBTipo = new QComboBox(this);
    CbBTipo->setObjectName(QStringLiteral("CbBTipo"));
    CbBTipo->addItems(
        {QStringLiteral("Ambos"), QStringLiteral("Biológicos"), QStringLiteral("Influenza")});
    ChkFaltantes = new QCheckBox(QStringLiteral("Solo faltantes"), this);
    ChkFaltantes->setObjectName(QStringLiteral("ChkFaltantes"));
    BtnConsultar = new QPushButton(QStringLiteral("Consultar"), this);
    BtnConsultar->setObjectName(QStringLiteral("BtnConsultar"));
    BtnConsultar->setDefault(true);
    BtnExportar = new QPushButton(QStringLiteral("Exportar XLS"), this);
    BtnExportar->setObjectName(QStringLiteral("BtnExportar"));
    BtnCerrar = new QPushButton(QStringLiteral("Cerrar"), this);
    BtnCerrar->setObjectName(QStringLiteral("BtnCerrar"));
    // In a dialog an auto-default button becomes the default one while it has the focus. With that
    // off here and on BtnExportar, Enter stays with BtnConsultar.
    BtnCerrar->setAutoDefault(false);
    BtnExportar->setAutoDefault(false);

    LblAvanceBiologicos = etiqueta(QString());
    LblAvanceBiologicos->setObjectName(QStringLiteral("LblAvanceBiologicos"));
    LblAvanceInfluenza = etiqueta(QString());
    LblAvanceInfluenza->setObjectName(QStringLiteral("LblAvanceInfluenza"));
    for (QLabel *l : {LblAvanceBiologicos, LblAvanceInfluenza}) {
        QFont f = l->font();
        f.setBold(true);
        l->setFont(f);
    }

    Graficas = new GraficasAvance(this);
    Graficas->hide(); // until a month is read

    m_modelo = new ModeloAvance(this);
    m_orden = new QSortFilterProxyModel(this);
    m_orden->setSourceModel(m_modelo);
    // Matches the role under which ModeloAvance::data hands out its sortable values; the two must
    // change together.
    m_orden->setSortRole(Qt::UserRole);
    m_orden->setSortLocaleAware(true);
    TblUnidades = creaTabla(this, QStringLiteral("TblUnidades"), m_orden);
    TblUnidades->setSortingEnabled(true);
    TblUnidades->sortByColumn(-1, Qt::AscendingOrder); // catalogue order until a header is clicked

    m_modeloCerradas = new ModeloAvance(this);
    LblCerradas = etiqueta(AvanceCaptura::tituloCerradas());
    LblCerradas->setObjectName(QStringLiteral("LblCerradas"));
    TblCerradas = creaTabla(this, QStringLiteral("TblCerradas"), m_modeloCerradas);
    // Down to one row in view (a scroll area asks for more on its own).
    TblCerradas->setMinimumHeight(TblCerradas->horizontalHeader()->sizeHint().height() +
                                  TblCerradas->verticalHeader()->defaultSectionSize() +
                                  2 * TblCerradas->frameWidth());

    // The closed units under the list, as high as their rows need (or as
    // the clerk last left the divider, if lower); the list takes the rest.
    DivCerradas = new QSplitter(Qt::Vertical, this);
    DivCerradas->setObjectName(QStringLiteral("DivCerradas"));
    // Keeps a drag of the divider from squeezing either table down to nothing.
    DivCerradas->setChildrenCollapsible(false);
    PnlCerradas = new QWidget(DivCerradas);
    PnlCerradas->setObjectName(QStringLiteral("PnlCerradas"));
    auto *pilaCerradas = new QVBoxLayout(PnlCerradas);
    pilaCerradas->setContentsMargins(0, 2, 0, 0);
    pilaCerradas->setSpacing(2);
    pilaCerradas->addWidget(LblCerradas);
    pilaCerradas->addWidget(TblCerradas, 1);
    DivCerradas->addWidget(TblUnidades);
    DivCerradas->addWidget(PnlCerradas);
    DivCerradas->setStretchFactor(0, 1);
    DivCerradas->setStretchFactor(1, 0);
    PnlCerradas->hide();
    // splitterMoved comes from dragging the handle and not from setSizes, so what is recorded is
    // the clerk's choice and never the height acomodaCerradas() works out. Position 1 is
    // PnlCerradas, the second widget added.
    connect(DivCerradas, &QSplitter::splitterMoved, this,
            [this] { m_altoCerradas = DivCerradas->sizes().value(1); });

    auto *eleccion = new QHBoxLayout;
    eleccion->addWidget(etiqueta(QStringLiteral("Jurisdicción:")));
    eleccion->addWidget(CbBJuris);
    eleccion->addWidget(etiqueta(QStringLiteral("Mes:")));
    eleccion->addWidget(CmbMes);
    eleccion->addWidget(etiqueta(QStringLiteral("Año:")));
    eleccion->addWidget(CbBAnio);
    eleccion->addWidget(etiqueta(QStringLiteral("Tipo:")));
    eleccion->addWidget(CbBTipo);
    eleccion->addWidget(ChkFaltantes);
    eleccion->addStretch();
    eleccion->addWidget(BtnConsultar);
    auto *botones = new QHBoxLayout;
    botones->addStretch();
    botones->addWidget(BtnExportar);
    botones->addWidget(BtnCerrar);
    auto *columna = new QVBoxLayout(this);
    columna->addLayout(eleccion);
    columna->addWidget(LblAvanceBiologicos);
    columna->addWidget(LblAvanceInfluenza);
    columna->addWidget(Graficas);
    columna->addWidget(DivCerradas, 1);
    columna->addLayout(botones);

    conecta(BtnConsultar, &QPushButton::clicked, this, &TFrmAvanceCaptura::BtnConsultarClick);
    conecta(BtnExportar, &QPushButton::clicked, this, &TFrmAvanceCaptura::BtnExportarClick);
    connect(BtnCerrar, &QPushButton::clicked, this, &QDialog::close);
    // The filter and the type only change what is shown of the list read.
    connect(ChkFaltantes, &QCheckBox::toggled, this, [this] { protege([this] { muestra(); }); });
    // This can fire before the first query; muestra() then returns at once because there is no
    // result to draw.
    connect(CbBTipo, &QComboBox::currentIndexChanged, this,
            [this] { protege([this] { muestra(); }); });
    connect(TblUnidades, &QTableView::doubleClicked, this,
            [this](const QModelIndex &i) { protege([this, i] { TblUnidadesDblClick(i); }); });
    // Runs last, when every control exists. An error while filling the lists is shown as a message
    // and does not leave the constructor.
    protege([this] { FormCreate(); });
}

TFrmAvanceCaptura::~TFrmAvanceCaptura()
{
    // With no height recorded, the one already stored is left as it was.
    if (m_altoCerradas > 0)
        Configuracion::guardaRecuerdoVentana(kDivisionAvance, QString::number(m_altoCerradas));
}

int TFrmAvanceCaptura::altoCerradas() const
{
    // The label, the header and every row, with the table's frame.
    const int filas = m_modeloCerradas->rowCount();
    // The 4 matches the panel's top margin of 2 plus its spacing of 2, both set in the
    // constructor. Rows count at the fixed height given by creaTabla, so three closed units add 3
    // x 22 = 66.
    const int necesario = LblCerradas->sizeHint().height() + 4 +
                          TblCerradas->horizontalHeader()->sizeHint().height() +
                          filas * TblCerradas->verticalHeader()->defaultSectionSize() +
                          2 * TblCerradas->frameWidth() + 2;
    // A missing or unreadable value turns into 0 and means the full height. Otherwise the smaller
    // one wins: with 180 needed, a remembered 120 gives 120 and a remembered 300 gives 180, so no
    // empty space shows under the last row.
    const int recordado = Configuracion::recuerdoVentana(kDivisionAvance).toInt();
    return recordado > 0 ? std::min(necesario, recordado) : necesario;
}

void TFrmAvanceCaptura::acomodaCerradas()
{
    const int alto = altoCerradas();
    // Before the window is laid out the splitter may not have its real height yet, so at least
    // half the window's is assumed. In a window 700 high that is 350, and a closed part of 120
    // leaves 230 for the list. The list's share never drops below 1, even when the closed part
    // asks for more than the total.
    const int total = std::max(DivCerradas->height(), height() / 2);
    DivCerradas->setSizes({std::max(1, total - alto), alto});
}

void TFrmAvanceCaptura::FormCreate()
{
    // The first year of the installation's list is the usual choice.
    CbBAnio->addItems(Configuracion::anios());
    // Unlike the year, these two start with nothing chosen, since LlenaCombo keeps an unselected
    // box that way; BtnConsultarClick asks for them when they are still missing.
    LlenaCombo(m_modulos.catalogos.jurisdicciones(), CbBJuris);
    LlenaCombo(m_modulos.catalogos.meses(), CmbMes);
}

AvanceCaptura::Tipo TFrmAvanceCaptura::tipo() const
{
    // The numbers are positions in the list the constructor gives CbBTipo; reordering those items
    // means changing the cases. Position 0, or no selection, is Ambos.
    switch (CbBTipo->currentIndex()) {
    case 1:
        return AvanceCaptura::Tipo::Biologicos;
    case 2:
        return AvanceCaptura::Tipo::Influenza;
    default:
        return AvanceCaptura::Tipo::Ambos;
    }
}

void TFrmAvanceCaptura::BtnConsultarClick()
{
    using namespace Reportes::Textos;
    if (!elegido(CbBJuris))
        return mensajes().informa(faltaJurisdiccion());
    if (!elegido(CmbMes))
        return mensajes().informa(faltaMes());
    if (!elegido(CbBAnio))
        return mensajes().informa(faltaAnio());
    AvanceCaptura::Opciones o;
    o.claveJurisdiccion = claveElegida(CbBJuris);
    o.claveMes = claveElegida(CmbMes);
    o.anio = CbBAnio->currentText();
    // Whether the month belongs to the season travels with the query's options, and
    // TblUnidadesDblClick later reads it from the result to decide which window to open.
    o.temporada = Mes::deClave(o.claveMes).enTemporada();
    // If this throws, the lines below do not run: the previous result, if there was one, stays
    // together with its own names, and the handler's protege shows the error.
    m_resultado = AvanceCaptura::calcula(m_modulos.almacen.db(), o);
    m_hay = true;
    // Kept apart from the boxes, which the user may change without querying again. The charts, the
    // capture windows and the exported file all take these names, so they speak of the month that
    // was read.
    m_juris = CbBJuris->currentText();
    m_mes = CmbMes->currentText();
    m_anio = CbBAnio->currentText();
    muestra();
}

void TFrmAvanceCaptura::muestra()
{
    if (!m_hay)
        return;
    const AvanceCaptura::Tipo t = tipo();
    const QStringList resumenes = AvanceCaptura::resumenes(m_resultado, t);
    LblAvanceBiologicos->setVisible(t != AvanceCaptura::Tipo::Influenza);
    LblAvanceInfluenza->setVisible(t != AvanceCaptura::Tipo::Biologicos);
    // With both types the summaries come as biologicals at 0 and influenza at 1; with one type
    // alone its summary is at 0. That is why the influenza label reads 1 under Ambos and 0 under
    // Influenza. Under Biologicos that label is hidden, so the text it receives is not seen.
    LblAvanceBiologicos->setText(t != AvanceCaptura::Tipo::Influenza ? resumenes.value(0)
                                                                     : QString());
    LblAvanceInfluenza->setText(resumenes.value(t == AvanceCaptura::Tipo::Ambos ? 1 : 0));
    Graficas->pon(m_resultado, t, m_juris, m_mes, m_anio);
    Graficas->show();
    m_modelo->pon(AvanceCaptura::filtra(m_resultado.unidades, t, ChkFaltantes->isChecked()), t);
    ajustaColumnas(TblUnidades, m_modelo);
    QList<AvanceCaptura::Renglon> cerradas;
    // A closed unit is listed only if it has a capture of a type on view. One with biologicals
    // alone appears under Ambos and Biologicos but not under Influenza.
    for (const AvanceCaptura::Renglon &r : m_resultado.cerradas)
        if ((t != AvanceCaptura::Tipo::Influenza &&
             r.biologicos == AvanceCaptura::Estado::Capturado) ||
            (t != AvanceCaptura::Tipo::Biologicos &&
             r.influenza == AvanceCaptura::Estado::Capturado))
            cerradas << r;
    m_modeloCerradas->pon(cerradas, t);
    ajustaColumnas(TblCerradas, m_modeloCerradas);
    // Shown before its height is set, because a splitter gives no room to a hidden widget.
    PnlCerradas->setVisible(!cerradas.isEmpty());
    if (!cerradas.isEmpty())
        acomodaCerradas();
}

const AvanceCaptura::Renglon *TFrmAvanceCaptura::renglon(int filaMostrada) const
{
    // The row is a position on the screen, after sorting; any column would do for the mapping. A
    // row out of range maps to an invalid index and gives nullptr. The pointer leads into the
    // model's list, so the next pon() ends its validity.
    const QModelIndex i = m_orden->mapToSource(m_orden->index(filaMostrada, 0));
    return i.isValid() ? &m_modelo->renglon(i.row()) : nullptr;
}

void TFrmAvanceCaptura::TblUnidadesDblClick(const QModelIndex &indice)
{
    const AvanceCaptura::Renglon *r = renglon(indice.row());
    if (!r)
        return;
    // The proxy reorders rows but not columns, so the clicked column number serves for the source
    // model as it is.
    const AvanceCaptura::Columna c = m_modelo->columna(indice.column());
    // Under Ambos the column decides: a double-click on either influenza column opens the
    // influenza window, on any other the biologicals one. Outside the season it is the biologicals
    // window in every case.
    const bool influenza = m_resultado.temporada && (tipo() == AvanceCaptura::Tipo::Influenza ||
                                                     c == AvanceCaptura::Columna::Influenza ||
                                                     c == AvanceCaptura::Columna::FecmodInfluenza);
    const AvanceCaptura::Renglon copia = *r; // the list is read again meanwhile
    abreCaptura(copia, influenza);
    // The capture window may have changed the unit's data, so the month is read again and the
    // list, summaries and charts are drawn from the new result.
    BtnConsultarClick();
}

void TFrmAvanceCaptura::abreCaptura(const AvanceCaptura::Renglon &r, bool influenza)
{
    // Chosen as the user would choose, so the window knows its unit-month;
    // the load runs once the window shows, with the window's own question.
    if (influenza) {
        TFrmInfluenza v(m_modulos.almacen, m_modulos.catalogos, this);
        // The chain stops at the first item that is not found. The window opens all the same, with
        // the choices made so far, but no load is scheduled. The last condition leaves out a unit
        // with nothing captured, for which there is nothing to load.
        if (eligeEn(v, v.CbBnumJuris, m_juris, &TFrmInfluenza::CbBnumJurisSelect) &&
            eligeEn(v, v.CmbCLUES, r.clues, &TFrmInfluenza::CmbCLUESSelect) &&
            eligeEn(v, v.CbBmeses, m_mes, &TFrmInfluenza::CbBmesesSelect) &&
            eligeEn<TFrmInfluenza>(v, v.CbBanniocaptura, m_anio, nullptr) &&
            r.influenza == AvanceCaptura::Estado::Capturado)
            QTimer::singleShot(0, &v, [&v] { protege([&v] { v.ImageBuscarUnidad(); }); });
        // The zero-delay shot fires inside this call's event loop, when the window can already put
        // its question to the user. It is tied to v, so it cannot run once v is gone, and its
        // protege keeps an error from crossing the event loop.
        v.exec();
        return;
    }
    TFrmCapturaBiologico v(m_modulos.almacen, m_modulos.catalogos, this);
    // The calls that pass nullptr name the window type outright, because a bare nullptr does not
    // let the compiler deduce the handler's type.
    if (eligeEn(v, v.CbBnumJuris, m_juris, &TFrmCapturaBiologico::CbBnumJurisSelect) &&
        eligeEn(v, v.CmbCLUES, r.clues, &TFrmCapturaBiologico::CmbCLUESSelect) &&
        eligeEn<TFrmCapturaBiologico>(v, v.CbBmeses, m_mes, nullptr) &&
        eligeEn<TFrmCapturaBiologico>(v, v.CbBanniocaptura, m_anio, nullptr) &&
        r.biologicos == AvanceCaptura::Estado::Capturado)
        QTimer::singleShot(0, &v, [&v] { protege([&v] { v.ImageBuscaUMClick(); }); });
    v.exec();
}

void TFrmAvanceCaptura::BtnExportarClick()
{
    if (!m_hay)
        return mensajes().informa(QStringLiteral("Consulte primero el avance de un mes"));
    const QString ruta =
        eligeLibroXls(QStringLiteral("Avance-%1-%2-%3.xls").arg(m_juris, m_mes, m_anio));
    if (ruta.isEmpty())
        return;
    // The rows as the list shows them: filtered and sorted.
    QList<AvanceCaptura::Renglon> lista;
    // Goes through the proxy's rows and not the model's, which is what gives the file the order on
    // the screen. The row is always within range here, so renglon() has a row to return.
    for (int f = 0; f < m_orden->rowCount(); ++f)
        lista << *renglon(f);
    AvanceCaptura::guardaXls(ruta, m_resultado, tipo(), lista,
                             AvanceCaptura::encabezadoXls(m_juris, m_mes, m_anio, Reloj::ahora()));
    // Reached only when the workbook was written: an error thrown by guardaXls goes to the general
    // error handling instead.
    abreLibroXls(ruta);
}
