#pragma once
// Input controls of the toolkit: a combo box and an edit box that colour
// their background while they have the focus and turn typed letters into
// upper case (text set by the program keeps its case).

#include <QColor>
#include <QComboBox>
#include <QLineEdit>

enum class Mayusculas { Mayusculas, Minusculas, Normal };

class TCbB : public QComboBox
{
    Q_OBJECT
public:
    explicit TCbB(QWidget *parent = nullptr);

    QColor ColorEnter; // light blue (141, 180, 250)
    QColor ColorExit;  // the system's window colour

    // Drop-down lists are not editable; an editable box completes typed text
    // against its items and turns typed letters into upper case.
    void setEditable(bool editable);

protected:
    void focusInEvent(QFocusEvent *e) override;
    void focusOutEvent(QFocusEvent *e) override;
};

class TTxt : public QLineEdit
{
    Q_OBJECT
public:
    explicit TTxt(QWidget *parent = nullptr);

    QColor ColorEnter;
    QColor ColorExit;

    void setLetra(Mayusculas letra) { m_letra = letra; }

protected:
    void focusInEvent(QFocusEvent *e) override;
    void focusOutEvent(QFocusEvent *e) override;

private:
    Mayusculas m_letra = Mayusculas::Mayusculas;
};

// Background colour of a control, as the focus handlers set it.
void pintaFondo(QWidget *control, const QColor &color);
