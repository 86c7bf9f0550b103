/*
 * Moves text between a window's controls and the code behind it, and settles where a file is to be
 * saved. Filling and reading back meet in the item data: what LlenaCombo keeps with an item is
 * what claveElegida returns for it. eligeDestino speaks to the user only through mensajes(), and
 * answers with the same empty string when the user cancels, the target is refused or the
 * replacement is declined.
 */
#include "ui/kit/uoperaciones.h"

#include "ui/kit/umensajes.h"
#include "core/platform/archivos.h"

#include <QAbstractSpinBox>
#include <QDir>
#include <QFileInfo>
#include <QComboBox>
#include <QLineEdit>

QString textoDe(const QWidget *control)
{
    if (const auto *c = qobject_cast<const QComboBox *>(control))
        return c->currentText();
    if (const auto *e = qobject_cast<const QLineEdit *>(control))
        return e->text();
    return {};
}

void LlenaCombo(const QStringList &textos, QComboBox *combo, const QStringList &claves)
{
    const bool sinSeleccion = combo->currentIndex() < 0;
    // Keys pair with texts by position, and a text past the end of claves is its own key: texts A,
    // B, C with the single key 1 keep 1, B, C.
    for (qsizetype i = 0; i < textos.size(); ++i)
        combo->addItem(textos.at(i), i < claves.size() ? claves.at(i) : textos.at(i));
    // QComboBox selects the first item added to an empty list; the toolkit's
    // boxes keep "nothing chosen" until the user chooses.
    if (sinSeleccion)
        combo->setCurrentIndex(-1);
}

QString eligeDestino(const QString &titulo, const QString &sugerido, const QString &filtro,
                     const std::function<QString(const QString &)> &conExtension)
{
    const QString elegido = mensajes().archivoParaGuardar(titulo, sugerido, filtro);
    if (elegido.isEmpty())
        return {};
    // The extension goes on before the check, so that revisaDestino and the replace question see
    // the very name that is returned.
    const QString ruta =
        QFileInfo(conExtension ? conExtension(elegido) : elegido).absoluteFilePath();
    const Archivos::Revision destino = Archivos::revisaDestino(ruta);
    if (destino.destino == Archivos::Destino::Rechazado) {
        mensajes().informa(destino.motivo);
        return {};
    }
    if (destino.destino == Archivos::Destino::Existe &&
        !mensajes().preguntaQueBorra(
            QStringLiteral("El archivo \"%1\" ya existe.\n¿Desea reemplazarlo?")
                .arg(QDir::toNativeSeparators(ruta))))
        return {};
    return ruta;
}

QString claveElegida(const QComboBox *combo)
{
    const QString texto = combo->currentText();
    int i = combo->currentIndex();
    // Typed text can leave the index behind: with item 2 current and item 5's text in the box, the
    // texts differ and the search finds 5.
    if (i < 0 || combo->itemText(i) != texto)
        i = combo->findText(texto, Qt::MatchExactly | Qt::MatchCaseSensitive);
    return i < 0 ? QString() : combo->itemData(i).toString();
}

void LimpiaControles(QWidget *ventana)
{
    for (QWidget *w : ventana->findChildren<QWidget *>()) {
        if (auto *c = qobject_cast<QComboBox *>(w)) {
            c->setCurrentIndex(-1);
        } else if (auto *e = qobject_cast<QLineEdit *>(w)) {
            // The editors inside combo and spin boxes belong to those boxes.
            const QWidget *padre = e->parentWidget();
            if (!qobject_cast<const QComboBox *>(padre) &&
                !qobject_cast<const QAbstractSpinBox *>(padre))
                e->clear();
        }
    }
}

QString TextoOCero(QWidget *control)
{
    const QString t = textoDe(control);
    return t.isEmpty() ? QStringLiteral("0") : t;
}
