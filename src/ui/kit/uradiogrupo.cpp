/*
 * Numbers the radio buttons by their place in the list, so the group's checked id doubles as the
 * item index. Double-clicks reach dobleClic by two ways: the event filter for the buttons, the
 * mouse handler for the box around them.
 */
#include "ui/kit/uradiogrupo.h"

#include <QButtonGroup>
#include <QEvent>
#include <QGridLayout>
#include <QRadioButton>

void fijaIndice(QButtonGroup *grupo, int indice)
{
    if (indice >= 0) {
        // An id without a button leaves the choice as it was.
        if (QAbstractButton *b = grupo->button(indice))
            b->setChecked(true);
        return;
    }
    grupo->setExclusive(false);
    for (QAbstractButton *b : grupo->buttons())
        b->setChecked(false);
    grupo->setExclusive(true);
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
        // Fills row by row: with 3 columns, item 4 goes to row 1, column 1. columnas must not be
        // 0.
        rejilla->addWidget(b, i / columnas, i % columnas);
    }
}

int TRadioGroup::itemIndex() const
{
    return m_grupo->checkedId();
}

void TRadioGroup::setItemIndex(int indice)
{
    fijaIndice(m_grupo, indice);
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
