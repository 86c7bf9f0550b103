#pragma once
// "Exportar XLS": loads the unit-month rows of a range of months of one year
// (every jurisdiction) into a grid and saves them, as the grid shows them,
// to an .xls workbook.

#include "reports/ucomunreportes.h"

class ModeloFilas;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;
class QToolButton;
class QWidget;
class TCbB;

class TFrmExportaXls : public TFrmReporte {
    Q_OBJECT
public:
    explicit TFrmExportaXls(QWidget *parent = nullptr);

    QLabel *PnlTitulo;
    QToolButton *BCBtnSalir;
    QLabel *Label1;
    TCbB *CbBmesIni;
    QLabel *Label2;
    TCbB *CbBmesFin;
    QLabel *LblAnio;
    TCbB *CbBAnio;
    QLabel *Label3;
    TCbB *CbBJuris;
    TRadioGroup *RadioGroupVacuna;
    QTableView *RxDBGrid1;
    ModeloFilas *DSexcel;
    QPushButton *BCButtonCargarDatos;
    QPushButton *BtnGrabaXLS;
    QLabel *LblRegistros;
    QWidget *PnlBuscar;   // find bar (Ctrl+F)
    QLineEdit *EdBuscar;
    QLabel *LblBuscar;

    void FormCreate();
    void CbBmesIniSelect();
    void CbBmesFinSelect();
    void CbBJurisSelect();
    void CbBAnioSelect();
    void BCButtonCargarDatosClick();
    void BtnGrabaXLSClick();
    void BCBtnSalirClick();

    // Ctrl+F: shows the find bar; Enter there finds the next cell holding
    // the text (from the current cell on, wrapping around).
    void muestraBuscar();
    bool buscaSiguiente();

    // Model columns as the grid shows them: visual order, hidden ones left out.
    QList<int> columnasMostradas() const;

private:
    QList<QWidget *> entradas() const;
    void olvidaCarga();
    void menuEncabezado(const QPoint &punto);

    QString m_claveMesIni;
    QString m_claveMesFin;
    QString m_claveJurisdiccion;
};
