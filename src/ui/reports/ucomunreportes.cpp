/*
 * Builds what the report windows share: the title band, the vaccine-type chooser, the choice of a
 * workbook's path and its opening, and a base dialog that refuses to close while busy. A caller
 * asks for the path first, takes an empty one as a cancel, and opens the workbook only once it is
 * written.
 */
#include "ui/reports/ucomunreportes.h"

#include "core/reports/exportaxls.h"
#include "ui/kit/umensajes.h"
#include "ui/kit/uoperaciones.h"
#include "core/platform/archivos.h"

#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QToolButton>

QLabel *creaPanelTitulo(QWidget *ventana, const QString &texto, QToolButton **salir)
{
    return creaPanelTitulo(
        ventana, texto,
        {QStringLiteral("BCBtnSalir"), QStringLiteral("Cerrar"), 17, 4, {}, QSize(26, 26)}, salir);
}

void TFrmReporte::reject()
{
    // Escape reaches a dialog through reject() and not as a close request, so the busy flag is
    // tested here as well as in closeEvent().
    if (!m_ocupado)
        QDialog::reject();
}

void TFrmReporte::closeEvent(QCloseEvent *evento)
{
    if (m_ocupado)
        evento->ignore();
    else
        QDialog::closeEvent(evento);
}

TRadioGroup *creaTipoVacuna(const QString &titulo, QWidget *padre)
{
    auto *grupo = con_nombre(
        new TRadioGroup(titulo, {QStringLiteral("Biologicos"), QStringLiteral("Anti-influenza")}, 2,
                        padre),
        "RadioGroupVacuna");
    QFont negrita = grupo->font();
    negrita.setBold(true);
    grupo->setFont(negrita);
    return grupo;
}

QString filtroLibros()
{
    return QStringLiteral("Excel (*.xls);;Libro de Excel (*.xlsx)");
}

QString eligeLibroXls(const QString &sugerido)
{
    return eligeDestino(QStringLiteral("Guardar Excel"), QDir::home().filePath(sugerido),
                        filtroLibros(), &ExportaXls::conExtension);
}

void abreLibroXls(const QString &ruta)
{
    // Opening is a convenience after the save: when it fails the workbook exists all the same, so
    // the user is told its path.
    if (!mensajes().abreConAplicacion(ruta))
        mensajes().informa(QStringLiteral("El libro se guardó en \"%1\".\nNo hay un programa que "
                                          "lo abra en este equipo.")
                               .arg(QDir::toNativeSeparators(ruta)));
}
