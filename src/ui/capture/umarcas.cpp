#include "ui/capture/umarcas.h"

#include "core/firebird/conexion.h"
#include "core/platform/errorbd.h"

#include <QLabel>

MarcasHabituales::MarcasHabituales(const Tabla &tabla, QLabel *etiqueta, QObject *padre)
    : QObject(padre), m_tabla(tabla), m_etiqueta(etiqueta)
{
    m_etiqueta->setObjectName(QStringLiteral("LblFueraDeLoHabitual"));
    m_etiqueta->setStyleSheet(QStringLiteral("color: #a33a00; font-weight: bold;"));
    m_etiqueta->setWordWrap(true);
}

QString MarcasHabituales::texto(int n)
{
    return n > 0 ? QStringLiteral("%1 valores fuera de lo habitual").arg(n) : QString();
}

QColor MarcasHabituales::color()
{
    return QColor(255, 214, 140);
}

std::vector<int> MarcasHabituales::revisa(const QString &clues, const QString &claveMes,
                                          const QString &anio, const QStringList &conteos)
{
    std::vector<int> r;
    if (clues.isEmpty() || claveMes.isEmpty() || anio.isEmpty()) {
        m_etiqueta->clear();
        return r;
    }
    const QString clave = clues + QLatin1Char('|') + claveMes + QLatin1Char('|') + anio;
    if (clave != m_clave) {
        // A warning, never a failure: a history that can't be read flags nothing.
        try {
            m_historia = Habitual::historiaUnidad(DMcx->Zcx(), m_tabla, clues,
                                                  claveMes, anio);
        } catch (const ErrorBD &) {
            m_historia = {};
        }
        m_clave = clave;
    }
    r = Habitual::marcados(Habitual::conteos(conteos), m_historia);
    m_etiqueta->setText(texto(int(r.size())));
    return r;
}
