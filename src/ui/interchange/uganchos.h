#pragma once
// The questions and the backup of an import job as the windows present
// them: a question in a message box with "No" the default, the backup in a
// thread of its own behind a progress window while the window answers, and
// a failed backup as the question whether to import without one.

#include "core/interchange/ganchos.h"

class QWidget;

class GanchosVentana : public Intercambio::Ganchos
{
public:
    explicit GanchosVentana(QWidget *ventana) : m_ventana(ventana) {}

    bool fueraDeTemporada(const QStringList &claves, const QStringList &meses) override;

protected:
    void corre(const std::function<void(const Respaldos::Progreso &)> &respaldo) override;
    bool sinRespaldo(const Fallo &e) override;
    bool respaldoViejo(const QString &pregunta) override;

private:
    QWidget *m_ventana;
};
