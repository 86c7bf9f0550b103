/*
 * Lists the stored changes of one unit-month in a modal dialog and gives a capture window the ways
 * to open it. The window reports a load through cargada, which keeps the id and the newest entry
 * number of that moment; olvida drops both. The button passes no count and a context menu passes
 * the count's code, and both end in muestra, which hands the dialog the kept id and number. The
 * dialog reads the history again, so what was written after the load has a higher number and is
 * marked.
 */
#include "ui/capture/uhistorialunidad.h"

#include "core/model/almacenunidades.h"
#include "core/model/historialconsultas.h"
#include "core/model/tabla.h"
#include "ui/kit/umensajes.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>

namespace
{

const QString kMarca = QStringLiteral("●");

QTableWidget *tabla(QWidget *padre, const QString &nombre, const QStringList &titulos)
{
    auto *t = new QTableWidget(0, int(titulos.size()), padre);
    t->setObjectName(nombre);
    t->setHorizontalHeaderLabels(titulos);
    t->setEditTriggers(QAbstractItemView::NoEditTriggers);
    t->setSelectionBehavior(QAbstractItemView::SelectRows);
    t->verticalHeader()->hide();
    t->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    t->horizontalHeader()->setStretchLastSection(true);
    return t;
}

// The cells are placed by position, so `celdas` must follow the order of the titles given to
// tabla; a table row has no font of its own, so a marked one is made bold cell by cell.
void agrega(QTableWidget *t, const QStringList &celdas, bool marcada)
{
    const int f = t->rowCount();
    t->insertRow(f);
    for (int c = 0; c < celdas.size(); ++c) {
        auto *i = new QTableWidgetItem(celdas.at(c));
        if (marcada) {
            QFont letra = i->font();
            letra.setBold(true);
            i->setFont(letra);
            i->setToolTip(QStringLiteral("Cambió después de que cargó la unidad-mes"));
        }
        t->setItem(f, c, i);
    }
}

// Only a kCambio entry is written as old and new value; for another kind its own `que` text fills
// the column.
QString deA(const Historial::Entrada &e)
{
    if (e.que != Historial::kCambio)
        return e.que;
    return Historial::textoValor(e.antes) + QStringLiteral(" → ") + Historial::textoValor(e.despues);
}

} // namespace

// Both tables are filled here in one pass over the history; a change made while the dialog is open
// appears only when it is opened again.
TFrmHistorialUnidad::TFrmHistorialUnidad(AlmacenUnidades &almacen, const Tabla &t,
                                         const QString &idUnidad, const QString &codigo,
                                         qint64 desde, QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("FrmHistorialUnidad"));
    setWindowTitle(QStringLiteral("Historial de ") + idUnidad);
    resize(760, 560);
    LblConteo = new QLabel(this);
    LblConteo->setObjectName(QStringLiteral("LblConteo"));
    TblConteo = tabla(this, QStringLiteral("TblConteo"),
                      {QString(), QStringLiteral("Fecha"), QStringLiteral("Usuario"),
                       QStringLiteral("De → a"), QStringLiteral("Origen")});
    LblUnidad = new QLabel(QStringLiteral("Todos los cambios de la unidad-mes:"), this);
    LblUnidad->setObjectName(QStringLiteral("LblUnidad"));
    TblUnidad = tabla(this, QStringLiteral("TblUnidad"),
                      {QString(), QStringLiteral("Fecha"), QStringLiteral("Usuario"),
                       QStringLiteral("Variable"), QStringLiteral("De → a"),
                       QStringLiteral("Origen")});
    BtnCerrar = new QPushButton(QStringLiteral("Cerrar"), this);
    BtnCerrar->setObjectName(QStringLiteral("BtnCerrar"));
    connect(BtnCerrar, &QPushButton::clicked, this, &QDialog::accept);

    // Becomes true only for a marked entry of the count itself, and then adds the warning to the
    // label above its table.
    bool cambioDesde = false;
    for (const Historial::Entrada &e : Historial::deUnidad(almacen.db(), t.nombre(), idUnidad)) {
        // The comparison is strict: with `desde` 40, entry 40 was already there at the load and
        // stays plain, while 41 is marked. With 0, the value of an empty history, every entry
        // numbered from 1 up is marked.
        const bool marcada = e.id > desde;
        const QString origen = Historial::textoOrigen(e.origen, e.detalle);
        const QString fecha = Historial::textoFecha(e.fecha);
        const QString marca = marcada ? kMarca : QString();
        agrega(TblUnidad,
               {marca, fecha, e.usuario, e.codigo.isEmpty() ? QStringLiteral("(unidad-mes)") : e.codigo,
                deA(e), origen},
               marcada);
        // Entries without a code concern the unit-month as a whole, so they are listed among the
        // count's changes too. They can carry the mark there, but they do not set cambioDesde.
        if (!codigo.isEmpty() && (e.codigo == codigo || e.codigo.isEmpty())) {
            agrega(TblConteo, {marca, fecha, e.usuario, deA(e), origen}, marcada);
            cambioDesde = cambioDesde || (marcada && e.codigo == codigo);
        }
    }
    if (codigo.isEmpty()) {
        LblConteo->hide();
        TblConteo->hide();
    } else {
        LblConteo->setText(
            QStringLiteral("Cambios de %1%2:")
                .arg(codigo, cambioDesde ? QStringLiteral(" (● cambió después de que cargó la "
                                                          "unidad-mes)")
                                         : QString()));
    }
    auto *abajo = new QHBoxLayout;
    abajo->addStretch();
    abajo->addWidget(BtnCerrar);
    auto *columna = new QVBoxLayout(this);
    columna->addWidget(LblConteo);
    columna->addWidget(TblConteo, 1);
    columna->addWidget(LblUnidad);
    columna->addWidget(TblUnidad, 2);
    columna->addLayout(abajo);
}

