#pragma once
// Firebird's services manager: online backup, restore and validation of a
// database file. With no host the engine of this process does the work on
// the file (embedded mode, with the application's lock folder); with a host
// the Firebird server of that PC does it, on its own disk.
//
// A service reports failure in two ways: an error status (a file that can't
// be opened, a disk that fills up during a backup) or, for a restore, not at
// all (a truncated backup, a disk that fills up during the restore end with
// a partial database and a good status). What a restore wrote is therefore
// good only after its content has been compared (see Huellas).

#include "core/platform/fallo.h"

#include <QString>

#include <functional>

namespace ServiciosFb
{

// Where the service runs and with which credentials.
struct Acceso {
    QString host; // "" for the engine of this process
    int puerto = 3050;
    QString usuario;
    QString contrasena;
    // Seconds a server may take to answer (TIPOCONEXION/EsperaConexion; 0:
    // the default). The services manager's attach takes no wait of its own
    // (neither a connect timeout nor a ConnectTimeout item in its parameters
    // shortens it): callers ask TDMcx::servidorSinRespuesta first.
    int espera = 0;
    bool compresion = false; // a server's traffic compressed (TIPOCONEXION/WireCompression)
    bool remoto() const { return !host.isEmpty(); }
};

// The error of a service: the engine's text and codes, and the system's
// error number when the engine passed one on (ENOSPC for a full disk).
class Error : public Fallo
{
public:
    Error(const Fallo &error, int sistema) : Fallo(error), m_sistema(sistema) {}
    int sistema() const { return m_sistema; }

private:
    int m_sistema = 0;
};

// Each line the service writes, as it comes, and an empty one at least once
// a second while it works quietly. May throw to stop waiting: the service
// itself can't be stopped and ends on its own.
using Salida = std::function<void(const QString &linea)>;

// Online backup of `base` (a path, or a path or alias known to the server)
// into `archivo`, which must not exist. The output has a line every
// `cadaFilas` rows ("gbak:N records written"). Throws Error.
void respalda(const Acceso &acceso, const QString &base, const QString &archivo, int cadaFilas,
              const Salida &salida);

// Restores `archivo` into a new database `base` (an existing file is never
// replaced); without `indices` the indexes are left inactive (a copy that is
// only read whole). Throws Error; see above for what a good status is worth.
void restaura(const Acceso &acceso, const QString &archivo, const QString &base, int cadaFilas,
              const Salida &salida, bool indices = true);

// Firebird's validation of the whole file: every page and record, as
// "gfix -v -full -n" does (the engine of this process; nothing is mended,
// but the file is swept first: give it a copy, never the database), or the online
// validation of a server while clerks work. Throws Error with the engine's
// own report when it finds a fault.
void valida(const Acceso &acceso, const QString &base, const Salida &salida);

// Shuts the engine of this process down (its threads, its files in the lock
// folder), for a process that ends without running its destructors.
void apagaMotor();

// Status codes the callers tell apart.
inline constexpr qint64 kSinEspacio = 336331022;     // gbak: free disk space exhausted
inline constexpr qint64 kNoAbreRespaldo = 336330817; // gbak: cannot open backup file
inline constexpr qint64 kErrorES = 335544344;        // I/O error on the database file
inline constexpr qint64 kConsistencia = 335544333;   // internal consistency check

// Whether the error carries this status code.
bool tiene(const Fallo &error, qint64 codigo);

} // namespace ServiciosFb
