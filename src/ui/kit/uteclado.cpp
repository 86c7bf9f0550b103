#include "ui/kit/uteclado.h"

#include <QEvent>
#include <QKeyEvent>
#include <QPushButton>
#include <QWidget>

namespace
{

class FiltroEnter : public QObject
{
public:
    FiltroEnter(std::function<void()> avanza, QObject *parent)
        : QObject(parent), m_avanza(std::move(avanza))
    {
    }

protected:
    // An open list or completion is a popup window of its own: it gets
    // Enter as the choice of an item before any control of the window.
    bool eventFilter(QObject *, QEvent *evento) override
    {
        if (evento->type() != QEvent::KeyPress)
            return false;
        auto *tecla = static_cast<QKeyEvent *>(evento);
        if (tecla->key() != Qt::Key_Return && tecla->key() != Qt::Key_Enter)
            return false;
        if (tecla->modifiers() & ~Qt::KeypadModifier)
            return false;
        m_avanza();
        return true;
    }

private:
    std::function<void()> m_avanza;
};

bool dentroDe(const QWidget *w, const QList<QWidget *> &excepto)
{
    for (const QWidget *e : excepto)
        if (e == w || e->isAncestorOf(w))
            return true;
    return false;
}

} // namespace

void enterAvanza(QWidget *ventana, std::function<void()> avanza, const QList<QWidget *> &excepto)
{
    auto *filtro = new FiltroEnter(std::move(avanza), ventana);
    for (QWidget *w : ventana->findChildren<QWidget *>()) {
        // Popups (lists, completions, notices) are windows of their own.
        if (w->window() != ventana || dentroDe(w, excepto))
            continue;
        if (auto *b = qobject_cast<QPushButton *>(w)) {
            b->setAutoDefault(false);
            b->setDefault(false);
        }
        if (w->focusPolicy() != Qt::NoFocus)
            w->installEventFilter(filtro);
    }
}
