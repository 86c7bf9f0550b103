/*
 * Shows the backups of the folder in a table and makes or restores one on request. Both buttons
 * run their long work through RespaldoPrevio::ejecuta, whose progress comes back to avance, and
 * close it with terminaAvance. Meanwhile m_ocupado keeps a second operation from starting and the
 * window from closing. A restore has two halves: the backup is first restored aside and compared
 * with the current database, and only after the user agrees is the connection closed and the file
 * replaced. Table rows and m_respaldos share their indexes, so llenaLista rebuilds both together.
 */
#include "ui/respaldos/urespaldos.h"

#include "ui/kit/ubanda.h"
#include "ui/kit/umensajes.h"
#include "ui/kit/uocupado.h"
#include "ui/respaldos/urespaldoprevio.h"
#include "core/firebird/conexion.h"
#include "core/platform/configuracion.h"
#include "core/platform/fallo.h"
#include "core/respaldos/restauracion.h"
#include "core/respaldos/trabajoencurso.h"

#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QToolButton>

#include <memory>

namespace
{

QString fecha(const QDateTime &f)
{
    return Respaldos::textoFecha(f);
}

// The traditional format divides by 1024 but writes kB and MB, so 1572864 bytes read as 1.5 MB,
// with the decimal sign of the locale.
QString tamano(qint64 bytes)
{
    return QLocale().formattedDataSize(bytes, 1, QLocale::DataSizeTraditionalFormat);
}

// "3 (GR…, GR… y 1 más)": how many keys, and the first few.
QString claves(const QStringList &lista)
{
    constexpr int kMostradas = 5;
    QString r = QString::number(lista.size());
    if (lista.isEmpty())
        return r;
    r += QStringLiteral(" (") + lista.mid(0, kMostradas).join(QStringLiteral(", "));
    // Seven keys give the first five and "y 2 más"; exactly five give no remainder.
    if (lista.size() > kMostradas)
        r += QStringLiteral(" y %1 más").arg(lista.size() - kMostradas);
    return r + QLatin1Char(')');
}

// Words the differences as what the restore will do to the current data: quitadas disappear,
// cambiadas go back to older values and agregadas return. Gives an empty string when the table has
// no differences, which pregunta uses to leave the line out.
QString lineaTabla(const QString &nombre, const Huellas::Diferencias &d)
{
    if (d.total() == 0)
        return {};
    QStringList partes;
    if (!d.quitadas.isEmpty())
        partes << QStringLiteral("se quitan las capturadas o importadas después: ") +
                      claves(d.quitadas);
    if (!d.cambiadas.isEmpty())
        partes << QStringLiteral("vuelven a sus valores del respaldo las modificadas después: ") +
                      claves(d.cambiadas);
    if (!d.agregadas.isEmpty())
        partes << QStringLiteral("vuelven las borradas después: ") + claves(d.agregadas);
    return QStringLiteral("%1, unidades-mes: %2.").arg(nombre, partes.join(QStringLiteral("; ")));
}

} // namespace

