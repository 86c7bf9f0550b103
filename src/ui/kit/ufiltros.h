#pragma once
// Digits-only key filter of the count fields: a typed character other than
// backspace, Enter and the digits (and ".", where allowed) is swallowed and
// the window is told, so it can show its notice. Paste is let through only
// when the clipboard holds an acceptable text.

#include <QObject>
#include <functional>

class QLineEdit;

class FiltroNumeros : public QObject
{
    Q_OBJECT
public:
    FiltroNumeros(bool permitePunto, std::function<void()> alRechazar, QObject *parent);

    // Installs the filter and a matching validator on an editor.
    void instala(QLineEdit *editor);
    // True when the text typed (or pasted) may enter a count field.
    bool aceptaTexto(const QString &texto) const;

protected:
    bool eventFilter(QObject *objeto, QEvent *evento) override;

private:
    bool m_punto;
    std::function<void()> m_alRechazar;
};
