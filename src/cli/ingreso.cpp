/*
 * Settles under which account virko-cli enters the server named in the settings, and hands that
 * account to Cuenta before a session is opened. prepara first decides whether an account is needed
 * at all, then finds its name, then its password, from the first source present: file, environment
 * variable, terminal. Problems that stop the job come back as a Spanish sentence and an exit code,
 * and an empty sentence lets the caller go on. Since the account is stored through Cuenta::fija
 * and not returned, prepara has to run before the first attach.
 */
#include "ingreso.h"

#include "consola.h"

#include "core/firebird/cuenta.h"
#include "core/platform/configuracion.h"
#include "core/platform/fallo.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdio>
#include <iostream>
#include <string>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>
#endif

namespace Ingreso
{

namespace
{
const char kVariable[] = "VIRKO_CONTRASENA";

// Asked on the terminal with its echo off; nothing when there is no terminal.
std::optional<QString> deTerminal(const QString &usuario)
{
#ifdef Q_OS_UNIX
    // With standard input redirected, as in a scheduled job, nothing is read from it; prepara then
    // answers with the ways to give the password.
    if (!isatty(STDIN_FILENO))
        return std::nullopt;
    Consola::errores() << QStringLiteral("Contraseña de la cuenta %1 en el servidor: ").arg(usuario)
                       << Qt::flush;
    termios antes{};
    // The old mode can be put back only if it was read, so the echo is left alone when tcgetattr
    // fails.
    const bool hayModo = tcgetattr(STDIN_FILENO, &antes) == 0;
    if (hayModo) {
        termios sinEco = antes;
        sinEco.c_lflag &= ~tcflag_t(ECHO);
        // TCSAFLUSH also discards what was typed before the echo went off, so stray keys do not
        // become part of the password.
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &sinEco);
    }
    std::string linea;
    // The outcome is kept instead of returning at once: the terminal has to get its echo back
    // first, also at end of input.
    const bool leida = static_cast<bool>(std::getline(std::cin, linea));
    if (hayModo)
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &antes);
    Consola::errores() << Qt::endl;
    if (!leida)
        return std::nullopt;
    // The terminal delivers bytes in the locale's encoding, while the password file is read as
    // UTF-8.
    return QString::fromLocal8Bit(linea.data(), qsizetype(linea.size()));
#else
    Q_UNUSED(usuario);
    return std::nullopt;
#endif
}
} // namespace

// *motivo is written only on failure and prepara judges by it, so it must come in empty.
QString deArchivo(const QString &ruta, QString *motivo)
{
    const QString nativa = QDir::toNativeSeparators(ruta);
#ifdef Q_OS_UNIX
    struct stat st {
    };
    if (stat(QFile::encodeName(ruta).constData(), &st) != 0 || !S_ISREG(st.st_mode)) {
        *motivo = QStringLiteral("No existe el archivo de contraseña \"%1\".").arg(nativa);
        return {};
    }
    // The mask covers every permission bit of group and others: 0600 & 077 is 0 and passes, 0640 &
    // 077 is 040 and is refused.
    if (st.st_mode & 077) {
        *motivo = QStringLiteral("El archivo de contraseña \"%1\" lo pueden leer otros usuarios; "
                                 "déjelo solo para usted (chmod 600) y vuelva a intentarlo.")
                      .arg(nativa);
        return {};
    }
#endif
    QFile f(ruta);
    if (!f.open(QIODevice::ReadOnly)) {
        *motivo = QStringLiteral("No se pudo leer el archivo de contraseña \"%1\".").arg(nativa);
        return {};
    }
    QByteArray linea = f.readLine(4096);
    // Takes off LF and CRLF endings alike; spaces stay, as they may belong to the password.
    while (linea.endsWith('\n') || linea.endsWith('\r'))
        linea.chop(1);
    if (linea.isEmpty())
        *motivo = QStringLiteral("El archivo de contraseña \"%1\" está vacío.").arg(nativa);
    return QString::fromUtf8(linea);
}

// *codigo starts as Rechazo, so a return with a message needs no code of its own; the paths that
// let the job go on set Bien.
QString prepara(const Argumentos &a, int *codigo, bool usuarioDelTrabajo)
{
    *codigo = Consola::Rechazo;
    const bool conUsuario = !usuarioDelTrabajo && a.tiene(QStringLiteral("usuario"));
    const bool conArchivo = a.tiene(QStringLiteral("contrasena-archivo"));
    bool remota = false;
    try {
        remota = Configuracion::destino().remota();
    } catch (const Fallo &) {
        *codigo = Consola::Bien;
        return {}; // the session reports it
    }
    if (!remota) {
        if (conUsuario || conArchivo)
            return QStringLiteral("--usuario y --contrasena-archivo son para un servidor; este "
                                  "virko.ini no nombra ninguno (TIPOCONEXION/Servidor).");
        *codigo = Consola::Bien;
        return {};
    }
    // Settings that cannot be read leave this empty, which counts as no stored password.
    QString enArchivo;
    try {
        enArchivo = Configuracion::contrasenaEnArchivo();
    } catch (const Fallo &) {
    }
    // The old way, unchanged: virko.ini's user and password, where the PC
    // was not set up for an account (or still holds a password).
    if (!conUsuario && !conArchivo && qEnvironmentVariableIsEmpty(kVariable) &&
        (!enArchivo.isEmpty() || Configuracion::usuarioRecordado().isEmpty())) {
        *codigo = Consola::Bien;
        return {};
    }
    // The option wins over the name in virko.ini, except in a job that uses --usuario for itself,
    // where conUsuario is false.
    const QString usuario = Cuenta::normaliza(conUsuario ? a.valor(QStringLiteral("usuario"))
                                                         : Configuracion::usuarioServidor());
    if (usuario.isEmpty())
        return QStringLiteral("Indique la cuenta del servidor con --usuario NOMBRE.");
    QString contrasena;
    if (conArchivo) {
        QString motivo;
        contrasena = deArchivo(a.valor(QStringLiteral("contrasena-archivo")), &motivo);
        if (!motivo.isEmpty())
            return motivo;
    } else if (!qEnvironmentVariableIsEmpty(kVariable)) {
        contrasena = qEnvironmentVariable(kVariable);
    } else if (const std::optional<QString> t = deTerminal(usuario); t && !t->isEmpty()) {
        contrasena = *t;
    } else {
        return QStringLiteral("Falta la contraseña de la cuenta %1: use --contrasena-archivo "
                              "ARCHIVO (solo legible por usted), la variable VIRKO_CONTRASENA o "
                              "escríbala en la terminal.")
            .arg(usuario);
    }
    // Reached only with both a name and a password, so no half-filled account is set.
    Cuenta::fija({usuario, contrasena});
    *codigo = Consola::Bien;
    return {};
}

} // namespace Ingreso
