#pragma once
// Seasonal-influenza capture: the 46 counts of one unit and month, typed in
// fields on two pages and stored as one row of TBL_INFLUENZA; a stored row
// can be loaded, corrected and written back. Only season months are taken.

#include "ui/capture/useleccion.h"

#include <QColor>
#include <QDialog>
#include <QList>

#include <memory>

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

class TFrmInfluenza : public QDialog
{
    Q_OBJECT
public:
    explicit TFrmInfluenza(QWidget *parent = nullptr);
    ~TFrmInfluenza() override;

    QLabel *Pnltitutlo;
    QToolButton *BCBtnSalir;
    QFrame *PnlBotones;
    QPushButton *BCButtonGrabar;
    QPushButton *BCButtonModificar;
    QPushButton *BCButtonCancelar;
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
    void ImageBuscarUnidad();
    void BCButtonGrabarClick();
    void BCButtonModificarClick();
    void BCButtonCancelarClick();
    void BCBtnSalirClick();
    void solonum(); // the notice of a refused key
    void Tips(const QString &mensaje);

protected:
    void keyPressEvent(QKeyEvent *e) override; // FormKeyPress and FormKeyDown
    bool focusNextPrevChild(bool siguiente) override;

private:
    bool revisaSeleccion();
    QString idUnidad() const;
    Seleccion::Selectores selectores() const;
    // The unit-month on screen with its counts as typed, in set order.
    CapturaUnidad::Datos datos() const;
    // True when the core wrote (or would write); otherwise tells why,
    // showing the field of a count that can't be stored.
    bool hecho(const CapturaUnidad::Respuesta &r, const Seleccion::Rechazos &textos);
    void ponModo(const QString &modo);
    void habilitaSelectores(bool si);
    void limpiaTodo();
    void construye();
    QWidget *construyePagina(int pagina);

    FiltroNumeros *m_filtro;
    QList<TTxt *> m_campos;
    QList<TTxt *> m_orden;
    bool m_cambiandoPagina = false;
    QString m_modo;
    QString m_claveJuris;
    Seleccion::Unidad m_unidad;             // of the chosen CLUES
    qint64 m_version = 0;                   // of the row loaded for "Modificar"
    CapturaUnidad m_captura;                // the window's writes, prepared on first use

    // Tints the counts out of the usual range for the chosen unit-month.
    void instalaMarcas();
    void revisaHabitual();
    void muestraHistoria();
    MarcasHabituales *m_marcas = nullptr;
    int m_campoHistoria = 0; // the field the picture shows (the last with the focus)
    QColor m_fondo; // of a field not flagged
};
