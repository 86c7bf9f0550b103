/*
 * Loads a CSV file chosen in a dialog or dropped on the window, shows its lines and imports them.
 * Both ways in end in carga, which reads the file into m_archivo and lends it to the grid's model;
 * BCButtonProcesarClick then hands that same copy to procesa. There ImportaCsv::importa calls back
 * with the result of its check and with its progress, and the outcome decides whether the file
 * stays loaded. The model holds only a pointer to m_archivo, so cierraArchivo has to detach it
 * before the contents go. While m_ocupado is set, loading, dropping, processing and closing are
 * refused.
 */
#include "ui/interchange/uimportar.h"

#include "core/firebird/conexion.h"
#include "core/interchange/trabajoimporta.h"
#include "core/model/almacenunidades.h"
#include "core/platform/configuracion.h"
#include "core/platform/fallo.h"
#include "ui/interchange/uganchos.h"
#include "ui/kit/ubanda.h"
#include "ui/kit/ucierre.h"
#include "ui/kit/umensajes.h"
#include "ui/kit/uocupado.h"

#include <QAbstractTableModel>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QTableView>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

// The loaded file as the grid shows it: one row per line, as many columns as
// the first line has fields (five at least). Lines are read from the file's
// bytes when shown, so a file of hundreds of thousands of lines costs no
// more than its bytes and their index.
class ModeloArchivo : public QAbstractTableModel
{
public:
    using QAbstractTableModel::QAbstractTableModel;

    // Lends a file to the grid, or detaches it with nullptr. The file isn't copied: it must stay
    // in place and unchanged until the next call.
    void pon(const ImportaCsv::Archivo *archivo)
    {
        beginResetModel();
        m_archivo = archivo;
        m_columnas = 0;
        // A first line of 3 fields still gives 5 columns, so that the five titles all show; one of
        // 12 gives 12. An empty file also gets 5.
        if (m_archivo)
            m_columnas = m_archivo->vacio() ? 5 : std::max(5, m_archivo->numeroCampos(0));
        // Forgets the row read last; otherwise the same row number in the new file would show the
        // fields of the old one.
        m_fila = -1;
        endResetModel();
    }

    int rowCount(const QModelIndex &padre = {}) const override
    {
        return padre.isValid() || !m_archivo ? 0 : int(m_archivo->registros());
    }
    int columnCount(const QModelIndex &padre = {}) const override
    {
        return padre.isValid() ? 0 : m_columnas;
    }
    QVariant data(const QModelIndex &i, int rol) const override
    {
        if (!i.isValid() || !m_archivo || (rol != Qt::DisplayRole && rol != Qt::ToolTipRole))
            return {};
        // Splits a line only when the row changes: the cells of row 7 asked for one after another
        // cost a single read.
        if (m_fila != i.row()) {
            m_campos = m_archivo->campos(i.row());
            m_fila = i.row();
        }
        // A line with fewer fields than the first one shows empty cells at its end. The tooltip
        // has the same text, for cells wider than their column.
        return i.column() < m_campos.size() ? m_campos.at(i.column()) : QString();
    }
    QVariant headerData(int seccion, Qt::Orientation o, int rol) const override
    {
        if (rol != Qt::DisplayRole)
            return {};
        if (o == Qt::Vertical)
            return seccion + 1;
        // Columns beyond the five titles are headed by their position counted from 1, so the
        // sixth, section 5, reads "6".
        return seccion < 5 ? ImportaCsv::titulos().at(seccion) : QString::number(seccion + 1);
    }

private:
    // Borrowed from the dialog, never deleted here.
    const ImportaCsv::Archivo *m_archivo = nullptr;
    int m_columnas = 0;
    mutable int m_fila = -1; // the row last read, for the cells of the same row
    mutable QStringList m_campos;
};

