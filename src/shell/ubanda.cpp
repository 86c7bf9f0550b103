/*
 * Builds the coloured title panel with its close button, and stacks the panel over a window's
 * content. creaPanelTitulo makes the label and hands it to rotulaBanda, which lays the button
 * inside it; colocaBajoTitulo then places that label above the content.
 */
#include "shell/ubanda.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

QToolButton *rotulaBanda(QLabel *banda, const Banda &forma)
{
    QFont negrita = banda->font();
    negrita.setBold(true);
    negrita.setPixelSize(forma.pixeles);
    banda->setFont(negrita);
    auto *boton = new QToolButton(banda);
    boton->setObjectName(forma.nombreBoton);
    boton->setText(QStringLiteral("✕"));
    boton->setToolTip(forma.ayuda);
    if (!forma.estilo.isEmpty())
        boton->setStyleSheet(forma.estilo);
    if (forma.tamano.isValid())
        boton->setFixedSize(forma.tamano);
    auto *fila = new QHBoxLayout(banda);
    fila->setContentsMargins(0, 0, forma.margen, 0);
    fila->addStretch();
    fila->addWidget(boton);
    return boton;
}

QLabel *creaPanelTitulo(QWidget *ventana, const QString &texto, const Banda &forma,
                        QToolButton **salir)
{
    auto *panel = new QLabel(texto, ventana);
    panel->setObjectName(QStringLiteral("PnlTitulo"));
    panel->setFixedHeight(34);
    panel->setIndent(10);
    // Without auto-fill the label would show its parent's background, and the Window colour set
    // below would not appear.
    panel->setAutoFillBackground(true);
    QPalette pal = panel->palette();
    pal.setColor(QPalette::Window, QColor(43, 87, 154));
    pal.setColor(QPalette::WindowText, Qt::white);
    panel->setPalette(pal);
    *salir = rotulaBanda(panel, forma);
    return panel;
}

// ventana must not have a layout yet: a widget holds one, and Qt does not replace it with a
// second.
void colocaBajoTitulo(QWidget *ventana, QLabel *titulo, QLayout *contenido)
{
    auto *columna = new QVBoxLayout(ventana);
    columna->setContentsMargins(0, 0, 0, 0);
    columna->setSpacing(0);
    columna->addWidget(titulo);
    columna->addLayout(contenido);
}
