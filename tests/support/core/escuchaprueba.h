#pragma once
// Something on a loopback port that is not a Firebird server, for the tests
// of a server that doesn't answer: it takes every call and then says nothing
// (a hung server, a port forwarded to nowhere), or answers each call with
// bytes of another protocol (a web server). Stopped when the object goes.

#include <QtGlobal>

#include <atomic>
#include <thread>
#include <vector>

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

class EscuchaPrueba
{
public:
    enum class Modo { Calla, Basura };

    explicit EscuchaPrueba(Modo modo) : m_modo(modo)
    {
        m_socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in dir{};
        dir.sin_family = AF_INET;
        dir.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        dir.sin_port = 0; // a free port
        socklen_t largo = sizeof dir;
        if (m_socket < 0 || ::bind(m_socket, reinterpret_cast<sockaddr *>(&dir), sizeof dir) != 0 ||
            ::listen(m_socket, 16) != 0 ||
            ::getsockname(m_socket, reinterpret_cast<sockaddr *>(&dir), &largo) != 0)
            qFatal("no se pudo escuchar en loopback");
        m_puerto = ntohs(dir.sin_port);
        m_hilo = std::thread([this] { atiende(); });
    }
    ~EscuchaPrueba()
    {
        m_fin = true;
        m_hilo.join();
        for (const int c : m_llamadas)
            ::close(c);
        ::close(m_socket);
    }
    EscuchaPrueba(const EscuchaPrueba &) = delete;
    EscuchaPrueba &operator=(const EscuchaPrueba &) = delete;

    int puerto() const { return m_puerto; }
    // Calls taken so far.
    int llamadas() const { return m_cuenta.load(); }

private:
    void atiende()
    {
        while (!m_fin) {
            pollfd p{m_socket, POLLIN, 0};
            if (::poll(&p, 1, 50) != 1)
                continue;
            const int c = ::accept4(m_socket, nullptr, nullptr, SOCK_CLOEXEC);
            if (c < 0)
                continue;
            m_llamadas.push_back(c);
            ++m_cuenta;
            if (m_modo == Modo::Basura) {
                // Whatever the caller sent first, then a web server's refusal.
                pollfd q{c, POLLIN, 0};
                char buffer[4096];
                if (::poll(&q, 1, 2000) == 1 && ::recv(c, buffer, sizeof buffer, 0) > 0) {
                    static const char kRespuesta[] = "HTTP/1.1 400 Bad Request\r\n"
                                                     "Content-Length: 0\r\n\r\n\x01\xff\x00\x7f";
                    (void)::send(c, kRespuesta, sizeof kRespuesta - 1, MSG_NOSIGNAL);
                }
            }
        }
    }

    Modo m_modo;
    int m_socket = -1;
    int m_puerto = 0;
    std::atomic<bool> m_fin{false};
    std::atomic<int> m_cuenta{0};
    std::vector<int> m_llamadas; // kept open: a silent server doesn't hang up
    std::thread m_hilo;
};
