#include "store/errorbd.h"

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
} // namespace

ErrorBD::ErrorBD(const QString &mensaje, int sqlcode, const QList<qint64> &gds)
    : std::runtime_error(mensaje.toStdString()), m_mensaje(mensaje), m_sqlcode(sqlcode), m_gds(gds)
{
}

ErrorBD ErrorBD::archivo(const QString &mensaje)
{
    ErrorBD e(mensaje);
    e.m_clase = Clase::Archivo;
    return e;
}

ErrorBD ErrorBD::formato(const QString &mensaje)
{
    ErrorBD e(mensaje);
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
    const int codigo = ErrorBD::sqlcodeDe(error);
    if (codigo != 0 && !texto.contains(QString::number(codigo)))
        texto += QStringLiteral(" (SQLCODE %1)").arg(codigo);
    if (!contexto.isEmpty())
        texto = contexto + QStringLiteral(": ") + texto;
    return texto;
}

ErrorBD::ErrorBD(const QSqlError &error, const QString &contexto)
    : ErrorBD(textoDe(error, contexto), sqlcodeDe(error))
{
}

int ErrorBD::sqlcodeDe(const QSqlError &error)
{
    bool ok = false;
    const int codigo = error.nativeErrorCode().toInt(&ok);
    return ok ? codigo : 0;
}

ErrorBD::Tipo ErrorBD::clasifica(int sqlcode, const QList<qint64> &gds)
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
    switch (sqlcode) {
    case -803:
        return Tipo::Duplicado;
    case -204:
        return Tipo::TablaInexistente;
    case -902:
    case -904:
        return Tipo::Conexion;
    default:
        return Tipo::General;
    }
}

QString ErrorBD::causa(const QString &ruta) const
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

QString recortaParaMensaje(const QString &valor, qsizetype maximo)
{
    if (valor.size() <= maximo)
        return valor;
    return valor.left(maximo - 1) + QStringLiteral("…");
}
