#pragma once
// For the benchmarks of windows: waiting for a widget to paint (a window is
// ready for the user when its contents are on the screen, not when the
// handler returns), and choosing in a list as the user does.

#include "core/platform/fallo.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QObject>
#include <QPointer>
#include <QWidget>

// Before the QApplication of a window benchmark: no screen needed (unless
// one is asked for), and no warning of the offscreen platform on every
// dialog (it cannot pass on size hints; nothing measured depends on them).
inline void sinPantalla()
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    static const QtMessageHandler previo = qInstallMessageHandler(
        [](QtMsgType tipo, const QMessageLogContext &contexto, const QString &texto) {
            if (!texto.contains(QLatin1String("propagateSizeHints")))
                previo(tipo, contexto, texto);
        });
}

class Pinturas : public QObject
{
public:
    explicit Pinturas(QWidget *w) : m_w(w) { w->installEventFilter(this); }
    ~Pinturas() override
    {
        if (m_w)
            m_w->removeEventFilter(this);
    }

    // Processes events until the widget has painted once more (false if it
    // has not within ten seconds).
    bool espera()
    {
        const int antes = m_veces;
        QElapsedTimer t;
        t.start();
        while (m_veces == antes && t.elapsed() < 10000)
            QCoreApplication::processEvents();
        return m_veces > antes;
    }

protected:
    bool eventFilter(QObject *, QEvent *e) override
    {
        if (e->type() == QEvent::Paint)
            ++m_veces;
        return false;
    }

private:
    QPointer<QWidget> m_w;
    int m_veces = 0;
};

// Picks an item and fires the selection handler, as a click does.
inline void elige(QComboBox *c, const QString &texto)
{
    const int i = c->findText(texto, Qt::MatchExactly);
    if (i < 0)
        throw Fallo(QStringLiteral("no está en la lista: ") + texto);
    c->setCurrentIndex(i);
    emit c->activated(i);
}
