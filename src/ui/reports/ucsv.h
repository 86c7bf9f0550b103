#pragma once
// "CSV para SINBA": writes the SINBA load file of a jurisdiction or of one
// unit, for a month and year and a vaccine type, into "Envios".

#include "core/model/modulos.h"
#include "ui/reports/ucomunreportes.h"

class QDateEdit;
class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;
class QToolButton;
class TCbB;
class TPopupNotifier;

class TFrmCSV : public TFrmReporte
{
    Q_OBJECT
public:
    TFrmCSV(const ModulosSesion &modulos, QWidget *parent = nullptr);

    QLabel *PnlTitulo;
    QToolButton *BCBtnSalir;
    QLabel *Label1;
    TCbB *CbBJuris;
    QLabel *LblCLUES;
    TCbB *CbBCLUES;
    QLabel *LblAnio;
    TCbB *CbBAnio;
    QLabel *LblMes;
    TCbB *CmbMes;
    QLabel *LblNomUnidad;
    QLabel *LblMunicipio;
    QLabel *Lbljurisdiccion;
    TRadioGroup *RadioGroupVacuna;
    QPushButton *BCButtonAceptar;
    QProgressBar *ProgressBar;
    QLabel *Lblregaextra;
    QDateEdit *PickIni;
    QDateEdit *PickFin;
    TPopupNotifier *PopupNotifier1;
    QTimer *Timer1;

    void FormCreate();
    void CbBJurisSelect();
    void CbBCLUESSelect();
    void RadioGroupVacunaDblClick();
    void BCButtonAceptarClick();
    void BCBtnSalirClick();
    void Tips(const QString &mensaje);

private:
    void genera();
    void muestraArchivo(const QString &archivo);

    QString m_claveJurisdiccion;
    QString m_claveMes;
    ModulosSesion m_modulos;
};
