/*
 * Lists the change history as a tree of batches, with undo and export on top of it. The
 * constructor builds the widgets and ends in FormCreate, which fills the combos and runs the first
 * query. A query clears the tree and loads one page; "Más lotes" loads the next from m_ultimo, the
 * last batch number added. A batch's entries are read from the database when its row is opened,
 * under the filter that the controls hold at that moment. Undo and export take batch numbers from
 * data stored in the top-level rows, and an undo ends by querying again.
 */
#include "ui/historial/uhistorialcambios.h"

#include "core/firebird/conexion.h"
#include "core/model/catalogos.h"
#include "core/model/historial.h"
#include "core/model/historialconsultas.h"
#include "core/model/historialdeshace.h"
#include "core/model/modulotablas.h"
#include "core/platform/configuracion.h"
#include "core/platform/fallo.h"
#include "core/respaldos/respaldos.h"
#include "core/respaldos/trabajoencurso.h"
#include "core/xls/libro.h"
#include "ui/kit/ucontroles.h"
#include "ui/kit/umensajes.h"
#include "ui/kit/uoperaciones.h"
#include "ui/respaldos/urespaldoprevio.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <optional>

namespace
{

// Batches asked for per page; agregaPagina also compares the size of a result with it to tell
// whether more may follow.
constexpr int kPagina = 100;
constexpr int kRolLote = Qt::UserRole;       // the batch number of a batch's row
// Whether the batch can be undone. Both roles are set on column 0 of a batch's row and not on its
// entries, so a reader must first climb to the top-level item.
constexpr int kRolDeshacible = Qt::UserRole + 1;

const QStringList &origenes()
{
    static const QStringList o{QStringLiteral("(todos)"), Historial::kCaptura,
                               Historial::kImportacion, Historial::kIncorporacion,
                               Historial::kRestauracion, Historial::kDeshacer,
                               Historial::kSinOrigen};
    return o;
}

// Origin text of a batch's row, also quoted in the undo question. A deshechoPor of 0 adds nothing;
// with 57 the text ends in "(deshecho en el lote 57)".
QString textoLote(const Historial::LoteHistorial &l)
{
    QString r = Historial::textoOrigen(l.origen, l.detalle);
    if (l.deshechoPor > 0)
        r += QStringLiteral(" (deshecho en el lote %1)").arg(l.deshechoPor);
    return r;
}

} // namespace

