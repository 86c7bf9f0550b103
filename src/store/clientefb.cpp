/*
 * Reaches the Firebird client library directly, beside Qt's driver. The first api() call loads the
 * library and fills a table of function pointers that later calls reuse. manejador takes the
 * native connection handle out of an open QSqlDatabase, and error turns a Firebird status vector
 * into an ErrorBD with its text, SQLCODE and status numbers.
 */
#include "store/clientefb.h"

#include "store/firebird.h"

#include <QLibrary>
#include <QSqlDriver>
#include <QVariant>

namespace ClienteFb
{

namespace
{
template <typename F> void resuelve(QLibrary &biblioteca, F &funcion, const char *nombre)
{
    funcion = reinterpret_cast<F>(biblioteca.resolve(nombre));
    if (!funcion)
        throw ErrorBD(
            QStringLiteral("La biblioteca cliente de Firebird está incompleta (falta %1).")
                .arg(QLatin1StringView(nombre)));
}

Api cargaApi()
{
    const QString local = Firebird::bibliotecaLocal();
#ifdef Q_OS_WIN
    static QLibrary biblioteca(local.isEmpty() ? QStringLiteral("fbclient.dll") : local);
#else
    static QLibrary biblioteca(local.isEmpty() ? QStringLiteral("libfbclient.so.2") : local);
#endif
    if (!biblioteca.load())
        throw ErrorBD(QStringLiteral("No se encontró la biblioteca cliente de Firebird: %1")
                          .arg(biblioteca.errorString()));
    Api a;
    resuelve(biblioteca, a.iniciaTx, "isc_start_transaction");
    resuelve(biblioteca, a.confirmaTx, "isc_commit_transaction");
    resuelve(biblioteca, a.deshaceTx, "isc_rollback_transaction");
    resuelve(biblioteca, a.reservaSentencia, "isc_dsql_allocate_statement");
    resuelve(biblioteca, a.preparaSentencia, "isc_dsql_prepare");
    resuelve(biblioteca, a.describeParametros, "isc_dsql_describe_bind");
    resuelve(biblioteca, a.describeColumnas, "isc_dsql_describe");
    resuelve(biblioteca, a.trae, "isc_dsql_fetch");
    resuelve(biblioteca, a.ejecutaSentencia, "isc_dsql_execute");
    resuelve(biblioteca, a.infoSentencia, "isc_dsql_sql_info");
    resuelve(biblioteca, a.liberaSentencia, "isc_dsql_free_statement");
    resuelve(biblioteca, a.infoBase, "isc_database_info");
    resuelve(biblioteca, a.entero, "isc_vax_integer");
    resuelve(biblioteca, a.interpreta, "fb_interpret");
    resuelve(biblioteca, a.sqlcode, "isc_sqlcode");
    return a;
}
} // namespace

const Api &api()
{
    // A throw in cargaApi leaves this static uninitialised, so the next call tries the load again.
    static const Api a = cargaApi();
    return a;
}

isc_db_handle manejador(const QSqlDatabase &db)
{
    if (!db.isOpen() || !db.driver())
        return 0;
    const QVariant v = db.driver()->handle();
    // The exact type is checked because the cast below reads the variant's raw storage; a handle
    // of another type gives 0, as a closed connection does.
    if (!v.isValid() || v.metaType() != QMetaType::fromType<isc_db_handle>())
        return 0;
    return *static_cast<const isc_db_handle *>(v.constData());
}

ErrorBD error(const ISC_STATUS *estado, const QString &contexto)
{
    const Api &a = api();
    QList<qint64> gds;
    for (int i = 0; i < ISC_STATUS_LENGTH && estado[i] != isc_arg_end;) {
        const ISC_STATUS tipo = estado[i];
        if (tipo == isc_arg_warning)
            break;
        if (tipo == isc_arg_gds)
            gds << estado[i + 1];
        // Entries take two slots, type and value, but isc_arg_cstring takes three: type, length
        // and pointer. {isc_arg_gds, 335544344, isc_arg_string, p, isc_arg_end} moves i through 0,
        // 2 and 4 and collects one code.
        i += tipo == isc_arg_cstring ? 3 : 2;
    }
    QString texto;
    char linea[512];
    const ISC_STATUS *p = estado;
    // fb_interpret moves p on to the next message and returns 0 when none is left.
    while (a.interpreta(linea, sizeof linea, &p) > 0) {
        if (!texto.isEmpty())
            texto += QLatin1Char(' ');
        texto += QString::fromUtf8(linea);
    }
    const int codigo = static_cast<int>(a.sqlcode(estado));
    if (codigo != 0 && !texto.contains(QString::number(codigo)))
        texto += QStringLiteral(" (SQLCODE %1)").arg(codigo);
    // No separator is added here, so contexto must bring its own, such as ": ".
    return ErrorBD(contexto + texto, codigo, gds);
}

} // namespace ClienteFb
