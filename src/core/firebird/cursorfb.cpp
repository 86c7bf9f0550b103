/*
 * Runs one query through the client library's own calls and hands out each row straight from the
 * fetch buffers. The constructor does all the setup: it starts the transaction, prepares the
 * statement, binds the parameters, gives each result column a buffer and executes. Each
 * siguiente() then overwrites those same buffers, which the column readers interpret by the
 * described SQL type. Statement and transaction are released at the last row, on an error or on
 * destruction, whichever comes first.
 */
#include "core/firebird/cursorfb.h"

#include "core/firebird/clientefb.h"

using ClienteFb::api;
using ClienteFb::fallo;

struct CursorFb::Datos {
    isc_tr_handle tr = 0;
    isc_stmt_handle stmt = 0;
    QByteArray entrada, salida; // the XSQLDAs
    QList<QByteArray> valores, buffers;
    QList<short> nulosEntrada, nulos;

    XSQLDA *da(QByteArray &m) { return reinterpret_cast<XSQLDA *>(m.data()); }
    const XSQLVAR &var(int i) const
    {
        return reinterpret_cast<const XSQLDA *>(salida.constData())->sqlvar[i];
    }

    // Zeroing both handles makes a repeated call harmless, which matters because the destructor
    // calls it again after siguiente() has already closed the cursor. The statement goes before
    // the transaction it ran in.
    void cierra() noexcept
    {
        ISC_STATUS_ARRAY st{};
        if (stmt)
            api().liberaSentencia(st, &stmt, DSQL_drop);
        stmt = 0;
        // Nothing was written: a dead attachment's transaction ends with it.
        if (tr)
            api().deshaceTx(st, &tr);
        tr = 0;
    }
};

CursorFb::CursorFb(const QSqlDatabase &db, const QString &sql, const QList<QByteArray> &valores)
    : d(std::make_unique<Datos>())
{
    isc_db_handle base = ClienteFb::manejador(db);
    if (!base)
        throw Fallo(QStringLiteral("La conexión a la base de datos no está abierta."), -902);
    const ClienteFb::Api &a = api();
    try {
        // Read committed with record versions: a row another transaction is changing is read in
        // its last committed version, so a long read isn't held up by writers.
        const char tpb[] = {isc_tpb_version3, isc_tpb_read, isc_tpb_read_committed,
                            isc_tpb_rec_version, isc_tpb_wait};
        ISC_STATUS_ARRAY st{};
        a.iniciaTx(st, &d->tr, 1, &base, short(sizeof tpb), tpb);
        if (fallo(st)) {
            // The catch block below calls cierra(), which must find no transaction to roll back
            // when none was started.
            d->tr = 0;
            throw ClienteFb::error(st);
        }
        a.reservaSentencia(st, &base, &d->stmt);
        if (fallo(st))
            throw ClienteFb::error(st);
        const QByteArray texto = sql.toUtf8();
        a.preparaSentencia(st, &d->tr, &d->stmt, 0, texto.constData(), SQL_DIALECT_V6, nullptr);
        if (fallo(st))
            throw ClienteFb::error(st);

        d->entrada = ClienteFb::describe(&d->stmt, false);
        XSQLDA *in = d->da(d->entrada);
        if (in->sqld != valores.size())
            throw Fallo(QStringLiteral("La sentencia espera %1 valores y recibió %2.")
                              .arg(in->sqld)
                              .arg(valores.size()));
        d->valores = valores;
        d->nulosEntrada = QList<short>(in->sqld, 0);
        for (int i = 0; i < in->sqld; ++i) {
            XSQLVAR &v = in->sqlvar[i];
            QByteArray &x = d->valores[i];
            // Must be read before the next step replaces an empty array with one byte, which would
            // no longer be null. A null QByteArray goes as NULL, an empty one as empty text.
            d->nulosEntrada[i] = x.isNull() ? -1 : 0;
            if (x.isEmpty())
                x = QByteArray(1, '\0'); // a valid pointer for an empty text
            // Overrides the described type: every parameter is sent as text, and the low bit marks
            // it nullable so that the indicator counts.
            v.sqltype = SQL_TEXT | 1;
            // Measured on the caller's value, not on x, whose filler byte would turn an empty text
            // into one of length 1.
            v.sqllen = short(valores.at(i).size());
            v.sqldata = x.data();
            v.sqlind = &d->nulosEntrada[i];
        }

        d->salida = ClienteFb::describe(&d->stmt, true);
        XSQLDA *out = d->da(d->salida);
        d->buffers = QList<QByteArray>(out->sqld);
        d->nulos = QList<short>(out->sqld, 0);
        for (int i = 0; i < out->sqld; ++i) {
            XSQLVAR &v = out->sqlvar[i];
            int largo = 0;
            // The low bit only says whether the column may be NULL, so it is masked off to compare
            // the type.
            switch (v.sqltype & ~1) {
            case SQL_TEXT:
                largo = v.sqllen;
                break;
            case SQL_VARYING:
                // A VARCHAR arrives with a two-byte length in front of its text: a declared 40
                // bytes need a buffer of 42.
                largo = v.sqllen + 2;
                break;
            case SQL_TIMESTAMP:
                largo = int(sizeof(ISC_TIMESTAMP));
                break;
            default:
                throw Fallo(QStringLiteral("La columna %1 de la consulta no es de texto ni "
                                             "de fecha y hora.")
                                  .arg(i + 1));
            }
            d->buffers[i] = QByteArray(qMax(largo, 1), '\0');
            // The library keeps these raw addresses for every fetch, so neither list may be
            // resized or reassigned while the cursor is open.
            v.sqldata = d->buffers[i].data();
            v.sqlind = &d->nulos[i];
        }

        a.ejecutaSentencia(st, &d->tr, &d->stmt, SQLDA_VERSION1, in);
        if (fallo(st))
            throw ClienteFb::error(st);
    } catch (...) {
        d->cierra();
        throw;
    }
}

