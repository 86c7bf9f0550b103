#pragma once
// The monitoring chart of "Calidad de Datos": for a unit or the whole
// jurisdiction and one dose series, the doses of its first and last dose
// added up month by month over the year, the gap between the two lines
// shaded (the dropout), and the target line when the office has targets.

#include "core/reports/calidad.h"

#include <QWidget>

class QAreaSeries;
class QCategoryAxis;
class QLineSeries;
class QValueAxis;
class TGrafica;

class GraficaCalidad : public QWidget
{
    Q_OBJECT
public:
    explicit GraficaCalidad(QWidget *padre = nullptr);

    // Draws series `serie` of `u` for January to `hasta`; `quien` names the
    // unit or the jurisdiction in the title.
    void pon(const Calidad::Unidad &u, int serie, int hasta, const QString &quien,
             const QString &anio);

    TGrafica *GrfMonitoreo;
    QLineSeries *LineaPrimera;
    QLineSeries *LineaUltima;
    QLineSeries *LineaMeta; // empty without targets
    QAreaSeries *Abandono;  // between the two dose lines

private:
    QLineSeries *m_arriba, *m_abajo; // the area's edges
    QCategoryAxis *m_ejeMeses;
    QValueAxis *m_ejeDosis;
};
