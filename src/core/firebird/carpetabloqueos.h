#pragma once
// The embedded engine keeps its shared memory in files of the lock folder
// (FIREBIRD_LOCK). A process killed while it attaches can leave one of its
// mutexes held (fb_user_mapping), and then every later attach through that
// folder waits for ever; killed processes also leave their files there for
// good. Each process of the application holds a shared lock on a marker
// file of the folder while it runs: one that can take it exclusively knows
// that no live process of the application uses the folder, and, when no
// live engine of another program holds any of the engine's files either,
// clears them all before it attaches.

#include <QString>

namespace CarpetaBloqueos
{

// The marker's name in the folder.
QString marca();

// Takes this process's shared lock on the marker of `carpeta` (once per
// process; later calls do nothing) and, when no other process of the
// application holds it and no live engine holds any of the engine's files,
// first removes those files. Returns how many files were removed.
int ocupa(const QString &carpeta);

// Whether a file of the folder is one of the engine's (fb_init, fb_lock_*,
// fb12_monitor_*, fb_user_mapping, fb_trace*, ...).
bool delMotor(const QString &nombre);

} // namespace CarpetaBloqueos
