#pragma once
// Termination signals (SIGTERM, SIGINT, SIGHUP). The embedded Firebird engine
// answers them on a thread of its own by shutting itself down under the
// running program, which then reads a cut-short result or hangs when it
// detaches. Programs of this project block them before any thread exists
// (every thread inherits the mask) and handle them themselves.

#include <QByteArray>

#include <atomic>
#include <thread>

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

// While it lives, a blocked signal ends the process at once: the message
// goes to the standard error and the process exits with the code. For a
// blocking call that can't be cut short from inside and writes nothing (an
// attach to a server that does not answer); never for an attach to a local
// file, which a killed process may leave locked for every later one.
class GuardiaEspera
{
public:
    GuardiaEspera(const QByteArray &mensaje, int codigo);
    ~GuardiaEspera();
    GuardiaEspera(const GuardiaEspera &) = delete;
    GuardiaEspera &operator=(const GuardiaEspera &) = delete;

private:
    QByteArray m_mensaje;
    int m_codigo;
    std::atomic<bool> m_fin{false};
    std::thread m_hilo;
};

} // namespace Senales