namespace
{

const QString kCarpetaImportar = QStringLiteral("CarpetaImportar");

template <typename T> T *nombrado(T *w, const char *nombre)
{
    w->setObjectName(QLatin1String(nombre));
    return w;
}

// With 0 points the size of the base font is kept and only the weight is set.
QFont fuente(const QFont &base, int puntos, bool negrita)
{
    QFont f = base;
    if (puntos > 0)
        f.setPointSize(puntos);
    f.setBold(negrita);
    return f;
}

// What an import wrote, 0 included: "3 unidades-mes escritas (1 reemplazada)".
QString cifras(qsizetype escritas, qsizetype reemplazadas)
{
    const QString unidades = escritas == 1
                                 ? QStringLiteral("1 unidad-mes escrita")
                                 : QStringLiteral("%1 unidades-mes escritas").arg(escritas);
    const QString cambiadas = reemplazadas == 1
                                  ? QStringLiteral("1 reemplazada")
                                  : QStringLiteral("%1 reemplazadas").arg(reemplazadas);
    return QStringLiteral("Se importaron los datos: %1 (%2).").arg(unidades, cambiadas);
}

// Local files among dropped URLs, in order.
QStringList archivosLocales(const QMimeData *datos)
{
    QStringList r;
    if (!datos)
        return r;
    for (const QUrl &u : datos->urls())
        if (u.isLocalFile())
            r << u.toLocalFile();
    return r;
}

} // namespace

