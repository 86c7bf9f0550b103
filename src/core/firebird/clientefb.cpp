/*
 * Loads the client library's entry points into one table and builds the helpers on it: taking the
 * raw attachment out of a Qt connection, describing a prepared statement, and turning a status
 * vector into a Fallo. Both describe and error go through api(), so either can also throw because
 * the library could not be loaded.
 */
#include "core/firebird/clientefb.h"

#include "core/firebird/estadofb.h"
#include "core/firebird/firebird.h"

#include <QLibrary>
#include <QSqlDriver>
#include <QVariant>

namespace ClienteFb
{

namespace
{
// F is deduced from the Api field, so the cast takes the signature that ibase.h declares for that
// call.
template <typename F> void resuelve(QLibrary &biblioteca, F &funcion, const char *nombre)
{
    funcion = reinterpret_cast<F>(biblioteca.resolve(nombre));
    if (!funcion)
        throw Fallo(
            QStringLiteral("La biblioteca cliente de Firebird está incompleta (falta %1).")
                .arg(QLatin1StringView(nombre)));
}

Api cargaApi()
{
    QLibrary &biblioteca = Firebird::bibliotecaCliente();
    Api a;
    resuelve(biblioteca, a.une, "isc_attach_database");
    resuelve(biblioteca, a.separa, "isc_detach_database");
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
    // Initialised once, even with several threads; if cargaApi throws, the next call tries again.
    static const Api a = cargaApi();
    return a;
}

isc_db_handle manejador(const QSqlDatabase &db)
{
    if (!db.isOpen() || !db.driver())
        return 0;
    const QVariant v = db.driver()->handle();
    // The cast below reads raw memory, so the type must match exactly. The handle returned is a
    // copy and the driver still owns the attachment.
    if (!v.isValid() || v.metaType() != QMetaType::fromType<isc_db_handle>())
        return 0;
    return *static_cast<const isc_db_handle *>(v.constData());
}

QByteArray describe(isc_stmt_handle *sentencia, bool columnas)
{
    // A guess of one, grown once to what the statement has.
    short n = 1;
    QByteArray m;
    // With 5 columns, the first pass has room for 1 and reports sqld 5; the second allocates 5 and
    // stops. With none, sqld is 0 and sqln stays 1, so count by sqld.
    for (int vuelta = 0; vuelta < 2; ++vuelta) {
        // Zero filling leaves the data and indicator pointers null for the caller to set.
        m = QByteArray(XSQLDA_LENGTH(n), '\0');
        auto *x = reinterpret_cast<XSQLDA *>(m.data());
        x->version = SQLDA_VERSION1;
        x->sqln = n;
        ISC_STATUS_ARRAY st{};
        if (columnas)
            api().describeColumnas(st, sentencia, SQLDA_VERSION1, x);
        else
            api().describeParametros(st, sentencia, SQLDA_VERSION1, x);
        if (fallo(st))
            throw error(st);
        if (x->sqld <= x->sqln)
            break;
        n = x->sqld;
    }
    return m;
}

Fallo error(const ISC_STATUS *estado, const QString &contexto)
{
    const Api &a = api();
    const EstadoFb::Lectura l = EstadoFb::lee(estado, a.interpreta);
    QString texto = l.texto;
    const int codigo = static_cast<int>(a.sqlcode(estado));
    // A code of -902 adds " (SQLCODE -902)" unless the text already contains "-902".
    if (codigo != 0 && !texto.contains(QString::number(codigo)))
        texto += QStringLiteral(" (SQLCODE %1)").arg(codigo);
    return Fallo(contexto + texto, codigo, l.gds);
}

} // namespace ClienteFb
