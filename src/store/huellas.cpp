/*
 * Takes fingerprints of table rows so that a live database and a copy can be compared without
 * holding the rows in memory. Conexion attaches through the client library, Instantanea opens a
 * read-only snapshot on that attachment, and Consulta runs a query inside it. The result maps each
 * row's key to its record version and, when read in full, to a digest of its contents. compara and
 * difiere then work on those maps alone, with no database access. An Instantanea points at its
 * Conexion's handle, so the Conexion must outlive it.
 */
#include "store/huellas.h"

#include "store/clientefb.h"
#include "store/firebird.h"
#include "store/tabla.h"

#include <QCryptographicHash>
#include <QFile>
#include <QLibrary>
#include <QSet>

#include <algorithm>

using ClienteFb::fallo;

namespace Huellas
{

namespace
{

// decltype takes the signatures from ibase.h, so the casts from resolve() follow the header in
// use.
struct ApiConexion {
    decltype(&isc_attach_database) une = nullptr;
    decltype(&isc_detach_database) separa = nullptr;
};

// The library's own attach, not the one the executable exports for the
// driver (see conexion.cpp).
const ApiConexion &apiConexion()
{
    // Initialised on first use. If the lambda throws, the static stays unset and the next call
    // tries again.
    static const ApiConexion a = [] {
        // The path must already be settled here, which is why Conexion calls Firebird::prepara()
        // before its first attach.
        const QString local = Firebird::bibliotecaLocal();
#ifdef Q_OS_WIN
        static QLibrary biblioteca(local.isEmpty() ? QStringLiteral("fbclient.dll") : local);
#else
        static QLibrary biblioteca(local.isEmpty() ? QStringLiteral("libfbclient.so.2") : local);
#endif
        if (!biblioteca.load())
            throw ErrorBD(QStringLiteral("No se encontró la biblioteca cliente de Firebird: %1")
                              .arg(biblioteca.errorString()));
        ApiConexion r;
        r.une = reinterpret_cast<decltype(r.une)>(biblioteca.resolve("isc_attach_database"));
        r.separa = reinterpret_cast<decltype(r.separa)>(biblioteca.resolve("isc_detach_database"));
        if (!r.une || !r.separa)
            throw ErrorBD(QStringLiteral("La biblioteca cliente de Firebird está incompleta."));
        return r;
    }();
    return a;
}

// Appends one parameter as tag, length byte and value, so "ANA" adds the tag, 3 and three letters.
// The length has a single byte, hence the cut at 255.
void agrega(QByteArray &dpb, char clave, const QByteArray &valor)
{
    dpb.append(clave);
    dpb.append(char(qMin<qsizetype>(valor.size(), 255)));
    dpb.append(valor.left(255));
}

// One statement run in a transaction, with a buffer per column.
class Consulta
{
public:
    // Allocates, prepares, describes the output, binds a buffer per column and executes, in that
    // order: the buffers cannot be sized before the statement is described. Rows are then fetched
    // with siguiente().
    Consulta(isc_db_handle *base, isc_tr_handle *tr, const QString &sql) : m_tr(tr)
    {
        const ClienteFb::Api &a = ClienteFb::api();
        ISC_STATUS_ARRAY st{};
        a.reservaSentencia(st, base, &m_sentencia);
        if (fallo(st))
            throw ClienteFb::error(st);
        const QByteArray texto = sql.toUtf8();
        a.preparaSentencia(st, m_tr, &m_sentencia, 0, texto.constData(), SQL_DIALECT_V6, nullptr);
        if (fallo(st))
            throw ClienteFb::error(st);
        m_salida = ClienteFb::describe(&m_sentencia, true);
        XSQLDA *da = salida();
        // Both lists get their final size before the loop because the XSQLDA keeps raw pointers
        // into them. Resizing either one later would leave those pointers dangling.
        m_buffers.resize(da->sqld);
        m_nulos = QList<short>(da->sqld, 0);
        for (int i = 0; i < da->sqld; ++i) {
            XSQLVAR &v = da->sqlvar[i];
            int largo = 0;
            // The low bit of sqltype says whether the column may be null, so it is masked off to
            // get the type.
            switch (v.sqltype & ~1) {
            case SQL_VARYING:
                // A VARCHAR arrives with a two-byte length in front: an sqllen of 20 needs 22
                // bytes.
                largo = v.sqllen + 2;
                break;
            case SQL_TEXT:
            case SQL_SHORT:
            case SQL_LONG:
            case SQL_INT64:
            case SQL_FLOAT:
            case SQL_DOUBLE:
            case SQL_TIMESTAMP:
            case SQL_TYPE_DATE:
            case SQL_TYPE_TIME:
            case SQL_BOOLEAN:
                largo = v.sqllen;
                break;
            // Refused rather than hashed wrongly; a blob, for one, would deliver its id instead of
            // its contents.
            default:
                throw ErrorBD(QStringLiteral("La columna %1 no es de un tipo que se pueda "
                                             "comparar.")
                                  .arg(QString::fromUtf8(v.sqlname, v.sqlname_length)));
            }
            m_buffers[i] = QByteArray(qMax(largo, 1), '\0');
            v.sqldata = m_buffers[i].data();
            v.sqlind = &m_nulos[i];
        }
        a.ejecutaSentencia(st, m_tr, &m_sentencia, SQLDA_VERSION1, nullptr);
        if (fallo(st))
            throw ClienteFb::error(st);
    }
    ~Consulta()
    {
        ISC_STATUS_ARRAY st{};
        if (m_sentencia)
            ClienteFb::api().liberaSentencia(st, &m_sentencia, DSQL_drop);
    }
    Consulta(const Consulta &) = delete;
    Consulta &operator=(const Consulta &) = delete;

