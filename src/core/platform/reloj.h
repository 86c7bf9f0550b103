#pragma once
// The one source of "now" for the application (FECMOD, date panel, week).
// Tests fix it; everything else reads it.

#include <QDateTime>
#include <functional>

namespace Reloj
{
QDateTime ahora();
// Replaces the clock; an empty function restores the system clock.
void fija(std::function<QDateTime()> fuente);
} // namespace Reloj
