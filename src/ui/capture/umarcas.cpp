#include "ui/capture/umarcas.h"

#include "core/firebird/conexion.h"
#include "core/model/tabla.h"
#include "core/platform/errorbd.h"

#include <QEvent>
#include <QLabel>
#include <QMouseEvent>

#include <cmath>
#include <limits>

namespace
{
QString claveDe(const QString &clues, const QString &claveMes, const QString &anio)
{
    return clues + QLatin1Char('|') + claveMes + QLatin1Char('|') + anio;
}
} // namespace

MarcasHabituales::MarcasHabituales(const Tabla &tabla, QLabel *etiqueta, QObject *padre)
    : QObject(padre), m_tabla(tabla), m_etiqueta(etiqueta)
{
    m_etiqueta->setObjectName(QStringLiteral("LblFueraDeLoHabitual"));
    m_etiqueta->setStyleSheet(QStringLiteral("color: #a33a00; font-weight: bold;"));
    m_etiqueta->setWordWrap(true);
    m_etiqueta->setCursor(Qt::PointingHandCursor);
    m_etiqueta->setToolTip(QStringLiteral("Clic: ir al primer valor fuera de lo habitual"));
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
    for (size_t i = 0; i < tocados.size() && i < m_juzgados.size(); ++i)
        if (!tocados[i] && conteos.at(qsizetype(i)).isEmpty())
            m_juzgados[i] = std::numeric_limits<float>::quiet_NaN();
    m_total = 0;
    for (float x : m_actual)
        if (!std::isnan(x))
            m_total += x;
    if (clues.isEmpty() || claveMes.isEmpty() || anio.isEmpty()) {
        m_clave.clear();
        m_historia = {};
        m_etiqueta->clear();
        return m_marcados;
    }
    const QString clave = claveDe(clues, claveMes, anio);
    if (clave != m_clave) {
        // A warning, never a failure: a history that can't be read flags nothing.
        try {
            m_historia = Habitual::historiaUnidad(DMcx->Zcx(), m_tabla, clues, claveMes, anio);
        } catch (const ErrorBD &) {
            m_historia = {};
        }
        m_clave = clave;
    }
    m_marcados = Habitual::marcados(m_juzgados, m_historia);
    QStringList codigos;
    for (int v : m_marcados)
        codigos << m_tabla.conteos().value(v);
    m_etiqueta->setText(Habitual::textoMarcados(codigos));
    return m_marcados;
}

const Habitual::Historia *MarcasHabituales::historiaDe(const QString &clues,
                                                       const QString &claveMes,
                                                       const QString &anio) const
{
    return !m_clave.isEmpty() && m_clave == claveDe(clues, claveMes, anio) ? &m_historia : nullptr;
}

QString MarcasHabituales::avisoGuardado(const CapturaUnidad::Datos &d,
                                        Calidad::Periodo periodo) const
{
    if (const Habitual::Historia *h = historiaDe(d.clues, d.mes, d.annio))
        return Calidad::avisoCaptura(*h, d.mes, periodo, d.conteos);
    return periodo == Calidad::Periodo::Anio
               ? Calidad::avisoCaptura(DMcx->Zcx(), d.clues, d.mes, d.annio)
               : Calidad::avisoCapturaInfluenza(DMcx->Zcx(), d.clues, d.mes, d.annio);
}

QString MarcasHabituales::motivo(int posicion) const
{
    if (posicion < 0 || posicion >= int(m_juzgados.size()))
        return {};
    return Habitual::motivo(m_historia, posicion, m_juzgados[posicion], m_total);
}

Habitual::Serie MarcasHabituales::serie(int posicion) const
{
    const float actual = posicion >= 0 && posicion < int(m_actual.size())
                             ? m_actual[posicion]
                             : std::numeric_limits<float>::quiet_NaN();
    return Habitual::serie(m_historia, posicion, actual);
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
