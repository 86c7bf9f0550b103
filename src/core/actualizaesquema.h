#pragma once
// The schema upgrade of a database made by an earlier version, on its first
// open by this one: a verified backup first (the state before the upgrade
// can always be put back), then the change history, recorded with the
// schema version and the day its history starts.

#include <QSqlDatabase>
#include <QString>

namespace ActualizaEsquema
{

struct Resultado {
    bool agregado = false; // the history was added now
    QString respaldo;      // the backup made before it
    QString error;         // why the database can't be used as it is ("" when it can)
};

// Embedded: adds what the database lacks, after a backup into the folder of
// the settings. On a server nothing is changed from a clerk's PC: a database
// without the history is refused with what the office must do. Never throws.
Resultado aplica(QSqlDatabase db, bool remota);

} // namespace ActualizaEsquema
