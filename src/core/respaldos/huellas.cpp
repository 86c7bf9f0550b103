/*
 * Reads whole tables through the Firebird client library and reduces each row to a digest, so that
 * two databases can be compared by key. A Conexion holds the attachment, an Instantanea a snapshot
 * transaction on it, and each read runs one Consulta inside that transaction. The resulting Tabla
 * objects go to compara, which judges a restored copy, or to difiere, which lists what a restore
 * would change. completa saves work by taking digests of unchanged rows from the Memoria file of
 * an earlier run. A snapshot must end before its connection, because it uses the connection's
 * handle.
 */
#include "core/respaldos/huellas.h"

#include "core/platform/archivos.h"
#include "core/firebird/clientefb.h"
#include "core/firebird/firebird.h"
#include "core/firebird/sql.h"
#include "core/firebird/unionfb.h"
#include "core/model/almacenunidades.h"
#include "core/model/tabla.h"

#include <QCryptographicHash>
#include <QDataStream>
#include <QFile>
#include <QLibrary>
#include <QSet>

#include <algorithm>

using ClienteFb::fallo;

namespace Huellas
{

namespace
{

// One statement run in a transaction, with a buffer per column.
class Consulta
{
public:
    // Allocates, prepares, binds the output columns and executes, in that order; the rows then
    // come one by one from siguiente().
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
        // Both lists get their final size before the loop takes addresses into them. Resizing
        // either one later would leave sqldata or sqlind pointing at freed memory.
        m_buffers.resize(da->sqld);
        m_nulos = QList<short>(da->sqld, 0);
        for (int i = 0; i < da->sqld; ++i) {
            XSQLVAR &v = da->sqlvar[i];
            int largo = 0;
            // The lowest bit of sqltype only says that the column may be NULL, so it is masked off
            // to get the type itself.
            switch (v.sqltype & ~1) {
            case SQL_VARYING:
                // A VARCHAR arrives with a two-byte length in front: a sqllen of 36 needs 38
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
            // Any other type, a blob for instance, stops the read instead of being silently left
            // out of the digest.
            default:
                throw Fallo(QStringLiteral("La columna %1 no es de un tipo que se pueda "
                                             "comparar.")
                                  .arg(QString::fromUtf8(v.sqlname, v.sqlname_length)));
            }
            m_buffers[i] = QByteArray(qMax(largo, 1), '\0');
            v.sqldata = m_buffers[i].data();
            v.sqlind = &m_nulos[i];
        }
        // No input parameters are passed, so the SQL text must already contain its values.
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

    // Fetches the next row into the same buffers. Views returned by bytes() for the previous row
    // show the new data afterwards, so whatever must last has to be copied first.
    bool siguiente()
    {
        ISC_STATUS_ARRAY st{};
        const ISC_STATUS r = ClienteFb::api().trae(st, &m_sentencia, SQLDA_VERSION1, salida());
        // 100 is the client library's end of cursor, not an error, and is therefore tested before
        // the status vector.
        if (r == 100)
            return false;
        if (fallo(st))
            throw ClienteFb::error(st);
        return true;
    }

    int columnas() const { return int(m_buffers.size()); }
    // Looks a column up by its alias, case included; -1 when there is none.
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
        // The indicator means something only for a column that may be NULL, and a negative value
        // then marks the NULL.
        return (v.sqltype & 1) && m_nulos.at(i) < 0;
    }
    // The value's bytes as fetched (a VARCHAR without its padding).
    QByteArrayView bytes(int i) const
    {
        const XSQLVAR &v = var(i);
        if ((v.sqltype & ~1) == SQL_VARYING) {
            const auto n = *reinterpret_cast<const unsigned short *>(v.sqldata);
            // The stored length is capped at the declared one, so the view can't run past the
            // buffer.
            return QByteArrayView(v.sqldata + 2, qMin<int>(n, v.sqllen));
        }
        // Other types give their full declared width: a CHAR keeps its padding and a number is its
        // raw bytes in memory.
        return QByteArrayView(v.sqldata, v.sqllen);
    }
    // Reads the three integer types in their own width. Any other type gives 0, and NULL is not
    // told apart here.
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

