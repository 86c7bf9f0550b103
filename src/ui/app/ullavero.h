#pragma once
// The desktop's password store through qtkeychain: the Secret Service
// (gnome-keyring, KWallet) on Linux, the Credential Manager on Windows.
// Nothing falls back to a file: without a store, nothing is kept.

#include "core/platform/almacenclaves.h"

class AlmacenClavesEscritorio : public AlmacenClaves
{
public:
    bool disponible() override;
    std::optional<QString> lee(const QString &clave) override;
    bool guarda(const QString &clave, const QString &contrasena, QString *motivo) override;
    void borra(const QString &clave) override;

    // The name the store shows for VIRKO's entries.
    static QString servicio();

private:
    std::optional<bool> m_disponible;
};
