#pragma once
// Shared operations of the toolkit that need no window.

#include <QDate>
#include <QString>

// Week number shown by the main window: (weekday of 1 January, Sunday = 1,
// plus whole days since 1 January) / 7, rounded down. 0..53.
quint16 SemanaDelAnio(const QDate &fecha);

// "SI" when the statement with :paramtmp bound to the value returns a row.
QString ExisteRegistro(const QString &sentencia, const QString &valor);

// Opens the scratch query MDtbl->ZRqyTmp and leaves it on its first row.
void AbreConsultaTmp(const QString &sentencia);