TFrmImportar::TFrmImportar(const ModulosSesion &modulos, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                          Qt::WindowCloseButtonHint),
      m_modulos(modulos)
{
    setObjectName(QStringLiteral("FrmImportar"));
    setWindowTitle(QStringLiteral("VIRKO Vacunación"));
    setFixedSize(800, 500);
    setAcceptDrops(true);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(227, 227, 227)); // light 3-D face
    setPalette(pal);

    // creaPanelTitulo fills BCBtnSalir through the pointer passed, so the button can be used only
    // after this call.
    Pnltitulo = creaPanelTitulo(
        this, QStringLiteral("Importación de Datos CSV"),
        {QStringLiteral("BCBtnSalir"), QStringLiteral("Cerrar"), 17, 4, {}, QSize(26, 26)},
        &BCBtnSalir);
    Pnltitulo->setObjectName(QStringLiteral("Pnltitulo"));
    // Closed with the system's close box; with no window manager to draw
    // one, with the band's.
    BCBtnSalir->setVisible(!hayGestorDeVentanas());
    connect(BCBtnSalir, &QToolButton::clicked, this, &QWidget::close);

    BCButtonCargarDatos =
        nombrado(new QPushButton(QStringLiteral("Cargar Datos"), this), "BCButtonCargarDatos");
    BCButtonProcesar =
        nombrado(new QPushButton(QStringLiteral("Procesar"), this), "BCButtonProcesar");
    for (QPushButton *b : {BCButtonCargarDatos, BCButtonProcesar}) {
        b->setMinimumSize(120, 32);
        b->setAutoDefault(false); // Enter is no request to import
    }
    SdfImportaCsv = new ModeloArchivo(this);
    SdfImportaCsv->setObjectName(QStringLiteral("SdfImportaCsv"));
    DBGrid1 = nombrado(new QTableView(this), "DBGrid1");
    DBGrid1->setModel(SdfImportaCsv);
    DBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    DBGrid1->setAlternatingRowColors(true);
    // Hundreds of thousands of lines: every row the same height, none measured.
    DBGrid1->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    DBGrid1->verticalHeader()->setDefaultSectionSize(DBGrid1->fontMetrics().height() + 6);
    DBGrid1->horizontalHeader()->setDefaultSectionSize(80);
    DBGrid1->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);

    LblNomArch = nombrado(new QLabel(QStringLiteral("Nombre Archivo"), this), "LblNomArch");
    LblNomArch->setFont(fuente(font(), 8, false));
    LblNomArch->setWordWrap(true);
    LblNomArch->setTextInteractionFlags(Qt::TextSelectableByMouse);
    LblTipoVacuna = nombrado(new QLabel(QStringLiteral("Tipo Vacuna"), this), "LblTipoVacuna");
    LblTipoVacuna->setFont(fuente(font(), 0, true));
    LblUMaSubir = nombrado(new QLabel(QStringLiteral("UM"), this), "LblUMaSubir");
    LblRemplazadas = nombrado(new QLabel(QStringLiteral("Reemplazadas"), this), "LblRemplazadas");
    LblHistorial = nombrado(new QLabel(this), "LblHistorial");
    LblHistorial->setWordWrap(true);
    LblNextClues = nombrado(new QLabel(QStringLiteral("CLUES"), this), "LblNextClues");
    // Room for two lines from the start, since procesa writes a two-line text here and the labels
    // around it shouldn't move.
    LblNextClues->setMinimumHeight(2 * LblNextClues->fontMetrics().height() + 4);
    LblNextClues->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    ListBoxClues = nombrado(new QListWidget(this), "ListBoxClues");
    ListBoxClues->setUniformItemSizes(true);
    PBe = nombrado(new QProgressBar(this), "PBe");
    PBe->setTextVisible(false);
    // Hidden until procesa reports that the write begins.
    PBe->hide();
    LblRegPorc = nombrado(new QLabel(QStringLiteral("%"), this), "LblRegPorc");
    LblRegPorc->setFont(fuente(font(), 0, true));
    // As wide as its longest text, so the bar beside it doesn't change length as the digits grow.
    LblRegPorc->setMinimumWidth(
        LblRegPorc->fontMetrics().horizontalAdvance(QStringLiteral("100%")));
    // These labels ignore the width of their text, so a long one is cut instead of pressing on the
    // fixed column of 230 pixels.
    for (QLabel *l : {LblTipoVacuna, LblUMaSubir, LblRemplazadas, LblNextClues})
        l->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);

    auto *derecha = new QVBoxLayout;
    derecha->setSpacing(6);
    derecha->addWidget(BCButtonCargarDatos);
    derecha->addWidget(BCButtonProcesar);
    derecha->addSpacing(10);
    derecha->addWidget(LblTipoVacuna);
    derecha->addWidget(LblUMaSubir);
    derecha->addWidget(LblRemplazadas);
    derecha->addWidget(LblHistorial);
    derecha->addWidget(LblNextClues);
    derecha->addStretch();

    auto *arriba = new QHBoxLayout;
    arriba->setSpacing(10);
    arriba->addWidget(DBGrid1, 1);
    auto *columna = new QWidget(this);
    columna->setFixedWidth(230);
    columna->setLayout(derecha);
    derecha->setContentsMargins(0, 0, 0, 0);
    arriba->addWidget(columna);

    auto *avance = new QHBoxLayout;
    avance->addWidget(PBe, 1);
    avance->addWidget(LblRegPorc);

    auto *contenido = new QVBoxLayout;
    contenido->setContentsMargins(10, 6, 10, 8);
    contenido->setSpacing(6);
    contenido->addWidget(LblNomArch);
    contenido->addLayout(arriba, 3);
    contenido->addWidget(ListBoxClues, 1);
    contenido->addLayout(avance);
    colocaBajoTitulo(this, Pnltitulo, contenido);

    conecta(BCButtonCargarDatos, &QPushButton::clicked, this,
            &TFrmImportar::BCButtonCargarDatosClick);
    conecta(BCButtonProcesar, &QPushButton::clicked, this, &TFrmImportar::BCButtonProcesarClick);
}

TFrmImportar::~TFrmImportar() = default;

// Resets what an import wrote on screen. LblNomArch is left alone, so the callers set it
// themselves.
void TFrmImportar::LimpiaFrm()
{
    ListBoxClues->clear();
    // Nothing of the previous file stays on screen, its type and replaced
    // count included: a refused or empty file must not seem to have them.
    LblTipoVacuna->setText(QStringLiteral("."));
    LblRemplazadas->setText(QStringLiteral("."));
    LblHistorial->clear();
    LblUMaSubir->setText(QStringLiteral("."));
    LblNextClues->setText(QStringLiteral("."));
    LblRegPorc->setText(QStringLiteral("%"));
    PBe->hide();
}

