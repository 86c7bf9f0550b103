/*
 * Reads the unit-month selectors, looks up in the catalogue what the shown names stand for, and
 * builds the controls themselves. The choice lives only in the widgets, so each call reads them
 * afresh and nothing here remembers an earlier answer.
 */
#include "capture/useleccion.h"

#include "shell/ucontroles.h"
#include "shell/uoperaciones.h"
#include "store/catalogos.h"

#include <QComboBox>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QSqlRecord>

namespace Seleccion {

bool eligio(const QComboBox *combo)
{
    // An editable box can keep its index while other text is typed, so the text is compared too:
    // "AB" typed over the chosen "ABC" is no choice.
    const int i = combo->currentIndex();
    return i >= 0 && combo->currentText() == combo->itemText(i);
}

QString llenaClues(QComboBox *jurisdiccion, QComboBox *clues)
{
    clues->clear();
    // The key comes first because the list of units is asked for by it; the caller gets the same
    // key back and needs no second lookup.
    const QString clave =
        BuscaCampo(jurisdiccion, Consultas::ClaveJurisdiccion(), QStringLiteral("catalog_key"))
            .left(2);
    LlenaCombo(Consultas::ListaCluesCaptura(clave), clues);
    return clave;
}

QString claveMes(QComboBox *mes)
{
    return BuscaCampo(mes, Consultas::ClaveMes(), QStringLiteral("IDMES")).left(2);
}

Unidad datosUnidad(const QString &clues)
{
    const QSqlRecord r = MDcat->datosUnidad(Consultas::DatosUnidadCaptura(), clues);
    Unidad u;
    // An empty record leaves by the default Unidad, with existe false and blank texts, so callers
    // test existe before using the rest.
    if (r.isEmpty())
        return u;
    u.existe = true;
    u.nombre = r.value(QStringLiteral("nombredelaunidad")).toString();
    u.municipio = r.value(QStringLiteral("nombredelmunicipio")).toString();
    u.js = r.value(QStringLiteral("clavedelajurisdiccion")).toString().left(2);
    u.mpo = r.value(QStringLiteral("clavedelmunicipio")).toString().left(3);
    return u;
}

QString cluesInexistente()
{
    return QStringLiteral("La CLUES ya no existe en el catálogo, elija otra");
}

QIcon iconoBusca()
{
    QPixmap p(40, 40);
    p.fill(Qt::transparent);
    QPainter pintor(&p);
    pintor.setRenderHint(QPainter::Antialiasing);
    pintor.setPen(QPen(QColor(0, 0, 128), 5, Qt::SolidLine, Qt::RoundCap));
    pintor.setBrush(QColor(200, 225, 255));
    pintor.drawEllipse(QPointF(16, 16), 11, 11);
    pintor.drawLine(QPointF(24.5, 24.5), QPointF(36, 36));
    return QIcon(p);
}

TCbB *creaSelector(const QString &nombre, int lineas, bool editable, QWidget *padre)
{
    auto *c = new TCbB(padre);
    c->setObjectName(nombre);
    c->setMaxVisibleItems(lineas);
    if (editable)
        c->setEditable(true);
    return c;
}

QPushButton *creaBotonBusca(const QString &nombre, QWidget *padre)
{
    auto *b = new QPushButton(padre);
    b->setObjectName(nombre);
    b->setIcon(iconoBusca());
    b->setFlat(true);
    b->setFixedSize(24, 24);
    b->setToolTip(QStringLiteral("Cargar los datos de la unidad"));
    return b;
}

} // namespace Seleccion
