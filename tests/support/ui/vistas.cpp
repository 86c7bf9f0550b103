/*
 * Measures captions with the font and size each control has, and can save a picture of the window.
 * The check first lets pending layout finish, then walks the window's descendant widgets, leaves
 * out hidden ones, and adds one line for each caption that does not fit, with the room it needs
 * and the room it has. An empty list means that the measured captions fit. The two functions share
 * no state, so a test can call either alone.
 */
#include "vistas.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QToolButton>

QStringList textosRecortados(QWidget *ventana)
{
    // Let pending layout requests run, as the event loop would before painting.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    QStringList r;
    for (QWidget *w : ventana->findChildren<QWidget *>()) {
        // Asks whether the control would show if the window did, so a window never put on screen
        // can be checked too.
        if (!w->isVisibleTo(ventana))
            continue;
        QString texto;
        int disponible = 0;
        if (auto *l = qobject_cast<QLabel *>(w)) {
            if (l->text().isEmpty() || l->textFormat() == Qt::RichText)
                continue;
            if (l->wordWrap()) {
                // A wrapped text is cut when its lines need more height than it
                // has, or when one word is wider than the label.
                const int alto = l->heightForWidth(l->width());
                // The 100000 gives ample height for the lines, so the width passes the label's
                // only when a word is too long to wrap.
                const int anchoLineas =
                    l->fontMetrics()
                        .boundingRect(QRect(0, 0, l->contentsRect().width(), 100000),
                                      Qt::TextWordWrap, l->text())
                        .width();
                if (anchoLineas > l->contentsRect().width())
                    r << QStringLiteral("%1 \"%2\" (%3 > %4)")
                             .arg(w->objectName(), l->text())
                             .arg(anchoLineas)
                             .arg(l->contentsRect().width());
                else if (alto > l->height())
                    r << QStringLiteral("%1 \"%2\" (alto %3 > %4)")
                             .arg(w->objectName(), l->text())
                             .arg(alto)
                             .arg(l->height());
                continue;
            }
            texto = l->text();
            disponible = l->contentsRect().width() - 2 * qMax(0, l->indent() < 0 ? 0 : l->indent());
        } else if (auto *b = qobject_cast<QAbstractButton *>(w)) {
            if (b->text().isEmpty())
                continue;
            texto = b->text();
            // Room the style leaves for the text of this kind of button.
            int extra = 8;
            // The indicator takes its width from the text: with one of 13 pixels, a button 100
            // wide leaves 100 - 19 = 81.
            if (qobject_cast<QCheckBox *>(b) || qobject_cast<QRadioButton *>(b))
                extra = b->style()->pixelMetric(QStyle::PM_IndicatorWidth) + 6;
            disponible = b->width() - extra;
        } else {
            continue;
        }
        int ancho = 0;
        // The widest line decides. "&" is taken out because a button draws it as a shortcut mark:
        // "&Guardar" is measured as "Guardar".
        for (const QString &linea : texto.split(QLatin1Char('\n')))
            ancho = qMax(
                ancho, w->fontMetrics().horizontalAdvance(QString(linea).remove(QLatin1Char('&'))));
        if (ancho > disponible)
            r << QStringLiteral("%1 \"%2\" (%3 > %4)")
                     .arg(w->objectName(), texto)
                     .arg(ancho)
                     .arg(disponible);
    }
    return r;
}

void guardaCaptura(QWidget *ventana, const QString &nombre)
{
    const QString carpeta = qEnvironmentVariable("VIRKO_CAPTURAS");
    if (carpeta.isEmpty())
        return;
    QDir().mkpath(carpeta);
    ventana->grab().save(QDir(carpeta).filePath(nombre + QStringLiteral(".png")));
}
