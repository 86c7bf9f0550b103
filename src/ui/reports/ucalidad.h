#pragma once
// "Calidad de Datos": for a jurisdiction and a year up to a month, one row
// per operating unit with how its dose counts hang together (a later dose
// above an earlier one, dropout above 10 %) and, for the series chosen, its
// first and last doses, dropout and coverage; above the list the monitoring
// chart of the unit chosen or of the whole jurisdiction. A double click
// opens the unit's capture of the last month.

#include "core/model/modulos.h"
#include "core/reports/calidad.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLabel;
class QModelIndex;
class QPushButton;
class QSortFilterProxyModel;
class QTableView;
class TCbB;
class GraficaCalidad;
class ModeloCalidad;

class TFrmCalidadDatos : public QDialog
{
    Q_OBJECT
public:
    TFrmCalidadDatos(const ModulosSesion &modulos, QWidget *parent = nullptr);
    ~TFrmCalidadDatos() override;

    TCbB *CbBJuris;
    TCbB *CbBAnio;
    TCbB *CmbMes; // months up to this one
    QComboBox *CbBSerie;
    QComboBox *CbBGrafica; // "Toda la jurisdicción" or a unit
    QCheckBox *ChkProblemas;
    QPushButton *BtnConsultar;
    QPushButton *BtnImportarMetas;
    QPushButton *BtnExportar;
    QPushButton *BtnCerrar;
    QLabel *LblResumen;
    QLabel *LblMetas;
    GraficaCalidad *Grafica;
    QTableView *TblUnidades;

    const Calidad::Resultado &resultado() const { return m_resultado; }
    // The unit of a shown row of the list (sorted and filtered as shown).
    const Calidad::Unidad *unidad(int filaMostrada) const;
    int serie() const;

    void FormCreate();
    void BtnConsultarClick();
    void BtnExportarClick();
    void BtnImportarMetasClick();
    void TblUnidadesDblClick(const QModelIndex &indice);
    // Draws the chart for the choice of CbBGrafica and CbBSerie.
    void muestraGrafica();

private:
    void muestra();

    Calidad::Resultado m_resultado;
    bool m_hay = false;
    QString m_juris, m_mes, m_anio; // of the list shown
    ModeloCalidad *m_modelo;
    QSortFilterProxyModel *m_orden;
    ModulosSesion m_modulos;
};
