#pragma once
// Backups of the installation's database: an online backup in Firebird's
// format (through the services manager, while clerks keep working) into the
// backup folder, written under a temporary name and renamed when whole, then
// verified (restored to a temporary database whose unit-month tables are
// compared with what was backed up, row by row) and the folder rotated.
//
// Files of the folder: VIRKO24-AAAAMMDD-HHMMSS.fbk, the backup, and beside
// it VIRKO24-AAAAMMDD-HHMMSS.verificacion, written once the backup passed
// its verification: its size and SHA-256, and the rows and digest of each
// unit-month table of the restored copy. A restore compares against it, so a
// file damaged later is never put in place of the database.

#include "core/platform/fallo.h"
#include "core/firebird/servicios.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace Respaldos
{

// Section RESPALDOS of virko.ini.
struct Ajustes {
    QString carpeta;    // Carpeta: absolute (default "Respaldos" beside "Datos")
    int diarios = 14;   // Diarios: days whose backups are all kept
    int mensuales = 12; // Mensuales: months that keep their newest verified backup
};
// Throws Fallo when the file can't be read or a number is not valid.
Ajustes ajustes();

// The database a backup is made of: the file of this PC, or a database that
// a server of this PC serves (scripts/servidor respalda).
struct Origen {
    QString base; // a path, or the path or alias the server knows
    ServiciosFb::Acceso acceso;
};
// The installation's own file with the credentials of virko.ini.
Origen origenLocal();

// One backup of the folder.
struct Respaldo {
    enum class Estado {
        SinVerificar, // no verification record (killed before, or copied in)
        Verificado,
        Danado, // its size is not the one it was verified with, or a restore found it damaged
    };
    QString ruta;
    QDateTime fecha; // from its name
    qint64 bytes = 0;
    Estado estado = Estado::SinVerificar;
    QDateTime verificado;   // when it was verified
    qint64 biologicos = -1; // rows of each table in it (verified backups)
    qint64 influenza = -1;
    qint64 cambiadasDurante = 0; // rows written by clerks while it ran
    QString otraBase; // the database its record names, when it is not this installation's
};

// The name of a backup made at that moment.
QString nombre(const QDateTime &momento);
// The date and time of a backup as the window and virko-cli show it.
QString textoFecha(const QDateTime &momento);
// Said when the backup file to restore is not there.
QString noExiste(const QString &respaldo);
// The backups of a folder, newest first. A missing folder has none.
QList<Respaldo> lista(const QString &carpeta);
// The newest verified backup, if any.
std::optional<Respaldo> ultimoVerificado(const QString &carpeta);

// Progress of the long steps, for a bar and a label.
enum class Paso {
    Esperando,   // another backup or restore of this process runs
    Respaldando, // the backup service writes the file
    Leyendo,     // the database's rows are read to compare the copy with them
    Restaurando, // the copy is restored to a temporary database
    Comparando,  // rows of the copy are read and compared
};
struct Marcha {
    Paso paso = Paso::Respaldando;
    qint64 filas = 0; // rows done in the step
    qint64 total = 0; // rows the step is expected to do (0: unknown)
};
using Progreso = std::function<void(const Marcha &)>;

struct Resultado {
    Respaldo respaldo;
    QStringList retirados; // older backups removed by the rotation
};

// Makes, verifies and rotates one backup of `origen` into the folder of
// `ajustes` (created when missing), in the steps of respalda.cpp. Throws Fallo with the Spanish reason:
// a folder that is a file or can't be written, a disk without space, a copy
// that fails its verification (the new file is then removed). Whatever
// happens, older backups stay. One backup or restore at a time per process:
// a second one waits for the first.
Resultado respalda(const Origen &origen, const Ajustes &ajustes, const Progreso &progreso = {});

// The backups the rotation removes, given the folder's list (newest first)
// once a backup has been verified: every backup of the `diarios` most
// recent days that have one is kept, and of older ones the newest verified
// backup of each of the `mensuales` most recent months (of a month without
// one, its newest backup that is not damaged). The date of a verified
// backup is that of its record, not of its name; a backup dated after
// `ahora` (a day of grace) or whose record names another database is not
// counted and never removed.
QStringList aRetirar(const QList<Respaldo> &respaldos, const Ajustes &ajustes,
                     const QDateTime &ahora);

// Whether a verified backup newer than seven days before `ahora` exists.
bool alDia(const QString &carpeta, const QDateTime &ahora);

// Serialises backups and restores of this process (the start-of-day backup
// runs in a thread of its own). Waits while another holds it, reporting
// Paso::Esperando.
class Turno
{
public:
    explicit Turno(const Progreso &progreso = {});
    ~Turno();
    Turno(const Turno &) = delete;
    Turno &operator=(const Turno &) = delete;
};

} // namespace Respaldos
