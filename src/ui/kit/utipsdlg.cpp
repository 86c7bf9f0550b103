/*
 * Builds a small notice that closes itself when its countdown ends. The constructor starts the
 * timer, preparaAviso gives the notice its text, caption and pace and then fits its size, and each
 * timeout lowers the count shown on the button. The count is static, so preparing or activating a
 * notice has to set it back to 10.
 */
#include "ui/kit/utipsdlg.h"

#include <QApplication>
#include <QEvent>
#include <QFontMetrics>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

int TFrmTipsDlg::cuentaRegresiva = 10;

namespace
{
constexpr int kAncho = 360; // the dialog as designed, for a short text
constexpr int kAlto = 112;
constexpr int kTextoAncho = 330;
constexpr int kTextoAlto = 45;
} // namespace

TFrmTipsDlg::TFrmTipsDlg(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("FrmTipsDlg"));
    setFixedSize(kAncho, kAlto);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(135, 206, 235)); // sky blue
    pal.setColor(QPalette::WindowText, QColor(0, 0, 128)); // navy
    setPalette(pal);

    LblText = new QLabel(this);
    LblText->setObjectName(QStringLiteral("LblText"));
    LblText->setFixedSize(kTextoAncho, kTextoAlto);
    LblText->setAlignment(Qt::AlignCenter);
    LblText->setWordWrap(true);
    QFont negrita = LblText->font();
    negrita.setBold(true);
    LblText->setFont(negrita);

    Panel1 = new QFrame(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFixedHeight(39);
    Panel1->setAutoFillBackground(true);
    QPalette palPanel = Panel1->palette();
    palPanel.setColor(QPalette::Window, QColor(23, 136, 248));
    Panel1->setPalette(palPanel);

    BtnOk = new QPushButton(QStringLiteral("OK (10)"), Panel1);
    BtnOk->setObjectName(QStringLiteral("BtnOk"));
    BtnOk->setDefault(true);
    auto *filaBoton = new QHBoxLayout(Panel1);
    filaBoton->setContentsMargins(6, 4, 6, 4);
    filaBoton->addStretch();
    filaBoton->addWidget(BtnOk);
    filaBoton->addStretch();

    auto *columna = new QVBoxLayout(this);
    columna->setContentsMargins(0, 8, 0, 0);
    columna->addWidget(LblText, 1, Qt::AlignHCenter | Qt::AlignVCenter);
    columna->addWidget(Panel1);

    Timer = new QTimer(this);
    Timer->setObjectName(QStringLiteral("Timer"));
    connect(Timer, &QTimer::timeout, this, &TFrmTipsDlg::TimerTimer);
    connect(BtnOk, &QPushButton::clicked, this, &QDialog::accept);
    Timer->start(1000);
}

void TFrmTipsDlg::preparaAviso(const QString &mensaje, const QString &titulo, int intervaloMs)
{
    // The timer already runs since the constructor; a new interval also starts its current wait
    // afresh.
    Timer->setInterval(intervaloMs);
    // A notice that never becomes active (focus kept elsewhere) still
    // counts from 10, not from where the previous notice stopped.
    cuentaRegresiva = 10;
    setWindowTitle(titulo.isEmpty() ? QApplication::applicationName() : titulo);
    LblText->setText(mensaje);
    ajustaAlTexto();
}

void TFrmTipsDlg::ajustaAlTexto()
{
    // The designed 330 by 45 holds two or three lines; a longer text makes
    // the label taller, and wider once it would pass a third of the screen's
    // height, never past the screen.
    const QScreen *pantalla = screen() ? screen() : QGuiApplication::primaryScreen();
    const QRect area = pantalla ? pantalla->availableGeometry() : QRect(0, 0, 1024, 768);
    // What the dialog needs around the label: 360 - 330 = 30 across and 112 - 45 = 67 down. The
    // last line of this method adds both back to the label's final size.
    const int marcoAncho = kAncho - kTextoAncho;
    const int marcoAlto = kAlto - kTextoAlto;
    const int anchoMaximo = qMax(kTextoAncho, area.width() - 40 - marcoAncho);
    const int altoMaximo = qMax(kTextoAlto, area.height() - 40 - marcoAlto);
    const QFontMetrics medida(LblText->font());
    // The height given is far beyond any screen, so only the width makes the text wrap and the
    // rectangle returned tells the height it needs.
    const auto lineas = [&](int ancho) {
        return medida.boundingRect(QRect(0, 0, ancho, 1000000), Qt::TextWordWrap,
                                   LblText->text());
    };
    int ancho = kTextoAncho;
    QRect caja = lineas(ancho);
    // Widens by at least 120 a step: 330, 450, 570 and so on up to anchoMaximo, which ends the
    // loop whatever the text. The second condition is for a word that cannot wrap and sticks out
    // of the label; the width then jumps straight to what that word needs.
    while ((caja.height() > area.height() / 3 || caja.width() > ancho) && ancho < anchoMaximo) {
        ancho = qMin(anchoMaximo, qMax(ancho + 120, caja.width()));
        caja = lineas(ancho);
    }
    // Four pixels of slack, held between 45 and the screen's limit: a text 60 high gets 64, one 20
    // high gets 45.
    const int alto = qBound(kTextoAlto, caja.height() + 4, altoMaximo);
    LblText->setFixedSize(ancho, alto);
    setFixedSize(ancho + marcoAncho, alto + marcoAlto);
}

bool TFrmTipsDlg::event(QEvent *e)
{
    // Coming back to the notice from another window activates it again, so the count restarts at
    // 10 then too.
    if (e->type() == QEvent::WindowActivate)
        FormActivate();
    return QDialog::event(e);
}

void TFrmTipsDlg::FormActivate()
{
    cuentaRegresiva = 10;
    BtnOk->setText(QStringLiteral("OK (%1)").arg(cuentaRegresiva));
}

void TFrmTipsDlg::TimerTimer()
{
    --cuentaRegresiva;
    BtnOk->setText(QStringLiteral("OK (%1)").arg(cuentaRegresiva));
    // From 10, the tenth tick gets here: ten seconds at 1000 ms. The result is the same as a click
    // on the button.
    if (cuentaRegresiva <= 0)
        accept();
}
