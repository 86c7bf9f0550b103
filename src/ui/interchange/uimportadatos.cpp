/*
 * Lets the user choose a transfer database, counts its rows and incorporates them, showing the
 * progress. BtnSeleccionClick creates m_archivo, then ConexionTmp opens it and CuantosRegistros
 * fills the two counts and the name label. BtnImportarClick relies on all of these and leaves the
 * work to Incorpora::incorpora, which reports back through avance; that feeds the grid's model,
 * the labels and the progress bar. The handlers share m_ocupado: while it is set, a new choice, a
 * second import and closing the window are refused.
 */
#include "ui/interchange/uimportadatos.h"

#include "core/firebird/conexion.h"
#include "core/interchange/trabajoincorpora.h"
#include "core/model/almacenunidades.h"
#include "core/platform/configuracion.h"
#include "ui/interchange/uganchos.h"
#include "ui/kit/umensajes.h"
#include "ui/kit/uocupado.h"

#include <QAbstractTableModel>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTableView>
#include <QVBoxLayout>

// The rows of the transfer table as they are read, for DBGrid1.
class ModeloOrigen : public QAbstractTableModel
{
public:
    using QAbstractTableModel::QAbstractTableModel;

    // Starts a table over: columns and rows change inside one model reset, so the view never pairs
    // the new headings with the old rows.
    void empieza(const QStringList &columnas)
    {
        beginResetModel();
        m_columnas = columnas;
        m_filas.clear();
        endResetModel();
    }
    void agrega(const QVariantList &fila)
    {
        // First and last are the same index because one row goes in at the end: with 3 rows held,
        // the new one is row 3. The call has to come before the append, as Qt requires.
        beginInsertRows({}, int(m_filas.size()), int(m_filas.size()));
        m_filas.append(fila);
        endInsertRows();
    }

    int rowCount(const QModelIndex &padre = {}) const override
    {
        // A table has no children, so a valid parent counts 0 rows; only the root has the real
        // count.
        return padre.isValid() ? 0 : int(m_filas.size());
    }
    int columnCount(const QModelIndex &padre = {}) const override
    {
        return padre.isValid() ? 0 : int(m_columnas.size());
    }
    QVariant data(const QModelIndex &i, int rol) const override
    {
        if (!i.isValid() || rol != Qt::DisplayRole)
            return {};
        // The row must exist, but value() gives an empty QVariant when a row holds fewer values
        // than there are columns.
        return m_filas.at(i.row()).value(i.column());
    }
    QVariant headerData(int seccion, Qt::Orientation orientacion, int rol) const override
    {
        if (rol == Qt::DisplayRole && orientacion == Qt::Horizontal)
            return m_columnas.value(seccion);
        return QAbstractTableModel::headerData(seccion, orientacion, rol);
    }

private:
    QStringList m_columnas;
    QList<QVariantList> m_filas;
};

namespace
{

// Returns the same pointer with its type kept, so a widget can be created, named and stored in one
// expression.
template <typename T> T *nombrado(T *w, const char *nombre)
{
    w->setObjectName(QLatin1String(nombre));
    return w;
}

const QString kConectada = QStringLiteral("BD de Envío: Conectada");
const QString kDesconectada = QStringLiteral("BD de Envío: Desconectada");

} // namespace

