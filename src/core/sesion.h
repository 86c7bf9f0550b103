#pragma once
// The installation session: what every program of the project opens before
// it touches the database, and closes in reverse order when it ends. It
// checks the settings file and the installation constants, prepares the
// Firebird client, opens the connection (DMcx) and creates the catalogue
// (MDcat) and data-table (MDtbl) modules; the latter holds the store of
// unit-months, which every window and job is handed. The window application,
// virko-cli and the tests all start through it.

#include "core/firebird/cuenta.h"

#include <QSqlDatabase>
#include <QString>

#include <memory>

class AlmacenUnidades;
class TDMcx;
class TMDcat;
class TMDtbl;

class Sesion
{
public:
    enum class Falla {
        Ninguna,
        Instalacion, // the settings file can't be read or a constant is malformed
        Conexion,    // the database could not be opened
    };

    // Uses the given application folder (the executable's when empty). Never
    // throws: check abierta(). On failure nothing stays open or created.
    explicit Sesion(const QString &rutaAplicacion = {});
    ~Sesion();
    Sesion(const Sesion &) = delete;
    Sesion &operator=(const Sesion &) = delete;

    bool abierta() const { return m_falla == Falla::Ninguna; }
    Falla falla() const { return m_falla; }
    // Instalacion: the Spanish message that says what is wrong. Conexion: why
    // the open failed (never holds the password).
    const QString &error() const { return m_error; }
    // Conexion: the cause in the user's words when it is one they can act on
    // (the file in use, an unsafe lock folder); "" otherwise.
    const QString &causa() const { return m_causa; }

    // Who is signed in. With a server: the account that attached (the one
    // given by Cuenta::fija, or virko.ini's) and what it may do there; a
    // file of this PC: "" and the administrator's everything.
    bool remota() const;
    QString usuario() const;
    Cuenta::Permiso permiso() const;
    // The server refused the user or the password (Falla::Conexion).
    bool claveRechazada() const { return m_claveRechazada; }
    // Connected over the network as the server's administrator (SYSDBA).
    bool administradorEnRed() const;

    QSqlDatabase db() const;
    // The store of unit-months on the session's connection (abierta() only).
    AlmacenUnidades &almacen() const;
    // The catalogue lookups on the session's connection (abierta() only).
    TMDcat &catalogos() const;

private:
    void cierra();

    Falla m_falla = Falla::Ninguna;
    bool m_claveRechazada = false;
    QString m_error;
    QString m_causa;
    std::unique_ptr<TDMcx> m_conexion;
    std::unique_ptr<TMDcat> m_catalogos;
    std::unique_ptr<TMDtbl> m_tablas;
};