// The model lets go of the file first: it points at m_archivo, and the grid could otherwise ask
// for lines that are gone. After this BCButtonProcesarClick finds nothing to import.
void TFrmImportar::cierraArchivo()
{
    SdfImportaCsv->pon(nullptr);
    m_archivo = {};
    m_cargado = false;
}

// Takes the place of whatever was loaded, clearing it first so that a failed read leaves an empty
// window. The separator goes between the path and the text after it: a line break from the button,
// dashes from a drop.
void TFrmImportar::carga(const QString &ruta, const QString &separador)
{
    LimpiaFrm();
    cierraArchivo();
    LblNomArch->setText(QStringLiteral("Nombre Archivo")); // nothing of the file before
    // Read whole here: what the grid shows is what "Procesar" imports, even
    // if the file changes on the disk meanwhile. A file that can't be read
    // reaches the general error handling and nothing is loaded.
    m_archivo = ImportaCsv::Archivo::lee(ruta);
    // Done as soon as the file could be read, so the folder is remembered even when the file is
    // then refused as UTF-16.
    recuerdaCarpeta(ruta);
    if (m_archivo.pareceUtf16()) {
        // Its bytes would show as garbage lines: say so now, not at "Procesar".
        m_archivo = {};
        LblNomArch->setText(QDir::toNativeSeparators(ruta) + separador +
                            QStringLiteral("Archivo en UTF-16: no se cargó"));
        mensajes().informa(ImportaCsv::textoUtf16());
        return;
    }
    // Path, flag and model are set together only once the file is accepted; m_cargado is what lets
    // it be processed.
    m_rutaArchivo = ruta;
    m_cargado = true;
    SdfImportaCsv->pon(&m_archivo);
    // A whole CLUES in view (the reset gave every column the default width).
    DBGrid1->setColumnWidth(
        0, DBGrid1->fontMetrics().horizontalAdvance(QStringLiteral("GRSSA000000")) + 16);
    LblNomArch->setText(QDir::toNativeSeparators(ruta) + separador + QStringLiteral("Registros: ") +
                        QString::number(m_archivo.registros()));
}

// Each folder is tested because a remembered one may have been deleted or be on a drive no longer
// there; the program's own folder is the last resort.
QString TFrmImportar::carpetaInicial()
{
    // Where the last file came from; the first time, where SINBA files are
    // written.
    const QString ultima = Configuracion::recuerdoVentana(kCarpetaImportar);
    if (!ultima.isEmpty() && QFileInfo(ultima).isDir())
        return ultima;
    return QFileInfo(Rutas::envios()).isDir() ? Rutas::envios() : RutaAplicacion();
}

void TFrmImportar::recuerdaCarpeta(const QString &ruta)
{
    // Only the folder is kept: for C:/datos/enero.csv that is C:/datos.
    Configuracion::guardaRecuerdoVentana(kCarpetaImportar, QFileInfo(ruta).absolutePath());
}

void TFrmImportar::BCButtonCargarDatosClick()
{
    if (m_ocupado)
        return;
    // The window is emptied before the dialog opens, so cancelling leaves no file loaded. The
    // clearing is done again in carga because a drop goes there directly.
    LimpiaFrm();
    cierraArchivo();
    LblNomArch->setText(QStringLiteral("Nombre Archivo"));
    const QString ruta = mensajes().archivoParaAbrir({}, carpetaInicial(), {});
    if (ruta.isEmpty())
        return;
    // A line break between the name and the count (a lone CR breaks no line
    // in a Qt label).
    carga(ruta, QStringLiteral("\n"));
}

void TFrmImportar::FormDropFiles(const QStringList &archivos)
{
    if (m_ocupado || archivos.isEmpty())
        return;
    // Of several dropped files only the first is loaded.
    carga(archivos.first(), QStringLiteral("   -   "));
}