TFrmHistorialCambios::TFrmHistorialCambios(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FrmHistorialCambios"));
    setWindowTitle(QStringLiteral("Historial de cambios"));
    resize(1100, 640);
    const auto etiqueta = [this](const QString &t) { return new QLabel(t, this); };
    CbBJuris = new TCbB(this);
    CbBJuris->setObjectName(QStringLiteral("CbBJuris"));
    TxtClues = new QLineEdit(this);
    TxtClues->setObjectName(QStringLiteral("TxtClues"));
    TxtClues->setMaxLength(11);
    TxtClues->setPlaceholderText(QStringLiteral("CLUES"));
    CmbMes = new TCbB(this);
    CmbMes->setObjectName(QStringLiteral("CmbMes"));
    CbBAnio = new TCbB(this);
    CbBAnio->setObjectName(QStringLiteral("CbBAnio"));
    TxtUsuario = new QLineEdit(this);
    TxtUsuario->setObjectName(QStringLiteral("TxtUsuario"));
    TxtUsuario->setMaxLength(63);
    CbBOrigen = new QComboBox(this);
    CbBOrigen->setObjectName(QStringLiteral("CbBOrigen"));
    CbBOrigen->addItems(origenes());
    ChkDesde = new QCheckBox(QStringLiteral("Desde:"), this);
    ChkDesde->setObjectName(QStringLiteral("ChkDesde"));
    // The pickers start out spanning the last month, but filtro() reads each one only when its box
    // is ticked, so the first query has no date limits.
    DtpDesde = new QDateEdit(QDate::currentDate().addMonths(-1), this);
    DtpDesde->setObjectName(QStringLiteral("DtpDesde"));
    ChkHasta = new QCheckBox(QStringLiteral("Hasta:"), this);
    ChkHasta->setObjectName(QStringLiteral("ChkHasta"));
    DtpHasta = new QDateEdit(QDate::currentDate(), this);
    DtpHasta->setObjectName(QStringLiteral("DtpHasta"));
    for (QDateEdit *d : {DtpDesde, DtpHasta}) {
        d->setCalendarPopup(true);
        d->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    }
    BtnConsultar = new QPushButton(QStringLiteral("Consultar"), this);
    BtnConsultar->setObjectName(QStringLiteral("BtnConsultar"));
    BtnConsultar->setDefault(true);
    BtnMas = new QPushButton(QStringLiteral("Más lotes"), this);
    BtnMas->setObjectName(QStringLiteral("BtnMas"));
    BtnDeshacer = new QPushButton(QStringLiteral("Deshacer"), this);
    BtnDeshacer->setObjectName(QStringLiteral("BtnDeshacer"));
    BtnExportar = new QPushButton(QStringLiteral("Exportar XLS"), this);
    BtnExportar->setObjectName(QStringLiteral("BtnExportar"));
    BtnCerrar = new QPushButton(QStringLiteral("Cerrar"), this);
    BtnCerrar->setObjectName(QStringLiteral("BtnCerrar"));
    // Push buttons in a dialog are auto-default unless told otherwise, and a focused one would
    // take Enter. With that off, Enter goes on meaning "Consultar" and cannot start an undo or an
    // export.
    for (QPushButton *b : {BtnMas, BtnDeshacer, BtnExportar, BtnCerrar})
        b->setAutoDefault(false);
    LblDesde = etiqueta(QString());
    LblDesde->setObjectName(QStringLiteral("LblDesde"));

    TvLotes = new QTreeWidget(this);
    TvLotes->setObjectName(QStringLiteral("TvLotes"));
    // A batch's row above, its entries below in the same columns.
    TvLotes->setHeaderLabels({QStringLiteral("Fecha / Unidad-mes"), QStringLiteral("Lote"),
                              QStringLiteral("Usuario / Tabla"), QStringLiteral("Equipo / Variable"),
                              QStringLiteral("Origen / Cambio"), QStringLiteral("Unidades-mes"),
                              QStringLiteral("Cambios")});
    TvLotes->setAlternatingRowColors(true);
    // Spares the tree measuring each row, which holds as long as rows stay one line high.
    TvLotes->setUniformRowHeights(true);
    TvLotes->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    TvLotes->header()->setStretchLastSection(true);

    auto *filtros = new QGridLayout;
    filtros->addWidget(etiqueta(QStringLiteral("Jurisdicción:")), 0, 0);
    filtros->addWidget(CbBJuris, 0, 1);
    filtros->addWidget(etiqueta(QStringLiteral("CLUES:")), 0, 2);
    filtros->addWidget(TxtClues, 0, 3);
    filtros->addWidget(etiqueta(QStringLiteral("Mes:")), 0, 4);
    filtros->addWidget(CmbMes, 0, 5);
    filtros->addWidget(etiqueta(QStringLiteral("Año:")), 0, 6);
    filtros->addWidget(CbBAnio, 0, 7);
    filtros->addWidget(etiqueta(QStringLiteral("Cuenta:")), 1, 0);
    filtros->addWidget(TxtUsuario, 1, 1);
    filtros->addWidget(etiqueta(QStringLiteral("Origen:")), 1, 2);
    filtros->addWidget(CbBOrigen, 1, 3);
    filtros->addWidget(ChkDesde, 1, 4);
    filtros->addWidget(DtpDesde, 1, 5);
    filtros->addWidget(ChkHasta, 1, 6);
    filtros->addWidget(DtpHasta, 1, 7);
    filtros->addWidget(BtnConsultar, 1, 8);
    // Column 9 holds no widget; it soaks up the spare width so the filters stay together on the
    // left.
    filtros->setColumnStretch(9, 1);
    auto *botones = new QHBoxLayout;
    botones->addWidget(LblDesde);
    botones->addStretch();
    for (QPushButton *b : {BtnMas, BtnDeshacer, BtnExportar, BtnCerrar})
        botones->addWidget(b);
    auto *columna = new QVBoxLayout(this);
    columna->addLayout(filtros);
    columna->addWidget(TvLotes, 1);
    columna->addLayout(botones);

    conecta(BtnConsultar, &QPushButton::clicked, this, &TFrmHistorialCambios::BtnConsultarClick);
    conecta(BtnMas, &QPushButton::clicked, this, &TFrmHistorialCambios::BtnMasClick);
    conecta(BtnDeshacer, &QPushButton::clicked, this, &TFrmHistorialCambios::BtnDeshacerClick);
    conecta(BtnExportar, &QPushButton::clicked, this, &TFrmHistorialCambios::BtnExportarClick);
    connect(BtnCerrar, &QPushButton::clicked, this, &QDialog::close);
    connect(TvLotes, &QTreeWidget::itemExpanded, this,
            [this](QTreeWidgetItem *i) { protege([this, i] { TvLotesExpanded(i); }); });
    // Fires for the keyboard and the mouse alike, and when the current item disappears, so the
    // buttons follow the selection.
    connect(TvLotes, &QTreeWidget::currentItemChanged, this, [this] { actualizaBotones(); });
    // Last on purpose: FormCreate runs a query, which reads the filter widgets and writes to the
    // tree and the buttons.
    protege([this] { FormCreate(); });
}

