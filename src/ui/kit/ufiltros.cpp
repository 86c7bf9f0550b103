/*
 * Keeps characters other than digits, and dots where allowed, out of a line edit. The event filter
 * judges key presses before the editor sees them and calls alRechazar when it swallows one; the
 * validator covers the other ways in and refuses without that call. No state is kept per editor,
 * so one filter can be installed on several.
 */
#include "ui/kit/ufiltros.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QLineEdit>
#include <QRegularExpressionValidator>

// alRechazar must hold a callable: eventFilter calls it unchecked, and an empty std::function
// throws.
FiltroNumeros::FiltroNumeros(bool permitePunto, std::function<void()> alRechazar, QObject *parent)
    : QObject(parent), m_punto(permitePunto), m_alRechazar(std::move(alRechazar))
{
}

void FiltroNumeros::instala(QLineEdit *editor)
{
    editor->installEventFilter(this);
    // Text that arrives without a key press (context-menu paste, drops) is
    // held to the same rule by the validator.
    const QString patron = m_punto ? QStringLiteral("[0-9.]*") : QStringLiteral("[0-9]*");
    editor->setValidator(new QRegularExpressionValidator(QRegularExpression(patron), editor));
}

bool FiltroNumeros::aceptaTexto(const QString &texto) const
{
    // isDigit also accepts the digits of other scripts, such as Arabic-Indic ones, hence the limit
    // of 127. An empty text is accepted.
    for (const QChar c : texto)
        if (!c.isDigit() || c.unicode() > 127)
            if (!(m_punto && c == QLatin1Char('.')))
                return false;
    return true;
}

bool FiltroNumeros::eventFilter(QObject *objeto, QEvent *evento)
{
    if (evento->type() != QEvent::KeyPress)
        return QObject::eventFilter(objeto, evento);
    auto *tecla = static_cast<QKeyEvent *>(evento);
    if (tecla->matches(QKeySequence::Paste)) {
        // A paste is judged as a whole: with 12a on the clipboard nothing is inserted, not even
        // the 12. Returning false leaves the pasting to the editor.
        const QString pegado = QApplication::clipboard()->text().trimmed();
        if (aceptaTexto(pegado))
            return false;
        m_alRechazar();
        return true;
    }
    const QString texto = tecla->text();
    // Keys that type nothing (arrows, Tab, Delete, F-keys) are not characters.
    if (texto.isEmpty() || tecla->key() == Qt::Key_Delete || tecla->key() == Qt::Key_Tab ||
        tecla->key() == Qt::Key_Backtab || tecla->key() == Qt::Key_Escape)
        return false;
    if (tecla->key() == Qt::Key_Backspace || tecla->key() == Qt::Key_Return ||
        tecla->key() == Qt::Key_Enter)
        return false;
    if ((tecla->modifiers() & Qt::ControlModifier) && !texto.at(0).isPrint())
        return false; // Ctrl+C, Ctrl+A, ...: editing commands, not characters
    if (aceptaTexto(texto))
        return false;
    m_alRechazar();
    return true;
}