void TFrmImportar::dragEnterEvent(QDragEnterEvent *evento)
{
    if (!m_ocupado && !archivosLocales(evento->mimeData()).isEmpty())
        evento->acceptProposedAction();
}

void TFrmImportar::dropEvent(QDropEvent *evento)
{
    const QStringList archivos = archivosLocales(evento->mimeData());
    if (m_ocupado || archivos.isEmpty())
        return;
    evento->acceptProposedAction();
    // Reading the file can throw, and Qt doesn't support exceptions that leave an event handler,
    // hence protege.
    protege([&] { FormDropFiles(archivos); });
}

void TFrmImportar::reject()
{
    if (!m_ocupado)
        QDialog::reject();
}

// The import processes events while it runs, so a close request can arrive in the middle of it; it
// is ignored and the window stays.
void TFrmImportar::closeEvent(QCloseEvent *evento)
{
    if (m_ocupado)
        evento->ignore();
    else
        QDialog::closeEvent(evento);
}

void TFrmImportar::BCButtonProcesarClick()
{
    if (m_ocupado)
        return;
    // A file that was read but holds no lines gets the same answer as no file at all.
    if (!m_cargado || m_archivo.vacio()) {
        mensajes().informa(QStringLiteral("No hay registros que importar...."));
        return;
    }
    // Lives until procesa returns or throws, so the busy state ends with the import however that
    // goes.
    Ocupado ocupado(m_ocupado, {BCButtonCargarDatos, BCButtonProcesar});
    procesa();
}

