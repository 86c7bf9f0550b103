#include "ui/app/uacceso.h"

#include "core/firebird/conexion.h"
#include "core/firebird/cuenta.h"
#include "core/platform/almacenclaves.h"
#include "core/platform/configuracion.h"
#include "core/platform/fallo.h"
#include "core/sesion.h"
#include "ui/app/uespera.h"
#include "ui/kit/umensajes.h"

#include <QElapsedTimer>
#include <QTextStream>

namespace
{
constexpr int kIntentos = 3;

QString nombreServidor(const Configuracion::Destino &d)
{
    return QStringLiteral("%1, puerto %2, base %3").arg(d.servidor).arg(d.puerto).arg(d.rutaBD);
}
} // namespace

QString mensajeDeConexion(const Sesion &sesion)
{
    // A cause the user can act on (the file in use by another copy, an
    // unsafe lock folder, a server that doesn't answer) follows after a
    // blank line.
    QString texto = QStringLiteral("Error en la conexión a la Base de Datos");
    if (!sesion.causa().isEmpty())
        texto += QStringLiteral("\n\n") + sesion.causa();
    return texto;
}

std::unique_ptr<Sesion> abreConIngreso(const QString &rutaAplicacion, AlmacenClaves &almacen)
{
    const Configuracion::Destino destino = Configuracion::destino();
    QString usuario = Configuracion::usuarioServidor();
    // The old way: the server's password in clear in virko.ini, with the
    // user beside it. A PC set up for an account (TIPOCONEXION/Usuario)
    // holds there only the embedded mode's key, which no server takes.
    QString enArchivo;
    try {
        enArchivo = Configuracion::contrasenaEnArchivo();
    } catch (const Fallo &) {
    }
    const bool antigua = !enArchivo.isEmpty() && Configuracion::usuarioRecordado().isEmpty();
    if (antigua && usuario.isEmpty())
        usuario = QStringLiteral("SYSDBA");
    const auto clave = [&](const QString &u) {
        return AlmacenClaves::claveDe(u, destino.servidor, destino.puerto, destino.rutaBD);
    };
    const bool hayAlmacen = almacen.disponible();

    std::optional<QString> contrasena;
    enum class Origen { Ventana, Archivo, Almacen } origen = Origen::Ventana;
    if (antigua) {
        contrasena = enArchivo;
        origen = Origen::Archivo;
    } else if (hayAlmacen && !usuario.isEmpty()) {
        if ((contrasena = almacen.lee(clave(usuario))))
            origen = Origen::Almacen;
    }
    // Before anything is asked: whether a Firebird server answers there at
    // all (the wait window shows meanwhile). With a password at hand, that
    // trial is the sign-in itself; without one, only a refused account lets
    // the window ask.
    if (contrasena)
        Cuenta::fija({usuario, *contrasena});
    QElapsedTimer reloj;
    reloj.start();
    const Fallo prueba = EsperaApertura::espera();
    Cuenta::olvida();
    if ((prueba.sqlcode() != 0 || !prueba.gds().isEmpty()) &&
        prueba.tipo() != Fallo::Tipo::Contrasena) {
        QString causa = TDMcx::motivoServidor(prueba, destino.servidor, destino.puerto,
                                              destino.rutaBD, reloj.elapsed(), destino.espera);
        QTextStream(stderr) << "VIRKO: " << (causa.isEmpty() ? prueba.mensaje() : causa) << "\n";
        QString texto = QStringLiteral("Error en la conexión a la Base de Datos");
        if (!causa.isEmpty())
            texto += QStringLiteral("\n\n") + causa;
        mensajes().error(texto);
        return nullptr;
    }
    int fallas = 0;
    QString motivo;
    for (;;) {
        bool recordar = false;
        if (!contrasena) {
            const std::optional<DatosIngreso> r = mensajes().ingreso(
                {nombreServidor(destino), Cuenta::normaliza(usuario), motivo, false, hayAlmacen});
            if (!r)
                return nullptr;
            usuario = r->usuario;
            contrasena = r->contrasena;
            recordar = r->recordar && hayAlmacen;
            origen = Origen::Ventana;
        }
        usuario = Cuenta::normaliza(usuario);
        Cuenta::fija({usuario, *contrasena});
        auto sesion = std::make_unique<Sesion>(rutaAplicacion);
        if (sesion->abierta()) {
            QString noGuardada;
            if ((origen == Origen::Archivo || recordar) &&
                !almacen.guarda(clave(usuario), *contrasena, &noGuardada) && recordar)
                mensajes().informa(QStringLiteral("La contraseña no se guardó en este equipo: %1 "
                                                  "Se pedirá en el próximo arranque.")
                                       .arg(noGuardada));
            try {
                // Never again in the file, whether the store took it or not.
                if (!enArchivo.isEmpty())
                    Configuracion::quitaContrasena();
                if (Configuracion::usuarioServidor() != usuario)
                    Configuracion::guardaUsuarioServidor(usuario);
            } catch (const Fallo &e) {
                mensajes().error(e.mensaje());
            }
            return sesion;
        }
        Cuenta::olvida();
        if (sesion->falla() != Sesion::Falla::Conexion || !sesion->claveRechazada()) {
            if (sesion->falla() == Sesion::Falla::Conexion) {
                QTextStream(stderr) << "VIRKO: " << sesion->error() << "\n";
                mensajes().error(mensajeDeConexion(*sesion));
            } else {
                mensajes().error(sesion->error());
            }
            return nullptr;
        }
        // A kept password that no longer works is forgotten; only what the
        // clerk typed counts as a failure.
        if (origen == Origen::Almacen)
            almacen.borra(clave(usuario));
        else if (origen == Origen::Ventana && ++fallas >= kIntentos) {
            QTextStream(stderr) << "VIRKO: " << sesion->error() << "\n";
            mensajes().error(mensajeDeConexion(*sesion));
            return nullptr;
        }
        motivo = sesion->causa();
        contrasena.reset();
    }
}