// Builds the controls, places them under the title panel and connects them; FormCreate then fills
// them with the state of this installation.
TFrmRespaldos::TFrmRespaldos(const ModulosSesion &modulos, QWidget *parent)
    : QDialog(parent), m_modulos(modulos)
{
    setObjectName(QStringLiteral("FrmRespaldos"));
    setWindowTitle(QStringLiteral("Respaldos"));
    resize(720, 460);

    PnlTitulo = creaPanelTitulo(
        this, QStringLiteral("Respaldos de la Base de Datos"),
        {QStringLiteral("btnCerrar"), QStringLiteral("Cerrar"), 15, 4, {}, {}}, &btnCerrar);
    LblCarpeta = new QLabel(this);
    LblCarpeta->setObjectName(QStringLiteral("LblCarpeta"));
    LblCarpeta->setWordWrap(true);
    LblCarpeta->setTextInteractionFlags(Qt::TextSelectableByMouse);

    sgRespaldos = new QTableWidget(0, 5, this);
    sgRespaldos->setObjectName(QStringLiteral("sgRespaldos"));
    sgRespaldos->setHorizontalHeaderLabels(
        {QStringLiteral("Fecha"), QStringLiteral("Tamaño"), QStringLiteral("Verificado"),
         QStringLiteral("Biológicos"), QStringLiteral("Influenza")});
    sgRespaldos->setSelectionBehavior(QAbstractItemView::SelectRows);
    sgRespaldos->setSelectionMode(QAbstractItemView::SingleSelection);
    sgRespaldos->setEditTriggers(QAbstractItemView::NoEditTriggers);
    sgRespaldos->verticalHeader()->setVisible(false);
    sgRespaldos->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    // Overrides the line above for "Verificado" alone, whose text varies most in length and takes
    // the spare width.
    sgRespaldos->horizontalHeader()->setSectionResizeMode(2, QHeaderView::Stretch);

    BtnRespaldar = new QPushButton(QStringLiteral("Respaldar ahora"), this);
    BtnRespaldar->setObjectName(QStringLiteral("BtnRespaldar"));
    BtnRestaurar = new QPushButton(QStringLiteral("Restaurar"), this);
    BtnRestaurar->setObjectName(QStringLiteral("BtnRestaurar"));
    // Enter never presses them: a restore in particular is chosen with care.
    for (QPushButton *b : {BtnRespaldar, BtnRestaurar}) {
        b->setAutoDefault(false);
        b->setDefault(false);
    }
    ProgressBar = new QProgressBar(this);
    ProgressBar->setObjectName(QStringLiteral("ProgressBar"));
    ProgressBar->setRange(0, 1000);
    ProgressBar->setValue(0);
    ProgressBar->setVisible(false);
    LblProceso = new QLabel(this);
    LblProceso->setObjectName(QStringLiteral("LblProceso"));
    LblProceso->setWordWrap(true);

    auto *botones = new QHBoxLayout;
    botones->addWidget(BtnRespaldar);
    botones->addWidget(BtnRestaurar);
    botones->addStretch();
    auto *contenido = new QGridLayout;
    contenido->setContentsMargins(12, 10, 12, 12);
    contenido->addWidget(LblCarpeta, 0, 0);
    contenido->addWidget(sgRespaldos, 1, 0);
    contenido->addLayout(botones, 2, 0);
    contenido->addWidget(ProgressBar, 3, 0);
    contenido->addWidget(LblProceso, 4, 0);
    contenido->setRowStretch(1, 1);
    colocaBajoTitulo(this, PnlTitulo, contenido);

    conecta(BtnRespaldar, &QPushButton::clicked, this, &TFrmRespaldos::BtnRespaldarClick);
    conecta(BtnRestaurar, &QPushButton::clicked, this, &TFrmRespaldos::BtnRestaurarClick);
    connect(btnCerrar, &QToolButton::clicked, this, &TFrmRespaldos::reject);
    // Must come after the controls exist, since it writes to the label and the table and may
    // disable the buttons.
    FormCreate();
}

void TFrmRespaldos::FormCreate()
{
    m_local = !Configuracion::destino().remota();
    m_carpeta = Respaldos::ajustes().carpeta;
    if (!m_local) {
        LblCarpeta->setText(QStringLiteral(
            "Esta PC trabaja con la base de datos de un servidor en red: los respaldos se hacen y "
            "se restauran en la PC servidora (scripts/servidor respalda)."));
        // With a remote database the list is never read, so m_respaldos stays empty; both click
        // handlers also test m_local and do nothing even when called directly.
        for (QWidget *w :
             {static_cast<QWidget *>(BtnRespaldar), static_cast<QWidget *>(BtnRestaurar),
              static_cast<QWidget *>(sgRespaldos)})
            w->setEnabled(false);
        return;
    }
    LblCarpeta->setText(QStringLiteral("Carpeta de respaldos: ") +
                        QDir::toNativeSeparators(m_carpeta));
    llenaLista();
}

// Reads the folder again and rewrites every cell. Row i of the table has to stay entry i of
// m_respaldos, because BtnRestaurarClick picks the backup by the current row number; sorting the
// table alone would restore the wrong one.
void TFrmRespaldos::llenaLista()
{
    m_respaldos = Respaldos::lista(m_carpeta);
    sgRespaldos->setRowCount(int(m_respaldos.size()));
    for (int i = 0; i < m_respaldos.size(); ++i) {
        const Respaldos::Respaldo &r = m_respaldos.at(i);
        QString verificado;
        switch (r.estado) {
        case Respaldos::Respaldo::Estado::Verificado:
            verificado = QStringLiteral("Sí, ") + fecha(r.verificado);
            break;
        case Respaldos::Respaldo::Estado::SinVerificar:
            verificado = QStringLiteral("No");
            break;
        case Respaldos::Respaldo::Estado::Danado:
            verificado = QStringLiteral("Dañado: cambió desde que se verificó");
            break;
        }
        // Row counts are shown only for backups that were verified at some time, damaged ones
        // included; the others get blank cells rather than a number that could be taken for a real
        // count.
        const bool conFilas = r.estado != Respaldos::Respaldo::Estado::SinVerificar;
        const QStringList celdas = {fecha(r.fecha), tamano(r.bytes), verificado,
                                    conFilas ? QLocale().toString(r.biologicos) : QString(),
                                    conFilas ? QLocale().toString(r.influenza) : QString()};
        for (int c = 0; c < celdas.size(); ++c) {
            auto *celda = new QTableWidgetItem(celdas.at(c));
            // Size and the two row counts are numbers, so they line up on the right.
            if (c == 1 || c >= 3)
                celda->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            if (r.estado == Respaldos::Respaldo::Estado::Danado)
                celda->setForeground(Qt::red);
            celda->setToolTip(QDir::toNativeSeparators(r.ruta));
            sgRespaldos->setItem(i, c, celda);
        }
    }
    // Selects the first row only when there is no current one, so a refresh does not move the
    // selection back to the top.
    if (!m_respaldos.isEmpty() && sgRespaldos->currentRow() < 0)
        sgRespaldos->selectRow(0);
}

