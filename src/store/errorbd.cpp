#include "store/errorbd.h"

ErrorBD::ErrorBD(const QString &mensaje, int sqlcode)
    : std::runtime_error(mensaje.toStdString()), m_mensaje(mensaje), m_sqlcode(sqlcode)
{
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

ErrorBD::Tipo ErrorBD::clasifica(int sqlcode)
{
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
