/*
 * Runs the dialog that shows, per operating unit of a jurisdiction, how a vaccine series' doses
 * hold up from January to a chosen month. "Consultar" computes a result from the database and
 * keeps it with the texts of its selectors; muestra() then fills the table, the summary and the
 * chart from that kept result. Changing the series, the filter or the charted unit redraws without
 * a new query, while a double click or an import of targets queries again. The series selector's
 * position doubles as the index into the series lists, so both must stay in the same order.
 */
#include "ui/reports/ucalidad.h"

#include "core/firebird/conexion.h"
#include "core/model/almacenunidades.h"
#include "core/model/catalogos.h"
#include "core/model/modulotablas.h"
#include "core/platform/configuracion.h"
#include "core/platform/reloj.h"
#include "core/reports/metas.h"
#include "core/reports/reportes.h"
#include "ui/capture/ucapturabiologico.h"
#include "ui/kit/ucontroles.h"
#include "ui/kit/umensajes.h"
#include "ui/kit/uoperaciones.h"
#include "ui/reports/ucomunreportes.h"
#include "ui/reports/ugraficacalidad.h"
#include "ui/reports/umodelocalidad.h"

#include <QCheckBox>
#include <QDir>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

namespace
{

// True when the combo has a current item and its text equals one of its items. Both tests are
// needed because an editable combo can keep its index while the text typed in it matches nothing.
bool elegido(const QComboBox *c)
{
    return c->currentIndex() >= 0 && c->findText(c->currentText(), Qt::MatchExactly) >= 0;
}

// Chooses an item of a capture window's selector and runs its handler, as a
// click does. False when the item is not there.
bool eligeEn(TFrmCapturaBiologico &v, QComboBox *combo, const QString &texto,
             void (TFrmCapturaBiologico::*manejador)())
{
    const int i = combo->findText(texto, Qt::MatchExactly);
    if (i < 0)
        return false;
    combo->setCurrentIndex(i);
    // Qt emits activated() for a user's choice but not for setCurrentIndex(), hence the call by
    // hand. A null handler means that picking the item is enough.
    if (manejador)
        (v.*manejador)();
    return true;
}

// The problems filter: any series of the unit with a problem.
class FiltroProblemas : public QSortFilterProxyModel
{
public:
    using QSortFilterProxyModel::QSortFilterProxyModel;
    // The flag has to be set before invalidateFilter(), which makes the proxy ask
    // filterAcceptsRow() again with the new value.
    void setSoloProblemas(bool si)
    {
        m_solo = si;
        invalidateFilter();
    }

protected:
    // Receives a row of the source model, not a shown row, so it can index the units directly. The
    // cast relies on the constructor having set a ModeloCalidad as the source; another source
    // model would break it.
    bool filterAcceptsRow(int fila, const QModelIndex &) const override
    {
        if (!m_solo)
            return true;
        const Calidad::Unidad &u = static_cast<ModeloCalidad *>(sourceModel())->unidad(fila);
        // One problem of either kind is enough: counts of 0 and 2 keep the row, 0 and 0 drop it.
        return u.negativos() + u.altos() > 0;
    }

private:
    bool m_solo = false;
};

} // namespace