TFrmImportaDatos::TFrmImportaDatos(const ModulosSesion &modulos, QWidget *parent)
    : QDialog(parent), m_modulos(modulos)
{
    setObjectName(QStringLiteral("FrmImportaDatos"));
    setWindowTitle(QStringLiteral("Importa Datos"));
    resize(740, 531);

    PnlTitulo =
        nombrado(new QLabel(QStringLiteral("Integración  de las Hojas de Consulta Externa"), this),
                 "PnlTitulo");
    QFont negrita = PnlTitulo->font();
    negrita.setBold(true);
    PnlTitulo->setFont(negrita);
    PnlTitulo->setAutoFillBackground(true);
    PnlTitulo->setIndent(8);
    PnlTitulo->setFixedHeight(26);
    // The title takes the highlight colours of the active group and sets them for all groups, so
    // the band keeps its look when the window loses the focus.
    QPalette titulo = PnlTitulo->palette();
    titulo.setColor(QPalette::Window, titulo.color(QPalette::Active, QPalette::Highlight));
    titulo.setColor(QPalette::WindowText,
                    titulo.color(QPalette::Active, QPalette::HighlightedText));
    PnlTitulo->setPalette(titulo);

    BtnSeleccion =
        nombrado(new QPushButton(QStringLiteral("Selecionar Archivo"), this), "BtnSeleccion");
    BtnImportar = nombrado(new QPushButton(QStringLiteral("Importar"), this), "BtnImportar");
    for (QPushButton *b : {BtnSeleccion, BtnImportar}) {
        b->setAutoDefault(false);
        b->setMinimumWidth(130);
    }
    LblNomArch = nombrado(new QLabel(QStringLiteral("...."), this), "LblNomArch");
    // The label ignores the width of its text, so a long path can't widen the window;
    // CuantosRegistros puts the full path in the tooltip too.
    LblNomArch->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    LblNomArch->setTextInteractionFlags(Qt::TextSelectableByMouse);
    LblProcesos = nombrado(new QLabel(QStringLiteral(".."), this), "LblProcesos");
    LblRemplazadas = nombrado(new QLabel(QStringLiteral("Remplazadas"), this), "LblRemplazadas");
    ProgressBar = nombrado(new QProgressBar(this), "ProgressBar");
    ProgressBar->setTextVisible(false);
    ProgressBar->setValue(0);
    LblCero = nombrado(new QLabel(QStringLiteral("0"), this), "LblCero");
    LblPorcentaje = nombrado(new QLabel(QStringLiteral("%"), this), "LblPorcentaje");
    LblCien = nombrado(new QLabel(QStringLiteral("100"), this), "LblCien");

    m_modelo = new ModeloOrigen(this);
    DBGrid1 = nombrado(new QTableView(this), "DBGrid1");
    DBGrid1->setModel(m_modelo);
    DBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGrid1->verticalHeader()->setDefaultSectionSize(20);

    StatusBar = nombrado(new QStatusBar(this), "StatusBar");
    // Widths of the status panels in pixels. The first four are fixed; for the last, 50 is only
    // the minimum, since it alone stretches to hold the connection text.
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

    auto *botones = new QHBoxLayout;
    botones->addWidget(BtnSeleccion);
    botones->addWidget(BtnImportar);
    botones->addSpacing(10);
    botones->addWidget(LblNomArch, 1);
    auto *pasos = new QHBoxLayout;
    pasos->addWidget(LblProcesos, 1);
    pasos->addWidget(LblRemplazadas);
    auto *marcas = new QHBoxLayout;
    marcas->addWidget(LblCero);
    marcas->addStretch();
    marcas->addWidget(LblPorcentaje);
    marcas->addStretch();
    marcas->addWidget(LblCien);

    auto *cuerpo = new QVBoxLayout;
    cuerpo->setContentsMargins(10, 8, 10, 4);
    cuerpo->setSpacing(4);
    cuerpo->addLayout(botones);
    cuerpo->addLayout(pasos);
    cuerpo->addWidget(ProgressBar);
    cuerpo->addLayout(marcas);
    cuerpo->addWidget(DBGrid1, 1);

    auto *columna = new QVBoxLayout(this);
    columna->setContentsMargins(0, 0, 0, 0);
    columna->setSpacing(0);
    columna->addWidget(PnlTitulo);
    columna->addLayout(cuerpo, 1);
    columna->addWidget(StatusBar);

    conecta(BtnSeleccion, &QPushButton::clicked, this, &TFrmImportaDatos::BtnSeleccionClick);
    conecta(BtnImportar, &QPushButton::clicked, this, &TFrmImportaDatos::BtnImportarClick);

    protege([this] { FormCreate(); });
}

TFrmImportaDatos::~TFrmImportaDatos() = default;

void TFrmImportaDatos::FormCreate()
{
    Panel[4]->setText(kDesconectada);
}

// Still gives the path after cierraArchivo, which closes the file but keeps the object; empty only
// while no file has been taken or its path is itself empty.
QString TFrmImportaDatos::ruta() const
{
    return m_archivo ? m_archivo->ruta() : QString();
}

// Closes the database and shows it as disconnected, but leaves m_archivo and the counts as they
// are. It may be called with no file chosen.
void TFrmImportaDatos::cierraArchivo()
{
    if (m_archivo)
        m_archivo->cierra();
    Panel[4]->setText(kDesconectada);
}

