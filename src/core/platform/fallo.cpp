#include "core/platform/fallo.h"

#include <QDir>

namespace
{
// Status numbers of Firebird (iberror.h).
constexpr qint64 kYaAbierta = 335545107;       // isc_already_opened
constexpr qint64 kTransliteracion = 335544565; // isc_transliteration_failed
// A file that is not a database, or a damaged one.
constexpr qint64 kNoEsBase[] = {
    335544323, // isc_bad_db_format
    335544335, // isc_db_corrupt
    335544405, // isc_badpage
    335544649, // isc_bad_checksum
};
// An I/O error (isc_io_error) of a read: one that failed (isc_io_read_err)
// or came short of a whole page (isc_random, "File size is less than
// expected": an empty or cut file).
constexpr qint64 kErrorES = 335544344;
constexpr qint64 kLecturaFallida = 335544736;
constexpr qint64 kLecturaCorta = 335544382;
constexpr qint64 kUsuario = 335544472;         // isc_login
constexpr qint64 kRedInaccesible = 335544721;  // isc_network_error
constexpr qint64 kSinConexion = 335544722;     // isc_net_connect_err
constexpr qint64 kLecturaRed = 335544726;      // isc_net_read_err
constexpr qint64 kEscrituraRed = 335544727;    // isc_net_write_err
constexpr qint64 kConexionPerdida = 335544741; // isc_lost_db_connection
constexpr qint64 kCerrada = 335544856;         // isc_att_shutdown
constexpr qint64 kConflicto = 335544451;       // isc_update_conflict
} // namespace

Fallo::Fallo(const QString &mensaje, int sqlcode, const QList<qint64> &gds)
    : std::runtime_error(mensaje.toStdString()), m_mensaje(mensaje), m_sqlcode(sqlcode), m_gds(gds)
{
}

Fallo Fallo::archivo(const QString &mensaje)
{
    Fallo e(mensaje);
    e.m_clase = Clase::Archivo;
    return e;
}

Fallo Fallo::formato(const QString &mensaje)
{
    Fallo e(mensaje);
    e.m_clase = Clase::Formato;
    return e;
}

static QString textoDe(const QSqlError &error, const QString &contexto)
{
    // The SQLCODE travels in the text as Firebird prints it, so that a
    // message shown to the user still names the code ("-803").
    QString texto = error.databaseText().trimmed();
    if (texto.isEmpty())
        texto = error.driverText().trimmed();
    const int codigo = Fallo::sqlcodeDe(error);
    if (codigo != 0 && !texto.contains(QString::number(codigo)))
        texto += QStringLiteral(" (SQLCODE %1)").arg(codigo);
    if (!contexto.isEmpty())
        texto = contexto + QStringLiteral(": ") + texto;
    return texto;
}

Fallo::Fallo(const QSqlError &error, const QString &contexto)
    : Fallo(textoDe(error, contexto), sqlcodeDe(error))
{
}

int Fallo::sqlcodeDe(const QSqlError &error)
{
    bool ok = false;
    const int codigo = error.nativeErrorCode().toInt(&ok);
    return ok ? codigo : 0;
}

Fallo::Tipo Fallo::clasifica(int sqlcode, const QList<qint64> &gds)
{
    // "I/O error during lock" (335544344) alone is also the error of a file
    // that can't be opened at all; the engine adds 335545107 when the cause
    // is another engine holding the file.
    if (gds.contains(kYaAbierta))
        return Tipo::EnUso;
    if (gds.contains(kTransliteracion))
        return Tipo::Transliteracion;
    for (const qint64 codigo : kNoEsBase)
        if (gds.contains(codigo))
            return Tipo::NoEsBase;
    if (gds.contains(kErrorES) && (gds.contains(kLecturaFallida) || gds.contains(kLecturaCorta)))
        return Tipo::NoEsBase;
    if (gds.contains(kUsuario))
        return Tipo::Contrasena;
    for (const qint64 codigo : {kLecturaRed, kEscrituraRed, kConexionPerdida, kCerrada})
        if (gds.contains(codigo))
            return Tipo::ConexionPerdida;
    if (gds.contains(kRedInaccesible) || gds.contains(kSinConexion))
        return Tipo::SinServidor;
    if (gds.contains(kConflicto))
        return Tipo::Conflicto;
    switch (sqlcode) {
    case -803:
        return Tipo::Duplicado;
    case -204:
        return Tipo::TablaInexistente;
    case -913:
        return Tipo::Conflicto;
    case -902:
    case -904:
        return Tipo::Conexion;
    default:
        return Tipo::General;
    }
}

QString Fallo::causa(const QString &ruta) const
{
    const QString archivo = QDir::toNativeSeparators(ruta);
    switch (tipo()) {
    case Tipo::EnUso:
        return QStringLiteral("La base de datos \"%1\" está en uso por otro programa o por otra "
                              "copia de VIRKO. Ciérrelo y vuelva a intentarlo.")
            .arg(archivo);
    case Tipo::Transliteracion:
        return QStringLiteral("La ruta \"%1\" tiene caracteres que no se pueden convertir con el "
                              "idioma del sistema. Inicie VIRKO con un idioma UTF-8 (por ejemplo "
                              "LANG=es_MX.UTF-8).")
            .arg(archivo);
    default:
        return {};
    }
}

QString Fallo::causaRemota(const QString &host, int puerto, const QString &ruta) const
{
    switch (tipo()) {
    case Tipo::Contrasena:
        return QStringLiteral(
                   "El servidor %1 rechazó el usuario o la contraseña de la base de datos. "
                   "Revise BASEDATOS/Usuario y BASEDATOS/Contrasena en virko.ini.")
            .arg(host);
    case Tipo::SinServidor:
        return QStringLiteral("No hay un servidor de base de datos escuchando en %1, puerto %2. "
                              "Revise que la PC servidora esté encendida y en la red, y que su "
                              "servidor Firebird esté iniciado.")
            .arg(host)
            .arg(puerto);
    case Tipo::EnUso:
        return QStringLiteral("El servidor %1 no puede abrir la base \"%2\": la tiene abierta "
                              "directamente otro programa en la PC servidora (¿VIRKO sin conexión "
                              "de red?). Ciérrelo allá y vuelva a intentarlo.")
            .arg(host, ruta);
    case Tipo::ConexionPerdida:
        return QStringLiteral("Se perdió la conexión con el servidor %1 mientras se conectaba. "
                              "Vuelva a intentarlo.")
            .arg(host);
    default:
        if (m_gds.contains(335544344) || m_gds.contains(335544734))
            return QStringLiteral("El servidor %1 no encontró la base \"%2\" (revise "
                                  "TIPOCONEXION/RutaBD en virko.ini).")
                .arg(host, ruta);
        return {};
    }
}

QString recortaParaMensaje(const QString &valor, qsizetype maximo)
{
    if (valor.size() <= maximo)
        return valor;
    return valor.left(maximo - 1) + QStringLiteral("…");
}
