/*
 * Writes inside a transaction that waits a limited time for rows locked by others, using
 * statements that stay prepared between runs. A TransaccionEspera starts on construction and is
 * rolled back on destruction unless confirma() succeeded. A SentenciaEspera prepares itself on its
 * first ejecuta() and is reused by later transactions of the same attachment; on a different
 * attachment it drops its old handle and prepares again. Values travel as text, and ejecuta()
 * returns how many rows were changed.
 */
#include "core/firebird/escrituraespera.h"

#include "core/firebird/clientefb.h"

#include <cstring>

static_assert(sizeof(isc_db_handle) == sizeof(unsigned int));

using ClienteFb::Api;
using ClienteFb::api;
using ClienteFb::fallo;

TransaccionEspera::TransaccionEspera(const QSqlDatabase &db, int segundos)
    : m_db(ClienteFb::manejador(db))
{
    if (!m_db)
        throw Fallo(QStringLiteral("La conexión a la base de datos no está abierta."), -902);
    // Zero or negative waits become 1 second, and anything above an hour becomes 3600.
    const int espera = qBound(1, segundos, 3600);
    QByteArray tpb;
    tpb += char(isc_tpb_version3);
    tpb += char(isc_tpb_write);
    tpb += char(isc_tpb_read_committed);
    tpb += char(isc_tpb_rec_version);
    tpb += char(isc_tpb_wait);
    tpb += char(isc_tpb_lock_timeout);
    tpb += char(4); // then the seconds, little-endian
    // Lowest byte first: 300 seconds (hex 012C) is written as 2C 01 00 00.
    for (int i = 0; i < 4; ++i)
        tpb += char((espera >> (8 * i)) & 0xFF);
    ISC_STATUS_ARRAY st{};
    isc_db_handle base = m_db;
    api().iniciaTx(st, &m_tr, 1, &base, static_cast<short>(tpb.size()), tpb.constData());
    if (fallo(st)) {
        m_tr = 0;
        throw ClienteFb::error(st);
    }
}

TransaccionEspera::~TransaccionEspera()
{
    deshace();
}

void TransaccionEspera::confirma()
{
    ISC_STATUS_ARRAY st{};
    api().confirmaTx(st, &m_tr);
    if (fallo(st)) {
        // A failed commit leaves the transaction open, so it is rolled back here before the error
        // is passed on.
        const Fallo e = ClienteFb::error(st);
        deshace();
        throw e;
    }
    // With the handle cleared, the destructor's rollback does nothing after a successful commit.
    m_tr = 0;
}

void TransaccionEspera::deshace() noexcept
{
    if (!m_tr)
        return;
    ISC_STATUS_ARRAY st{};
    api().deshaceTx(st, &m_tr);
    // A dead attachment can't roll back; the server does it when it notices.
    m_tr = 0;
}

SentenciaEspera::SentenciaEspera(QString texto) : m_texto(std::move(texto)) {}

SentenciaEspera::~SentenciaEspera()
{
    libera();
}

void SentenciaEspera::libera()
{
    if (!m_stmt)
        return;
    ISC_STATUS_ARRAY st{};
    isc_stmt_handle h = m_stmt;
    api().liberaSentencia(st, &h, DSQL_drop);
    olvida();
}

// Forgets the handle without calling the server. That is what a statement of a closed attachment
// needs, since its handle no longer means anything on the new one; libera() is for a statement
// whose attachment still lives.
void SentenciaEspera::olvida()
{
    m_stmt = 0;
    m_db = 0;
    m_xsqlda.clear();
}

static XSQLDA *descripcion(QByteArray &memoria)
{
    return reinterpret_cast<XSQLDA *>(memoria.data());
}

