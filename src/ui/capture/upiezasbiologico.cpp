// The pieces of "Captura de Biológico" that are its own kinds of widget:
// the in-cell editor of the counts, the label of the values out of the
// usual range, and the grey panels.

#include "ui/capture/upiezasbiologico.h"

#include "ui/kit/ufiltros.h"

#include <QFontMetrics>
#include <QLineEdit>
#include <QPainter>
#include <QPalette>
#include <QRegularExpression>

namespace
{

// The in-cell editor of the counts: digits only (same filter as the grid),
// and Enter commits and moves down the column instead of staying put.
class DelegadoConteo : public QStyledItemDelegate
{
public:
    DelegadoConteo(FiltroNumeros *filtro, std::function<void()> alEnter, QObject *parent)
        : QStyledItemDelegate(parent), m_filtro(filtro), m_alEnter(std::move(alEnter))
    {
    }

    // A tinted count keeps its tint on the selected row, a shade darker.
    void paint(QPainter *pintor, const QStyleOptionViewItem &opcion,
               const QModelIndex &indice) const override
    {
        QStyleOptionViewItem o(opcion);
        const QBrush fondo = indice.data(Qt::BackgroundRole).value<QBrush>();
        if ((o.state & QStyle::State_Selected) && fondo.style() != Qt::NoBrush) {
            o.palette.setColor(QPalette::Highlight, fondo.color().darker(115));
            o.palette.setColor(QPalette::HighlightedText, Qt::black);
        }
        QStyledItemDelegate::paint(pintor, o, indice);
    }

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &,
                          const QModelIndex &) const override
    {
        auto *editor = new QLineEdit(parent);
        editor->setFrame(false);
        m_filtro->instala(editor);
        return editor;
    }

protected:
    bool eventFilter(QObject *objeto, QEvent *evento) override
    {
        if (evento->type() == QEvent::KeyPress) {
            const int k = static_cast<QKeyEvent *>(evento)->key();
            if (k == Qt::Key_Return || k == Qt::Key_Enter) {
                auto *editor = static_cast<QWidget *>(objeto);
                emit commitData(editor);
                emit closeEditor(editor, QAbstractItemDelegate::NoHint);
                m_alEnter();
                return true;
            }
        }
        return QStyledItemDelegate::eventFilter(objeto, evento);
    }

private:
    FiltroNumeros *m_filtro;
    std::function<void()> m_alEnter;
};

// A label that wraps its text within a panel of fixed height, where the
// layout gives it the room the buttons leave: its height for a width and
// the sizes a wrapped text would want change nothing there, and working
// them out laid the whole (often long) text out again on every new text.
// Its least width stays that of its longest word.
class EtiquetaEnPanelFijo : public QLabel
{
public:
    using QLabel::QLabel;
    bool hasHeightForWidth() const override { return false; }
    QSize minimumSizeHint() const override
    {
        if (text() != m_texto) {
            m_texto = text();
            const QFontMetrics fm = fontMetrics();
            // The longest word measured, not each of them.
            QStringView larga;
            for (const QStringView palabra : QStringView(m_texto).split(QLatin1Char(' ')))
                if (palabra.size() > larga.size())
                    larga = palabra;
            const int ancho = fm.horizontalAdvance(larga.toString());
            const QMargins m = contentsMargins();
            m_minimo = QSize(ancho + m.left() + m.right(), fm.height() + m.top() + m.bottom());
        }
        return m_minimo;
    }
    QSize sizeHint() const override { return minimumSizeHint(); }

private:
    mutable QString m_texto{QStringLiteral("\n")}; // of m_minimo; never a text shown
    mutable QSize m_minimo;
};

} // namespace

namespace PiezasBiologico
{

QStyledItemDelegate *delegadoConteo(FiltroNumeros *filtro, std::function<void()> alEnter,
                                    QObject *padre)
{
    return new DelegadoConteo(filtro, std::move(alEnter), padre);
}

QLabel *etiquetaEnPanelFijo(QWidget *padre)
{
    return new EtiquetaEnPanelFijo(padre);
}

QFrame *panelGris(QWidget *padre, const QString &nombre, int alto)
{
    auto *p = new QFrame(padre);
    p->setObjectName(nombre);
    p->setFixedHeight(alto);
    p->setAutoFillBackground(true);
    QPalette pal = p->palette();
    pal.setColor(QPalette::Window, QColor(195, 195, 195));
    p->setPalette(pal);
    return p;
}

} // namespace PiezasBiologico
