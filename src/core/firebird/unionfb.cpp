/*
 * Gathers the parameters of an attach and turns them into what each route needs. deConfiguracion()
 * and conCuenta() fill a Parametros; dpb() and itemsServicio() encode it for the client API, une()
 * attaches with it, and preparaDriver() applies it to a Qt connection. Compression and wait are
 * applied only to a server, never to the embedded engine.
 */
#include "core/firebird/unionfb.h"

#include "core/firebird/clientefb.h"
#include "core/firebird/firebird.h"
#include "core/firebird/raizcliente.h"
#include "core/platform/configuracion.h"

#include <QFile>

namespace UnionFb
{

namespace
{
// Writes tag, one length byte and value; a value over 255 bytes is cut, with its length, so that
// the next item still starts where the reader expects it.
void agrega(QByteArray &bloque, char clave, const QByteArray &valor)
{
    bloque.append(clave);
    bloque.append(static_cast<char>(qMin<qsizetype>(valor.size(), 255)));
    bloque.append(valor.left(255));
}

// Low byte first: 10 becomes 0A 00 00 00.
QByteArray entero(quint32 valor)
{
    QByteArray r(4, '\0');
    for (int i = 0; i < 4; ++i)
        r[i] = static_cast<char>((valor >> (8 * i)) & 0xFF);
    return r;
}

const QByteArray kCompresion = QByteArrayLiteral("WireCompression=true");
} // namespace

Parametros deConfiguracion(const QString &host, int puerto)
{
    const Configuracion::Credenciales cred = Configuracion::credenciales();
    Parametros p;
    p.usuario = cred.usuario;
    p.contrasena = cred.contrasena;
    p.host = host;
    p.puerto = puerto;
    if (!host.isEmpty()) {
        const Configuracion::Destino d = Configuracion::destino();
        p.compresion = d.compresion;
        p.espera = d.espera;
        // On a server, the account in use replaces the configured credentials set above; without
        // one they stay. The role is filled in only when the account's permission is already
        // known.
        if (const std::optional<Cuenta::Ingreso> c = Cuenta::actual()) {
            p.usuario = c->usuario;
            p.contrasena = c->contrasena;
            p.conCuenta = true;
            if (c->permiso)
                p.rol = Cuenta::rol(*c->permiso);
        }
        // Every open of a server's database learns what its account may do.
        p.buscaRol = true;
    }
    return p;
}

Parametros conCuenta(const Cuenta::Ingreso &ingreso, const QString &host, int puerto)
{
    Parametros p;
    p.usuario = Cuenta::normaliza(ingreso.usuario);
    p.contrasena = ingreso.contrasena;
    p.host = host;
    p.puerto = puerto;
    p.conCuenta = true;
    p.buscaRol = true;
    // The wait and compression of the settings; a file that can't be read
    // leaves the defaults (the test says what it can).
    try {
        // If the second read throws, the compression already taken is kept and only the wait falls
        // back to its default.
        const Configuracion::Destino d = Configuracion::destino();
        p.compresion = d.compresion;
        p.espera = Configuracion::esperaConexion();
    } catch (const Fallo &) {
        p.espera = Configuracion::Destino{}.espera;
    }
    return p;
}

QString nombre(const QString &ruta, const Parametros &p)
{
    // For example host "pc1", port 3050 and path "/d/a.fdb" give "pc1/3050:/d/a.fdb"; without a
    // host the path stays as it is.
    return p.remota() ? QStringLiteral("%1/%2:%3").arg(p.host).arg(p.puerto).arg(ruta) : ruta;
}

QByteArray dpb(const Parametros &p, const QByteArray &extra)
{
    // The version byte must come first. `extra` is added untouched at the end, so it has to hold
    // complete, already encoded items.
    QByteArray r(1, static_cast<char>(isc_dpb_version1));
    agrega(r, isc_dpb_user_name, p.usuario.toUtf8());
    if (!p.contrasena.isEmpty())
        agrega(r, isc_dpb_password, p.contrasena.toUtf8());
    agrega(r, isc_dpb_lc_ctype, QByteArrayLiteral("UTF8"));
    if (!p.rol.isEmpty())
        agrega(r, isc_dpb_sql_role_name, p.rol.toUtf8());
    if (p.remota()) {
        // Without it a server that takes the call and says nothing holds the
        // attach for Firebird's 180 seconds.
        if (p.espera > 0)
            agrega(r, isc_dpb_connect_timeout, entero(quint32(p.espera)));
        if (p.compresion)
            agrega(r, isc_dpb_config, kCompresion);
    }
    return r + extra;
}

QByteArray itemsServicio(const Parametros &p)
{
    // Has no version byte, user or password: the caller appends these items to a block that
    // already has them. Empty when there is neither a role nor a compressed server connection.
    QByteArray r;
    if (!p.rol.isEmpty())
        agrega(r, isc_spb_sql_role_name, p.rol.toUtf8());
    if (p.remota() && p.compresion)
        agrega(r, isc_spb_config, kCompresion);
    return r;
}

isc_db_handle une(const QString &ruta, const Parametros &p, const QByteArray &extra)
{
    // Has to come before the first client call, here as in the services. The handle returned
    // belongs to the caller, who gives it back through separa().
    Firebird::prepara();
    const QByteArray n = QFile::encodeName(nombre(ruta, p));
    const QByteArray bloque = dpb(p, extra);
    ISC_STATUS_ARRAY st{};
    isc_db_handle base = 0;
    ClienteFb::api().une(st, static_cast<short>(n.size()), n.constData(), &base,
                         static_cast<short>(bloque.size()), bloque.constData());
    if (ClienteFb::fallo(st))
        throw ClienteFb::error(st);
    return base;
}

void separa(isc_db_handle &base)
{
    if (!base)
        return;
    ISC_STATUS_ARRAY st{};
    ClienteFb::api().separa(st, &base);
    // Cleared even if the detach failed, so a second call does nothing.
    base = 0;
}

void preparaDriver(QSqlDatabase &db, const QString &ruta, const Parametros &p)
{
    // Call it before opening `db`, which reads these values when it opens. The driver gets path
    // and host apart, while fija() needs the joined name, because the client looks its settings up
    // by that exact text.
    db.setDatabaseName(ruta);
    if (p.remota()) {
        db.setHostName(p.host);
        db.setPort(p.puerto);
        // The driver sends "host/port:path" as it is given.
        RaizCliente::fija(nombre(ruta, p), p.compresion, p.espera);
    }
    db.setUserName(p.usuario);
    db.setPassword(p.contrasena);
    if (!p.rol.isEmpty())
        db.setConnectOptions(QStringLiteral("ISC_DPB_SQL_ROLE_NAME=") + p.rol);
}

} // namespace UnionFb
