#pragma once
// The capture windows' warning of counts out of the usual range: which
// counts on screen to tint, why (for their tooltips), and the text beside
// them, which names the flagged variables and, clicked, asks for the first.
// Saving does not look at it; it only tells the clerk.

#include "core/model/capturaunidad.h"
#include "core/model/habitual.h"
#include "core/reports/calidad.h"

#include <QColor>
#include <QObject>
#include <QString>
#include <QStringList>

#include <vector>

class QLabel;
class Tabla;

class MarcasHabituales : public QObject
{
    Q_OBJECT
public:
    MarcasHabituales(const Tabla &tabla, QLabel *etiqueta, QObject *padre);

    // Positions (in count order) of the counts on screen out of the usual
    // range for the unit-month chosen (month by its key); none while the
    // choice is incomplete. The history is read once per unit-month; when it
    // can't be read nothing is flagged. Shows the flags in the label. An
    // empty count not `tocados` (neither typed nor loaded) is not judged;
    // with no `tocados` every count is.
    std::vector<int> revisa(const QString &clues, const QString &claveMes, const QString &anio,
                            const QStringList &conteos, const std::vector<bool> &tocados = {});

    // Of the last revisa(): why the count at a position is flagged ("" when
    // it is not), the history held and whether a unit-month was chosen.
    QString motivo(int posicion) const;
    const Habitual::Historia &historia() const { return m_historia; }
    bool elegida() const { return !m_clave.isEmpty(); }
    // The history held when it is that unit-month's; none otherwise.
    const Habitual::Historia *historiaDe(const QString &clues, const QString &claveMes,
                                         const QString &anio) const;
    // After a save of `d`: the warning of the doses of its year or season
    // (Calidad::avisoCaptura) from the history held, which is read again
    // only when it is not that unit-month's. Call it before the window clears.
    QString avisoGuardado(const CapturaUnidad::Datos &d, Calidad::Periodo periodo) const;
    // The picture of the count at a position with the value on screen.
    Habitual::Serie serie(int posicion) const;

    static QColor color();

signals:
    // The label was clicked: the first flagged count, by position.
    void primeraPedida(int posicion);

protected:
    bool eventFilter(QObject *objeto, QEvent *evento) override;

private:
    const Tabla &m_tabla;
    QLabel *m_etiqueta;
    QString m_clave; // unit-month of the history held ("" while none is chosen)
    Habitual::Historia m_historia;
    Habitual::Conteos m_actual;
    Habitual::Conteos m_juzgados; // m_actual without the empty counts not reached yet
    double m_total = 0;
    std::vector<int> m_marcados;
};
