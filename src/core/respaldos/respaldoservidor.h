#pragma once
// The backups of an office server, as its clients see them. A client can't
// back up the server's file itself: the server PC's daily backup
// (scripts/servidor respalda) records in the database when its last
// verified backup was made, and a client reads it for its status bar and
// before an import, which would replace unit-months.

#include <QDate>
#include <QDateTime>
#include <QSqlDatabase>
#include <QString>

#include <optional>

namespace RespaldoServidor
{

// The table of that one row, readable by both roles of the accounts.
QString tabla(); // "TBL_RESPALDO_SERVIDOR"

// When the last verified backup of the server was made; none when none was
// ever recorded (or the database predates the record).
std::optional<QDateTime> ultimo(const QSqlDatabase &db);

// Whether a backup of that date covers today.
bool alDia(const std::optional<QDateTime> &ultimo, const QDate &hoy);

// "Respaldo del servidor: 02/01/2027 23:00" or "… ninguno registrado".
QString texto(const std::optional<QDateTime> &ultimo);
// The question before an import when the backup is older than today,
// naming its date.
QString pregunta(const std::optional<QDateTime> &ultimo);

} // namespace RespaldoServidor
