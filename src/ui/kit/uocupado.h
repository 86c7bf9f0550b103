#pragma once
// The busy guard of a window that works on the UI thread, processing events
// once per row: while the work runs its choices are locked and its commands
// wait (the window checks the flag).

#include <QList>

class QWidget;

// Sets the busy flag and locks the choices while the window works; undone
// however the work ends. The wait cursor shows too when asked for.
class Ocupado
{
public:
    enum class Cursor { Normal, Espera };
    Ocupado(bool &bandera, QList<QWidget *> entradas, Cursor cursor = Cursor::Normal);
    ~Ocupado();
    Ocupado(const Ocupado &) = delete;
    Ocupado &operator=(const Ocupado &) = delete;

private:
    bool &m_bandera;
    QList<QWidget *> m_entradas;
    Cursor m_cursor;
};
