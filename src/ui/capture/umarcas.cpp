/*
 * Judges the counts on screen against the history the workflow gives for the chosen unit-month and
 * names the flagged ones in a label. revisa() does the work and leaves its results in members;
 * motivo(), serie() and a click on the label only read them, so they describe the counts as of the
 * last revisa(). The counts are held twice: as shown, for the total and the picture, and with the
 * unreached cells blanked, for the judging.
 */
#include "ui/capture/umarcas.h"

#include "core/model/flujocaptura.h"
#include "core/model/tabla.h"

#include <QEvent>
#include <QLabel>
#include <QMouseEvent>

#include <cmath>
#include <limits>

MarcasHabituales::MarcasHabituales(FlujoCaptura &flujo, QLabel *etiqueta, QObject *padre)
    : QObject(padre), m_flujo(flujo), m_tabla(flujo.tabla()), m_etiqueta(etiqueta)
{
    m_etiqueta->setObjectName(QStringLiteral("LblFueraDeLoHabitual"));
    m_etiqueta->setStyleSheet(QStringLiteral("color: #a33a00; font-weight: bold;"));
    m_etiqueta->setWordWrap(true);
    m_etiqueta->setCursor(Qt::PointingHandCursor);
    m_etiqueta->setToolTip(QStringLiteral("Clic: ir al primer valor fuera de lo habitual"));
    // A QLabel has no clicked signal, so the click is caught in eventFilter().
    m_etiqueta->installEventFilter(this);
}

QColor MarcasHabituales::color()
{
    return QColor(255, 214, 140);
}

std::vector<int> MarcasHabituales::revisa(const QString &clues, const QString &claveMes,
                                          const QString &anio, const QStringList &conteos,
                                          const std::vector<bool> &tocados)
{
    m_marcados.clear();
    m_actual = Habitual::conteos(conteos);
    // A cell the clerk has not reached yet is judged no 0 (the picture
    // still draws it as one).
    m_juzgados = m_actual;
    // NaN stands for no value. With "" and "5", both untouched, the first becomes NaN and the 5 is
    // still judged; positions beyond the end of tocados stay as they are.
    for (size_t i = 0; i < tocados.size() && i < m_juzgados.size(); ++i)
        if (!tocados[i] && conteos.at(qsizetype(i)).isEmpty())
            m_juzgados[i] = std::numeric_limits<float>::quiet_NaN();
    m_total = 0;
    for (float x : m_actual)
        if (!std::isnan(x))
            m_total += x;
    m_elegida = !clues.isEmpty() && !claveMes.isEmpty() && !anio.isEmpty();
    // Asked for even when the choice is incomplete, so the pointer does not stay on the previous
    // unit-month's history.
    m_historia = &m_flujo.historia(clues, claveMes, anio);
    if (!m_elegida) {
        m_etiqueta->clear();
        return m_marcados;
    }
    m_marcados = Habitual::marcados(m_juzgados, *m_historia);
    QStringList codigos;
    for (int v : m_marcados)
        codigos << m_tabla.conteos().value(v);
    m_etiqueta->setText(Habitual::textoMarcados(codigos));
    return m_marcados;
}

QString MarcasHabituales::motivo(int posicion) const
{
    if (posicion < 0 || posicion >= int(m_juzgados.size()))
        return {};
    return Habitual::motivo(historia(), posicion, m_juzgados[posicion], m_total);
}

Habitual::Serie MarcasHabituales::serie(int posicion) const
{
    const float actual = posicion >= 0 && posicion < int(m_actual.size())
                             ? m_actual[posicion]
                             : std::numeric_limits<float>::quiet_NaN();
    return Habitual::serie(historia(), posicion, actual);
}

bool MarcasHabituales::eventFilter(QObject *objeto, QEvent *evento)
{
    if (objeto == m_etiqueta && evento->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent *>(evento)->button() == Qt::LeftButton && !m_marcados.empty()) {
        emit primeraPedida(m_marcados.front());
        return true;
    }
    return QObject::eventFilter(objeto, evento);
}
