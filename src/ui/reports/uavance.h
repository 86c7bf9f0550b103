#pragma once
// "Avance de Captura": for a jurisdiction's month, which operating units
// have their counts captured and which are missing, the counts out of the
// usual range, and apart the closed units whose rows would be sent. A double
// click opens the capture window on that unit-month.

#include "core/model/modulos.h"
#include "core/reports/avance.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLabel;
class QModelIndex;
class QPushButton;
class QSortFilterProxyModel;
class QSplitter;
class QTableView;
class TCbB;
class ModeloAvance;
class GraficasAvance;

class TFrmAvanceCaptura : public QDialog
{
    Q_OBJECT
public:
    TFrmAvanceCaptura(const ModulosSesion &modulos, QWidget *parent = nullptr);
    ~TFrmAvanceCaptura() override;

    TCbB *CbBJuris;
    TCbB *CmbMes;
    TCbB *CbBAnio;
    QComboBox *CbBTipo; // "Ambos", "Biológicos", "Influenza"
    QCheckBox *ChkFaltantes;
    QPushButton *BtnConsultar;
    QPushButton *BtnExportar;
    QPushButton *BtnCerrar;
    QLabel *LblAvanceBiologicos;
    QLabel *LblAvanceInfluenza;
    GraficasAvance *Graficas; // follows "Consultar"
    QTableView *TblUnidades;
    // Between the list and the closed units; the clerk's last height of the
    // closed units is kept in virko.ini (VENTANAS/DivisionAvance).
    QSplitter *DivCerradas;
    QWidget *PnlCerradas;
    QLabel *LblCerradas;
    QTableView *TblCerradas;

    const AvanceCaptura::Resultado &resultado() const { return m_resultado; }
    AvanceCaptura::Tipo tipo() const;
    // The unit of a shown row of the list (sorted and filtered as shown).
    const AvanceCaptura::Renglon *renglon(int filaMostrada) const;

    void FormCreate();
    void BtnConsultarClick();
    void BtnExportarClick();
    // Opens the capture window on the unit-month of the row: influenza from
    // its columns in the season, routine vaccines otherwise; loaded when it
    // has a row. The list is read again when it closes.
    void TblUnidadesDblClick(const QModelIndex &indice);

private:
    void muestra();
    void abreCaptura(const AvanceCaptura::Renglon &r, bool influenza);
    int altoCerradas() const;
    void acomodaCerradas();

    AvanceCaptura::Resultado m_resultado;
    bool m_hay = false;
    QString m_juris, m_mes, m_anio; // of the list shown
    ModeloAvance *m_modelo;
    QSortFilterProxyModel *m_orden;
    ModeloAvance *m_modeloCerradas;
    int m_altoCerradas = 0; // moved by the clerk: saved when the window goes
    ModulosSesion m_modulos;
};
