#pragma once
// The one connection of the application to its database file, opened in
// embedded mode (the engine runs inside this process; no server).

#include <QObject>
#include <QSqlDatabase>
#include <QString>

class TDMcx : public QObject {
    Q_OBJECT
public:
    static const QString kConexion; // name of the main Qt SQL connection

    // Sets RutaAplicacion (the executable's folder unless one is given) and
    // opens Datos/VIRKO24.FDB below it. Check abierta() afterwards.
    explicit TDMcx(const QString &rutaAplicacion = {}, QObject *parent = nullptr);
    ~TDMcx() override;

    bool abierta() const { return m_abierta; }
    // Why the open failed (for logs and the console tool; never holds the password).
    const QString &error() const { return m_error; }

    QSqlDatabase Zcx() const;

    // Opens a database file through the same layer (the main connection, test
    // connections, transfer files); a host makes it a remote attach. The
    // caller closes it and removes the connection name.
    static QSqlDatabase abreArchivo(const QString &nombreConexion, const QString &ruta,
                                    QString *error = nullptr, const QString &host = {});

private:
    bool m_abierta = false;
    QString m_error;
};

// Created at start-up, alive until the application ends.
extern TDMcx *DMcx;
