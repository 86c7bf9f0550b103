#pragma once
// The corner popup notice: a small yellow box with a title, a text and a
// close button, shown without taking the focus. Windows that use it own one
// together with a free-running 5-second timer that hides it.

#include <QFrame>

class QLabel;
class QToolButton;
class QTimer;

class TPopupNotifier : public QFrame
{
    Q_OBJECT
public:
    explicit TPopupNotifier(QWidget *parent = nullptr);

    QString titulo() const;
    QString texto() const;
    // Places the box so that its lower-right corner is at the given point.
    void muestraEn(const QString &titulo, const QString &texto, const QPoint &esquina);

private:
    QLabel *m_titulo;
    QLabel *m_texto;
    QToolButton *m_cerrar;
};

// Tips(message) of a window: title "Atención...", lower-right corner 15 pixels
// from the right and 70 from the bottom of the screen.
void Tips(TPopupNotifier *popup, const QString &mensaje);

// The window's Timer1: started at creation, never stopped; each tick hides
// the notice.
QTimer *creaTimerPopup(QWidget *ventana, TPopupNotifier *popup);
