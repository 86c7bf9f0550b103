#include "ui/kit/ubanda.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWindow>

namespace
{

bool posicionNativaAlDia(const QWidget *ventana)
{
    const QWindow *nativa = ventana->windowHandle();
    return nativa && nativa->position() == ventana->geometry().topLeft();
}

// Moves the band's window while the left button drags the band.
class Arrastre : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *objeto, QEvent *evento) override
    {
        const QEvent::Type tipo = evento->type();
        if (tipo != QEvent::MouseButtonPress && tipo != QEvent::MouseMove &&
            tipo != QEvent::MouseButtonRelease)
            return false;
        auto *raton = static_cast<QMouseEvent *>(evento);
        QWidget *ventana = static_cast<QWidget *>(objeto)->window();
        const QPoint donde = raton->globalPosition().toPoint();
        if (tipo == QEvent::MouseButtonPress) {
            if (raton->button() != Qt::LeftButton)
                return false;
            m_arrastra = false;
            // The window manager knows the screens' edges and snapping; but
            // until it has moved a borderless window once, the native window
            // may still believe it sits at the screen's corner, and the move
            // it asks for would leap by the window's whole offset.
            if (posicionNativaAlDia(ventana) && ventana->windowHandle()->startSystemMove())
                return true;
            m_desde = donde - ventana->pos();
            m_arrastra = true;
            return true;
        }
        if (!m_arrastra)
            return false;
        if (tipo == QEvent::MouseMove && (raton->buttons() & Qt::LeftButton))
            ventana->move(donde - m_desde);
        else if (tipo == QEvent::MouseButtonRelease && raton->button() == Qt::LeftButton)
            m_arrastra = false;
        return true;
    }

private:
    bool m_arrastra = false;
    QPoint m_desde; // the mouse's place in the window when the drag began
};

} // namespace

void arrastraVentana(QWidget *banda)
{
    // The band is the filter's parent, so the filter is deleted with it.
    banda->installEventFilter(new Arrastre(banda));
}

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
    arrastraVentana(banda);
    return boton;
}

QLabel *creaPanelTitulo(QWidget *ventana, const QString &texto, const Banda &forma,
                        QToolButton **salir)
{
    auto *panel = new QLabel(texto, ventana);
    panel->setObjectName(QStringLiteral("PnlTitulo"));
    panel->setFixedHeight(34);
    panel->setIndent(10);
    panel->setAutoFillBackground(true);
    QPalette pal = panel->palette();
    pal.setColor(QPalette::Window, QColor(43, 87, 154));
    pal.setColor(QPalette::WindowText, Qt::white);
    panel->setPalette(pal);
    *salir = rotulaBanda(panel, forma);
    return panel;
}

void colocaBajoTitulo(QWidget *ventana, QLabel *titulo, QLayout *contenido)
{
    // A widget takes a single layout, so ventana must not have one yet.
    auto *columna = new QVBoxLayout(ventana);
    columna->setContentsMargins(0, 0, 0, 0);
    columna->setSpacing(0);
    columna->addWidget(titulo);
    columna->addLayout(contenido);
}
