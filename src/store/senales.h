#pragma once
// Termination signals (SIGTERM, SIGINT, SIGHUP). The embedded Firebird engine
// answers them on a thread of its own by shutting itself down under the
// running program, which then reads a cut-short result or hangs when it
// detaches. Programs of this project block them before any thread exists
// (every thread inherits the mask) and handle them themselves.

namespace Senales
{

// Blocks the signals in the calling thread and the threads it creates later.
// Call first thing in main(). Returns 0 so it can run in an initialiser list.
int bloquea();

// A descriptor that becomes readable when a blocked signal arrives (Linux
// signalfd), for an event loop; -1 where there is none.
int descriptor();
// Reads away what the descriptor signalled.
void vaciaDescriptor(int fd);

// True once a blocked signal has arrived (polled; for loops without an event
// loop). Stays true after that.
bool interrumpido();

} // namespace Senales
