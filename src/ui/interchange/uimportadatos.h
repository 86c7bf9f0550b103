#pragma once
// "Importar Datos FDB": incorporates a transfer file from another
// installation. "Selecionar Archivo" opens it and counts its rows;
// "Importar" replaces the unit-months it holds.

#include "core/interchange/incorpora.h"
#include "core/model/modulos.h"

#include <QDialog>

#include <memory>

class QLabel;
class QProgressBar;
class QPushButton;
class QStatusBar;
class QTableView;
class ModeloOrigen;

class TFrmImportaDatos : public QDialog
{
    Q_OBJECT
public:
    TFrmImportaDatos(const ModulosSesion &modulos, QWidget *parent = nullptr);
    ~TFrmImportaDatos() override;

    QLabel *PnlTitulo;
    QPushButton *BtnSeleccion;
    QPushButton *BtnImportar;
    QLabel *LblNomArch;
    QLabel *LblProcesos;
    QLabel *LblRemplazadas;
    QProgressBar *ProgressBar;
    QLabel *LblCero;
    QLabel *LblPorcentaje;
    QLabel *LblCien;
    QTableView *DBGrid1;
    QStatusBar *StatusBar;
    QLabel *Panel[5]; // the status bar's panels, 0 to 4

    void FormCreate();
    void BtnSeleccionClick();
    void BtnImportarClick();

    // The chosen file and its counts, kept until another file is chosen.
    QString ruta() const;
    int filasBiologicos() const { return m_biologicos; }
    int filasInfluenza() const { return m_influenza; }
    bool ocupado() const { return m_ocupado; }

protected:
    void reject() override;
    void closeEvent(QCloseEvent *evento) override;

private:
    void ConexionTmp();
    void CuantosRegistros();
    void avance(const Incorpora::Marcha &a);
    void cierraArchivo();
    void avisoDeFalla(const Fallo &e);

    std::unique_ptr<Incorpora::ArchivoEnvio> m_archivo;
    ModeloOrigen *m_modelo;
    int m_biologicos = 0;
    int m_influenza = 0;
    bool m_ocupado = false;
    ModulosSesion m_modulos;
};