TFrmHistorialCambios::~TFrmHistorialCambios() = default;

void TFrmHistorialCambios::FormCreate()
{
    // The blank first entry in each of the three combos lets the user leave that filter out, and
    // must go in before the list itself.
    CbBJuris->addItem(QString());
    LlenaCombo(MDcat->jurisdicciones(), CbBJuris);
    CmbMes->addItem(QString());
    LlenaCombo(MDcat->meses(), CmbMes);
    CbBAnio->addItem(QString());
    CbBAnio->addItems(Configuracion::anios());
    LblDesde->setText(Historial::textoDesde(DMcx->Zcx()));
    BtnConsultarClick();
}

Historial::Filtro TFrmHistorialCambios::filtro() const
{
    Historial::Filtro f;
    f.jurisdiccion = claveElegida(CbBJuris);
    f.clues = TxtClues->text().trimmed().toUpper();
    f.mes = claveElegida(CmbMes);
    f.annio = CbBAnio->currentText();
    f.usuario = TxtUsuario->text().trimmed();
    if (CbBOrigen->currentIndex() > 0)
        f.origen = CbBOrigen->currentText();
    if (ChkDesde->isChecked())
        f.desde = DtpDesde->date();
    if (ChkHasta->isChecked())
        f.hasta = DtpHasta->date();
    return f;
}

// Starts the list over. Equal dates pass as a range of one day; a reversed range is refused before
// the tree is touched, so the previous result stays on screen.
void TFrmHistorialCambios::BtnConsultarClick()
{
    if (ChkDesde->isChecked() && ChkHasta->isChecked() && DtpDesde->date() > DtpHasta->date())
        return mensajes().informa(QStringLiteral("La fecha inicial es posterior a la final"));
    TvLotes->clear();
    // Has to go with the clear: 0 asks for the first page, while the old number would make the new
    // list start partway down.
    m_ultimo = 0;
    agregaPagina();
}

void TFrmHistorialCambios::BtnMasClick()
{
    agregaPagina();
}

