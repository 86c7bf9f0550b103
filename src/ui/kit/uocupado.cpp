/*
 * Locks a window's inputs for the lifetime of a scoped object: the constructor raises the caller's
 * flag first, and the destructor lowers it last, after the inputs work again.
 */
#include "ui/kit/uocupado.h"

#include <QApplication>
#include <QWidget>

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