// Receives the reports of ejecuta on the windows' thread. Without a total the maximum becomes 0
// and the bar only shows activity; with one, 300 of 1200 rows give 250 of 1000. The cap holds the
// bar at its end if more rows are reported than the total, and the product is worked out in 64
// bits before it is narrowed to int.
void TFrmRespaldos::avance(const Respaldos::Marcha &a)
{
    ProgressBar->setVisible(true);
    ProgressBar->setMaximum(a.total > 0 ? 1000 : 0);
    if (a.total > 0)
        ProgressBar->setValue(int(qMin<qint64>(1000, a.filas * 1000 / a.total)));
    LblProceso->setText(RespaldoPrevio::textoPaso(a.paso));
}

// Ends both good and failed runs. The maximum goes back to 1000 because the last report may have
// left it at 0, the busy state; an empty text clears the step's label.
void TFrmRespaldos::terminaAvance(const QString &texto)
{
    ProgressBar->setVisible(false);
    ProgressBar->setMaximum(1000);
    ProgressBar->setValue(0);
    LblProceso->setText(texto);
}

void TFrmRespaldos::BtnRespaldarClick()
{
    // The window keeps answering while ejecuta runs, so another click can arrive before the first
    // one has finished.
    if (m_ocupado || !m_local)
        return;
    // Declared before the work so that it lasts until the function returns, through the error path
    // and its message too.
    Ocupado ocupado(m_ocupado, {BtnRespaldar, BtnRestaurar, sgRespaldos});
    Respaldos::Resultado r;
    try {
        const Respaldos::Ajustes ajustes = Respaldos::ajustes();
        RespaldoPrevio::ejecuta(
            this,
            [&](const Respaldos::Progreso &p) {
                // Runs on the worker thread and writes r, which is read only after ejecuta has
                // returned, so the two threads never use it at once.
                r = Respaldos::respalda(Respaldos::origenLocal(), ajustes, p);
            },
            [this](const Respaldos::Marcha &a) { avance(a); });
    } catch (const Fallo &e) {
        // The list is read again after a failure as well, so that it shows what the folder holds
        // now.
        terminaAvance(QString());
        llenaLista();
        mensajes().informa(e.mensaje());
        return;
    }
    llenaLista();
    terminaAvance(QStringLiteral("Respaldo hecho y verificado: %1 (%2 filas de biológicos, %3 de "
                                 "influenza).")
                      .arg(QFileInfo(r.respaldo.ruta).fileName())
                      .arg(r.respaldo.biologicos)
                      .arg(r.respaldo.influenza));
}

// Builds the question from its arguments alone: first a note if the backup was not verified, then
// what would be lost in each table, and last where the current database will be kept.
// BtnRestaurarClick may put a warning about another database in front.
QString TFrmRespaldos::pregunta(const Respaldos::Respaldo &respaldo,
                                const Respaldos::Cambios &cambios, bool verificado)
{
    QString texto = QStringLiteral("¿Restaurar el respaldo del %1?\n\n").arg(fecha(respaldo.fecha));
    // This flag comes from the Restauracion, which has already restored the copy by the time the
    // question is asked, not from the state shown in the table.
    if (!verificado)
        texto += QStringLiteral("Este respaldo no se verificó cuando se hizo; su copia "
                                "restaurada está completa.\n\n");
    // With no differences in either table the question says so plainly instead of showing an empty
    // list of losses.
    if (cambios.total() == 0) {
        texto += QStringLiteral("La base de datos tiene los mismos datos que el respaldo: no se "
                                "pierde nada.\n\n");
    } else {
        texto += QStringLiteral("Se pierde lo que cambió en la base de datos desde entonces:\n");
        for (const QString &linea : {lineaTabla(QStringLiteral("Biológicos"), cambios.biologicos),
                                     lineaTabla(QStringLiteral("Influenza"), cambios.influenza)})
            if (!linea.isEmpty())
                texto += QStringLiteral("- ") + linea + QLatin1Char('\n');
        texto += QLatin1Char('\n');
    }
    return texto + QStringLiteral("La base de datos actual se guardará en la carpeta Datos como "
                                  "VIRKO24-antes-de-restaurar-AAAAMMDD-HHMMSS.FDB.");
}

