#pragma once
// Shared operations that need no window.

#include <QDate>

// Week number shown by the main window: (weekday of 1 January, Sunday = 1,
// plus whole days since 1 January) / 7, rounded down. 0..53.
quint16 SemanaDelAnio(const QDate &fecha);
