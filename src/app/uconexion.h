#pragma once
// Connection settings window: choose a connection type, test a connection of
// that type and save the choice (TIPOCONEXION/Servidor) to the settings file.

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
    QCheckBox *ChkPruebaCx;
    QPushButton *ButtonGrabaCfg;

    int itemIndex() const;
    void setItemIndex(int indice);
    const QString &servidor() const { return m_servidor; }
    const QString &rutaBD() const { return m_rutaBD; }
    bool conexionAbierta() const;
    // Set by ButtonGrabaCfgClick after the settings were written.
    bool terminacionSolicitada() const { return m_terminar; }

    void RadioGroupConexionClick();
    void ChkPruebaCxClick();
    void ButtonGrabaCfgClick();
    void btnFileMenuCloseClick();

private:
    void cierraPrueba();

    QString m_servidor;
    QString m_rutaBD;
    QString m_nombreCx; // the window's own connection, ZcxVirko
    bool m_terminar = false;
};