// Prepares the copy and its comparison on the worker thread, asks, closes the connection, puts the
// copy in place and connects again. Nothing before the question touches the current file, so a
// failure or a "No" up to that point leaves the database as it was.
void TFrmRespaldos::BtnRestaurarClick()
{
    if (m_ocupado || !m_local)
        return;
    const int fila = sgRespaldos->currentRow();
    // currentRow is -1 when nothing is selected, as with an empty list.
    if (fila < 0 || fila >= m_respaldos.size()) {
        mensajes().informa(QStringLiteral("Seleccione el respaldo que quiere restaurar."));
        return;
    }
    // A copy, so the path and date used later do not depend on m_respaldos.
    const Respaldos::Respaldo elegido = m_respaldos.at(fila);
    Ocupado ocupado(m_ocupado, {BtnRespaldar, BtnRestaurar, sgRespaldos});
    // Declared outside the lambda because the copy made on the worker thread is needed again after
    // the question, when aplica puts it in place.
    std::unique_ptr<Respaldos::Restauracion> restauracion;
    Respaldos::Cambios cambios;
    try {
        RespaldoPrevio::ejecuta(
            this,
            [&](const Respaldos::Progreso &p) {
                restauracion = std::make_unique<Respaldos::Restauracion>(elegido.ruta, p);
                cambios = restauracion->cambios(Respaldos::origenLocal(), p);
            },
            [this](const Respaldos::Marcha &a) { avance(a); });
    } catch (const Fallo &e) {
        restauracion.reset();
        terminaAvance(QStringLiteral("No se restauró nada."));
        mensajes().informa(e.mensaje());
        return;
    }
    terminaAvance(QString());
    // "No" is the default: a hasty Enter replaces nothing.
    QString texto = pregunta(elegido, cambios, restauracion->verificado());
    // Goes in front of the whole question, so that the user reads first that the data belongs to
    // another database.
    if (!restauracion->otraBase().isEmpty())
        texto = QStringLiteral("Este respaldo es de otra base de datos (\"%1\"), no de la de esta "
                               "instalación.\n\n")
                    .arg(QDir::toNativeSeparators(restauracion->otraBase())) +
                texto;
    if (!mensajes().preguntaQueBorra(texto)) {
        restauracion.reset();
        terminaAvance(QStringLiteral("No se restauró nada."));
        return;
    }
    // The application's own connection goes first: the copy is put in place
    // only while no one has the database open.
    QSqlDatabase db = m_modulos.conexion.Zcx();
    // db is a handle to the shared connection, so closing it here closes it for everything else
    // that uses Zcx.
    db.close();
    QString antes;
    QString falla;
    try {
        // The mark is made before the file is replaced, so that if the process dies half way the
        // next start finds the record. termina is reached only when aplica has returned.
        TrabajoEnCurso::Marca marca(QStringLiteral("restaura"), elegido.ruta, elegido.ruta);
        antes = restauracion->aplica(Rutas::baseDatos());
        marca.termina();
    } catch (const Fallo &e) {
        // Kept for later instead of shown here: the application must get its connection back
        // first, whatever happened to the restore.
        falla = e.mensaje();
    }
    // The copy's object is released before the application opens the database again.
    restauracion.reset();
    const bool abierta = m_modulos.conexion.reconecta();
    if (!falla.isEmpty()) {
        terminaAvance(QStringLiteral("No se restauró nada."));
        mensajes().informa(falla);
    } else {
        terminaAvance(QStringLiteral("Se restauró el respaldo del %1.").arg(fecha(elegido.fecha)));
        mensajes().informa(QStringLiteral("Se restauró el respaldo del %1. La base de datos "
                                          "anterior quedó en \"%2\".")
                               .arg(fecha(elegido.fecha), QDir::toNativeSeparators(antes)));
    }
    // Tested apart from falla, since the connection can fail after a good restore or after a
    // failed one; in the second case the user sees both messages. The cause is preferred, and the
    // plain connection error is used when there is none.
    if (!abierta)
        mensajes().error(QStringLiteral("Error en la conexión a la Base de Datos\n\n") +
                         (m_modulos.conexion.causa().isEmpty() ? m_modulos.conexion.error()
                                                               : m_modulos.conexion.causa()));
    llenaLista();
}

// Escape, the window's close box and btnCerrar all come through here, so this one test keeps the
// window open while work is running.
void TFrmRespaldos::reject()
{
    // A backup or restore can't be left half way.
    if (!m_ocupado)
        QDialog::reject();
}