CursorFb::~CursorFb()
{
    d->cierra();
}

bool CursorFb::siguiente()
{
    if (!d->stmt)
        return false;
    ISC_STATUS_ARRAY st{};
    const ISC_STATUS r = api().trae(st, &d->stmt, SQLDA_VERSION1, d->da(d->salida));
    // 100 is the fetch's code for no more rows. Closing here ends the transaction early, and later
    // calls return false because the statement handle is 0.
    if (r == 100) {
        d->cierra();
        return false;
    }
    if (fallo(st)) {
        const Fallo e = ClienteFb::error(st);
        d->cierra();
        throw e;
    }
    return true;
}

int CursorFb::columnas() const
{
    return int(d->buffers.size());
}

bool CursorFb::nulo(int columna) const
{
    // The indicator is meaningful only for a column described as nullable; the others are never
    // NULL.
    return (d->var(columna).sqltype & 1) && d->nulos.at(columna) < 0;
}

QByteArrayView CursorFb::bytes(int columna) const
{
    if (nulo(columna))
        return {};
    const XSQLVAR &v = d->var(columna);
    const char *p = v.sqldata;
    if ((v.sqltype & ~1) == SQL_VARYING) {
        const auto largo = *reinterpret_cast<const unsigned short *>(p);
        // Skips the length prefix and caps the length at the declared size, so the view can't run
        // past the buffer.
        return QByteArrayView(p + 2, qMin<int>(largo, v.sqllen));
    }
    if ((v.sqltype & ~1) == SQL_TEXT)
        return QByteArrayView(p, v.sqllen);
    return {};
}

QDateTime CursorFb::fechaHora(int columna) const
{
    const XSQLVAR &v = d->var(columna);
    if (nulo(columna) || (v.sqltype & ~1) != SQL_TIMESTAMP)
        return {};
    const auto *ts = reinterpret_cast<const ISC_TIMESTAMP *>(v.sqldata);
    // Firebird counts days from 17 November 1858 and time in ten-thousandths of a second. Day 1 is
    // 18 November, and noon is 432,000,000 units, which divided by 10 gives 43,200,000
    // milliseconds.
    static const QDate base(1858, 11, 17);
    return QDateTime(base.addDays(ts->timestamp_date),
                     QTime(0, 0).addMSecs(int(ts->timestamp_time / 10)));
}
