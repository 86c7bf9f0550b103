/*
 * Gives the report windows their default title panel and vaccine-type box, and refuses to close
 * them while m_ocupado is set.
 */
#include "reports/ucomunreportes.h"

#include <QCloseEvent>
#include <QLabel>
#include <QToolButton>

QLabel *creaPanelTitulo(QWidget *ventana, const QString &texto, QToolButton **salir)
{
    return creaPanelTitulo(
        ventana, texto,
        {QStringLiteral("BCBtnSalir"), QStringLiteral("Cerrar"), 17, 4, {}, QSize(26, 26)}, salir);
}

// Escape reaches a QDialog through reject() without a close event, so each path needs its own test
// of the flag.
void TFrmReporte::reject()
{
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
