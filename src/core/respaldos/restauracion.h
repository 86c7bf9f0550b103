#pragma once
// Restoring a backup: the backup is restored to a temporary database beside
// the installation's one and checked against the record of its verification
// (the file's SHA-256, the rows and digest of each unit-month table); only a
// copy that passes is put in place of the database, in one rename, and only
// while no program has the database open. The replaced file is kept as
// VIRKO24-antes-de-restaurar-AAAAMMDD-HHMMSS.FDB.

#include "core/respaldos/huellas.h"
#include "core/respaldos/respaldos.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <memory>
#include <optional>

namespace Respaldos
{

// The record written beside a backup once it passed its verification.
struct Verificacion {
    struct Tabla {
        qint64 filas = 0;
        QByteArray huella; // Huellas::resumen of the restored copy
    };
    QDateTime fecha;
    qint64 bytes = 0;
    QByteArray sha256;
    QString base;    // the database it was made of ("" in records of older versions)
    QString danado;  // why a restore found it damaged ("" while sound)
    Tabla biologicos;
    Tabla influenza;
    qint64 cambiadasDurante = 0;
};
QString rutaVerificacion(const QString &respaldo);
// Nothing when there is no record or it can't be read as one.
std::optional<Verificacion> leeVerificacion(const QString &respaldo);
// Marks the record of a backup that a restore found damaged: it is listed so
// and no longer counts as a verified backup.
void marcaDanado(const QString &respaldo, const QString &motivo);
// Written atomically. Throws Fallo.
void escribeVerificacion(const QString &respaldo, const Verificacion &verificacion);
// SHA-256 of a whole file; throws Fallo when it can't be read.
QByteArray sha256(const QString &ruta);

// A backup restored to a temporary database in "Datos", by the engine of
// this process. Removed with the object unless put in place.
class Copia
{
public:
    // Restores and reads the unit-month tables. A copy that is only read,
    // `paraLeer`, is restored without building its indexes (a quarter of the
    // restore's time); a key met twice then condemns the backup as the
    // primary key would. Throws Fallo with the Spanish reason: a backup the
    // service could not restore or restored only in part (a truncated file),
    // a full disk.
    Copia(const QString &respaldo, const ServiciosFb::Acceso &acceso, const Progreso &progreso,
          qint64 filasEsperadas = 0, bool paraLeer = false);
    ~Copia();
    Copia(const Copia &) = delete;
    Copia &operator=(const Copia &) = delete;

    const QString &ruta() const { return m_ruta; }
    const Huellas::Tabla &biologicos() const { return m_biologicos; }
    const Huellas::Tabla &influenza() const { return m_influenza; }
    // The file no longer belongs to the copy (it was renamed into place).
    void suelta() { m_ruta.clear(); }

private:
    QString m_ruta;
    Huellas::Tabla m_biologicos;
    Huellas::Tabla m_influenza;
};

// What a restore would change in the database, per table.
struct Cambios {
    Huellas::Diferencias biologicos;
    Huellas::Diferencias influenza;
    qsizetype total() const { return biologicos.total() + influenza.total(); }
};

class Restauracion
{
public:
    // Waits for any other backup or restore of this process, then checks
    // the backup file against its verification record (a file
    // changed since is refused before anything is restored), restores it to
    // a temporary database and compares the restored rows with the record.
    // A backup without a record that can be read is damage and refused,
    // unless `sinVerificar` (virko-cli restaura --sin-verificar): it is then
    // accepted when the restore is complete. A backup found damaged is
    // marked so in its record. Throws Fallo with the Spanish reason;
    // nothing of the database is touched.
    Restauracion(const QString &respaldo, const Progreso &progreso = {}, bool sinVerificar = false);
    ~Restauracion();

    bool verificado() const { return m_verificado; }
    // The database the backup was made of, when it is not this
    // installation's ("" when it is, or the record does not say).
    const QString &otraBase() const { return m_otraBase; }
    const QString &respaldo() const { return m_respaldo; }
    const Copia &copia() const { return *m_copia; }

    // What putting the copy in place changes, against the database as it is
    // now (read through an attachment of its own). Throws Fallo.
    Cambios cambios(const Origen &origen, const Progreso &progreso = {}) const;

    // Puts the copy in place of the database `base` (the installation's
    // file), after any backup of this process has ended: refused with an
    // Fallo of tipo() EnUso while any program has it open, after waiting a
    // few seconds for this process's own engine to let it go. Returns the
    // path the replaced file is kept under.
    QString aplica(const QString &base);

private:
    QString m_respaldo;
    bool m_verificado = false;
    QString m_otraBase;
    std::unique_ptr<Copia> m_copia;
    // What cambios() found, for the history's batch of the restore.
    mutable std::optional<Cambios> m_cambios;
};

// The Spanish message of a backup that fails its checks.
QString danado(const QString &respaldo, const QString &motivo);

} // namespace Respaldos
