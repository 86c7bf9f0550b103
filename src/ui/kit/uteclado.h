#pragma once
// Enter in a capture window only moves the focus on, as the clerk expects
// when typing counts field after field: it never presses a button. Buttons
// are pressed by a click, Space or their shortcut.

#include <QList>

#include <functional>

class QWidget;

// Makes Enter (and the keypad's Enter) call avanza() on every control of the
// window that takes the focus, except the given ones and their children
// (a grid that moves down its column on Enter), and turns off the dialog's
// default buttons, which Enter would otherwise press.
void enterAvanza(QWidget *ventana, std::function<void()> avanza,
                 const QList<QWidget *> &excepto = {});
