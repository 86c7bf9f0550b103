#pragma once
// Seasonal-influenza capture: the 46 counts of one unit and month, typed in
// fields on two pages and stored as one row of TBL_INFLUENZA; a stored row
// can be loaded, corrected and written back. Only season months are taken.

#include "core/model/flujocaptura.h"
#include "ui/capture/ucontrolescaptura.h"

#include <QColor>
#include <QDialog>
#include <QList>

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
class QTabWidget;
class QTimer;
class QToolButton;
class TCbB;
class TPopupNotifier;
class TTxt;

class HistorialCaptura;

class TFrmInfluenza : public QDialog
{
    Q_OBJECT
public:
    // Reads and writes through the session's store and catalogue, handed
    // by whoever opens the window.
    TFrmInfluenza(AlmacenUnidades &almacen, TMDcat &catalogos, QWidget *parent = nullptr);
    ~TFrmInfluenza() override;

    QLabel *Pnltitutlo;
    QToolButton *BCBtnSalir;
    QFrame *PnlBotones;
    QPushButton *BCButtonGrabar;
    QPushButton *BCButtonModificar;
    QPushButton *BCButtonCancelar;
    QPushButton *BtnHistorial; // the changes of the unit-month loaded
    QFrame *PnlDatosUnidad;
    QLabel *LblNumJuris;
    TCbB *CbBnumJuris;
    QLabel *Label1;
    TCbB *CmbCLUES;
    QLabel *LblNomUnidad;
    QLabel *LblMunicipio;
    QLabel *Label4;
    TCbB *CbBmeses;
    QLabel *Label5;
    TCbB *CbBanniocaptura;
    QPushButton *Image1;
    QTabWidget *PageControl;
    QStatusBar *StatusBar;
    QLabel *panelEstado[3];
    TPopupNotifier *PopupNotifier1;
    QTimer *Timer1;
    QLabel *LblFueraDeLoHabitual; // "N valores fuera de lo habitual: ..."; a click goes to the first
    HistoriaConteo *Historia;     // the field with the focus over the months before

    // The entry fields in set order; each is named "txt" + its code.
    const QList<TTxt *> &campos() const { return m_campos; }
    // The same fields as Tab and Enter visit them: each page line by line.
    const QList<TTxt *> &ordenLectura() const { return m_orden; }
    TTxt *campo(const QString &codigo) const;
    const QString &modo() const { return m_modo; }

    void FormCreate();
    void CbBnumJurisSelect();
    void CmbCLUESSelect();
    void CbBmesesSelect();
    void CbBanniocapturaSelect(); // only asks about the counts of the year left
    void ImageBuscarUnidad();
    void BCButtonGrabarClick();
    void BCButtonModificarClick();
    void BCButtonCancelarClick();
    void BCBtnSalirClick();
    void solonum(); // the notice of a refused key
    void Tips(const QString &mensaje);
    // Whether counts were typed since the last load, save or clear.
    bool sinGuardar() const;

    // Closing (BCBtnSalir, Alt+F4) asks first about typed counts.
    void reject() override;

protected:
    void keyPressEvent(QKeyEvent *e) override; // FormKeyPress and FormKeyDown
    bool focusNextPrevChild(bool siguiente) override;

private:
    bool revisaSeleccion();
    QString idUnidad() const;
    ControlesCaptura::Selectores selectores() const;
    // The unit-month on screen with its counts as typed, in set order.
    CapturaUnidad::Datos datos() const;
    // True when the core wrote (or would write); otherwise tells why,
    // showing the field of a count that can't be stored.
    bool hecho(const CapturaUnidad::Respuesta &r, const ControlesCaptura::Rechazos &textos);
    void ponModo(const QString &modo);
    void habilitaSelectores(bool si);
    void limpiaTodo();
    // The window's own change of the fields (a load, a clear): no typing.
    template <typename F> void llena(F &&f, bool cargados);
    void limpiaCampos();
    // The clerk changed a selector: asks about the counts typed for the
    // unit-month left; false when the answer keeps them (the selection is
    // back as it was).
    bool saleDeLaUnidad();
    void cluesEscrita();
    void construye();
    QWidget *construyePagina(int pagina);

    FiltroNumeros *m_filtro;
    QList<TTxt *> m_campos;
    QList<TTxt *> m_orden;
    bool m_cambiandoPagina = false;
    QString m_modo;
    QString m_claveJuris;
    ControlesCaptura::Unidad m_unidad;      // of the chosen CLUES
    qint64 m_version = 0;                   // of the row loaded for "Modificar"
    FlujoCaptura m_flujo;                   // every read and write of the window
    HistorialCaptura *m_historial = nullptr; // "Historial" of the unit-month loaded

    // Tints the counts out of the usual range for the chosen unit-month.
    void instalaMarcas();
    void revisaHabitual();
    void pideRevision(); // now, or once when the window's own change ends
    void muestraHistoria();
    MarcasHabituales *m_marcas = nullptr;
    int m_campoHistoria = 0; // the field the picture shows (the last with the focus)
    QColor m_fondo; // of a field not flagged
    std::unique_ptr<CambiosSinGuardar> m_cambios;
    std::vector<bool> m_tocados; // per field: the count was typed or loaded
    bool m_propio = false;       // the window is changing the fields itself
    bool m_revisionPendiente = false;
};
