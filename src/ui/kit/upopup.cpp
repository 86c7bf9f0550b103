/*
 * Builds a frameless notice once and reuses it: each call to Tips swaps the two texts, fits the
 * box to them, anchors it near a corner of the primary screen and shows it. The close button and
 * the timer from creaTimerPopup both just hide it, so the same object serves the next notice.
 */
#include "ui/kit/upopup.h"

#include <QApplication>
#include <QGridLayout>
#include <QLabel>
#include <QScreen>
#include <QStyle>
#include <QTimer>
#include <QToolButton>

TPopupNotifier::TPopupNotifier(QWidget *parent)
    : QFrame(parent, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("PopupNotifier1"));
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFrameShape(QFrame::Box);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(255, 255, 160));
    pal.setColor(QPalette::WindowText, Qt::black);
    setPalette(pal);

    m_titulo = new QLabel(QStringLiteral("Caption"), this);
    QFont negrita = m_titulo->font();
    negrita.setBold(true);
    m_titulo->setFont(negrita);
    m_texto = new QLabel(QStringLiteral("Text"), this);
    m_texto->setWordWrap(true);
    m_texto->setMinimumWidth(260);
    m_cerrar = new QToolButton(this);
    m_cerrar->setText(QStringLiteral("×"));
    m_cerrar->setAutoRaise(true);
    m_cerrar->setToolTip(QStringLiteral("Cerrar"));
    connect(m_cerrar, &QToolButton::clicked, this, &QWidget::hide);

    auto *icono = new QLabel(this);
    icono->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(32, 32));

    auto *rejilla = new QGridLayout(this);
    rejilla->setContentsMargins(10, 8, 6, 10);
    rejilla->addWidget(icono, 0, 0, 2, 1, Qt::AlignTop);
    rejilla->addWidget(m_titulo, 0, 1);
    rejilla->addWidget(m_cerrar, 0, 2, Qt::AlignRight | Qt::AlignTop);
    rejilla->addWidget(m_texto, 1, 1, 1, 2);
    hide();
}

QString TPopupNotifier::titulo() const
{
    return m_titulo->text();
}

QString TPopupNotifier::texto() const
{
    return m_texto->text();
}

void TPopupNotifier::muestraEn(const QString &titulo, const QString &texto, const QPoint &esquina)
{
    m_titulo->setText(titulo);
    m_texto->setText(texto);
    // The size must follow the new texts before move(), since the position is worked out from
    // width() and height().
    adjustSize();
    move(esquina - QPoint(width(), height()));
    show();
    raise();
}

void Tips(TPopupNotifier *popup, const QString &mensaje)
{
    QScreen *pantalla = QApplication::primaryScreen();
    const QRect r = pantalla ? pantalla->geometry() : QRect(0, 0, 1024, 768);
    // QRect::right() is left + width - 1, so the + 1 gives the true edge: on the 1024 x 768
    // fallback the corner is (1009, 698).
    popup->muestraEn(QStringLiteral("Atención..."), mensaje,
                     QPoint(r.right() + 1 - 15, r.bottom() + 1 - 70));
}

QTimer *creaTimerPopup(QWidget *ventana, TPopupNotifier *popup)
{
    auto *t = new QTimer(ventana);
    t->setObjectName(QStringLiteral("Timer1"));
    t->setInterval(5000);
    // The ticks don't restart with a notice, so one shown 4 seconds after a tick stays for about 1
    // second.
    QObject::connect(t, &QTimer::timeout, popup, &QWidget::hide);
    t->start();
    return t;
}
