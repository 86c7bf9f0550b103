/*
 * Builds the row of selectors for a unit-month, tells whether each has a real choice, and turns
 * failed reads and writes into Spanish notices for the clerk. No state is kept between calls: it
 * lives in the widgets and in the values the caller passes, so the unit returned by muestraUnidad
 * has to be held by the caller and handed back to muestraEscrita and datos. The notices share one
 * convention: an empty string from falta, explica or rechazo means there is nothing to say here,
 * and the caller decides what follows.
 */
#include "ui/capture/ucontrolescaptura.h"

#include "core/model/flujocaptura.h"
#include "core/platform/configuracion.h"
#include "core/platform/fallo.h"
#include "ui/kit/ucontroles.h"
#include "ui/kit/uoperaciones.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

namespace
{

QLabel *etiqueta(const QString &texto, const QString &nombre, QWidget *padre)
{
    auto *l = new QLabel(texto, padre);
    l->setObjectName(nombre);
    return l;
}

} // namespace

namespace ControlesCaptura
{

bool eligio(const QComboBox *combo)
{
    const int i = combo->currentIndex();
    // Typing in an editable box changes its text but can leave the index on the old item, so both
    // are compared: with item 3 chosen and one character deleted, the index is still 3 but the
    // texts differ. The test for i >= 0 matters too, because itemText(-1) is empty and would match
    // an empty box.
    return i >= 0 && combo->currentText() == combo->itemText(i);
}

QString llenaClues(FlujoCaptura &flujo, QComboBox *jurisdiccion, QComboBox *clues)
{
    // Emptied before the query, so if the read throws the box is left without units instead of
    // showing those of the previous jurisdiction.
    clues->clear();
    const QString clave = claveElegida(jurisdiccion);
    LlenaCombo(flujo.clues(clave), clues);
    return clave;
}

QString claveMes(QComboBox *mes)
{
    return claveElegida(mes);
}

QString cluesInexistente()
{
    return QStringLiteral("La CLUES ya no existe en el catálogo, elija otra");
}

QIcon iconoBusca()
{
    QPixmap p(40, 40);
    // A new QPixmap has undefined contents, so it is cleared before drawing.
    p.fill(Qt::transparent);
    QPainter pintor(&p);
    pintor.setRenderHint(QPainter::Antialiasing);
    pintor.setPen(QPen(QColor(0, 0, 128), 5, Qt::SolidLine, Qt::RoundCap));
    pintor.setBrush(QColor(200, 225, 255));
    pintor.drawEllipse(QPointF(16, 16), 11, 11);
    // The handle starts where the lens ends: on the diagonal, a circle of radius 11 centred at 16
    // reaches 16 + 11 × 0.707, about 23.8.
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

void creaPanel(QWidget *panel, const NombresPanel &nombres, const Controles &p)
{
    // The members of Controles are references to the window's pointers, so these assignments set
    // the window's own fields even though p is const. The panel is the Qt parent of each control
    // and deletes it.
    p.etiquetaJuris = etiqueta(QStringLiteral("Juris:"), QStringLiteral("LblNumJuris"), panel);
    p.juris = creaSelector(QStringLiteral("CbBnumJuris"), 10, false, panel);
    p.juris->setMinimumWidth(nombres.anchoJuris);
    p.etiquetaClues = etiqueta(QStringLiteral("Clues:"), nombres.etiquetaClues, panel);
    p.clues = creaSelector(QStringLiteral("CmbCLUES"), 25, true, panel);
    p.clues->setMinimumWidth(140);
    p.etiquetaMes = etiqueta(QStringLiteral("Mes a capturar"), nombres.etiquetaMes, panel);
    p.meses = creaSelector(QStringLiteral("CbBmeses"), 12, true, panel);
    p.meses->setMinimumWidth(130);
    p.etiquetaAnio = etiqueta(nombres.textoAnio, nombres.etiquetaAnio, panel);
    p.anio = creaSelector(QStringLiteral("CbBanniocaptura"), 10, false, panel);
    p.anio->addItems(Configuracion::anios());
    p.anio->setMinimumWidth(80);
    p.busca = creaBotonBusca(nombres.botonBusca, panel);
    p.nombreUnidad = etiqueta(QStringLiteral("Unidad"), QStringLiteral("LblNomUnidad"), panel);
    p.municipio = etiqueta(QStringLiteral("Municipio"), QStringLiteral("LblMunicipio"), panel);
    for (QLabel *l : {p.nombreUnidad, p.municipio}) {
        QFont f = l->font();
        f.setBold(true);
        l->setFont(f);
    }
    p.etiquetaJuris->setBuddy(p.juris);
    p.etiquetaClues->setBuddy(p.clues);
    p.etiquetaMes->setBuddy(p.meses);
    p.etiquetaAnio->setBuddy(p.anio);

    auto *filaSel = new QHBoxLayout;
    filaSel->setSpacing(6);
    // The list type is spelled out because labels, boxes and the button have different pointer
    // types, from which no common one can be deduced.
    for (QWidget *w :
         std::initializer_list<QWidget *>{p.etiquetaJuris, p.juris, p.etiquetaClues, p.clues,
                                          p.etiquetaMes, p.meses, p.etiquetaAnio, p.anio, p.busca})
        filaSel->addWidget(w);
    filaSel->addStretch();
    auto *filaUnidad = new QHBoxLayout;
    // Spare width is shared 3 to 2: of 500 pixels, 300 go to the name and 200 to the municipality.
    filaUnidad->addWidget(p.nombreUnidad, 3);
    filaUnidad->addWidget(p.municipio, 2);
    // Given the panel as parent, this becomes the panel's layout, so the panel must not have one
    // already. The two rows added below pass to its ownership.
    auto *datos = new QVBoxLayout(panel);
    datos->setContentsMargins(8, 6, 8, 6);
    datos->addLayout(filaSel);
    datos->addLayout(filaUnidad);
}

QString falta(const Selectores &s, const QString &faltaMes)
{
    if (!eligio(s.juris))
        return QStringLiteral("Debe seleccionar una Jurisdicción");
    if (!eligio(s.clues))
        return QStringLiteral("Debe seleccionar una CLUES");
    if (!eligio(s.meses))
        return faltaMes;
    if (!eligio(s.anio))
        return QStringLiteral("Debe seleccionar un año");
    return QString();
}

Unidad muestraUnidad(FlujoCaptura &flujo, QComboBox *clues, QLabel *nombre, QLabel *municipio,
                     const QString &sinNombre, const QString &sinMunicipio)
{
    // Looks up the text in the box, not its index, so the caller should know beforehand that the
    // text is a real choice.
    const Unidad u = flujo.unidad(clues->currentText());
    if (!u.existe) {
        // Undone before the labels are written, so a slot that runs on this change can't overwrite
        // the texts set next.
        clues->setCurrentIndex(-1);
        nombre->setText(sinNombre);
        municipio->setText(sinMunicipio);
        return u;
    }
    nombre->setText(QStringLiteral("Unidad: ") + u.nombre);
    municipio->setText(QStringLiteral("Municipio: ") + u.municipio);
    return u;
}

void muestraEscrita(const QComboBox *clues, const Unidad &u, QLabel *nombre, QLabel *municipio,
                    const QString &sinNombre, const QString &sinMunicipio)
{
    // Works from the unit the caller kept, without a new read. Nothing here compares u with the
    // box, so u must belong to its current item.
    if (eligio(clues) && u.existe) {
        nombre->setText(QStringLiteral("Unidad: ") + u.nombre);
        municipio->setText(QStringLiteral("Municipio: ") + u.municipio);
    } else {
        nombre->setText(sinNombre);
        municipio->setText(sinMunicipio);
    }
}

void habilita(const Selectores &s, bool si)
{
    for (QComboBox *c : {s.juris, s.clues, s.anio, s.meses})
        c->setEnabled(si);
}

CapturaUnidad::Datos datos(const Selectores &s, const QString &mes, const Unidad &u,
                           const QStringList &conteos, qint64 version)
{
    // The values are matched by position. The CLUES and the year are both plain text, so swapping
    // them would still compile.
    return {s.clues->currentText(), u.js, u.mpo, mes, s.anio->currentText(), conteos, version};
}

QString modificadaPorOtro()
{
    return QStringLiteral("Otro usuario modificó esta unidad; cargue los datos de nuevo");
}

QString ocupada()
{
    return QStringLiteral("Otro usuario está guardando esta misma unidad en este momento. Espere "
                          "unos segundos y vuelva a intentarlo; no se guardó nada.");
}

QString explica(const Fallo &e)
{
    switch (e.tipo()) {
    case Fallo::Tipo::Conflicto:
        return QStringLiteral("Otro usuario guardó esta unidad al mismo tiempo que usted. No se "
                              "guardó nada; cargue los datos de nuevo.");
    case Fallo::Tipo::ConexionPerdida:
        // A connection lost during a save leaves its outcome unknown, hence the advice to load the
        // data again.
        return QStringLiteral("Se perdió la conexión con el servidor de la base de datos. Lo "
                              "capturado sigue en pantalla; revise la red y vuelva a intentarlo "
                              "(si se perdió al guardar, cargue los datos después para revisar "
                              "si quedaron guardados).");
    case Fallo::Tipo::SinServidor:
    case Fallo::Tipo::Contrasena:
        return e.mensaje();
    default:
        return {};
    }
}

QString rechazo(const CapturaUnidad::Respuesta &r, const Rechazos &textos)
{
    using R = CapturaUnidad::Resultado;
    switch (r.resultado) {
    case R::SinDatos:
        return textos.sinDatos;
    case R::Duplicada:
        return textos.duplicada;
    case R::Ocupada:
        return ocupada();
    case R::ModificadaPorOtro:
        return modificadaPorOtro();
    case R::Borrada:
        return textos.borrada;
    case R::Error: {
        // The error may be absent even for this result, so it is tested before each use. The
        // shared words of explica win over the window's own.
        const QString texto = r.error ? explica(*r.error) : QString();
        if (!texto.isEmpty())
            return texto;
        // No separator is added: "No se guardó: " followed by "disco lleno" reads well only
        // because the window's text ends in a colon and a space.
        return textos.conMensaje && r.error ? textos.error + r.error->mensaje() : textos.error;
    }
    default:
        return {};
    }
}

bool leeOExplica(FlujoCaptura &flujo, const QString &idUnidad,
                 std::optional<Filas::Guardada> &guardada,
                 const std::function<void(const QString &)> &avisa)
{
    try {
        // True means the read went through, even if no row was found. If carga throws, guardada
        // keeps its earlier value.
        guardada = flujo.carga(idUnidad);
        return true;
    } catch (const Fallo &e) {
        const QString texto = explica(e);
        // A bare throw passes on the same exception, with its type and message intact.
        if (texto.isEmpty())
            throw;
        avisa(texto);
        return false;
    }
}

} // namespace ControlesCaptura
