#pragma once
// The calls of the Firebird client library used beside Qt's driver, on the
// driver's own attachment: write transactions with a lock timeout (the
// driver offers none) and statements prepared once and run in them. Only
// .cpp files of the store include this header (it brings ibase.h).

#include "core/platform/fallo.h"

#include <QSqlDatabase>
#include <QString>

#include <ibase.h>

namespace ClienteFb
{

// Resolved from the library the driver uses: a handle is only valid in the
// library instance that made it.
struct Api {
    decltype(&isc_attach_database) une = nullptr;
    decltype(&isc_detach_database) separa = nullptr;
    decltype(&isc_start_transaction) iniciaTx = nullptr;
    decltype(&isc_commit_transaction) confirmaTx = nullptr;
    decltype(&isc_rollback_transaction) deshaceTx = nullptr;
    decltype(&isc_dsql_allocate_statement) reservaSentencia = nullptr;
    decltype(&isc_dsql_prepare) preparaSentencia = nullptr;
    decltype(&isc_dsql_describe_bind) describeParametros = nullptr;
    decltype(&isc_dsql_describe) describeColumnas = nullptr;
    decltype(&isc_dsql_fetch) trae = nullptr;
    decltype(&isc_dsql_execute) ejecutaSentencia = nullptr;
    decltype(&isc_dsql_sql_info) infoSentencia = nullptr;
    decltype(&isc_dsql_free_statement) liberaSentencia = nullptr;
    decltype(&isc_database_info) infoBase = nullptr;
    decltype(&isc_vax_integer) entero = nullptr;
    decltype(&fb_interpret) interpreta = nullptr;
    decltype(&isc_sqlcode) sqlcode = nullptr;
};

// Throws Fallo when the library can't be loaded or lacks a call.
const Api &api();

// The attachment of an open Qt connection (0 when it has none).
isc_db_handle manejador(const QSqlDatabase &db);

// The parameters (or, with `columnas`, the columns) of a prepared
// statement, in a fresh XSQLDA held by the array. Throws Fallo.
QByteArray describe(isc_stmt_handle *sentencia, bool columnas);

// The error of a failed call: Firebird's text, SQLCODE and status numbers.
Fallo error(const ISC_STATUS *estado, const QString &contexto = {});

inline bool fallo(const ISC_STATUS *estado)
{
    return estado[0] == 1 && estado[1] != 0;
}

} // namespace ClienteFb
