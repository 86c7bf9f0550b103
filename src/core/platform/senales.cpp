/*
 * Takes blocked termination signals off the pending queue through a descriptor, by polling, or in
 * a waiting thread that ends the process. All three need bloquea to have run first, or the signal
 * is delivered in the ordinary way. A signal taken by one is gone for the others, so the first two
 * share a flag that remembers it.
 */
#include "core/platform/senales.h"

#include <QtGlobal>

#ifdef Q_OS_LINUX
#include <csignal>
#include <ctime>
#include <pthread.h>
#include <sys/signalfd.h>
#include <unistd.h>

namespace
{
sigset_t conjunto()
{
    sigset_t s;
    sigemptyset(&s);
    for (int senal : {SIGTERM, SIGINT, SIGHUP})
        sigaddset(&s, senal);
    return s;
}
bool g_interrumpido = false;
} // namespace

int Senales::bloquea()
{
    const sigset_t s = conjunto();
    pthread_sigmask(SIG_BLOCK, &s, nullptr);
    return 0;
}

int Senales::descriptor()
{
    const sigset_t s = conjunto();
    return signalfd(-1, &s, SFD_NONBLOCK | SFD_CLOEXEC);
}

void Senales::vaciaDescriptor(int fd)
{
    signalfd_siginfo info;
    // Each read takes one signal; when none is left the non-blocking descriptor makes read fail,
    // which ends the loop.
    while (::read(fd, &info, sizeof info) == sizeof info)
        g_interrumpido = true;
}

bool Senales::interrumpido()
{
    if (g_interrumpido)
        return true;
    const sigset_t s = conjunto();
    // A zero timeout turns the wait into a poll; the signal found is consumed, hence the flag.
    const timespec ya = {0, 0};
    if (sigtimedwait(&s, nullptr, &ya) > 0)
        g_interrumpido = true;
    return g_interrumpido;
}

Senales::GuardiaEspera::GuardiaEspera(const QByteArray &mensaje, int codigo)
    : m_mensaje(mensaje), m_codigo(codigo)
{
    m_hilo = std::thread([this] {
        const sigset_t s = conjunto();
        // Waits 0.1 s at a time, so the destructor's join can take about that long.
        const timespec rato = {0, 100 * 1000 * 1000};
        while (!m_fin.load()) {
            if (sigtimedwait(&s, nullptr, &rato) > 0) {
                // Nothing else runs here: no exit handlers, no engine shutdown.
                const char *p = m_mensaje.constData();
                qsizetype falta = m_mensaje.size();
                while (falta > 0) {
                    const ssize_t n = ::write(STDERR_FILENO, p, size_t(falta));
                    if (n <= 0)
                        break;
                    p += n;
                    falta -= n;
                }
                _exit(m_codigo);
            }
        }
    });
}

Senales::GuardiaEspera::~GuardiaEspera()
{
    m_fin = true;
    m_hilo.join();
}
#else
int Senales::bloquea()
{
    return 0;
}
int Senales::descriptor()
{
    return -1;
}
void Senales::vaciaDescriptor(int) {}
bool Senales::interrumpido()
{
    return false;
}
Senales::GuardiaEspera::GuardiaEspera(const QByteArray &mensaje, int codigo)
    : m_mensaje(mensaje), m_codigo(codigo)
{
}
Senales::GuardiaEspera::~GuardiaEspera() = default;
#endif
