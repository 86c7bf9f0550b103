#pragma once
// The change history in a backup's verification. The history is only ever
// added to, and each entry is numbered as it is written: every entry the
// database had before the backup began must be in the restored copy.

#include <QString>

namespace Respaldos::HistorialRespaldo
{

struct Antes {
    qint64 ultima = -1; // the newest entry's number (-1: no history to check)
    qint64 entradas = 0; // rows up to it
};

// Read from the database file before its backup (embedded only; a server's
// database is read by its own service). Never throws: nothing to check then.
Antes lee(const QString &base);
// "" when the restored copy at `copia` holds every one of them; otherwise
// what it lacks, in Spanish.
QString revisa(const QString &copia, const Antes &antes);

} // namespace Respaldos::HistorialRespaldo
