#pragma once
// Pieces shared by the report windows.

#include "ui/kit/ubanda.h"
#include "ui/kit/uocupado.h"
#include "ui/kit/uradiogrupo.h"

#include <QDialog>

class QLabel;
class QToolButton;

// Gives a control its object name where it is created.
template <typename T> T *con_nombre(T *w, const char *nombre)
{
    w->setObjectName(QLatin1String(nombre));
    return w;
}

// The report windows' title band, its close button BCBtnSalir.
QLabel *creaPanelTitulo(QWidget *ventana, const QString &texto, QToolButton **salir);

// A report window that works on the UI thread, processing events once per
// row: while it works its commands wait and it cannot be closed.
class TFrmReporte : public QDialog
{
    Q_OBJECT
public:
    using QDialog::QDialog;

    // True while a file is generated or rows are loaded or saved.
    bool ocupado() const { return m_ocupado; }

protected:
    void reject() override;
    void closeEvent(QCloseEvent *evento) override;

    bool m_ocupado = false;
};

// The vaccine-type chooser of the report windows (RadioGroupVacuna): routine
// vaccines or influenza side by side, its title in bold.
TRadioGroup *creaTipoVacuna(const QString &titulo, QWidget *padre);

// The types the save dialog offers: .xls first, then .xlsx.
QString filtroLibros();
// Asks where to save a workbook, offering `sugerido` in the home folder;
// adds ".xls" to a name without extension, refuses the application's own
// files and what is not a file, and asks before replacing (the dialog does
// not: ".xls" may have been added to the name after it). The name decides
// the format: ".xlsx" is an .xlsx workbook. The absolute path, or "" when
// the user gives up.
QString eligeLibroXls(const QString &sugerido);
// Opens a saved workbook with the desktop's program, or says where it is.
void abreLibroXls(const QString &ruta);
