#pragma once
// Routine-vaccine capture: the counts of the 229 variables of one unit and
// month, typed in a grid and stored as one row of TBL_BIOLOGICOS; a stored
// row can be loaded, corrected and written back.

#include "core/model/flujocaptura.h"
#include "ui/capture/ucontrolescaptura.h"

#include <QDialog>

#include <memory>
#include <vector>

class CambiosSinGuardar;
class FiltroNumeros;
class HistoriaConteo;
class MarcasHabituales;
class QFrame;
class QLabel;
class QPushButton;
class QStatusBar;
class QTableWidget;
class QTableWidgetItem;
class TCbB;

class HistorialCaptura;

class TFrmCapturaBiologico : public QDialog
{
    Q_OBJECT
public:
    // Reads and writes through the session's store and catalogue, handed
    // by whoever opens the window.
    TFrmCapturaBiologico(AlmacenUnidades &almacen, TMDcat &catalogos, QWidget *parent = nullptr);
    ~TFrmCapturaBiologico() override;

    static constexpr int kColumnaConteo = 2;

    QFrame *PnlDatosUnidad;
    QLabel *LblNumJuris;
    TCbB *CbBnumJuris;
    QLabel *LblCLUES;
    TCbB *CmbCLUES;
    QLabel *LblNomUnidad;
    QLabel *LblMunicipio;
    QLabel *LblMes;
    TCbB *CbBmeses;
    QLabel *LblAnio;
    TCbB *CbBanniocaptura;
    QPushButton *ImageBuscaUM;
    QTableWidget *sgBiologicos;
    QFrame *PnlBotones;
    QPushButton *BtnGuardar;
    QPushButton *BtnModificar;
    QPushButton *BtnCancelar;
    QPushButton *BtnSalir; // closes the window, also where no window manager draws a title bar
    QStatusBar *StatusBar;
    QLabel *panelEstado[5];
    QLabel *LblFueraDeLoHabitual; // "N valores fuera de lo habitual: ..."; a click goes to the first
    HistoriaConteo *Historia;     // the count under the cursor over the months before
    QPushButton *BtnHistorial;    // the changes of the unit-month loaded

    const QString &modo() const { return m_modo; }
    // The count cell of set position r (1..229) and its text.
    QTableWidgetItem *celda(int r) const;
    QString conteo(int r) const;
    void fijaConteo(int r, const QString &texto);

    void FormCreate();
    void CbBnumJurisSelect();
    void CmbCLUESSelect();
    void ImageBuscaUMClick();
    void BtnGuardarClick();
    void BtnModificarClick();
    void BtnCancelarClick();
    // A month or a year chosen: only asks about the counts of the one left.
    void CbBmesesSelect();
    void CbBanniocapturaSelect();
    void SoloNumeros(); // the notice of a refused key
    void LimpiaTStringGrid();
    void LimpiaComponentes();
    void DeshabilitaCombos();
    void HabilitaCombos();
    // Whether counts were typed since the last load, save or clear.
    bool sinGuardar() const;

    // Closing (its close box, Salir, Escape, Alt+F4) asks first about typed counts.
    void reject() override;

protected:
    void keyPressEvent(QKeyEvent *e) override; // FormKeyPress
    bool eventFilter(QObject *objeto, QEvent *evento) override;

private:
    enum class Uso { Carga, Guardado };
    bool revisaSeleccion(Uso uso);
    // The unit-month on screen with its counts as typed, in set order.
    CapturaUnidad::Datos datos() const;
    // True when the core wrote; otherwise tells why, showing the cell of a
    // count that can't be stored.
    bool hecho(const CapturaUnidad::Respuesta &r, const ControlesCaptura::Rechazos &textos);
    void ponModo(const QString &modo);
    void bajaFila();
    // Counts set by the window (a load) or emptied, not typed: one judging
    // of the whole grid at the end.
    void llenaConteos(const QStringList &conteos);
    // The clerk changed a selector: asks about the counts typed for the
    // unit-month left; false when the answer keeps them (the selection is
    // back as it was).
    bool saleDeLaUnidad();
    // A CLUES typed that is not the one chosen shows no unit.
    void cluesEscrita();
    void construye();
    ControlesCaptura::Selectores selectores() const;

    FiltroNumeros *m_filtro;
    QString m_modo;
    QString m_claveJuris;
    ControlesCaptura::Unidad m_unidad; // of the chosen CLUES
    qint64 m_version = 0;       // of the row loaded for "Modificar"
    FlujoCaptura m_flujo;       // every read and write of the window
    HistorialCaptura *m_historial = nullptr; // "Historial" of the unit-month loaded

    // Tints the counts out of the usual range for the chosen unit-month.
    void instalaMarcas();
    void revisaHabitual();
    void pideRevision(); // now, or once at the end of the block running
    template <typename F> void enBloque(F &&f);
    void muestraHistoria();
    MarcasHabituales *m_marcas = nullptr;
    std::unique_ptr<CambiosSinGuardar> m_cambios;
    std::vector<bool> m_tocados; // per row: the count was typed or loaded
    int m_bloque = 0;
    bool m_revisionPendiente = false;
};
