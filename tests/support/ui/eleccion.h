#pragma once
// Helpers of the window tests: choosing in a list as the user does, and
// looking at the window once it is shown.

#include "vistas.h"

#include <QComboBox>
#include <QWidget>
#include <QtTest>

// Picks an item and fires the selection handler, as a click does. An item
// that is not in the list fails the running test and gives false.
inline bool elige(QComboBox *c, const QString &texto)
{
    const int i = c->findText(texto, Qt::MatchExactly);
    if (i < 0) {
        QTest::qFail(
            qPrintable(QStringLiteral("\"%1\" no está en la lista %2").arg(texto, c->objectName())),
            __FILE__, __LINE__);
        return false;
    }
    c->setCurrentIndex(i);
    emit c->activated(i);
    return true;
}

// Shows the window (saving its picture under that name when pictures are
// asked for) and gives the captions that do not fit their controls, one a line.
inline QString recortadosAlMostrar(QWidget *ventana, const QString &captura)
{
    ventana->show();
    guardaCaptura(ventana, captura);
    return textosRecortados(ventana).join(QLatin1Char('\n'));
}