    // Borrowed: the transaction handle must outlive the statement.
    isc_tr_handle *m_tr;
    isc_stmt_handle m_sentencia = 0;
    QByteArray m_salida;
    // The descriptor in m_salida points into this list and the next one, which is also why the
    // class can't be copied.
    QList<QByteArray> m_buffers;
    QList<short> m_nulos;
};

// Starts a read-only transaction that doesn't wait for locks. With instantanea it sees the
// database as of its start; otherwise each statement sees what has been committed by then,
// skipping row versions still being written.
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

// Drops any error, since it runs in destructors and in handlers about to rethrow another
// exception.
void terminaTransaccion(isc_tr_handle *tr) noexcept
{
    ISC_STATUS_ARRAY st{};
    // Nothing was written.
    if (*tr)
        ClienteFb::api().confirmaTx(st, tr);
    // A commit that succeeds clears the handle, so the rollback runs only after one that failed.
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
    UnionFb::Parametros p;
    p.usuario = acceso.usuario;
    p.contrasena = acceso.contrasena;
    p.host = acceso.host;
    p.puerto = acceso.puerto;
    p.espera = acceso.espera;
    p.compresion = acceso.compresion;
    // Reading every row must not also clean up other transactions' old
    // versions on the clerks' time.
    QByteArray sinLimpieza(1, char(isc_dpb_no_garbage_collect));
    // After the tag come the length of its value, 1, and the value itself, 1 for on.
    sinLimpieza.append(char(1)).append(char(1));
    d->base = UnionFb::une(base, p, sinLimpieza);
}

Conexion::~Conexion()
{
    UnionFb::separa(d->base);
}

namespace
{
// The integer of a one-row, one-column query, in a transaction of its own.
qint64 entero(isc_db_handle *base, const QString &sql)
{
    isc_tr_handle tr = 0;
    // The MON$ tables keep showing the same state within one transaction, so a new one per call is
    // what makes the answer current.
    iniciaTransaccion(base, &tr, false);
    qint64 n = 0;
    try {
        // Declared inside the try block so that the statement is dropped before its transaction
        // ends, on success and on error alike.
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

int Conexion::otrasConexiones()
{
    // Leaves out this attachment itself and the engine's own internal ones.
    return int(entero(&d->base, QStringLiteral("SELECT COUNT(*) FROM MON$ATTACHMENTS WHERE "
                                               "MON$ATTACHMENT_ID <> CURRENT_CONNECTION AND "
                                               "MON$SYSTEM_FLAG = 0")));
}

// Gives an empty text when no row comes back; leeMemoria refuses a memory whose creation date is
// empty.
QString Conexion::creada()
{
    isc_tr_handle tr = 0;
    iniciaTransaccion(&d->base, &tr, false);
    QString r;
    try {
        Consulta q(&d->base, &tr,
                   QStringLiteral("SELECT CAST(MON$CREATION_DATE AS VARCHAR(30)) FROM "
                                  "MON$DATABASE"));
        if (q.siguiente())
            r = QString::fromLatin1(q.bytes(0)).trimmed();
    } catch (...) {
        terminaTransaccion(&tr);
        throw;
    }
    terminaTransaccion(&tr);
    return r;
}

int Conexion::modoCierre()
{
    return int(entero(&d->base, QStringLiteral("SELECT MON$SHUTDOWN_MODE FROM MON$DATABASE")));
}

struct Instantanea::Datos {
    // Points at the handle inside the Conexion, which must outlive this snapshot.
    isc_db_handle *base = nullptr;
    isc_tr_handle tr = 0;
};

Instantanea::Instantanea(Conexion &conexion) : d(std::make_unique<Datos>())
{
    d->base = &conexion.d->base;
    // The snapshot is fixed here and not at the first read. Respaldos::respalda depends on it: one
    // object is made before the backup service starts and another after it has finished.
    iniciaTransaccion(d->base, &d->tr, true);
}

Instantanea::~Instantanea()
{
    terminaTransaccion(&d->tr);
}

Tabla Instantanea::versiones(const QString &tabla)
{
    Tabla r;
    Consulta q(d->base, &d->tr, AlmacenUnidades::lecturaVersiones(tabla));
    // Here the key is column 0 and the version column 1, whereas leeFilas expects the version
    // first. Digests are not read, so filas stays empty.
    while (q.siguiente())
        r.versiones.insert(q.bytes(0).toByteArray(), q.entero(1));
    return r;
}

namespace
{
// Reads the rows of a query whose column 0 is the record version, and its
// other columns the table's (T.*), into `r`.
void leeFilas(Consulta &q, const QString &tabla, Tabla &r,
              const std::function<void(qsizetype)> &tic)
{
    // The key's place among the table's columns isn't fixed, so it is found by name.
    const int llave = q.columna(::Tabla::llave().toLatin1().constData());
    if (llave < 0)
        throw Fallo(
            QStringLiteral("La tabla %1 no tiene la columna %2.").arg(tabla, ::Tabla::llave()));
    QCryptographicHash h(QCryptographicHash::Blake2b_256);
    QByteArray fila;
    qsizetype leidas = 0;
    while (q.siguiente()) {
        // The row as one run of bytes, each value marked NULL or given with
        // its length, hashed at once. Column 0 is the version, not part of
        // the row.
        fila.clear();
        // Column order is part of the digest: two tables compare equal only if they list their
        // columns in the same order.
        for (int i = 1; i < q.columnas(); ++i) {
            if (q.nulo(i)) {
                fila.append('\0');
                continue;
            }
            const QByteArrayView b = q.bytes(i);
            fila.append('\1');
            // The length takes two bytes, low one first. The text AB becomes 01 02 00 41 42 and a
            // NULL becomes a single 00. Without lengths, the neighbours AB and C would give the
            // same bytes as A and BC.
            fila.append(char(b.size() & 0xff));
            fila.append(char(b.size() >> 8));
            fila.append(b);
        }
        h.reset();
        h.addData(fila);
        // Copied out of the fetch buffer, which the next row overwrites.
        const QByteArray clave = q.bytes(llave).toByteArray();
        // Only a table without its primary key (a copy restored with its
        // indexes inactive) can hold a key twice.
        if (r.filas.contains(clave))
            r.repetidas << clave;
        // Inserting replaces, so for a repeated key the last row read wins.
        r.versiones.insert(clave, q.entero(0));
        r.filas.insert(clave, h.result());
        // Called at rows 512, 1024 and so on; 1300 rows make two calls and fewer than 512 make
        // none.
        if (tic && ++leidas % 512 == 0)
            tic(leidas);
    }
}
} // namespace

Tabla Instantanea::lee(const QString &tabla, const std::function<void(qsizetype)> &tic)
{
    Tabla r;
    Consulta q(d->base, &d->tr, AlmacenUnidades::lecturaConVersion(tabla, {}));
    leeFilas(q, tabla, r, tic);
    return r;
}

Tabla Instantanea::lee(const QString &tabla, const QList<QByteArray> &claves)
{
    // The keys come from the same database; quoted all the same. A few
    // hundred per statement keep it well under the engine's limits.
    constexpr qsizetype kPorSentencia = 400;
    Tabla r;
    // 1000 keys make three statements of 400, 400 and 200; an empty list runs none.
    for (qsizetype i = 0; i < claves.size(); i += kPorSentencia) {
        QStringList citadas;
        for (const QByteArray &c : claves.mid(i, kPorSentencia))
            citadas << Sql::cita(QString::fromUtf8(c));
        Consulta q(d->base, &d->tr,
                   AlmacenUnidades::lecturaConVersion(
                       tabla, QStringLiteral("T.%1 IN (%2)")
                                  .arg(::Tabla::llave(), citadas.join(QLatin1Char(',')))));
        leeFilas(q, tabla, r, {});
    }
    return r;
}

Tabla completa(Instantanea &lectura, const QString &tabla, const Tabla &versiones,
               const Tabla *memoria)
{
    Tabla r;
    // The versions are taken as given, even for a row whose digest is not found below.
    r.versiones = versiones.versiones;
    // Keys whose digest must be read again. Their number also decides how: out of 1000 rows, 250
    // are read by key but 251 cause a full pass, as does any number above 20000.
    QList<QByteArray> nuevas;
    for (auto it = versiones.versiones.cbegin(); it != versiones.versiones.cend(); ++it) {
        // Without a memory this is an empty iterator, and the test of memoria below keeps it from
        // being used.
        const auto v = memoria ? memoria->versiones.constFind(it.key())
                               : QHash<QByteArray, qint64>::const_iterator();
        // A remembered digest counts only while the row's version is unchanged; a row rewritten
        // since has another version and is read again.
        if (memoria && v != memoria->versiones.cend() && *v == it.value() &&
            memoria->filas.contains(it.key()))
            r.filas.insert(it.key(), memoria->filas.value(it.key()));
        else
            nuevas << it.key();
    }
    if (nuevas.isEmpty())
        return r;
    // Many rows written since: one pass over the table is cheaper.
    const Tabla leidas = nuevas.size() * 4 > versiones.versiones.size() || nuevas.size() > 20000
                             ? lectura.lee(tabla)
                             : lectura.lee(tabla, nuevas);
    // A full pass also brings rows already taken from the memory, so only the keys asked for are
    // copied.
    for (const QByteArray &c : std::as_const(nuevas)) {
        const auto f = leidas.filas.constFind(c);
        if (f != leidas.filas.cend())
            r.filas.insert(c, *f);
    }
    return r;
}

namespace
{
// leeMemoria ignores a file that starts with another number, so a change of layout needs a new
// value here.
constexpr quint32 kMarcaMemoria = 0x56484d31; // "VHM1"

// Writes the row count, then key, version and digest for each row; leeTabla must read them in this
// same order.
void escribeTabla(QDataStream &s, const Tabla &t)
{
    s << quint32(t.filas.size());
    for (auto it = t.filas.cbegin(); it != t.filas.cend(); ++it)
        s << it.key() << t.versiones.value(it.key()) << it.value();
}

bool leeTabla(QDataStream &s, Tabla &t)
{
    quint32 n = 0;
    s >> n;
    // Stops at the first stream error, so a truncated file with a large count doesn't keep the
    // loop running.
    for (quint32 i = 0; i < n && s.status() == QDataStream::Ok; ++i) {
        QByteArray clave, huella;
        qint64 version = 0;
        s >> clave >> version >> huella;
        t.versiones.insert(clave, version);
        t.filas.insert(clave, huella);
    }
    return s.status() == QDataStream::Ok;
}
} // namespace

std::optional<Memoria> leeMemoria(const QString &ruta)
{
    QFile f(ruta);
    if (!f.open(QIODevice::ReadOnly))
        return std::nullopt;
    QDataStream s(&f);
    // Must be the version guardaMemoria sets, whatever Qt release is running, or the fields could
    // be decoded differently.
    s.setVersion(QDataStream::Qt_6_0);
    quint32 marca = 0;
    Memoria m;
    s >> marca;
    // A file too short to hold the mark leaves it at 0 and is turned away here too.
    if (marca != kMarcaMemoria)
        return std::nullopt;
    s >> m.base >> m.creada;
    if (!leeTabla(s, m.biologicos) || !leeTabla(s, m.influenza) || m.creada.isEmpty())
        return std::nullopt;
    return m;
}

void guardaMemoria(const QString &ruta, const Memoria &memoria,
                  std::optional<QFileDevice::Permissions> permisos)
{
    QByteArray datos;
    {
        // The stream is gone by the end of this block, before the bytes are handed on to be
        // written.
        QDataStream s(&datos, QIODevice::WriteOnly);
        s.setVersion(QDataStream::Qt_6_0);
        s << kMarcaMemoria << memoria.base << memoria.creada;
        escribeTabla(s, memoria.biologicos);
        escribeTabla(s, memoria.influenza);
    }
    Archivos::escribe(ruta, datos, permisos);
}

QByteArray resumen(const QHash<QByteArray, QByteArray> &filas)
{
    // A QHash has no fixed order, so without sorting the same rows could give different digests.
    // Record versions are left out, since a restored copy has its own.
    QList<QByteArray> claves = filas.keys();
    std::sort(claves.begin(), claves.end());
    QCryptographicHash h(QCryptographicHash::Sha256);
    for (const QByteArray &c : claves) {
        h.addData(c);
        // Marks where the key ends and the row's digest begins.
        h.addData(QByteArrayView("\0", 1));
        h.addData(filas.value(c));
    }
    return h.result();
}

Comparacion compara(const Tabla &leida, const Tabla &otra, const Tabla &copia)
{
    Comparacion r;
    r.filas = copia.filas.size();
    // The three kinds of fault share one list, which stops at ten keys while the counts go on.
    const auto ejemplo = [&r](const QByteArray &clave) {
        if (r.ejemplos.size() < 10)
            r.ejemplos << QString::fromUtf8(clave);
    };
    // Written while the backup ran: its version, or whether it is there,
    // differs from one snapshot to the other.
    QSet<QByteArray> cambiadas;
    // A key with version 40 in one snapshot and 57 in the other was rewritten in between; one
    // found only in leida was added or removed. Either way the backup may rightly hold or lack it.
    for (auto it = leida.versiones.cbegin(); it != leida.versiones.cend(); ++it) {
        const auto b = otra.versiones.constFind(it.key());
        if (b == otra.versiones.cend() || *b != it.value())
            cambiadas.insert(it.key());
    }
    // Catches the opposite case, keys found only in otra.
    for (auto it = otra.versiones.cbegin(); it != otra.versiones.cend(); ++it)
        if (!leida.versiones.contains(it.key()))
            cambiadas.insert(it.key());
    for (auto it = leida.filas.cbegin(); it != leida.filas.cend(); ++it) {
        if (cambiadas.contains(it.key()))
            continue;
        // Rows are matched by key and digest; the copy's record versions play no part.
        const auto c = copia.filas.constFind(it.key());
        if (c == copia.filas.cend()) {
            ++r.faltan;
            ejemplo(it.key());
        } else if (*c != it.value()) {
            ++r.distintas;
            ejemplo(it.key());
        }
    }
    // A row deleted while the backup ran may still be in the copy, so the changed keys are excused
    // here as well.
    for (auto it = copia.filas.cbegin(); it != copia.filas.cend(); ++it)
        if (!leida.filas.contains(it.key()) && !cambiadas.contains(it.key())) {
            ++r.sobran;
            ejemplo(it.key());
        }
    r.cambiadasDurante = cambiadas.size();
    return r;
}

// Takes the view of someone about to restore. If actual holds A and B, and copia holds C and a
// different B, then C is agregadas, A is quitadas and B is cambiadas.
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
    // The keys come out of the hashes in arbitrary order; sorting gives the same lists each time.
    r.agregadas.sort();
    r.quitadas.sort();
    r.cambiadas.sort();
    return r;
}

} // namespace Huellas
