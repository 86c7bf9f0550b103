#pragma once
// "Importar Datos CVS": loads a file in the SINBA layout (chosen with "Cargar
// Datos" or dropped on the window), shows it, and on "Procesar" checks it
// whole and writes its unit-month rows, replacing those with the same key.

#include "core/interchange/importacsv.h"
#include "core/model/modulos.h"

#include <QDialog>

class QLabel;
class QListWidget;
class QProgressBar;
class QPushButton;
class QTableView;
class QToolButton;
class ModeloArchivo;

class TFrmImportar : public QDialog
{
    Q_OBJECT
public:
    TFrmImportar(const ModulosSesion &modulos, QWidget *parent = nullptr);
    ~TFrmImportar() override;

    QLabel *Pnltitulo;
    QToolButton *BCBtnSalir; // hidden: the window closes from its system menu
    QPushButton *BCButtonCargarDatos;
    QPushButton *BCButtonProcesar;
    QTableView *DBGrid1;
    QLabel *LblNomArch;
    QLabel *LblTipoVacuna;
    QLabel *LblUMaSubir;
    QLabel *LblRemplazadas;
    QLabel *LblHistorial; // the change history's batch of the import, or "sin cambios"
    QLabel *LblNextClues;
    QListWidget *ListBoxClues;
    QProgressBar *PBe;
    QLabel *LblRegPorc;

    void BCButtonCargarDatosClick();
    void FormDropFiles(const QStringList &archivos);
    void BCButtonProcesarClick();
    void LimpiaFrm();

    // True while an import runs.
    bool ocupado() const { return m_ocupado; }

protected:
    void dragEnterEvent(QDragEnterEvent *evento) override;
    void dropEvent(QDropEvent *evento) override;
    void reject() override;
    void closeEvent(QCloseEvent *evento) override;

private:
    void carga(const QString &ruta, const QString &separador);
    QString carpetaInicial();
    void recuerdaCarpeta(const QString &ruta);
    void cierraArchivo();
    void procesa();

    ModeloArchivo *SdfImportaCsv;
    ImportaCsv::Archivo m_archivo;
    QString m_rutaArchivo; // the loaded file's path
    bool m_cargado = false;
    bool m_ocupado = false;
    ModulosSesion m_modulos;
};
