#pragma once
// Main window: the ribbon of commands, the clock with today's date and week
// number, the status bar and the product's title. Every command opens a new
// instance of its window, modally.

#include "core/model/modulos.h"
#include <QMainWindow>

class QLabel;
class QTabWidget;
class QToolButton;
class QStatusBar;
class RespaldoDiario;
class TDTAnalogClock;

class TFrmPrincipal : public QMainWindow
{
    Q_OBJECT
public:
    explicit TFrmPrincipal(QWidget *parent = nullptr);

    QTabWidget *SpkMenu;
    QToolButton *SpkBiologico, *SpkInfluenza, *SpkAvance, *SpkSalir;
    QToolButton *SPK_BorraUM, *SPK_ExportarXls, *SPK_CSV, *SPK_Importar;
    QToolButton *Spk_ExportarDatos, *Spk_ImportarDatos, *Spk_TDinamica;
    QToolButton *SPK_Respaldos;
    QToolButton *SPK_Historial;
    QToolButton *SpkCalidad; // "Calidad de Datos", beside "Avance de Captura"
    TDTAnalogClock *DTAnalogClock1;
    QLabel *PnlDia, *PnlSemana, *Image1, *LblVIRKOVac, *LblVIRKO;
    QToolButton *BtnConecionWeb;
    QLabel *panelEstado[4];

    // Caption, date, week and status bar; runs on every activation.
    void FormActivate();

    void SpkBiologicoClick();
    void SpkInfluenzaClick();
    void SpkAvanceClick();
    void SpkCalidadClick();
    void SpkSalirClick();
    void SPK_BorraUMClick();
    void SPK_ExportarXlsClick();
    void SPK_CSVClick();
    void SPK_ImportarClick();
    void Spk_ExportarDatosClick();
    void Spk_ImportarDatosClick();
    void Spk_TDinamicaClick();
    void SPK_RespaldosClick();
    void SPK_HistorialClick();
    void Image1Click();
    void BtnConecionWebClick();

    static QString nombreProducto();
    // The session's connection, store and catalogues, handed to each window
    // this one opens.
    static ModulosSesion modulosSesion();

    // Starts the start-of-day backup (the application calls it once the
    // window shows); panel 1 of the status bar follows it.
    void iniciaRespaldoDiario();
    RespaldoDiario *respaldoDiario() const { return m_respaldoDiario; }

protected:
    bool event(QEvent *e) override;
    bool eventFilter(QObject *objeto, QEvent *evento) override;

private:
    QToolButton *boton(const QString &nombre, const QString &texto, const QString &icono,
                       void (TFrmPrincipal::*accion)());
    // Opens a window modally and refreshes this one when it closes.
    // The window is made with the session's parts it is handed, then this.
    template <typename Ventana, typename... Partes> void abreModal(Partes &&...partes);
    // Panel 1: when the last verified backup was made.
    void muestraRespaldo();
    // Panel 2: who is signed in to the server (red for its administrator).
    void muestraUsuario();

    RespaldoDiario *m_respaldoDiario = nullptr;
};
