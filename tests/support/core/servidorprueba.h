#pragma once
// A private Firebird server for one test, started with scripts/servidor on a
// free loopback port (never 3050, never the system service), with its own
// configuration folder and a random SYSDBA password; stopped when the object
// goes. The test's database session must be closed while the server starts
// (the server and an embedded open exclude each other).

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

class ServidorPrueba
{
public:
    // Serves `base` (a database file). Throws Fallo with the script's
    // output when it can't start.
    explicit ServidorPrueba(const QString &base);
    ~ServidorPrueba();
    ServidorPrueba(const ServidorPrueba &) = delete;
    ServidorPrueba &operator=(const ServidorPrueba &) = delete;

    int puerto() const { return m_puerto; }
    const QString &contrasena() const { return m_contrasena; }
    static QString host() { return QStringLiteral("127.0.0.1"); }
    static QString alias() { return QStringLiteral("virko"); }

    // virko.ini lines that point the session at this server.
    QString ini(bool compresion = false) const;
    // Writes them into the application folder's virko.ini (replacing it),
    // with the lock wait given in seconds.
    void configura(int esperaBloqueo = 1, bool compresion = false) const;

    // scripts/servidor respalda against this server, with the application
    // folder given (which must hold virko-cli). Returns the exit code.
    int respalda(const QString &aplicacion, QString *salida = nullptr) const;

    // scripts/servidor ... usuario <argumentos> against this server, with the
    // account's password (if any) in an owner-only file of the server's
    // test folder. Returns the exit code.
    int usuario(const QStringList &argumentos, const QString &contrasenaCuenta = {},
                QString *salida = nullptr, const QStringList &opciones = {}) const;
    // The test folder that holds the server's configuration.
    QString carpeta() const { return m_dir.path(); }

    // Stops the server (as a lost server); start() brings it back on the
    // same port, folder and password.
    void detiene();
    void inicia();

private:
    int corre(const QString &orden, QString *salida = nullptr, const QStringList &extra = {},
              const QStringList &despues = {}) const;

    QTemporaryDir m_dir;
    QString m_base;
    QString m_contrasena;
    int m_puerto = 0;
    bool m_corriendo = false;
};