    // Fetches into the same buffers again, so views obtained from bytes() hold until the next call
    // and must be copied to be kept.
    bool siguiente()
    {
        ISC_STATUS_ARRAY st{};
        const ISC_STATUS r = ClienteFb::api().trae(st, &m_sentencia, SQLDA_VERSION1, salida());
        // 100 is the end of the rows, not an error, so it is tested before the status vector.
        if (r == 100)
            return false;
        if (fallo(st))
            throw ClienteFb::error(st);
        return true;
    }

    int columnas() const { return int(m_buffers.size()); }
    // Matches the alias, which equals the column name when the query gives none. The comparison is
    // case-sensitive, and -1 means no such column.
    int columna(const char *nombre) const
    {
        const XSQLDA *da = reinterpret_cast<const XSQLDA *>(m_salida.constData());
        for (int i = 0; i < da->sqld; ++i)
            if (QByteArrayView(da->sqlvar[i].aliasname, da->sqlvar[i].aliasname_length) ==
                QByteArrayView(nombre))
                return i;
        return -1;
    }
    bool nulo(int i) const
    {
        const XSQLVAR &v = var(i);
        // The indicator has meaning just for nullable columns, where a negative value is NULL.
        return (v.sqltype & 1) && m_nulos.at(i) < 0;
    }
    // The value's bytes as fetched (a VARCHAR without its padding).
    QByteArrayView bytes(int i) const
    {
        const XSQLVAR &v = var(i);
        if ((v.sqltype & ~1) == SQL_VARYING) {
            const auto n = *reinterpret_cast<const unsigned short *>(v.sqldata);
            // Skips the length prefix and never reads past the declared size, even if the prefix
            // says more.
            return QByteArrayView(v.sqldata + 2, qMin<int>(n, v.sqllen));
        }
        return QByteArrayView(v.sqldata, v.sqllen);
    }
    // Reads the buffer by its declared integer width. Other types give 0, and NULL is not checked,
    // so callers use it on columns that hold integers.
    qint64 entero(int i) const
    {
        const XSQLVAR &v = var(i);
        switch (v.sqltype & ~1) {
        case SQL_SHORT:
            return *reinterpret_cast<const short *>(v.sqldata);
        case SQL_LONG:
            return *reinterpret_cast<const ISC_LONG *>(v.sqldata);
        case SQL_INT64:
            return *reinterpret_cast<const ISC_INT64 *>(v.sqldata);
        default:
            return 0;
        }
    }

private:
    XSQLDA *salida() { return reinterpret_cast<XSQLDA *>(m_salida.data()); }
    const XSQLVAR &var(int i) const
    {
        return reinterpret_cast<const XSQLDA *>(m_salida.constData())->sqlvar[i];
    }

