#pragma once
// The progress window of the backup made before an import replaces
// unit-months (a CSV file, a transfer file), and what the windows that show
// backups share.

#include "core/respaldos/respaldos.h"

#include <QString>

#include <functional>

class QWidget;

namespace RespaldoPrevio
{


// Runs the backup made before an import replaces unit-months behind a
// progress window ("Respaldo antes de importar") while the window waits.
// Throws what the backup throws.
void conDialogo(QWidget *ventana,
                const std::function<void(const Respaldos::Progreso &)> &respaldo);

// What a step of a backup or restore is doing, for a label.
QString textoPaso(Respaldos::Paso paso);

// Runs a backup or restore step in a thread of its own while the window
// answers; `avance` receives its progress on the windows' thread, a few
// times a second at most. Throws what the step throws.
void ejecuta(QWidget *ventana, const std::function<void(const Respaldos::Progreso &)> &paso,
             const std::function<void(const Respaldos::Marcha &)> &avance);

} // namespace RespaldoPrevio
