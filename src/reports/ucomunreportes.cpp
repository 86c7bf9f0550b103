#include "reports/ucomunreportes.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>

QLabel *creaPanelTitulo(QWidget *ventana, const QString &texto, QToolButton **salir)
{
    auto *panel = new QLabel(texto, ventana);
    panel->setObjectName(QStringLiteral("PnlTitulo"));
    panel->setFixedHeight(34);
    panel->setAutoFillBackground(true);
    QPalette pal = panel->palette();
    pal.setColor(QPalette::Window, QColor(43, 87, 154));
    pal.setColor(QPalette::WindowText, Qt::white);
    panel->setPalette(pal);
    QFont f = panel->font();
    f.setPixelSize(17);
    f.setBold(true);
    panel->setFont(f);
    panel->setIndent(10);

    auto *boton = new QToolButton(panel);
    boton->setObjectName(QStringLiteral("BCBtnSalir"));
    boton->setText(QStringLiteral("✕"));
    boton->setToolTip(QStringLiteral("Cerrar"));
    boton->setFixedSize(26, 26);
    auto *fila = new QHBoxLayout(panel);
    fila->setContentsMargins(0, 0, 4, 0);
    fila->addStretch();
    fila->addWidget(boton);
    *salir = boton;
    return panel;
}

void colocaBajoTitulo(QWidget *ventana, QLabel *titulo, QLayout *contenido)
{
    auto *columna = new QVBoxLayout(ventana);
    columna->setContentsMargins(0, 0, 0, 0);
    columna->setSpacing(0);
    columna->addWidget(titulo);
    columna->addLayout(contenido);
}

void TFrmReporte::reject()
{
    if (!m_ocupado)
        QDialog::reject();
}

void TFrmReporte::closeEvent(QCloseEvent *evento)
{
    if (m_ocupado)
        evento->ignore();
    else
        QDialog::closeEvent(evento);
}

Ocupado::Ocupado(bool &bandera, QList<QWidget *> entradas, Cursor cursor)
    : m_bandera(bandera), m_entradas(std::move(entradas)), m_cursor(cursor)
{
    m_bandera = true;
    for (QWidget *w : m_entradas)
        w->setEnabled(false);
    if (m_cursor == Cursor::Espera)
        QApplication::setOverrideCursor(Qt::WaitCursor);
}

Ocupado::~Ocupado()
{
    if (m_cursor == Cursor::Espera)
        QApplication::restoreOverrideCursor();
    for (QWidget *w : m_entradas)
        w->setEnabled(true);
    m_bandera = false;
}

TRadioGroup::TRadioGroup(const QString &titulo, const QStringList &elementos, int columnas,
                         QWidget *parent)
    : QGroupBox(titulo, parent), m_grupo(new QButtonGroup(this))
{
    auto *rejilla = new QGridLayout(this);
    rejilla->setContentsMargins(8, 4, 8, 4);
    for (int i = 0; i < elementos.size(); ++i) {
        auto *b = new QRadioButton(elementos.at(i), this);
        b->installEventFilter(this);
        m_grupo->addButton(b, i);
        rejilla->addWidget(b, i / columnas, i % columnas);
    }
}

int TRadioGroup::itemIndex() const
{
    return m_grupo->checkedId();
}

void TRadioGroup::setItemIndex(int indice)
{
    if (indice >= 0) {
        if (QAbstractButton *b = m_grupo->button(indice))
            b->setChecked(true);
        return;
    }
    // An exclusive group never lets its last checked button go.
    m_grupo->setExclusive(false);
    for (QAbstractButton *b : m_grupo->buttons())
        b->setChecked(false);
    m_grupo->setExclusive(true);
}

QRadioButton *TRadioGroup::boton(int indice) const
{
    return qobject_cast<QRadioButton *>(m_grupo->button(indice));
}

bool TRadioGroup::eventFilter(QObject *objeto, QEvent *evento)
{
    if (evento->type() == QEvent::MouseButtonDblClick) {
        emit dobleClic();
        return true;
    }
    return QGroupBox::eventFilter(objeto, evento);
}

void TRadioGroup::mouseDoubleClickEvent(QMouseEvent *)
{
    emit dobleClic();
}

TRadioGroup *creaTipoVacuna(const QString &titulo, QWidget *padre)
{
    auto *grupo = con_nombre(
        new TRadioGroup(titulo, {QStringLiteral("Biologicos"), QStringLiteral("Anti-influenza")}, 2,
                        padre),
        "RadioGroupVacuna");
    QFont negrita = grupo->font();
    negrita.setBold(true);
    grupo->setFont(negrita);
    return grupo;
}
