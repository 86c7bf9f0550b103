#pragma once
// "Historial de cambios": the batches of the change history (a save, an
// import, an incorporation, a restore, an undo) with who made them, where
// and when, filtered by jurisdiction, CLUES, month, year, account, dates and
// source; each opens to its entries (unit-month, variable, before → after).
// "Deshacer" undoes an import's or incorporation's batch; "Exportar" writes
// the entries shown to a workbook.

#include <QDialog>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;
class TCbB;

namespace Historial
{
struct Filtro;
}

class TFrmHistorialCambios : public QDialog
{
    Q_OBJECT
public:
    explicit TFrmHistorialCambios(QWidget *parent = nullptr);
    ~TFrmHistorialCambios() override;

    TCbB *CbBJuris;
    QLineEdit *TxtClues;
    TCbB *CmbMes;
    TCbB *CbBAnio;
    QLineEdit *TxtUsuario;
    QComboBox *CbBOrigen;
    QCheckBox *ChkDesde;
    QDateEdit *DtpDesde;
    QCheckBox *ChkHasta;
    QDateEdit *DtpHasta;
    QPushButton *BtnConsultar;
    QPushButton *BtnMas;
    QPushButton *BtnDeshacer;
    QPushButton *BtnExportar;
    QPushButton *BtnCerrar;
    QLabel *LblDesde;
    // One row per batch; its entries are read when it is opened.
    QTreeWidget *TvLotes;

    void FormCreate();
    void BtnConsultarClick();
    void BtnMasClick();
    void BtnDeshacerClick();
    void BtnExportarClick();
    void TvLotesExpanded(QTreeWidgetItem *item);

    // The filter the controls say.
    Historial::Filtro filtro() const;

private:
    void agregaPagina();
    void actualizaBotones();

    qint64 m_ultimo = 0; // oldest batch shown, for the next page
};