void SentenciaEspera::prepara(TransaccionEspera &t)
{
    const Api &a = api();
    ISC_STATUS_ARRAY st{};
    isc_db_handle base = t.base();
    isc_stmt_handle h = 0;
    a.reservaSentencia(st, &base, &h);
    if (fallo(st))
        throw ClienteFb::error(st);
    const QByteArray sql = m_texto.toUtf8();
    a.preparaSentencia(st, t.transaccion(), &h, 0, sql.constData(), SQL_DIALECT_V6, nullptr);
    if (fallo(st)) {
        const Fallo e = ClienteFb::error(st);
        ISC_STATUS_ARRAY st2{};
        a.liberaSentencia(st2, &h, DSQL_drop);
        throw e;
    }
    try {
        m_xsqlda = ClienteFb::describe(&h, false);
    } catch (const Fallo &) {
        ISC_STATUS_ARRAY st2{};
        a.liberaSentencia(st2, &h, DSQL_drop);
        throw;
    }
    const int parametros = descripcion(m_xsqlda)->sqld;
    m_datos = QList<QByteArray>(parametros);
    m_nulos = QList<short>(parametros, 0);
    // The handle is stored only once every step has succeeded. After a failure m_stmt is still 0,
    // the local handle has been dropped, and the next ejecuta() prepares afresh.
    m_stmt = h;
    m_db = t.base();
}

int SentenciaEspera::ejecuta(TransaccionEspera &t, const QStringList &valores)
{
    // Prepared on another attachment (the connection was opened again).
    if (m_stmt && m_db != t.base())
        olvida();
    if (!m_stmt)
        prepara(t);
    XSQLDA *d = descripcion(m_xsqlda);
    if (valores.size() != d->sqld)
        throw Fallo(QStringLiteral("La sentencia espera %1 valores y recibió %2.")
                          .arg(d->sqld)
                          .arg(valores.size()));
    for (int i = 0; i < d->sqld; ++i) {
        XSQLVAR &v = d->sqlvar[i];
        m_datos[i] = valores.at(i).toUtf8();
        // Taken before the filler byte goes in, so an empty text is sent with length 0.
        const qsizetype largo = m_datos[i].size();
        if (m_datos[i].isEmpty())
            m_datos[i] = QByteArray(1, '\0'); // a valid pointer for an empty text
        // Read from the QString itself: a null string writes NULL, while "" writes an empty text.
        m_nulos[i] = valores.at(i).isNull() ? -1 : 0;
        v.sqltype = SQL_TEXT | 1;
        v.sqllen = static_cast<short>(largo);
        v.sqldata = m_datos[i].data();
        v.sqlind = &m_nulos[i];
    }
    const Api &a = api();
    ISC_STATUS_ARRAY st{};
    isc_stmt_handle h = m_stmt;
    a.ejecutaSentencia(st, t.transaccion(), &h, SQLDA_VERSION1, d);
    if (fallo(st))
        throw ClienteFb::error(st);
    // Asks the server how many rows the statement just touched, by kind of operation.
    char item = isc_info_sql_records;
    char res[64] = {};
    a.infoSentencia(st, &h, 1, &item, sizeof res, res);
    if (fallo(st))
        throw ClienteFb::error(st);
    if (res[0] != isc_info_sql_records)
        return 0;
    int total = 0;
    // Skips the item code and its two-byte length. Each entry that follows is a code byte, a
    // two-byte length and the number: for an update of 3 rows the code is at offset 3, the length
    // (4) at 4 and the value 3 at 6, so the next entry starts at 10.
    const char *p = res + 3;
    while (p < res + sizeof res - 2 && *p != isc_info_end) {
        const char codigo = *p++;
        const short largo = static_cast<short>(a.entero(p, 2));
        p += 2;
        const ISC_LONG n = a.entero(p, largo);
        p += largo;
        // Rows merely selected are reported too but not added; a statement that both inserts and
        // updates returns the sum.
        if (codigo == isc_info_req_update_count || codigo == isc_info_req_delete_count ||
            codigo == isc_info_req_insert_count)
            total += static_cast<int>(n);
    }
    return total;
}
