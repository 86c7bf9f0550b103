#pragma once
// The pictures of "Avance de Captura": the month at a glance (one bar per
// vaccine type, captured and missing) and the jurisdiction's percentage
// captured in each month of the year up to the chosen one.

#include "core/reports/avance.h"

#include <QWidget>

class QBarCategoryAxis;
class QBarSet;
class QCategoryAxis;
class QValueAxis;
class QLineSeries;
class TGrafica;

class GraficasAvance : public QWidget
{
    Q_OBJECT
public:
    explicit GraficasAvance(QWidget *padre = nullptr);

    // Draws the list read (as "Consultar" left it) for the type shown.
    void pon(const AvanceCaptura::Resultado &r, AvanceCaptura::Tipo tipo, const QString &juris,
             const QString &mes, const QString &anio);

    TGrafica *GrfMes;  // bars: "Capturadas" and "Faltan" per type
    TGrafica *GrfAnio; // lines: percentage captured per month, per type
    QBarSet *Capturadas;
    QBarSet *Faltan;
    QBarCategoryAxis *EjeTipos;
    QCategoryAxis *EjeMeses;
    // The influenza line is cut where the months are out of the season.
    QLineSeries *LineaBiologicos;
    QList<QLineSeries *> LineasInfluenza;

private:
    QValueAxis *m_ejeUnidades;
    QValueAxis *m_ejePorcentaje;
};
