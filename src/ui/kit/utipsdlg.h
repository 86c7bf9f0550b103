#pragma once
// The timed notice: a small modal dialog whose OK button counts down from
// 10 and closes the dialog when it reaches 0.

#include <QDialog>

class QLabel;
class QPushButton;
class QTimer;
class QFrame;

class TFrmTipsDlg : public QDialog
{
    Q_OBJECT
public:
    explicit TFrmTipsDlg(QWidget *parent = nullptr);

    // Message, caption (empty: the application's title) and tick interval.
    void preparaAviso(const QString &mensaje, const QString &titulo, int intervaloMs);

    QLabel *LblText;
    QFrame *Panel1;
    QPushButton *BtnOk;
    QTimer *Timer;

    // One countdown for the whole application: only one notice is open at a time.
    static int cuentaRegresiva;

    void FormActivate();
    void TimerTimer();

protected:
    bool event(QEvent *e) override;

private:
    // Grows the dialog until its whole text shows, wrapped, within the screen.
    void ajustaAlTexto();
};
