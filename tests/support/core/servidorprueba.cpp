/*
 * Drives a private Firebird server by running the scripts/servidor script as a child process. The
 * constructor makes the password, which must exist before the first start, and calls inicia.
 * Starting, stopping, backups and account changes go through corre, which repeats the same port,
 * database, folder and password in each run, so those members are what ties separate runs to one
 * server. ini and configura turn the same members into settings for the client side.
 */
#include "servidorprueba.h"

#include "core/platform/configuracion.h"
#include "core/platform/fallo.h"

#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRandomGenerator>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace
{
// A port the kernel gives out now; the script refuses one taken meanwhile.
int puertoLibre()
{
    // Binding to port 0 lets the kernel choose; getsockname reads the choice back. The socket is
    // closed before returning so that the server can bind the port itself. A failed bind gives 0.
    const int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = 0;
    int puerto = 0;
    if (bind(s, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0) {
        socklen_t largo = sizeof a;
        getsockname(s, reinterpret_cast<sockaddr *>(&a), &largo);
        puerto = ntohs(a.sin_port);
    }
    ::close(s);
    return puerto;
}
} // namespace

ServidorPrueba::ServidorPrueba(const QString &base) : m_base(base)
{
    const QString letras = QStringLiteral("abcdefghijkmnpqrstuvwxyz23456789");
    for (int i = 0; i < 16; ++i)
        m_contrasena += letras.at(QRandomGenerator::global()->bounded(letras.size()));
    inicia();
}

ServidorPrueba::~ServidorPrueba()
{
    if (m_corriendo)
        detiene();
}

int ServidorPrueba::corre(const QString &orden, QString *salida, const QStringList &extra,
                          const QStringList &despues) const
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The password goes in the environment because a command line shows up in process listings.
    env.insert(QStringLiteral("VIRKO_SERVIDOR_CONTRASENA"), m_contrasena);
    // A FIREBIRD value inherited from the test's own environment must not reach the script.
    env.remove(QStringLiteral("FIREBIRD"));
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral(VIRKO_DIR_PRUEBAS "/../scripts/servidor"),
            QStringList{QStringLiteral("--puerto"), QString::number(m_puerto),
                        QStringLiteral("--base"), m_base, QStringLiteral("--carpeta"),
                        m_dir.path() + QStringLiteral("/srv")} +
                extra + QStringList{orden} + despues);
    p.waitForFinished(60000);
    if (salida)
        *salida = QString::fromUtf8(p.readAll());
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

void ServidorPrueba::inicia()
{
    QString salida;
    for (int intento = 0; intento < 5; ++intento) {
        // A restart after detiene first tries the port it had, so settings already written still
        // match; a failed try moves on to a new port.
        if (m_puerto == 0 || intento > 0)
            m_puerto = puertoLibre();
        // Firebird's default port is skipped, at the cost of one of the five tries.
        if (m_puerto == 3050)
            continue;
        if (corre(QStringLiteral("inicia"), &salida) == 0) {
            m_corriendo = true;
            return;
        }
    }
    throw Fallo(QStringLiteral("No arrancó el servidor de prueba: ") + salida);
}

int ServidorPrueba::respalda(const QString &aplicacion, QString *salida) const
{
    return corre(QStringLiteral("respalda"), salida, {QStringLiteral("--aplicacion"), aplicacion});
}

int ServidorPrueba::usuario(const QStringList &argumentos, const QString &contrasenaCuenta,
                            QString *salida, const QStringList &opciones) const
{
    QStringList extra = opciones;
    const QString archivo = m_dir.path() + QStringLiteral("/cuenta.txt");
    // Null means no password was given; an empty, non-null one still writes a file, holding just a
    // newline.
    if (!contrasenaCuenta.isNull()) {
        QFile f(archivo);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            throw Fallo(QStringLiteral("No se pudo escribir la contraseña de la cuenta"));
        // Permissions are narrowed while the file is still empty, before the password is written.
        f.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        f.write(contrasenaCuenta.toUtf8() + '\n');
        f.close();
        extra << QStringLiteral("--contrasena-usuario-archivo") << archivo;
    }
    const int r = corre(QStringLiteral("usuario"), salida, extra, argumentos);
    QFile::remove(archivo);
    return r;
}

void ServidorPrueba::detiene()
{
    corre(QStringLiteral("detiene"));
    m_corriendo = false;
}

QString ServidorPrueba::ini(bool compresion) const
{
    // The first arg fills %1 and %2 in one pass, the port then takes %3, the lowest left, and the
    // last call fills %4 and %5.
    return QStringLiteral("[BASEDATOS]\nUsuario=SYSDBA\nContrasena=%1\n[TIPOCONEXION]\n"
                          "Servidor=%2\nPuerto=%3\nRutaBD=%4\nWireCompression=%5\n")
        .arg(m_contrasena, host())
        .arg(m_puerto)
        .arg(alias(), compresion ? QStringLiteral("1") : QStringLiteral("0"));
}

void ServidorPrueba::configura(int esperaBloqueo, bool compresion) const
{
    QFile f(Rutas::configuracion());
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw Fallo(QStringLiteral("No se pudo escribir virko.ini de la prueba"));
    // The added line falls under [TIPOCONEXION], the section ini() ends in.
    f.write((ini(compresion) + QStringLiteral("EsperaBloqueo=%1\n").arg(esperaBloqueo)).toUtf8());
}