// Adds one page below the rows already there. The position is a batch number, not a row count: if
// a page ends at batch 151, the next one continues from there, and batches saved meanwhile do not
// shift it.
void TFrmHistorialCambios::agregaPagina()
{
    const QList<Historial::LoteHistorial> lotes =
        Historial::lotes(DMcx->Zcx(), filtro(), kPagina, m_ultimo);
    for (const Historial::LoteHistorial &l : lotes) {
        auto *i = new QTreeWidgetItem(TvLotes);
        i->setText(0, Historial::textoFecha(l.fecha));
        i->setText(1, QString::number(l.numero));
        i->setText(2, l.usuario);
        i->setText(3, l.equipo);
        i->setText(4, textoLote(l));
        i->setText(5, QString::number(l.unidades));
        i->setText(6, QString::number(l.entradas));
        i->setData(0, kRolLote, l.numero);
        // Fixed at load time, so a change in the batch's state shows only after another query.
        i->setData(0, kRolDeshacible, l.deshacible());
        for (int c : {1, 5, 6})
            i->setTextAlignment(c, Qt::AlignRight | Qt::AlignVCenter);
        // Its entries come when it is opened.
        i->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
        m_ultimo = l.numero;
    }
    // A full page may have more behind it, a short one cannot: 100 batches leave the button on, 37
    // turn it off. When the total is exactly 100, the next press adds nothing and turns it off.
    BtnMas->setEnabled(lotes.size() == kPagina);
    actualizaBotones();
}

// Fills a batch the first time it is opened. Entry rows have a parent and are passed over; a batch
// that already has children is not read again, which would duplicate them.
void TFrmHistorialCambios::TvLotesExpanded(QTreeWidgetItem *item)
{
    if (!item || item->parent() || item->childCount() > 0)
        return;
    const qint64 lote = item->data(0, kRolLote).toLongLong();
    for (const Historial::Entrada &e : Historial::entradasDeLote(DMcx->Zcx(), lote, filtro())) {
        auto *h = new QTreeWidgetItem(item);
        h->setText(0, e.idUnidad);
        h->setText(2, e.tabla);
        // An entry without a variable code concerns the unit-month as a whole.
        h->setText(3, e.codigo.isEmpty() ? QStringLiteral("(unidad-mes)") : e.codigo);
        // Only a change has a before and an after to show; other kinds of entry show the kind
        // itself.
        h->setText(4, e.que == Historial::kCambio
                          ? Historial::textoValor(e.antes) + QStringLiteral(" → ") +
                                Historial::textoValor(e.despues)
                          : e.que);
    }
    // A batch with no entry under the filter loses its arrow here; one with entries keeps it.
    item->setChildIndicatorPolicy(QTreeWidgetItem::DontShowIndicatorWhenChildless);
}

// Undo depends on the batch of the current row, so an entry counts as its batch; with no current
// row it is off. Export needs just one batch in the tree.
void TFrmHistorialCambios::actualizaBotones()
{
    QTreeWidgetItem *i = TvLotes->currentItem();
    while (i && i->parent())
        i = i->parent();
    BtnDeshacer->setEnabled(i && i->data(0, kRolDeshacible).toBool());
    BtnExportar->setEnabled(TvLotes->topLevelItemCount() > 0);
}