// Runs one import of the loaded file and shows its outcome. The callback for the check fills
// trabajado and porBloque, which the progress callback then uses in its texts, so the check has to
// be reported before the first row is written.
void TFrmImportar::procesa()
{
    using namespace ImportaCsv;
    const QString remplazadasAntes = LblRemplazadas->text();
    QString trabajado;
    qsizetype porBloque = 0;
    Opciones opciones;
    opciones.ruta = m_rutaArchivo;
    // The database stays open: the record of the job goes right after the commit.
    opciones.asienta = true;
    opciones.revisado = [&](const Revision &r) {
        // Leaves before r.tabla is followed and before r.porBloque is used as a divisor; a file
        // that isn't of vaccination data has no type to show.
        if (r.falla == Falla::NoEsVacunacion)
            return;
        const bool influenza = *r.tabla == Tabla::influenza();
        LblUMaSubir->setText(QStringLiteral("UM encontradas ") + QString::number(r.unidades));
        // The type is shown only if the lines make whole blocks: with blocks of 10, 30 lines show
        // it and 31 leave the label as it was.
        if (r.registros % r.porBloque == 0)
            LblTipoVacuna->setText(influenza ? QStringLiteral("Tipo de Vacuna: Anti-influenza")
                                             : QStringLiteral("Tipo de Vacuna: Biologico"));
        // The file stays loaded, the faulty line shown.
        if (!r.bien() && r.registro >= 0 && r.registro < m_archivo.registros()) {
            // The record number counts from 0 like the grid's rows, so record 41 is the row headed
            // 42.
            DBGrid1->selectRow(int(r.registro));
            DBGrid1->scrollTo(SdfImportaCsv->index(int(r.registro), 0),
                              QAbstractItemView::PositionAtCenter);
        }
        trabajado =
            influenza ? QStringLiteral("Reg. Trabajando ") : QStringLiteral("Reg. Trabajado ");
        porBloque = r.porBloque;
    };
    const Progreso progreso = [&](const Marcha &a) {
        // A write report without a row opens the write and sets up the bar; those with a row move
        // it on. Reports of other stages only let the window process its events.
        if (a.etapa == Etapa::Escritura && !a.fila) {
            // The write begins.
            PBe->setRange(0, int(a.total));
            PBe->setValue(0);
            PBe->show();
        } else if (a.etapa == Etapa::Escritura) {
            // Whole-number division rounds down: 999 lines of 1000 show 99%, and 100% appears only
            // when all are done.
            LblRegPorc->setText(QString::number(a.lineas * 100 / a.total) + QLatin1Char('%'));
            PBe->setValue(int(a.lineas));
            LblNextClues->setText(trabajado + QString::number(porBloque) +
                                  QStringLiteral("\nDe CLUES: ") + a.fila->clues);
            ListBoxClues->addItem(renglon(*a.fila));
            if (a.reemplazadas > 0)
                LblRemplazadas->setText(QStringLiteral("UM CLUES Reemplazadas: ") +
                                        QString::number(a.reemplazadas));
        }
        // Keeps the window painted in every stage. User input gets in here as well, which the
        // m_ocupado tests in the handlers hold off.
        QCoreApplication::processEvents();
    };
    GanchosVentana ganchos(this);
    Trabajo t;
    try {
        t = importa(m_modulos.almacen, m_archivo, opciones, ganchos, progreso);
    } catch (...) {
        // Nothing was written: the list and the count of this run go; the
        // file stays loaded. The general error handling shows why.
        ListBoxClues->clear();
        LblRemplazadas->setText(remplazadasAntes);
        throw;
    }
    // Only Escrito goes on below the switch. After a refusal the file stays loaded with its faulty
    // line selected, unless it isn't vaccination data, in which case it is closed.
    switch (t.fin) {
    case Fin::Rechazado:
        mensajes().informa(t.resultado.revision.mensaje);
        if (t.resultado.revision.falla == Falla::NoEsVacunacion)
            cierraArchivo();
        return;
    case Fin::Cancelado:
        mensajes().informa(QStringLiteral("No se importó nada; el archivo sigue cargado."));
        return;
    // Returns without a message, and the file stays loaded for another try.
    case Fin::SinRespaldo:
        return;
    case Fin::Escrito:
        break;
    }
    // Refers to t and not to m_archivo, so the result can still be read after the file is closed
    // on the next line.
    const Resultado &res = t.resultado;
    cierraArchivo();
    // Written again at the end because the progress callback sets it only above 0; an import that
    // replaced nothing has to show 0.
    LblRemplazadas->setText(QStringLiteral("UM CLUES Reemplazadas: ") +
                            QString::number(res.reemplazadas));
    // An import of the same counts again changes nothing, and says so.
    LblHistorial->setText(res.lote == 0 ? QStringLiteral("Historial: sin cambios")
                                        : QStringLiteral("Historial: lote %1, %2 cambios (se "
                                                         "deshace en \"Historial de cambios\")")
                                              .arg(res.lote)
                                              .arg(res.cambios));
    QString aviso = cifras(res.escritas, res.reemplazadas);
    const QStringList &fuera = res.revision.fueraDeCatalogo;
    if (!fuera.isEmpty()) {
        // At most 20 are listed, to keep the message readable: of 23, the first 20 appear,
        // followed by " y 3 más".
        const qsizetype mostradas = std::min<qsizetype>(fuera.size(), 20);
        QString lista = fuera.mid(0, mostradas).join(QStringLiteral(", "));
        if (fuera.size() > mostradas)
            lista += QStringLiteral(" y %1 más").arg(fuera.size() - mostradas);
        aviso += QStringLiteral("\nEstas CLUES no están en el catálogo; sus unidades se "
                                "guardaron sin jurisdicción ni municipio y no saldrán en el "
                                "archivo para SINBA: %1.")
                     .arg(lista);
    }
    // Each notice that has something to say goes on a line of its own, so the user gets a single
    // message for the whole import.
    for (const QString &otro : {ImportaCsv::avisoOtraEntidad(res.revision, res.omitidas),
                                ImportaCsv::avisoRepetidas(res.revision)})
        if (!otro.isEmpty())
            aviso += QLatin1Char('\n') + otro;
    mensajes().informa(aviso);
}
