#include "ui/kit/uenhilo.h"

#include <QEventLoop>
#include <QMetaObject>
#include <QPointer>
#include <QThread>

#include <exception>

void enHilo(const std::function<void()> &trabajo)
{
    std::exception_ptr error;
    QEventLoop espera;
    QThread *hilo = QThread::create([&trabajo, &error] {
        try {
            trabajo();
        } catch (...) {
            error = std::current_exception();
        }
    });
    QObject::connect(hilo, &QThread::finished, &espera, &QEventLoop::quit);
    hilo->start();
    if (!hilo->isFinished())
        espera.exec(); // the window ignores its own commands meanwhile (Ocupado)
    // The application may be quitting, which ends every event loop: the work
    // still has to end before its results go out of scope.
    hilo->wait();
    delete hilo;
    if (error)
        std::rethrow_exception(error);
}

void alHiloDeVentanas(QObject *contexto, std::function<void()> f)
{
    QMetaObject::invokeMethod(contexto, std::move(f), Qt::QueuedConnection);
}
