/*
 * Colours a control while it has the focus and changes the letter case of typed text. Each
 * constructor stores the two colours, and the focus handlers run Qt's handler first and then apply
 * one of them through pintaFondo. convierteAlEditar serves both classes: TTxt connects it at
 * construction, TCbB when it is made editable.
 */
#include "ui/kit/ucontroles.h"

#include <QCompleter>

#include <functional>

namespace
{
const QColor kColorEnter(141, 180, 250);

// Applies the letter case to what the user typed or pasted; textEdited is
// not emitted for text set by the program, which keeps its own case.
void convierteAlEditar(QLineEdit *editor, std::function<Mayusculas()> letra)
{
    // letra is called at each edit, so a case set later with setLetra applies from the next
    // keystroke.
    QObject::connect(editor, &QLineEdit::textEdited, editor, [editor, letra](const QString &t) {
        const Mayusculas m = letra();
        if (m == Mayusculas::Normal)
            return;
        const QString convertido = m == Mayusculas::Mayusculas ? t.toUpper() : t.toLower();
        if (convertido == t)
            return;
        // setText moves the cursor to the end, so its place is put back: typing b inside AC gives
        // AbC with the cursor at 2, and it must stay at 2 in ABC, not jump to 3.
        const int cursor = editor->cursorPosition();
        editor->setText(convertido);
        editor->setCursorPosition(cursor);
    });
}
} // namespace

void pintaFondo(QWidget *control, const QColor &color)
{
    QPalette pal = control->palette();
    pal.setColor(QPalette::Base, color);
    pal.setColor(QPalette::Button, color);
    control->setPalette(pal);
}

TCbB::TCbB(QWidget *parent) : QComboBox(parent)
{
    ColorEnter = kColorEnter;
    ColorExit = palette().color(QPalette::Base);
    setInsertPolicy(QComboBox::NoInsert);
}

void TCbB::setEditable(bool editable)
{
    QComboBox::setEditable(editable);
    // A box that is not editable has neither a completer nor a line edit: both pointers used below
    // would be null.
    if (!editable)
        return;
    completer()->setCompletionMode(QCompleter::PopupCompletion);
    completer()->setCaseSensitivity(Qt::CaseInsensitive);
    convierteAlEditar(lineEdit(), [] { return Mayusculas::Mayusculas; });
}

void TCbB::focusInEvent(QFocusEvent *e)
{
    QComboBox::focusInEvent(e);
    pintaFondo(this, ColorEnter);
}

void TCbB::focusOutEvent(QFocusEvent *e)
{
    QComboBox::focusOutEvent(e);
    pintaFondo(this, ColorExit);
}

TTxt::TTxt(QWidget *parent) : QLineEdit(parent)
{
    ColorEnter = kColorEnter;
    ColorExit = palette().color(QPalette::Base);
    convierteAlEditar(this, [this] { return m_letra; });
}

void TTxt::focusInEvent(QFocusEvent *e)
{
    QLineEdit::focusInEvent(e);
    pintaFondo(this, ColorEnter);
}

void TTxt::focusOutEvent(QFocusEvent *e)
{
    QLineEdit::focusOutEvent(e);
    pintaFondo(this, ColorExit);
}
