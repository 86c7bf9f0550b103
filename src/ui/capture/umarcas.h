#pragma once
// The capture windows' warning of counts out of the usual range: which
// counts on screen to tint and the text beside them. Saving does not look
// at it; it only tells the clerk.

#include "core/model/habitual.h"

#include <QColor>
#include <QObject>
#include <QString>
#include <QStringList>

#include <vector>

class QLabel;
class Tabla;

class MarcasHabituales : public QObject
{
public:
    MarcasHabituales(const Tabla &tabla, QLabel *etiqueta, QObject *padre);

    // Positions (in count order) of the counts on screen out of the usual
    // range for the unit-month chosen (month by its key); none while the
    // choice is incomplete. The history is read once per unit-month; when it
    // can't be read nothing is flagged. Shows the count in the label.
    std::vector<int> revisa(const QString &clues, const QString &claveMes, const QString &anio,
                            const QStringList &conteos);

    static QString texto(int n);
    static QColor color();

private:
    const Tabla &m_tabla;
    QLabel *m_etiqueta;
    QString m_clave; // unit-month of the history held
    Habitual::Historia m_historia;
};