// The order matters here: widgets and models come first, the series list is filled before its
// signal is connected so that muestra() can't run early, and FormCreate() loads the selectors once
// everything is wired. The closing muestra() sets up the still empty table.
TFrmCalidadDatos::TFrmCalidadDatos(const ModulosSesion &modulos, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint),
      m_modulos(modulos)
{
    setObjectName(QStringLiteral("FrmCalidadDatos"));
    setWindowTitle(QStringLiteral("Calidad de Datos"));
    resize(1340, 700); // fits a 1366 x 768 screen

    const auto etiqueta = [this](const QString &t) { return new QLabel(t, this); };
    CbBJuris = new TCbB(this);
    CbBJuris->setObjectName(QStringLiteral("CbBJuris"));
    CbBJuris->setMinimumWidth(170);
    CbBAnio = new TCbB(this);
    CbBAnio->setObjectName(QStringLiteral("CbBAnio"));
    CmbMes = new TCbB(this);
    CmbMes->setObjectName(QStringLiteral("CmbMes"));
    CmbMes->setMaxVisibleItems(12);
    CbBSerie = new QComboBox(this);
    CbBSerie->setObjectName(QStringLiteral("CbBSerie"));
    CbBSerie->setMaxVisibleItems(20);
    CbBSerie->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    CbBSerie->setMinimumContentsLength(40);
    // Items go in exactly in the order of Series::biologicos(), with none skipped, because serie()
    // returns the combo's index and uses it on that list. Sorting or filtering this combo would
    // show one series under another's name.
    for (const Series::Serie &s : Series::biologicos()) {
        // Qt makes the first item added current by itself, so the test below starts at the second.
        // The item just added sits at count() - 1: with three items, index 2.
        CbBSerie->addItem(s.nombre());
        // The infant schedule's dropout is the one looked at first.
        if (CbBSerie->count() > 1 && s.vacuna == QStringLiteral("Hexavalente acelular") &&
            s.poblacion == QStringLiteral("Total") && s.esquema.isEmpty() && !s.cruzada)
            CbBSerie->setCurrentIndex(CbBSerie->count() - 1);
    }
    CbBGrafica = new QComboBox(this);
    CbBGrafica->setObjectName(QStringLiteral("CbBGrafica"));
    CbBGrafica->setMinimumContentsLength(28);
    CbBGrafica->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    ChkProblemas = new QCheckBox(QStringLiteral("Solo con problemas"), this);
    ChkProblemas->setObjectName(QStringLiteral("ChkProblemas"));
    BtnConsultar = new QPushButton(QStringLiteral("Consultar"), this);
    BtnConsultar->setObjectName(QStringLiteral("BtnConsultar"));
    BtnConsultar->setDefault(true);
    BtnImportarMetas = new QPushButton(QStringLiteral("Importar metas…"), this);
    BtnImportarMetas->setObjectName(QStringLiteral("BtnImportarMetas"));
    BtnExportar = new QPushButton(QStringLiteral("Exportar XLS"), this);
    BtnExportar->setObjectName(QStringLiteral("BtnExportar"));
    BtnCerrar = new QPushButton(QStringLiteral("Cerrar"), this);
    BtnCerrar->setObjectName(QStringLiteral("BtnCerrar"));
    // Push buttons in a QDialog are auto-default, so one with the focus would take the Enter key.
    // Turning that off leaves Enter to "Consultar".
    for (QPushButton *b : {BtnImportarMetas, BtnExportar, BtnCerrar})
        b->setAutoDefault(false);

    LblResumen = etiqueta(QString());
    LblResumen->setObjectName(QStringLiteral("LblResumen"));
    QFont f = LblResumen->font();
    f.setBold(true);
    LblResumen->setFont(f);
    LblMetas = etiqueta(QString());
    LblMetas->setObjectName(QStringLiteral("LblMetas"));
    LblMetas->setWordWrap(true);

    Grafica = new GraficaCalidad(this);
    Grafica->setMinimumHeight(230);
    Grafica->setMaximumHeight(260);
    Grafica->hide(); // until a year is read

    m_modelo = new ModeloCalidad(this);
    m_orden = new FiltroProblemas(this);
    m_orden->setSourceModel(m_modelo);
    // Sorting compares the model's Qt::UserRole values instead of the displayed text, so a cell
    // can be ordered by something other than what it shows.
    m_orden->setSortRole(Qt::UserRole);
    m_orden->setSortLocaleAware(true);
    TblUnidades = new QTableView(this);
    TblUnidades->setObjectName(QStringLiteral("TblUnidades"));
    // setModel() gives the view a new selection model, so it must come before the
    // currentRowChanged connection further down.
    TblUnidades->setModel(m_orden);
    TblUnidades->setSelectionBehavior(QAbstractItemView::SelectRows);
    TblUnidades->setSelectionMode(QAbstractItemView::SingleSelection);
    TblUnidades->setEditTriggers(QAbstractItemView::NoEditTriggers);
    TblUnidades->verticalHeader()->setVisible(false);
    TblUnidades->verticalHeader()->setDefaultSectionSize(22);
    TblUnidades->horizontalHeader()->setHighlightSections(false);
    TblUnidades->setAlternatingRowColors(true);
    TblUnidades->setSortingEnabled(true);
    // Must follow setSortingEnabled(true), which sorts at once by the header's current section;
    // column -1 undoes that and restores the source order.
    TblUnidades->sortByColumn(-1, Qt::AscendingOrder); // catalogue order until a header is clicked

    auto *eleccion = new QHBoxLayout;
    eleccion->addWidget(etiqueta(QStringLiteral("Jurisdicción:")));
    eleccion->addWidget(CbBJuris);
    eleccion->addWidget(etiqueta(QStringLiteral("Año:")));
    eleccion->addWidget(CbBAnio);
    eleccion->addWidget(etiqueta(QStringLiteral("Hasta el mes:")));
    eleccion->addWidget(CmbMes);
    eleccion->addWidget(ChkProblemas);
    eleccion->addStretch();
    eleccion->addWidget(BtnConsultar);
    auto *vista = new QHBoxLayout;
    vista->addWidget(etiqueta(QStringLiteral("Serie:")));
    vista->addWidget(CbBSerie, 2);
    vista->addWidget(etiqueta(QStringLiteral("Gráfica de:")));
    vista->addWidget(CbBGrafica, 1);
    auto *botones = new QHBoxLayout;
    botones->addWidget(BtnImportarMetas);
    botones->addStretch();
    botones->addWidget(BtnExportar);
    botones->addWidget(BtnCerrar);
    auto *columna = new QVBoxLayout(this);
    columna->addLayout(eleccion);
    columna->addLayout(vista);
    columna->addWidget(LblResumen);
    columna->addWidget(LblMetas);
    columna->addWidget(Grafica);
    columna->addWidget(TblUnidades, 1);
    columna->addLayout(botones);

    conecta(BtnConsultar, &QPushButton::clicked, this, &TFrmCalidadDatos::BtnConsultarClick);
    conecta(BtnExportar, &QPushButton::clicked, this, &TFrmCalidadDatos::BtnExportarClick);
    conecta(BtnImportarMetas, &QPushButton::clicked, this,
            &TFrmCalidadDatos::BtnImportarMetasClick);
    connect(BtnCerrar, &QPushButton::clicked, this, &QDialog::close);
    // The series and the filter only change what is shown of the year read.
    connect(ChkProblemas, &QCheckBox::toggled, this,
            [this](bool si) { static_cast<FiltroProblemas *>(m_orden)->setSoloProblemas(si); });
    connect(CbBSerie, &QComboBox::currentIndexChanged, this,
            [this] { protege([this] { muestra(); }); });
    connect(CbBGrafica, &QComboBox::currentIndexChanged, this,
            [this] { protege([this] { muestraGrafica(); }); });
    // Choosing a row draws its unit.
    connect(TblUnidades->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex &i) {
                // An invalid index has row -1, for which unidad() returns null, so losing the
                // current row leaves the chart alone. Otherwise moving the combo is enough: its
                // own signal calls muestraGrafica().
                if (const Calidad::Unidad *u = unidad(i.row()))
                    CbBGrafica->setCurrentIndex(CbBGrafica->findData(u->clues));
            });
    connect(TblUnidades, &QTableView::doubleClicked, this,
            [this](const QModelIndex &i) { protege([this, i] { TblUnidadesDblClick(i); }); });
    protege([this] { FormCreate(); });
    muestra();
}

