#pragma once
// "Exportar XLS": loads the unit-month rows of a range of months of one year
// (every jurisdiction) into a grid and saves them, as the grid shows them,
// to an .xls workbook, or to an .xlsx when the name chosen ends in ".xlsx".

#include "core/model/modulos.h"
#include "ui/reports/ucomunreportes.h"

class ModeloFilas;
class QAction;
class QLabel;
class QMenu;
class QLineEdit;
class QPushButton;
class QTableView;
class QToolButton;
class QWidget;
class TCbB;
class TFiltroRejilla;

class TFrmExportaXls : public TFrmReporte
{
    Q_OBJECT
public:
    TFrmExportaXls(const ModulosSesion &modulos, QWidget *parent = nullptr);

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
    QWidget *PnlBuscar; // find bar (Ctrl+F)
    QLineEdit *EdBuscar;
    QLabel *LblBuscar;
    TFiltroRejilla *Filtro; // filter and quick filter bars (Ctrl+T, Ctrl+Q)
    QLabel *LblFiltro;      // "Filtro: 2 de 5 filas" while a filter holds

    // The grid's commands, on Ctrl keys and in its context menu.
    QAction *AcBuscar;
    QAction *AcCopiarCelda;
    QAction *AcCopiarFilas;
    QAction *AcOrdenar;
    QAction *AcOrdenOriginal;
    QAction *AcFiltrar;
    QAction *AcFiltroRapido;
    QAction *AcQuitarFiltros;
    QAction *AcSeleccionarTodo;
    QAction *AcQuitarSeleccion;
    QAction *AcInvertirSeleccion;
    QAction *AcElegirColumnas;
    QAction *AcAjustarAnchos;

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

    // The grid's context menu (every command with its keys) and the column
    // chooser; the caller shows them.
    QMenu *creaMenuRejilla(QWidget *padre);
    QMenu *creaMenuColumnas(int seccion, QWidget *padre);

    void copiaCelda();
    void copiaFilas();       // selected rows, shown columns, with the titles
    void ordenaPorColumna(); // the current column; again: the other way round
    void invierteSeleccion();

private:
    QList<QWidget *> entradas() const;
    void olvidaCarga();
    void creaComandos();
    void restableceColumnas();
    void actualizaLblFiltro();

    QString m_claveMesIni;
    QString m_claveMesFin;
    QString m_claveJurisdiccion;
    ModulosSesion m_modulos;
};
