#pragma once
// The picture beside a capture: the count under the cursor in the 12 months
// before and in the month being captured (highlighted), months without a row
// left as gaps, and the line above which the count is flagged when the rule
// applies. It draws from the history the flags already read: moving the
// cursor or typing reads nothing from the database.

#include "core/model/habitual.h"

#include <QWidget>

class QCategoryAxis;
class QCheckBox;
class QLineSeries;
class QScatterSeries;
class QValueAxis;
class TGrafica;

class HistoriaConteo : public QWidget
{
    Q_OBJECT
public:
    explicit HistoriaConteo(QWidget *padre = nullptr);

    // One count of the unit-month (month key and year as chosen); `titulo`
    // names it.
    void pon(const QString &titulo, const QString &claveMes, const QString &anio,
             const Habitual::Serie &serie);
    // Nothing chosen: an empty picture.
    void limpia();
    // Whether the picture is shown (VENTANAS/GraficaHistoria).
    bool visible() const;

    QCheckBox *ChkHistoria; // "Ver historia del conteo"
    TGrafica *GrfHistoria;
    // A line per stretch of months with a row (a gap breaks the line).
    QList<QLineSeries *> Tramos;
    QScatterSeries *Meses;   // the earlier months
    QScatterSeries *EsteMes; // the month being captured
    QLineSeries *LineaHabitual; // the usual, when the rule applies
    QCategoryAxis *EjeMeses;
    QValueAxis *EjeValores;

private:
    void ponMeses(const QString &claveMes, const QString &anio);
    QString m_meses; // the unit-month the month labels are for
};