TFrmCalidadDatos::~TFrmCalidadDatos() = default;

// Years are plain text and are used as such; the jurisdiction and the month are read back by key
// through claveElegida().
void TFrmCalidadDatos::FormCreate()
{
    CbBAnio->addItems(Configuracion::anios());
    LlenaCombo(m_modulos.catalogos.jurisdicciones(), CbBJuris);
    LlenaCombo(m_modulos.catalogos.meses(), CmbMes);
}

int TFrmCalidadDatos::serie() const
{
    // With nothing selected Qt gives -1; it becomes 0 so that the at(serie()) calls get the first
    // series instead of an index out of range.
    return std::max(0, CbBSerie->currentIndex());
}

// Stops at the first selector without a valid choice and says which, leaving the result on screen
// as it was.
void TFrmCalidadDatos::BtnConsultarClick()
{
    using namespace Reportes::Textos;
    if (!elegido(CbBJuris))
        return mensajes().informa(faltaJurisdiccion());
    if (!elegido(CbBAnio))
        return mensajes().informa(faltaAnio());
    if (!elegido(CmbMes))
        return mensajes().informa(faltaMes());
    Calidad::Opciones o;
    o.claveJurisdiccion = claveElegida(CbBJuris);
    o.anio = CbBAnio->currentText();
    o.hasta = Mes::deClave(claveElegida(CmbMes)).numero;
    // Computed before any other member changes: should it throw, the previous result and the texts
    // that describe it still belong together.
    m_resultado = Calidad::calcula(m_modulos.almacen.db(), o);
    m_hay = true;
    // The texts are kept because the clerk may move the selectors afterwards; the chart title, the
    // export and the capture window must name the result shown, not the current choice.
    m_juris = CbBJuris->currentText();
    m_mes = CmbMes->currentText();
    m_anio = CbBAnio->currentText();
    {
        // Clearing and refilling would fire currentIndexChanged and draw the chart midway. The
        // block ends before muestra(), which draws once, with the whole jurisdiction (empty key)
        // selected.
        const QSignalBlocker b(CbBGrafica);
        CbBGrafica->clear();
        CbBGrafica->addItem(QStringLiteral("Toda la jurisdicción"), QString());
        for (const Calidad::Unidad &u : m_resultado.unidades)
            CbBGrafica->addItem(u.clues + QStringLiteral(" ") + u.nombre, u.clues);
    }
    muestra();
}