    // Belongs to the caller, who must end the transaction after this object is gone.
    isc_tr_handle *m_tr;
    isc_stmt_handle m_sentencia = 0;
    QByteArray m_salida;
    QList<QByteArray> m_buffers;
    QList<short> m_nulos;
};

// With instantanea the transaction keeps one fixed view of the database until it ends; without it,
// each statement sees what is committed by then. Both are read-only and do not wait for locks.
void iniciaTransaccion(isc_db_handle *base, isc_tr_handle *tr, bool instantanea)
{
    const char concurrencia[] = {isc_tpb_version3, isc_tpb_read, isc_tpb_concurrency,
                                 isc_tpb_nowait};
    const char confirmada[] = {isc_tpb_version3, isc_tpb_read, isc_tpb_read_committed,
                               isc_tpb_rec_version, isc_tpb_nowait};
    ISC_STATUS_ARRAY st{};
    if (instantanea)
        ClienteFb::api().iniciaTx(st, tr, 1, base, short(sizeof concurrencia), concurrencia);
    else
        ClienteFb::api().iniciaTx(st, tr, 1, base, short(sizeof confirmada), confirmada);
    if (fallo(st)) {
        *tr = 0;
        throw ClienteFb::error(st);
    }
}

// Called from a destructor and a catch block, so it reports nothing. A successful commit zeroes
// the handle; one that is still set afterwards is rolled back.
void terminaTransaccion(isc_tr_handle *tr) noexcept
{
    ISC_STATUS_ARRAY st{};
    // Nothing was written.
    if (*tr)
        ClienteFb::api().confirmaTx(st, tr);
    if (*tr)
        ClienteFb::api().deshaceTx(st, tr);
    *tr = 0;
}

} // namespace

struct Conexion::Datos {
    isc_db_handle base = 0;
};

Conexion::Conexion(const QString &base, const ServiciosFb::Acceso &acceso)
    : d(std::make_unique<Datos>())
{
    Firebird::prepara();
    // A parameter block begins with its version byte, and the tagged items follow.
    QByteArray dpb(1, char(isc_dpb_version1));
    agrega(dpb, isc_dpb_user_name, acceso.usuario.toUtf8());
    if (!acceso.contrasena.isEmpty())
        agrega(dpb, isc_dpb_password, acceso.contrasena.toUtf8());
    agrega(dpb, isc_dpb_lc_ctype, QByteArrayLiteral("UTF8"));
    // Reading every row must not also clean up other transactions' old
    // versions on the clerks' time.
    agrega(dpb, isc_dpb_no_garbage_collect, QByteArray(1, '\1'));
    // A remote name has the form host/port:path, as in "servidor/3050:/datos/base.fdb". A local
    // one is the bare path in the file system's encoding.
    const QByteArray nombre =
        acceso.remoto()
            ? QStringLiteral("%1/%2:%3").arg(acceso.host).arg(acceso.puerto).arg(base).toUtf8()
            : QFile::encodeName(base);
    ISC_STATUS_ARRAY st{};
    apiConexion().une(st, short(nombre.size()), nombre.constData(), &d->base, short(dpb.size()),
                      dpb.constData());
    if (fallo(st)) {
        d->base = 0;
        throw ClienteFb::error(st);
    }
}

// Firebird refuses to detach while a transaction is open, so snapshots on this connection must be
// destroyed first.
Conexion::~Conexion()
{
    ISC_STATUS_ARRAY st{};
    if (d->base)
        apiConexion().separa(st, &d->base);
}

namespace
{
// The integer of a one-row, one-column query, in a transaction of its own.
qint64 entero(isc_db_handle *base, const QString &sql)
{
    isc_tr_handle tr = 0;
    iniciaTransaccion(base, &tr, false);
    qint64 n = 0;
    // q lives inside the block so that its statement is dropped before the transaction ends, with
    // or without an exception.
    try {
        Consulta q(base, &tr, sql);
        if (q.siguiente())
            n = q.entero(0);
    } catch (...) {
        terminaTransaccion(&tr);
        throw;
    }
    terminaTransaccion(&tr);
    return n;
}
} // namespace

// Monitoring tables keep the same contents throughout a transaction; entero opens a new one per
// call, so repeated calls see fresh counts. This connection and the engine's own are left out.
int Conexion::otrasConexiones()
{
    return int(entero(&d->base, QStringLiteral("SELECT COUNT(*) FROM MON$ATTACHMENTS WHERE "
                                               "MON$ATTACHMENT_ID <> CURRENT_CONNECTION AND "
                                               "MON$SYSTEM_FLAG = 0")));
}

int Conexion::modoCierre()
{
    return int(entero(&d->base, QStringLiteral("SELECT MON$SHUTDOWN_MODE FROM MON$DATABASE")));
}

struct Instantanea::Datos {
    isc_db_handle *base = nullptr;
    isc_tr_handle tr = 0;
};

// The view is fixed here, so later calls to versiones and lee on this object agree with each
// other, however long they take.
Instantanea::Instantanea(Conexion &conexion) : d(std::make_unique<Datos>())
{
    d->base = &conexion.d->base;
    iniciaTransaccion(d->base, &d->tr, true);
}

Instantanea::~Instantanea()
{
    terminaTransaccion(&d->tr);
}

// Reads just the key and record version, which spares hashing; filas stays empty. That is enough
// for the "before" side of compara.
Tabla Instantanea::versiones(const QString &tabla)
{
    Tabla r;
    Consulta q(
        d->base, &d->tr,
        QStringLiteral("SELECT %1, RDB$RECORD_VERSION FROM %2").arg(::Tabla::llave(), tabla));
    while (q.siguiente())
        r.versiones.insert(q.bytes(0).toByteArray(), q.entero(1));
    return r;
}

// Reads whole rows and stores a version and a 32-byte digest per key. The digest follows the
// column order of SELECT *, so two tables match only if their columns come in the same order.
Tabla Instantanea::lee(const QString &tabla, const std::function<void(qsizetype)> &tic)
{
    Tabla r;
    Consulta q(
        d->base, &d->tr,
        QStringLiteral("SELECT T.RDB$RECORD_VERSION AS VERSION_FILA, T.* FROM %1 T").arg(tabla));
    const int llave = q.columna(::Tabla::llave().toLatin1().constData());
    if (llave < 0)
        throw ErrorBD(
            QStringLiteral("La tabla %1 no tiene la columna %2.").arg(tabla, ::Tabla::llave()));
    QCryptographicHash h(QCryptographicHash::Blake2b_256);
    const char nulo = 0;
    const char valor = 1;
    while (q.siguiente()) {
        h.reset();
        // Column 0 is the version, not part of the row.
        for (int i = 1; i < q.columnas(); ++i) {
            // NULL adds a 0 byte; a value adds 1, its length and its bytes. This keeps ("ab","c")
            // apart from ("a","bc"), and an empty string from NULL.
            if (q.nulo(i)) {
                h.addData(QByteArrayView(&nulo, 1));
                continue;
            }
            const QByteArrayView b = q.bytes(i);
            // Hashed in the machine's own byte order, so digests are comparable between machines
            // of equal endianness.
            const auto largo = quint16(b.size());
            h.addData(QByteArrayView(&valor, 1));
            h.addData(QByteArrayView(reinterpret_cast<const char *>(&largo), sizeof largo));
            h.addData(b);
        }
        const QByteArray clave = q.bytes(llave).toByteArray();
        r.versiones.insert(clave, q.entero(0));
        r.filas.insert(clave, h.result());
        // The progress callback is optional and runs after 512, 1024, 1536 rows and so on.
        if (tic && r.filas.size() % 512 == 0)
            tic(r.filas.size());
    }
    return r;
}

// Condenses the row digests into one. QHash has no stable order, so the keys are sorted first;
// otherwise equal contents could give different results.
QByteArray resumen(const QHash<QByteArray, QByteArray> &filas)
{
    QList<QByteArray> claves = filas.keys();
    std::sort(claves.begin(), claves.end());
    QCryptographicHash h(QCryptographicHash::Sha256);
    for (const QByteArray &c : claves) {
        h.addData(c);
        h.addData(QByteArrayView("\0", 1));
        h.addData(filas.value(c));
    }
    return h.result();
}

// Checks a copy against snapshots taken before and after it was made. Rows that changed between
// the two are set aside, since the copy may rightly hold either state; the rest must match
// exactly.
Comparacion compara(const Tabla &antes, const Tabla &despues, const Tabla &copia)
{
    Comparacion r;
    r.filas = copia.filas.size();
    // The limit of 10 is shared by missing, different and surplus rows.
    const auto ejemplo = [&r](const QByteArray &clave) {
        if (r.ejemplos.size() < 10)
            r.ejemplos << QString::fromUtf8(clave);
    };
    // A row is touched if it is in one snapshot but not the other, or if its version moved, say
    // from 812 to 815.
    const auto tocada = [&](const QByteArray &clave) {
        const auto a = antes.versiones.constFind(clave);
        const auto b = despues.versiones.constFind(clave);
        const bool enAntes = a != antes.versiones.cend();
        const bool enDespues = b != despues.versiones.cend();
        return enAntes != enDespues || (enAntes && *a != *b);
    };
    QSet<QByteArray> cambiadas;
    for (auto it = despues.filas.cbegin(); it != despues.filas.cend(); ++it) {
        if (tocada(it.key())) {
            cambiadas.insert(it.key());
            continue;
        }
        const auto c = copia.filas.constFind(it.key());
        if (c == copia.filas.cend()) {
            ++r.faltan;
            ejemplo(it.key());
        } else if (*c != it.value()) {
            ++r.distintas;
            ejemplo(it.key());
        }
    }
    // Rows deleted while the backup ran are in the "before" snapshot only.
    for (auto it = antes.versiones.cbegin(); it != antes.versiones.cend(); ++it)
        if (!despues.versiones.contains(it.key()))
            cambiadas.insert(it.key());
    // Needs cambiadas complete, deleted rows included; otherwise a row deleted during the copy
    // would count as surplus.
    for (auto it = copia.filas.cbegin(); it != copia.filas.cend(); ++it)
        if (!despues.filas.contains(it.key()) && !cambiadas.contains(it.key())) {
            ++r.sobran;
            ejemplo(it.key());
        }
    r.cambiadasDurante = cambiadas.size();
    return r;
}

// The direction is from actual to copia: agregadas are keys found just in the copy, quitadas those
// found just in actual.
Diferencias difiere(const Tabla &actual, const Tabla &copia)
{
    Diferencias r;
    for (auto it = copia.filas.cbegin(); it != copia.filas.cend(); ++it) {
        const auto a = actual.filas.constFind(it.key());
        if (a == actual.filas.cend())
            r.agregadas << QString::fromUtf8(it.key());
        else if (*a != it.value())
            r.cambiadas << QString::fromUtf8(it.key());
    }
    for (auto it = actual.filas.cbegin(); it != actual.filas.cend(); ++it)
        if (!copia.filas.contains(it.key()))
            r.quitadas << QString::fromUtf8(it.key());
    // Hash iteration order varies, so sorting gives a repeatable listing.
    r.agregadas.sort();
    r.quitadas.sort();
    r.cambiadas.sort();
    return r;
}

} // namespace Huellas
