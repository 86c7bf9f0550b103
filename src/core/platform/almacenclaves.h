#pragma once
// Where a clerk's server password is kept between starts: the desktop's own
// password store (the Secret Service on Linux, the Credential Manager on
// Windows), never virko.ini. The windows install the desktop's; without one
// (a console, a desktop with no store) nothing is kept and the password is
// asked at each start. Tests install one in memory.

#include <QHash>
#include <QString>

#include <optional>

class AlmacenClaves
{
public:
    virtual ~AlmacenClaves();

    // Whether passwords can be kept at all.
    virtual bool disponible() = 0;
    // The password kept under the key; none when there is none (or the
    // store can't be reached).
    virtual std::optional<QString> lee(const QString &clave) = 0;
    // False when it could not be kept (the reason in *motivo).
    virtual bool guarda(const QString &clave, const QString &contrasena, QString *motivo) = 0;
    virtual void borra(const QString &clave) = 0;

    // The key of an account of a server: "USUARIO@host:port/database".
    static QString claveDe(const QString &usuario, const QString &servidor, int puerto,
                           const QString &base);
};

// No store: nothing is kept.
class SinAlmacenClaves : public AlmacenClaves
{
public:
    bool disponible() override { return false; }
    std::optional<QString> lee(const QString &) override { return std::nullopt; }
    bool guarda(const QString &, const QString &, QString *motivo) override;
    void borra(const QString &) override {}
};

// Kept in this process only (tests, and a seam for any other driver).
class AlmacenClavesMemoria : public AlmacenClaves
{
public:
    bool disponible() override { return true; }
    std::optional<QString> lee(const QString &clave) override;
    bool guarda(const QString &clave, const QString &contrasena, QString *motivo) override;
    void borra(const QString &clave) override { m_claves.remove(clave); }
    const QHash<QString, QString> &claves() const { return m_claves; }

private:
    QHash<QString, QString> m_claves;
};

// The store in use (none until one is installed); not owned.
AlmacenClaves &almacenClaves();
void instalaAlmacenClaves(AlmacenClaves *almacen);
bool hayAlmacenClaves(); // one was installed