// Redraws everything from the kept result without touching the database, so it can be called as
// often as the series changes. Before the first query it passes no units and twelve months, and
// stops once the columns are arranged.
void TFrmCalidadDatos::muestra()
{
    // Until a year is read the titles still name the series' doses.
    const Calidad::Resultado &r = m_resultado;
    const bool metas = m_hay && r.metas == Calidad::EstadoMetas::ConMetas;
    m_modelo->pon(m_hay ? r.unidades : QList<Calidad::Unidad>(), serie(),
                  m_hay ? r.opciones.hasta : 12, metas);
    QHeaderView *h = TblUnidades->horizontalHeader();
    for (int c = 0; c < ModeloCalidad::NumColumnas; ++c)
        h->setSectionResizeMode(c, c == ModeloCalidad::Unidad ? QHeaderView::Stretch
                                                              : QHeaderView::ResizeToContents);
    TblUnidades->setColumnHidden(ModeloCalidad::CobPrimera, !metas);
    TblUnidades->setColumnHidden(ModeloCalidad::CobUltima, !metas);
    if (!m_hay)
        return;

    // Counts units, not problems: each comparison adds 0 or 1. Units with (negativos, altos) of
    // (2, 0), (1, 3) and (0, 0) give datos 2 and programa 1, the second unit counting in both. The
    // filter doesn't affect these figures.
    int datos = 0, programa = 0;
    for (const Calidad::Unidad &u : r.unidades) {
        datos += u.negativos() > 0;
        programa += u.altos() > 0;
    }
    const Calidad::Indicador &t = r.total.series.at(serie());
    // The last four values go in one arg() call, which replaces its markers in a single pass, so a
    // percent sign inside a name or a percentage isn't taken for a marker. The coverage text fills
    // its own %1 before being appended.
    LblResumen->setText(
        QStringLiteral("%1 unidades: %2 con dosis que no cuadran, %3 con abandono mayor que 10 %. "
                       "Jurisdicción, %4: %5 → %6, abandono %7")
            .arg(r.unidades.size())
            .arg(datos)
            .arg(programa)
            .arg(Series::biologicos().at(serie()).corto(), QString::number(t.primera()),
                 QString::number(t.ultima()), Calidad::porcentaje(t.abandono())) +
        (metas ? QStringLiteral(", cobertura %1")
                     .arg(Calidad::porcentaje(t.coberturaUltima(r.opciones.hasta)))
               : QString()));
    LblMetas->setText(metas ? QString() : Calidad::sinMetas());
    LblMetas->setVisible(!metas);
    Grafica->show();
    muestraGrafica();
}

void TFrmCalidadDatos::muestraGrafica()
{
    if (!m_hay)
        return;
    const QString clues = CbBGrafica->currentData().toString();
    // Starts from the jurisdiction's total and switches to a unit only if the combo's key matches
    // one, so an empty or unknown key draws the total. The pointer comparison below then picks the
    // title.
    const Calidad::Unidad *u = &m_resultado.total;
    for (const Calidad::Unidad &x : m_resultado.unidades)
        if (!clues.isEmpty() && x.clues == clues)
            u = &x;
    Grafica->pon(*u, serie(), m_resultado.opciones.hasta,
                 u == &m_resultado.total ? m_juris : u->clues, m_anio);
}

