#pragma once
// Backups window: lists the backups of the folder (date, size, verified or
// not, rows per table), backs up now with progress, and restores the chosen
// backup after saying what would be lost. With a server the backups live on
// the server PC and the window only says so.

#include "core/model/modulos.h"
#include "core/respaldos/respaldos.h"

#include <QDialog>
#include <QList>

class QLabel;
class QProgressBar;
class QPushButton;
class QTableWidget;
class QToolButton;

namespace Respaldos
{
struct Cambios;
}

class TFrmRespaldos : public QDialog
{
    Q_OBJECT
public:
    TFrmRespaldos(const ModulosSesion &modulos, QWidget *parent = nullptr);

    QLabel *PnlTitulo;
    QToolButton *btnCerrar;
    QLabel *LblCarpeta;
    QTableWidget *sgRespaldos;
    QPushButton *BtnRespaldar;
    QPushButton *BtnRestaurar;
    QProgressBar *ProgressBar;
    QLabel *LblProceso;

    // The backups shown, in the order of the list (newest first).
    const QList<Respaldos::Respaldo> &respaldos() const { return m_respaldos; }

    void FormCreate();
    void BtnRespaldarClick();
    void BtnRestaurarClick();

    // The question asked before a restore.
    static QString pregunta(const Respaldos::Respaldo &respaldo, const Respaldos::Cambios &cambios,
                            bool verificado);

protected:
    void reject() override;

private:
    void llenaLista();
    void avance(const Respaldos::Marcha &a);
    void terminaAvance(const QString &texto);

    QList<Respaldos::Respaldo> m_respaldos;
    QString m_carpeta;
    bool m_local = true;
    bool m_ocupado = false;
    ModulosSesion m_modulos;
};
