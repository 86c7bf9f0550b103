#pragma once
// Digests of the unit-month tables, to tell whether a restored backup holds
// the rows it should. Every read goes through an attachment of its own
// (usable from any one thread) in a snapshot transaction, so what it reads
// is the database as it stood when the transaction began, while clerks go on
// writing.
//
// A backup is one transaction's snapshot, which no one else can share. What
// it must hold is pinned down from two snapshots of the source: one begun
// before the backup, of which only the keys and record versions are read,
// and one begun after it, whose rows and digests are read while the copy is
// restored. A row whose record version (RDB$RECORD_VERSION, the transaction
// that wrote it) is the same in both was not touched while the backup ran,
// so the backup holds exactly that row; a row written in between may hold
// either version and is only counted.

#include "core/firebird/servicios.h"

#include <QByteArray>
#include <QFileDevice>
#include <QHash>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace Huellas
{

// An attachment through the client library, of this thread's own.
class Conexion
{
public:
    // Attaches `base` (a path; with acceso.host, a path or alias on that
    // server). Throws Fallo.
    Conexion(const QString &base, const ServiciosFb::Acceso &acceso);
    ~Conexion();
    Conexion(const Conexion &) = delete;
    Conexion &operator=(const Conexion &) = delete;

    // How many other user attachments the database has now (this process's
    // and, through a server, everybody's). Throws Fallo.
    int otrasConexiones();
    // MON$SHUTDOWN_MODE: 0 when the database is online. A restore that
    // stopped before its end leaves it in single-user maintenance (2).
    int modoCierre();
    // MON$CREATION_DATE, as text: a restored or rebuilt file is another
    // database, whose record versions say nothing about this one's.
    QString creada();

private:
    friend class Instantanea;
    struct Datos;
    std::unique_ptr<Datos> d;
};

// What a read of one table gives, by ID_UNIDAD.
struct Tabla {
    QHash<QByteArray, qint64> versiones; // RDB$RECORD_VERSION of each row
    QHash<QByteArray, QByteArray> filas; // digest of each row (every column)
    QList<QByteArray> repetidas;         // keys met more than once
};

// A read-only snapshot transaction on a connection, ended with the object.
class Instantanea
{
public:
    explicit Instantanea(Conexion &conexion);
    ~Instantanea();
    Instantanea(const Instantanea &) = delete;
    Instantanea &operator=(const Instantanea &) = delete;

    // The key and record version of every row (a narrow, quick read).
    Tabla versiones(const QString &tabla);
    // Versions and digests of every row. `tic` is called every few hundred
    // rows (it may throw to stop). Throws Fallo.
    Tabla lee(const QString &tabla, const std::function<void(qsizetype filas)> &tic = {});
    // Versions and digests of the rows with these keys (those not there
    // are left out).
    Tabla lee(const QString &tabla, const QList<QByteArray> &claves);

private:
    struct Datos;
    std::unique_ptr<Datos> d;
};

// What the last verified backup read of its database: each row's record
// version and digest, and which database that was. The next backup reads
// again only the rows written since (a new record version), not the whole
// table.
struct Memoria {
    QString base;   // the database's path or alias
    QString creada; // its MON$CREATION_DATE
    Tabla biologicos;
    Tabla influenza;
};
// Nothing when the file is missing or is not one.
std::optional<Memoria> leeMemoria(const QString &ruta);
// Written atomically; throws Fallo.
void guardaMemoria(const QString &ruta, const Memoria &memoria,
                  std::optional<QFileDevice::Permissions> permisos = std::nullopt);
// The table as it stands in `versiones` (a read of keys and versions): the
// digests of rows whose version the memory holds come from it, the rest is
// read through `lectura` (by key, or the whole table when they are many).
Tabla completa(Instantanea &lectura, const QString &tabla, const Tabla &versiones,
               const Tabla *memoria);

// The digest of a whole table: its rows in key order.
QByteArray resumen(const QHash<QByteArray, QByteArray> &filas);

// A backup's copy of one table against its source.
struct Comparacion {
    qsizetype filas = 0;            // rows of the copy
    qsizetype faltan = 0;           // rows the copy lacks
    qsizetype sobran = 0;           // rows the copy should not have
    qsizetype distintas = 0;        // rows whose columns differ
    qsizetype cambiadasDurante = 0; // rows written while the backup ran (not compared)
    QStringList ejemplos;           // a few keys of the faults
    bool bien() const { return faltan == 0 && sobran == 0 && distintas == 0; }
};

// `leida`: versions and digests of the source in one snapshot; `otra`: the
// versions in another snapshot, the backup's own falling between the two;
// `copia`: the digests of the restored copy.
Comparacion compara(const Tabla &leida, const Tabla &otra, const Tabla &copia);

// What putting `copia` in place of `actual` changes, by key (sorted).
struct Diferencias {
    QStringList agregadas; // in the copy only: restoring brings them back
    QStringList quitadas;  // in the database only: restoring loses them
    QStringList cambiadas; // in both, with other values
    qsizetype total() const { return agregadas.size() + quitadas.size() + cambiadas.size(); }
};
Diferencias difiere(const Tabla &actual, const Tabla &copia);

} // namespace Huellas
