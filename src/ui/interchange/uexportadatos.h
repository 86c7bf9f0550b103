#pragma once
// "Envio Datos FDB": writes a jurisdiction's month into a transfer file in
// "Envios" for another installation. "Aceptar" checks the choices and
// counts the rows; "Generar Envío" writes the file.

#include "core/interchange/transferencia.h"
#include "core/model/modulos.h"

#include <QDialog>

class QDateEdit;
class QLabel;
class QProgressBar;
class QPushButton;
class QStatusBar;
class TCbB;

class TFrmExportaDatos : public QDialog
{
    Q_OBJECT
public:
    TFrmExportaDatos(const ModulosSesion &modulos, QWidget *parent = nullptr);

    QLabel *PnlTitulo;
    QLabel *Label1;
    TCbB *CmbJuris;
    QLabel *LblAnio;
    TCbB *CmbAnio;
    QLabel *LblMes;
    TCbB *CmbMes;
    QLabel *Label2;
    QDateEdit *PickIni;
    QLabel *Label3;
    QDateEdit *PickFin;
    QPushButton *BtnAceptar;
    QPushButton *BtnImportar; // "Generar Envío"
    QLabel *LblProcesos;
    QProgressBar *ProgressBar;
    QLabel *LblInicia;
    QLabel *LblPorcentaje;
    QLabel *LblFinal;
    QStatusBar *StatusBar;
    QLabel *Panel[5]; // the status bar's panels, 0 to 4

    void FormCreate();
    void CmbMesSelect();
    void CmbAnioSelect();
    void BtnAceptarClick();
    void BtnImportarClick();

    // State kept between the two steps.
    const QString &etiquetaMes() const { return m_etiqueta; }
    const QString &preparado() const { return m_preparado; } // "", "SI" or "NO"
    const QString &archivo() const { return m_archivo; }     // the transfer file name
    bool ocupado() const { return m_ocupado; }

protected:
    void reject() override;
    void closeEvent(QCloseEvent *evento) override;

private:
    bool EnviaDatosBiologicos(Transferencia::EscrituraEnvio &envio);
    bool EnviaDatosInfluenza(Transferencia::EscrituraEnvio &envio);
    bool copia(Transferencia::EscrituraEnvio &envio, const Tabla &datos);
    void avance(const Transferencia::Marcha &a);
    void reinicia();
    void fechaVacia(QDateEdit *picker);
    // A choice changed after "Aceptar": what was counted is not what is chosen.
    void olvidaPreparado();

    QString m_etiqueta;
    QString m_claveMes;
    QString m_claveJurisdiccion;
    QString m_preparado;
    QString m_archivo;
    bool m_ocupado = false;
    ModulosSesion m_modulos;
};