// Undoes the selected batch in a fixed order: trial run, question, backup, job mark, real undo,
// new query. The choice is checked again here, whatever the state of the button.
void TFrmHistorialCambios::BtnDeshacerClick()
{
    QTreeWidgetItem *i = TvLotes->currentItem();
    while (i && i->parent())
        i = i->parent();
    if (!i || !i->data(0, kRolDeshacible).toBool())
        return mensajes().informa(
            QStringLiteral("Seleccione el lote de una importación o de una incorporación"));
    const qint64 lote = i->data(0, kRolLote).toLongLong();
    // The trial run, marked by the last argument, supplies the summary the user reads before
    // deciding.
    const Historial::Deshecho prueba = Historial::deshace(MDtbl->almacen(), lote, true);
    // The three texts go in through a single arg() call, so a "%4" inside an origin text is left
    // alone instead of being filled in by the next replacement.
    QString pregunta = QStringLiteral("¿Deshacer el lote %1 (%2, %3)?\n%4")
                           .arg(lote)
                           .arg(i->text(4), i->text(0),
                                Historial::resumen(lote, prueba, true));
    if (!mensajes().preguntaQueBorra(pregunta, QStringLiteral("Deshacer")))
        return;
    // A large undo is a large write: as an import, after a verified backup
    // and with the record of the job while it runs (this PC's file only).
    QString respaldo;
    // For a remote database respaldo stays empty, and with it no mark is made further down.
    if (!Configuracion::destino().remota())
        RespaldoPrevio::conDialogo(this, [&respaldo](const Respaldos::Progreso &p) {
            respaldo =
                Respaldos::respalda(Respaldos::origenLocal(), Respaldos::ajustes(), p).respaldo.ruta;
        });
    // Optional because it needs a backup path. It is declared outside the if so that it lives
    // through the undo; should deshace throw, the mark is destroyed without having been confirmed.
    std::optional<TrabajoEnCurso::Marca> marca;
    if (!respaldo.isEmpty())
        marca.emplace(QStringLiteral("deshace"), QStringLiteral("lote %1").arg(lote), respaldo);
    const Historial::Deshecho d = Historial::deshace(MDtbl->almacen(), lote);
    // Confirmed only once the undo has returned, naming the two data tables.
    if (marca)
        marca->confirmaYAsienta(DMcx->Zcx(),
                                {Tabla::biologicos().nombre(), Tabla::influenza().nombre()});
    mensajes().informa(Historial::resumen(lote, d));
    // The rows hold copies from load time, so the list is read again to show the batch's new
    // state.
    BtnConsultarClick();
}

// Exports the batches listed in the tree, so pages not yet loaded are left out. Their entries are
// read from the database, which means a batch need not have been opened.
void TFrmHistorialCambios::BtnExportarClick()
{
    if (TvLotes->topLevelItemCount() == 0)
        return mensajes().informa(QStringLiteral("No hay cambios que exportar"));
    const QString ruta =
        eligeDestino(QStringLiteral("Exportar el historial"), QStringLiteral("historial.xlsx"),
                     QStringLiteral("Libro de Excel (*.xlsx *.xls)"));
    // An empty path means the user cancelled the choice.
    if (ruta.isEmpty())
        return;
    // These eleven headings must keep the order of the eleven values passed to agregaFila below.
    auto libro = virko::Libro::nuevo(
        ruta, QStringLiteral("Historial"),
        {QStringLiteral("FECHA"), QStringLiteral("LOTE"), QStringLiteral("USUARIO"),
         QStringLiteral("EQUIPO"), QStringLiteral("ORIGEN"), QStringLiteral("UNIDAD-MES"),
         QStringLiteral("TABLA"), QStringLiteral("VARIABLE"), QStringLiteral("QUE"),
         QStringLiteral("DE"), QStringLiteral("A")},
        LblDesde->text());
    // Read once, so the same filter serves the whole workbook.
    const Historial::Filtro f = filtro();
    for (int n = 0; n < TvLotes->topLevelItemCount(); ++n) {
        const qint64 lote = TvLotes->topLevelItem(n)->data(0, kRolLote).toLongLong();
        // One row per entry, with the batch's data repeated: a batch with three entries gives
        // three rows. DE and A receive the stored values, not the display text used in the tree.
        for (const Historial::Entrada &e : Historial::entradasDeLote(DMcx->Zcx(), lote, f))
            libro->agregaFila(QList<QVariant>{e.fecha, e.lote, e.usuario, e.equipo,
                                              Historial::textoOrigen(e.origen, e.detalle),
                                              e.idUnidad, e.tabla, e.codigo, e.que, e.antes,
                                              e.despues});
    }
    // Failure is checked once, when the workbook is finished; the success message must come after
    // it.
    if (!libro->termina())
        return mensajes().error(libro->error());
    mensajes().informa(QStringLiteral("Se exportó el historial a %1").arg(ruta));
}
