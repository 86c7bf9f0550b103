#pragma once
// Firebird's full validation of the installation's database without
// changing it. An attachment changes the file even when nothing is written
// through it (its header, and the engine clears record versions of dead
// transactions as it reads them), so in embedded mode the file is copied,
// while no engine has it open, and the copy is validated with the check-only
// option (gfix -v -full -n) in a child process, since the validation of a
// damaged file can bring the engine down with it. With a server, the
// server's online validation.
//
// What the validation reports: "errors" are damage (pointer pages, records,
// pages of the wrong type); "warnings" are leftovers of a process that was
// killed (orphan pages, pointer-page bits), harmless.

#include "core/respaldos/respaldos.h"

#include <QString>
#include <QStringList>

namespace Validacion
{

enum class Estado {
    Limpia,
    Avisos,  // warnings only
    Errores, // the file is damaged
    NoSeSupo // the validation could not run (error() says why)
};

struct Resultado {
    Estado estado = Estado::NoSeSupo;
    QStringList lineas; // the service's report, as it wrote it
    qint64 errores = 0;
    qint64 avisos = 0;
    QString error; // Errores without counts, or NoSeSupo: the reason in Spanish
    bool sano() const { return estado == Estado::Limpia || estado == Estado::Avisos; }
};

// Validates `origen.base`. Never throws.
Resultado valida(const Respaldos::Origen &origen);

// Reads the service's report: counts of "Number of ... errors : N" and
// "Number of ... warnings : N".
void cuenta(const QStringList &lineas, qint64 *errores, qint64 *avisos);
// What a validation that ended says: errors when it counted any or wrote
// anything but its summary and counts, warnings when it counted only them.
Estado clasifica(const QStringList &lineas, qint64 *errores, qint64 *avisos);

} // namespace Validacion
