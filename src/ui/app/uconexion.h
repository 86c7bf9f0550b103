#pragma once
// Connection settings window: choose a connection type, test a connection of
// that type against its server and save the choice (TIPOCONEXION/Servidor,
// Puerto and RutaBD) to the settings file. Under "Red (Lan)" the server, its
// port, the database on it and the clerk's account are typed: the test signs
// in with them and a password it asks for, and the save writes them (never a
// password).

#include <QDialog>
#include <QSqlDatabase>

class QButtonGroup;
class QCheckBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QToolButton;
class TTxt;

class TFrmConexion : public QDialog
{
    Q_OBJECT
public:
    explicit TFrmConexion(QWidget *parent = nullptr);
    ~TFrmConexion() override;

    QLabel *PnlTitulo;
    QToolButton *btnFileMenuClose;
    QGroupBox *RadioGroupConexion;
    QButtonGroup *grupoConexion; // item index = button id; -1 when none chosen
    QLabel *Lblhost;
    TTxt *txthost;
    QLabel *LblDestino; // the server's port and database path of the type chosen
    // "Red (Lan)" only: what is typed is what the test uses and the save writes.
    QLabel *LblPuerto;
    TTxt *txtpuerto;
    QLabel *LblBase;
    TTxt *txtbase;
    QLabel *LblUsuario;
    TTxt *txtusuario;
    QLabel *LblMotivo; // why the last test failed, in the start-up's words
    QCheckBox *ChkPruebaCx;
    QPushButton *ButtonGrabaCfg;

    int itemIndex() const;
    void setItemIndex(int indice);
    const QString &servidor() const { return m_servidor; }
    const QString &rutaBD() const { return m_rutaBD; }
    int puerto() const { return m_puerto; }
    bool conexionAbierta() const;
    // Set by ButtonGrabaCfgClick after the settings were written.
    bool terminacionSolicitada() const { return m_terminar; }
    // Why the last test failed (wrong password, no server…), as LblMotivo
    // shows it under the message that stays the same for every failure.
    const QString &ultimaCausa() const { return m_ultimaCausa; }
    // The account typed under "Red (Lan)".
    QString usuario() const;

    void RadioGroupConexionClick();
    void ChkPruebaCxClick();
    void ButtonGrabaCfgClick();
    void btnFileMenuCloseClick();

private:
    void cierraPrueba();
    // "Red (Lan)": takes what is typed; the Spanish reason when it can't be used.
    QString tomaRed();
    void muestraDestino();
    void muestraMotivo(const QString &motivo);

    QString m_servidor;
    QString m_rutaBD;
    int m_puerto = 3050;
    QString m_ultimaCausa;
    QString m_nombreCx; // the window's own connection, ZcxVirko
    bool m_terminar = false;
};
