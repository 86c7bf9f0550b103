#pragma once
// Files the application writes: the Spanish reason of a failure, the check
// of a target the user names, and the one atomic write every writer shares.
//
// A file is written to a temporary ".<name>.virko-XXXXXX" in the target's
// folder, flushed to the disk and renamed over the target, so an earlier
// file survives a failed write and a reader never sees half a file. A
// temporary that a killed writer left behind is removed by the next write
// of the same target.

#include <QByteArray>
#include <QFileDevice>
#include <QIODevice>
#include <QString>

#include <memory>
#include <optional>

namespace Archivos
{

// Spanish text of a system error number ("No hay espacio en el disco" for
// ENOSPC); an unknown number gives the system's own text and the number.
QString causa(int numeroError);

// What a target the user named is, before anything is written.
enum class Destino {
    Nuevo,     // nothing there yet
    Existe,    // a regular file, replaced only when the user says so
    Rechazado, // the application's own file, or not a regular file
};
struct Revision {
    Destino destino = Destino::Nuevo;
    QString motivo; // Spanish refusal, for Rechazado
};

// Refuses the database and any .FDB under "Datos", the settings file, the
// client library folder and the executables (paths compared after links
// are followed, so a link to the database is refused too), and anything
// that exists and is not a regular file (a folder, a device, a pipe).
Revision revisaDestino(const QString &ruta);

// The name of this target's temporaries ("." + name + ".virko-"), for
// tests and for the cleaning below.
QString prefijoTemporal(const QString &ruta);

// Removes the temporaries of this exact target left by a writer that died:
// regular files of this user whose name is the prefix and six letters or
// digits, not locked by a live writer and untouched for a few seconds.
// Returns how many were removed.
int limpiaTemporales(const QString &ruta);

// A free temporary name for this target, among those limpiaTemporales()
// knows ("." + name + ".virko-" + six letters), for a file that another
// writer creates itself (a Firebird database). Nothing is created.
QString nombreTemporal(const QString &ruta);

// Gives a finished temporary the target's name: flushes it to the disk,
// renames it over the target (an earlier file is replaced only now, in one
// step) and flushes the folder. Never replaces a folder, a device or a pipe.
// False, with the Spanish reason in *error, when it could not.
bool reemplaza(const QString &temporal, const QString &ruta, QString *error = nullptr);

// One atomic write. Nothing is visible at the target until confirma().
class Escritura
{
public:
    explicit Escritura(const QString &ruta);
    ~Escritura(); // removes the temporary unless confirmed
    Escritura(const Escritura &) = delete;
    Escritura &operator=(const Escritura &) = delete;

    // Creates the temporary (after cleaning stale ones). False, with error()
    // set, when the target is not a regular file or the folder refuses it.
    bool abre();
    // The same, for a library that opens and writes the file by its name
    // itself: it writes rutaTemporal() whole and closes it; then confirma().
    bool abrePorNombre();
    QString rutaTemporal() const;
    // Where the bytes go; open after abre().
    QIODevice &dispositivo();
    bool escribe(const QByteArray &datos);
    // Flushes to the disk, renames over the target and flushes the folder.
    bool confirma();
    void cancela();

    // The reason of the last failure, in Spanish (no file name).
    QString error() const;

private:
    struct Datos;
    std::unique_ptr<Datos> d;
};

// Writes bytes to a file atomically; throws Fallo "No se pudo escribir el
// archivo "<ruta>": <reason>". With `permisos` the temporary takes them
// before the first byte is written, so the file is never more open than that.
void escribe(const QString &ruta, const QByteArray &datos,
             std::optional<QFileDevice::Permissions> permisos = std::nullopt);

} // namespace Archivos