// The window is the QObject parent and deletes this object with it. The store and the table are
// kept by reference, so both must outlive it.
HistorialCaptura::HistorialCaptura(QWidget *ventana, AlmacenUnidades &almacen, const Tabla &tabla)
    : QObject(ventana), m_ventana(ventana), m_almacen(almacen), m_tabla(tabla)
{
    BtnHistorial = new QPushButton(QStringLiteral("Historial"), ventana);
    BtnHistorial->setObjectName(QStringLiteral("BtnHistorial"));
    BtnHistorial->setToolTip(QStringLiteral("Los cambios de la unidad-mes cargada"));
    BtnHistorial->setEnabled(false);
    // In a dialog a push button is auto-default unless told otherwise, and Enter could then press
    // it.
    BtnHistorial->setAutoDefault(false);
    connect(BtnHistorial, &QPushButton::clicked, this, [this] { protege([this] { muestra(); }); });
}

void HistorialCaptura::enRejilla(QTableWidget *rejilla)
{
    rejilla->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(rejilla, &QWidget::customContextMenuRequested, this, [this, rejilla](const QPoint &p) {
        const int fila = rejilla->rowAt(p.y());
        // rowAt gives -1 below the last row, and the row number is used as the index into conteos.
        if (fila < 0 || fila >= m_tabla.conteos().size())
            return;
        QMenu menu(rejilla);
        QAction *a = menu.addAction(QStringLiteral("Historial de este conteo"));
        a->setEnabled(!m_id.isEmpty());
        if (menu.exec(rejilla->viewport()->mapToGlobal(p)) == a)
            protege([this, fila] { muestra(m_tabla.conteos().at(fila)); });
    });
}

void HistorialCaptura::enCampo(QLineEdit *campo, const QString &codigo)
{
    campo->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(campo, &QWidget::customContextMenuRequested, this, [this, campo, codigo](const QPoint &p) {
        // The standard menu keeps copy and paste at hand; Qt leaves its deletion to the caller,
        // hence the unique_ptr.
        std::unique_ptr<QMenu> menu(campo->createStandardContextMenu());
        menu->addSeparator();
        QAction *a = menu->addAction(QStringLiteral("Historial de este conteo"));
        a->setEnabled(!m_id.isEmpty());
        if (menu->exec(campo->mapToGlobal(p)) == a)
            protege([this, codigo] { muestra(codigo); });
    });
}

// To be called once the row is on screen; the maximum is taken over all the entries, so their
// order does not matter.
void HistorialCaptura::cargada(const QString &idUnidad)
{
    m_id = idUnidad;
    const QList<Historial::Entrada> e = Historial::deUnidad(m_almacen.db(), m_tabla.nombre(), idUnidad);
    m_desde = 0;
    for (const Historial::Entrada &x : e)
        m_desde = std::max(m_desde, x.id);
    BtnHistorial->setEnabled(true);
}

void HistorialCaptura::olvida()
{
    m_id.clear();
    m_desde = 0;
    BtnHistorial->setEnabled(false);
}

// The menus and the button are disabled without a loaded unit-month, but any caller can come here,
// so the id is checked again. m_desde is not moved on by looking: a second opening marks the same
// entries.
void HistorialCaptura::muestra(const QString &codigo)
{
    if (m_id.isEmpty())
        return mensajes().informa(QStringLiteral("Cargue primero una unidad-mes"));
    TFrmHistorialUnidad v(m_almacen, m_tabla, m_id, codigo, m_desde, m_ventana);
    v.exec();
}
