#pragma once
// Pieces shared by the report windows.

#include <QGroupBox>
#include <QStringList>

class QButtonGroup;
class QLabel;
class QRadioButton;
class QToolButton;

// The coloured title panel that stands in for the title bar, with the
// window's close glyph button at its right (returned through salir).
QLabel *creaPanelTitulo(QWidget *ventana, const QString &texto, QToolButton **salir);

// The vaccine-type chooser: a titled box of radio buttons in columns, with no
// item chosen at start; a double-click on it clears the choice.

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
