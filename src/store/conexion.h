#pragma once
// The one connection of the application to its database file, opened in
// embedded mode (the engine runs inside this process; no server).

#include <QObject>
#include <QSqlDatabase>
#include <QString>

class TDMcx : public QObject
{
    Q_OBJECT
public:
    static const QString kConexion; // name of the main Qt SQL connection

    // Sets RutaAplicacion (the executable's folder unless one is given) and
    // opens Datos/VIRKO24.FDB below it. Check abierta() afterwards.
    explicit TDMcx(const QString &rutaAplicacion = {}, QObject *parent = nullptr);
    ~TDMcx() override;

    bool abierta() const { return m_abierta; }
    // Why the open failed (for logs and the console tool; never holds the
    // password). In Spanish when the cause is known (see causa()).
    const QString &error() const { return m_error; }
    // The cause of a failed open in the user's words when it is one they can
    // act on (the file in use by another program, an unsafe lock folder, an
    // unreadable settings file, a path the locale can't convert); "" when
    // the cause is unknown.
    const QString &causa() const { return m_causa; }

    QSqlDatabase Zcx() const;

    // Opens a database file through the same layer (the main connection, test
    // connections, transfer files); a host makes it a remote attach. The
    // caller closes it and removes the connection name. On failure *error
    // says why, and *causa holds the same text when the cause is known.
    static QSqlDatabase abreArchivo(const QString &nombreConexion, const QString &ruta,
                                    QString *error = nullptr, const QString &host = {},
                                    QString *causa = nullptr);

private:
    bool m_abierta = false;
    QString m_error;
    QString m_causa;
};

// Created at start-up, alive until the application ends.
extern TDMcx *DMcx;