void TFrmImportaDatos::BtnSeleccionClick()
{
    if (m_ocupado)
        return;
    // Closed before the dialog opens, so the status panel reads as disconnected even if the user
    // then cancels.
    cierraArchivo();
    const QString elegida =
        mensajes().archivoParaAbrir(QStringLiteral("Selecionar Archivo"), Rutas::envios(),
                                    QStringLiteral("Archivos (*.fdb *.FDB)"));
    if (elegida.isEmpty())
        return;
    // The earlier file, if any, stays the one "Importar" works on.
    if (!Incorpora::rutaAceptable(elegida))
        return MuestraAviso(Transferencia::Textos::nombreIncorrecto());
    // Reached only with a path that passed the check, so a cancelled or refused choice doesn't
    // cost the user the earlier m_archivo.
    m_archivo = std::make_unique<Incorpora::ArchivoEnvio>(elegida);
    ConexionTmp();
    CuantosRegistros();
}

// Needs m_archivo to be set. A Fallo is shown here and goes no further, so BtnSeleccionClick goes
// on to CuantosRegistros either way.
void TFrmImportaDatos::ConexionTmp()
{
    try {
        m_archivo->abre();
    } catch (const Fallo &e) {
        // Not a database, or a damaged one, by the engine's own code.
        if (e.tipo() == Fallo::Tipo::NoEsBase)
            MuestraAviso(QStringLiteral("Error BD dañada en uimportar-conexiontmp!!!: ") +
                         QLatin1Char('\r') + e.mensaje());
        else
            MuestraAviso(QStringLiteral("Error en uimportar-coneciontmp") + QLatin1Char('\r') +
                         e.mensaje());
    }
}

// Counts both transfer tables. The name label and the connected state are set only after both
// counts have succeeded, and BtnImportarClick refuses to work while the name is empty, so a file
// with a missing table can't be imported.
void TFrmImportaDatos::CuantosRegistros()
{
    try {
        m_biologicos = m_archivo->cuenta(Tabla::biologicosTmp());
        Panel[0]->setText(QStringLiteral("Biologico: ") + QString::number(m_biologicos));
        m_influenza = m_archivo->cuenta(Tabla::influenzaTmp());
        Panel[1]->setText(QStringLiteral("Influenza: ") + QString::number(m_influenza));
        LblNomArch->setText(QDir::toNativeSeparators(m_archivo->ruta()));
        LblNomArch->setToolTip(LblNomArch->text());
        Panel[4]->setText(kConectada);
    } catch (const Fallo &e) {
        if (e.tipo() == Fallo::Tipo::TablaInexistente)
            MuestraAviso(QStringLiteral("Error BD vacia en uimportar-cuantosregistros ") +
                         QLatin1Char('\r') + e.mensaje());
        else
            MuestraAviso(QStringLiteral("Error en uimportar-cuantosregistros ") +
                         QLatin1Char('\r') + e.mensaje());
        // "Importar" works on the chosen file, so a file that could not be
        // counted is not offered under the name of the one before.
        LblNomArch->clear();
        LblNomArch->setToolTip({});
    }
}

void TFrmImportaDatos::BtnImportarClick()
{
    if (m_ocupado)
        return;
    if (!m_archivo || m_archivo->ruta().isEmpty() || LblNomArch->text().isEmpty())
        return MuestraAviso(QStringLiteral("Debe seleccionar el archivo de envio"));
    // The transfer file is closed however the import ends.
    struct Cierra {
        // The destructor runs on every way out from here on, a return or an exception alike.
        // Declared before ocupado, it also runs after it, once the import call has ended.
        TFrmImportaDatos *v;
        ~Cierra() { v->cierraArchivo(); }
    } cierra{this};
    if (m_biologicos <= 0 && m_influenza <= 0)
        return;
    // Kept so that a failed import can put back the text that Paso::Reemplazada overwrites while
    // the job runs.
    const QString remplazadas = LblRemplazadas->text();
    Ocupado ocupado(m_ocupado, {BtnSeleccion});
    Incorpora::OpcionesTrabajo opciones;
    // The job is told which tables to take from the counts: with 120 biologicos rows and 0
    // influenza rows, only the first is asked for.
    opciones.ruta = m_archivo->ruta();
    opciones.biologicos = m_biologicos > 0;
    opciones.influenza = m_influenza > 0;
    // The database stays open: the record of the job goes right after the commit.
    opciones.asienta = true;
    GanchosVentana ganchos(this);
    bool bien = true;
    // Only ErrorCopia is handled here; any other exception leaves the method, and the file is
    // still closed by cierra.
    try {
        const Incorpora::Trabajo t =
            Incorpora::incorpora(m_modulos.almacen, m_archivo->db(), opciones, ganchos,
                                 [this](const Incorpora::Marcha &a) { avance(a); });
        if (t.fin == Incorpora::Fin::Rechazado)
            return MuestraAviso(t.rechazo->mensaje());
        // "No" to a question, or no backup: nothing was incorporated.
        if (t.fin != Incorpora::Fin::Escrito)
            return;
        // Rows of units of another state were left out: the user is told.
        if (const QString ajenas = Incorpora::avisoOtraEntidad(t.resultado.deOtraEntidad);
            !ajenas.isEmpty())
            MuestraAviso(ajenas);
    } catch (const Transferencia::ErrorCopia &e) {
        avisoDeFalla(e);
        bien = false;
    }
    if (!bien) {
        // Nothing stayed: the labels must not say otherwise.
        LblProcesos->clear();
        LblRemplazadas->setText(remplazadas);
        ProgressBar->setValue(0);
    }
}

