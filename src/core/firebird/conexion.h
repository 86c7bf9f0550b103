#pragma once
// The one connection of the application to its database: the file of this
// PC opened in embedded mode (the engine runs inside this process), or, when
// the settings name a server (TIPOCONEXION/Servidor), the database that a
// Firebird server of the office network serves to several clerks.

#include "core/firebird/cuenta.h"
#include "core/platform/fallo.h"

#include <QObject>
#include <QSqlDatabase>
#include <QString>

class QSqlDriver;

class TDMcx : public QObject
{
    Q_OBJECT
public:
    static const QString kConexion; // name of the main Qt SQL connection

    // Sets RutaAplicacion (the executable's folder unless one is given) and
    // opens Datos/VIRKO24.FDB below it, or the server's database when the
    // settings name one. Check abierta() afterwards.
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

    // The server's host ("" for the file of this PC).
    const QString &servidor() const { return m_servidor; }
    // "Tipo de conexión: RED <host>" or "Tipo de conexión: PC LOCAL".
    QString tipoConexion() const;
    // Who is attached to the server, and what the account may do there.
    const QString &usuario() const { return m_usuario; }
    Cuenta::Permiso permiso() const { return m_permiso; }
    // The open failed because the server refused the user or the password.
    bool claveRechazada() const { return m_claveRechazada; }

    // After the server went away: closes the connection and opens it again
    // (a statement prepared before must be prepared again). False, with
    // error()/causa() set, while the server can't be reached.
    bool reconecta();
    // Opens the connection again when it was lost; throws Fallo (whose
    // tipo() is SinServidor or the open's own) while it can't.
    void asegura();

    // A lost server is noticed and healed here alone, for every read and
    // write helper of the store (Sql::ejecuta, Sql::siguiente, the
    // writers): before a statement on the driver of this connection, one
    // found lost opens again; after a failed statement, perdidaEn tells
    // whether the server went away (and marks the connection for the next
    // command). Other connections (copies, transfer files, threads) are
    // left as they are.
    static void antesDeSentencia(const QSqlDriver *driver);
    static bool perdidaEn(const QSqlDriver *driver);
    // The notice of a lost server, in Spanish ("Se perdió la conexión con
    // el servidor …; se intentará de nuevo"), with why it can't be reached
    // when that is known.
    Fallo avisoPerdida(const QString &causa = {}) const;
    // The connection that heals (the application's), or null.
    static TDMcx *sana();

    // Opens a database file through the same layer (the main connection, test
    // connections, transfer files); a host makes it a remote attach. The
    // caller closes it and removes the connection name. On failure *error
    // says why, and *causa holds the same text when the cause is known.
    // What an open learnt of its account: who attached, what it may do on a
    // server (the administrator's all for a file of this PC), and the kind
    // of a failure (Contrasena when the server refused the account).
    struct Apertura {
        QString usuario;
        Cuenta::Permiso permiso = Cuenta::Permiso::Administrador;
        Fallo::Tipo tipo = Fallo::Tipo::General;
    };
    // `como`: for a host, that account instead of the one signed in (or
    // virko.ini's); the open finds its role.
    static QSqlDatabase abreArchivo(const QString &nombreConexion, const QString &ruta,
                                    QString *error = nullptr, const QString &host = {},
                                    QString *causa = nullptr, int puerto = 3050,
                                    const Cuenta::Ingreso *como = nullptr,
                                    Apertura *apertura = nullptr);

    // A second attachment of the database of an open connection, with its
    // settings, for a thread of its own: call it in that thread, use and
    // close it there, then remove the connection name. Not open when it
    // can't be opened (a server that does not answer is not waited for).
    static QSqlDatabase abreCopia(const QString &conexion, const QString &nombreConexion);

    // Whether something accepts connections at host:port within the time.
    // A PC that is off or a firewall that drops the call would otherwise hold
    // the driver's open for minutes.
    static bool alcanzable(const QString &host, int puerto, int milisegundos = 3000);

    // Whether a Firebird server answers at host:port within the wait
    // (seconds): "" when it does (whatever it then says of the database),
    // otherwise why not, in the user's words. The services manager's attach
    // takes no wait of its own and would hold a backup for minutes.
    // A failed attach to a server in the user's words (the same as an open
    // gives): silent, not Firebird, refused account, no such database…;
    // "" when it has none. `milisegundos`: how long the attach took.
    static QString motivoServidor(const Fallo &e, const QString &host, int puerto,
                                  const QString &ruta, qint64 milisegundos, int espera);

    static QString servidorSinRespuesta(const QString &host, int puerto, const QString &ruta,
                                        const QString &usuario, const QString &contrasena,
                                        int espera);

private:
    void abre();

    bool m_abierta = false;
    bool m_perdida = false;
    bool m_claveRechazada = false;
    QString m_usuario;
    Cuenta::Permiso m_permiso = Cuenta::Permiso::Administrador;
    QString m_servidor;
    QString m_error;
    QString m_causa;
};

// Created at start-up, alive until the application ends.
extern TDMcx *DMcx;