// Turns a shown row into its unit through the proxy: if the filter leaves source rows 3 and 7 in
// that order, shown row 1 gives unit 7. A row out of range gives null. The pointer leads into the
// model, so don't keep it past the next muestra().
const Calidad::Unidad *TFrmCalidadDatos::unidad(int filaMostrada) const
{
    const QModelIndex i = m_orden->mapToSource(m_orden->index(filaMostrada, 0));
    return i.isValid() ? &m_modelo->unidad(i.row()) : nullptr;
}

void TFrmCalidadDatos::TblUnidadesDblClick(const QModelIndex &indice)
{
    const Calidad::Unidad *u = unidad(indice.row());
    if (!u)
        return;
    // One bit per month, January being bit 0. With conFila 5 (binary 101), March shifts by 2 and
    // gives 1, while February shifts by 1 and gives 0.
    const bool conFila = (u->conFila >> (m_resultado.opciones.hasta - 1)) & 1u;
    // Chosen as the clerk would choose, so the window knows its unit-month;
    // the load runs once the window shows, with its own question.
    {
        TFrmCapturaBiologico v(m_modulos.almacen, m_modulos.catalogos, this);
        // The jurisdiction's handler runs before the unit is looked up. The chain stops at the
        // first text not found, and the window then opens without loading; conFila comes last so
        // that a month without a row is chosen but not loaded.
        if (eligeEn(v, v.CbBnumJuris, m_juris, &TFrmCapturaBiologico::CbBnumJurisSelect) &&
            eligeEn(v, v.CmbCLUES, u->clues, &TFrmCapturaBiologico::CmbCLUESSelect) &&
            eligeEn(v, v.CbBmeses, m_mes, nullptr) &&
            eligeEn(v, v.CbBanniocaptura, m_anio, nullptr) && conFila)
            QTimer::singleShot(0, &v, [&v] { protege([&v] { v.ImageBuscaUMClick(); }); });
        // Runs the event loop in which the zero timer fires, and blocks until the window closes,
        // so v outlives the lambda that refers to it.
        v.exec();
    }
    // Replaces the result and refills the model, so u must not be used from here on.
    BtnConsultarClick(); // the counts may have changed
}

void TFrmCalidadDatos::BtnExportarClick()
{
    if (!m_hay)
        return mensajes().informa(QStringLiteral("Consulte primero la calidad de un año"));
    const QString ruta =
        eligeLibroXls(QStringLiteral("Calidad-%1-%2-%3.xls").arg(m_juris, m_anio, m_mes));
    if (ruta.isEmpty())
        return;
    // The rows as the list shows them: filtered and sorted.
    QList<Calidad::Unidad> lista;
    // Each f is below rowCount(), so unidad() finds a unit and can be dereferenced. The units are
    // copied into the list, which goes to the writer along with the complete result.
    for (int f = 0; f < m_orden->rowCount(); ++f)
        lista << *unidad(f);
    Calidad::guardaXls(ruta, m_resultado, lista,
                       Calidad::encabezadoXls(m_juris, m_anio, m_mes, Reloj::ahora()));
    abreLibroXls(ruta);
}

void TFrmCalidadDatos::BtnImportarMetasClick()
{
    const QString ruta =
        mensajes().archivoParaAbrir(QStringLiteral("Importar metas de población"), QDir::homePath(),
                                    QStringLiteral("Archivos CSV (*.csv);;Todos los archivos (*)"));
    if (ruta.isEmpty())
        return;
    // A Fallo is reported here and returns, so a failed import doesn't trigger a new query.
    try {
        const Metas::Resultado r = Metas::importa(m_modulos.almacen.db(), ruta);
        mensajes().informa(QStringLiteral("Metas importadas de \"%1\": %2 nuevas, %3 reemplazadas.")
                               .arg(QDir::toNativeSeparators(ruta))
                               .arg(r.insertadas)
                               .arg(r.reemplazadas));
    } catch (const Fallo &e) {
        return mensajes().informa(
            QStringLiteral("No se importaron las metas (el archivo se revisa completo antes de "
                           "escribir; no se escribió ninguna):\n") +
            e.mensaje());
    }
    // Coverage depends on the targets, so a result on screen is computed again; with none yet, the
    // next "Consultar" will read them.
    if (m_hay)
        BtnConsultarClick();
}
