#pragma once
// The capture windows' warning of counts out of the usual range: which
// counts on screen to tint, why (for their tooltips), and the text beside
// them, which names the flagged variables and, clicked, asks for the first.
// Saving does not look at it; it only tells the clerk.

#include "core/model/habitual.h"

#include <QColor>
#include <QObject>
#include <QString>
#include <QStringList>

#include <vector>

class FlujoCaptura;
class QLabel;
class Tabla;

class MarcasHabituales : public QObject
{
    Q_OBJECT
public:
    // The history of the counts comes from the capture's workflow.
    MarcasHabituales(FlujoCaptura &flujo, QLabel *etiqueta, QObject *padre);

    // Positions (in count order) of the counts on screen out of the usual
    // range for the unit-month chosen (month by its key); none while the
    // choice is incomplete. The workflow reads the history once per
    // unit-month; when it can't be read nothing is flagged. Shows the flags in the label. An
    // empty count not `tocados` (neither typed nor loaded) is not judged;
    // with no `tocados` every count is.
    std::vector<int> revisa(const QString &clues, const QString &claveMes, const QString &anio,
                            const QStringList &conteos, const std::vector<bool> &tocados = {});

    // Of the last revisa(): why the count at a position is flagged ("" when
    // it is not), the history held and whether a unit-month was chosen.
    QString motivo(int posicion) const;
    const Habitual::Historia &historia() const { return m_historia ? *m_historia : m_vacia; }
    bool elegida() const { return m_elegida; }
    // The picture of the count at a position with the value on screen.
    Habitual::Serie serie(int posicion) const;

    static QColor color();

signals:
    // The label was clicked: the first flagged count, by position.
    void primeraPedida(int posicion);

protected:
    bool eventFilter(QObject *objeto, QEvent *evento) override;

private:
    FlujoCaptura &m_flujo;
    const Tabla &m_tabla;
    QLabel *m_etiqueta;
    bool m_elegida = false;
    const Habitual::Historia *m_historia = nullptr; // the workflow's, of the unit-month chosen
    Habitual::Historia m_vacia;
    Habitual::Conteos m_actual;
    Habitual::Conteos m_juzgados; // m_actual without the empty counts not reached yet
    double m_total = 0;
    std::vector<int> m_marcados;
};
