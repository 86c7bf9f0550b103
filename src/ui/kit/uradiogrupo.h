#pragma once
// A titled box of radio buttons, no item chosen at start, whose item index
// can be cleared again; a double-click on it is reported.

#include <QGroupBox>
#include <QStringList>

class QButtonGroup;
class QRadioButton;

// Checks the button of that id, or with -1 unchecks every button of the
// group (an exclusive group never lets its last checked button go by itself).
void fijaIndice(QButtonGroup *grupo, int indice);

class TRadioGroup : public QGroupBox
{
    Q_OBJECT
public:
    TRadioGroup(const QString &titulo, const QStringList &elementos, int columnas,
                QWidget *parent = nullptr);

    int itemIndex() const;         // -1 when nothing is chosen
    void setItemIndex(int indice); // -1 clears the choice
    QRadioButton *boton(int indice) const;

signals:
    void dobleClic();

protected:
    bool eventFilter(QObject *objeto, QEvent *evento) override;
    void mouseDoubleClickEvent(QMouseEvent *evento) override;

private:
    QButtonGroup *m_grupo;
};
