#pragma once
// Deletion of a unit-month: list the rows of one jurisdiction, month and
// year for routine vaccines or influenza, and delete the selected one with
// F3 after a confirmation, so that it can be captured again.

#include "core/model/flujocaptura.h"

#include <QDialog>
#include <QHash>

#include <optional>

class QButtonGroup;
class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QPushButton;
class QSqlQueryModel;
class QTableView;
class QTimer;
class QToolButton;
class TPopupNotifier;

class TFrmBorraUM : public QDialog
{
    Q_OBJECT
public:
    // Reads and writes through the session's store and catalogue, handed
    // by whoever opens the window.
    TFrmBorraUM(AlmacenUnidades &almacen, TMDcat &catalogos, QWidget *parent = nullptr);
    ~TFrmBorraUM() override;

    QLabel *LblTitulo;
    QToolButton *BCBtnSalir;
    QFrame *Pnl_Encabezado;
    QLabel *LblJuris;
    QComboBox *CbNumJuris;
    QLabel *LblMes;
    QComboBox *CbMes;
    QLabel *LblAnio;
    QComboBox *CbAnio;
    QGroupBox *RadioGroupVacuna;
    QButtonGroup *grupoVacuna; // item index = button id; -1 when none chosen
    QPushButton *BCButtonFiltrar;
    QTableView *DBGrid1;
    QSqlQueryModel *DS;
    QFrame *LblStatusBar;
    QLabel *lblReg;
    QLabel *lblReg1;
    TPopupNotifier *PopupNotifier1;
    QTimer *Timer1;

    int itemIndex() const; // of RadioGroupVacuna
    void setItemIndex(int indice);

    void FormCreate();
    void FormClose();
    void BCButtonFiltrarClick();
    void DBGrid1KeyDown(int tecla);
    void BorraUnidaMedica();
    void RadioGroupVacunaDblClick();
    void BCBtnSalirClick();
    void Tips(const QString &mensaje);

protected:
    bool eventFilter(QObject *objeto, QEvent *evento) override;
    void closeEvent(QCloseEvent *e) override;

private:
    void limpiaEleccion();
    // The workflow of a vaccine type (0 routine vaccines, 1 influenza).
    FlujoCaptura &flujo(int tipo);

    QString m_claveJuris;
    QString m_claveMes;
    int m_tipoMostrado = -1; // vaccine type of the rows listed
    FlujoCaptura m_biologicos;
    FlujoCaptura m_influenza;
    // The version of each listed row as it was listed, by ID_UNIDAD.
    QHash<QString, qint64> m_versiones;
};
