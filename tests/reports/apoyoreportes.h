#pragma once
// Helpers of the report window tests: choosing in a list as the user does,
// and looking at the window once it is shown.

#include "vistas.h"

#include <QComboBox>
#include <QWidget>
#include <QtTest>

// Picks an item and fires the selection handler, as a click does.
inline void elige(QComboBox *c, const QString &texto)
{
    const int i = c->findText(texto, Qt::MatchExactly);
    QVERIFY2(i >= 0, qPrintable(texto));
    c->setCurrentIndex(i);
    emit c->activated(i);
}

// Shows the window (saving its picture under that name when pictures are
// asked for) and gives the captions that do not fit their controls, one a line.
inline QString recortadosAlMostrar(QWidget *ventana, const QString &captura)
{
    ventana->show();
    guardaCaptura(ventana, captura);
    return textosRecortados(ventana).join(QLatin1Char('\n'));
}