// Joins the general text, the engine's message and the notice that nothing was incorporated. A
// duplicate gets a colon after the general text.
void TFrmImportaDatos::avisoDeFalla(const Fallo &e)
{
    using namespace Transferencia::Textos;
    MuestraAviso(falloCopia(e) +
                 (e.tipo() == Fallo::Tipo::Duplicado ? QStringLiteral(": ") : QString()) +
                 QLatin1Char('\r') + e.mensaje() + QStringLiteral("\r\r") + nadaIncorporado());
}

// Called by the running import for each step it reports. It writes to widgets directly, so it must
// run in the GUI thread. The pointers in the report are used without a test: tabla and columnas
// must be set for IniciaTabla, valores for Fila.
void TFrmImportaDatos::avance(const Incorpora::Marcha &a)
{
    using Incorpora::Paso;
    const QString cifras = QStringLiteral("%1 %2").arg(a.total).arg(a.destino);
    switch (a.paso) {
    case Paso::IniciaTabla:
        LblProcesos->setText(*a.tabla == Tabla::influenza()
                                 ? QStringLiteral("Integrando información Influenza...")
                                 : QStringLiteral("Integrando información Biologicos..."));
        ProgressBar->setValue(0);
        // At least 1, because a Qt progress bar with both ends at 0 turns into a busy indicator
        // instead of an empty bar.
        ProgressBar->setMaximum(qMax(a.total, 1));
        m_modelo->empieza(*a.columnas);
        // The key whole; the counts take the default width.
        DBGrid1->setColumnWidth(
            0,
            DBGrid1->fontMetrics().horizontalAdvance(QStringLiteral("GRSSA000110-03-2024")) + 16);
        break;
    case Paso::Fila:
        m_modelo->agrega(*a.valores);
        // Selects the row just added: after the third one rowCount() is 3, so row 2.
        DBGrid1->selectRow(m_modelo->rowCount() - 1);
        mensajes().informa(cifras);
        break;
    case Paso::Reemplazada:
        mensajes().informa(QStringLiteral("Si existe"));
        LblRemplazadas->setText(QStringLiteral("UM CLUES Reemplazadas: ") +
                                QString::number(a.reemplazadas));
        mensajes().informa(QStringLiteral("Borrado"));
        break;
    case Paso::Inserta:
        mensajes().informa(cifras);
        break;
    case Paso::Incorporada:
        // The maximum follows the total in this report, so 30 done of 120 fills a quarter of the
        // bar.
        ProgressBar->setMaximum(qMax(a.total, 1));
        ProgressBar->setValue(a.hechas);
        // Lets the window repaint during the import. Clicks and close requests are delivered here
        // too, which is why the handlers test m_ocupado first.
        QCoreApplication::processEvents();
        break;
    case Paso::TablaIncorporada:
        LblProcesos->setText(QStringLiteral("Envio se realizó con exito!!"));
        LblPorcentaje->setText(QStringLiteral("%"));
        // Empties the bar once a table is finished, so that a following one doesn't start from a
        // full bar.
        ProgressBar->setValue(0);
        break;
    }
}

// Escape arrives here and not at closeEvent, so the busy test is needed in both.
void TFrmImportaDatos::reject()
{
    if (!m_ocupado)
        QDialog::reject();
}

void TFrmImportaDatos::closeEvent(QCloseEvent *evento)
{
    if (m_ocupado) {
        evento->ignore();
        return;
    }
    // Reached only when idle, so the file is never closed here under a running import.
    cierraArchivo();
    QDialog::closeEvent(evento);
}
