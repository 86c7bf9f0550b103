/*
 * Tries the database once in a worker thread, so that a blocked attach does not block the window
 * that reports it, and hands the outcome back as a Fallo. The function espera works out the path
 * and account, starts the thread and waits on a condition variable for avisoMs; an answer in that
 * time returns without showing a window. After that it shows TFrmEspera and polls the shared flag
 * from a timer until the trial ends. Thread and caller share one Estado guarded by its mutex, and
 * the worker touches no widget. Once started, the thread is joined before its result is read.
 */
#include "ui/app/uespera.h"

#include "core/firebird/cuenta.h"

#include "core/platform/configuracion.h"
#include "core/platform/fallo.h"
#include "core/firebird/firebird.h"

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <thread>

TFrmEspera::TFrmEspera(const QString &texto, QWidget *parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("FrmEspera"));
    setWindowTitle(QStringLiteral("VIRKOVac"));
    LblEspera = new QLabel(texto, this);
    LblEspera->setObjectName(QStringLiteral("LblEspera"));
    LblEspera->setWordWrap(true);
    LblEspera->setMinimumWidth(460);
    LblTiempo = new QLabel(this);
    LblTiempo->setObjectName(QStringLiteral("LblTiempo"));
    BtnSalir = new QPushButton(QStringLiteral("Salir"), this);
    BtnSalir->setObjectName(QStringLiteral("BtnSalir"));
    BtnSalir->setAutoDefault(false);
    auto *abajo = new QHBoxLayout;
    abajo->addWidget(LblTiempo, 1);
    abajo->addWidget(BtnSalir);
    auto *columna = new QVBoxLayout(this);
    columna->setContentsMargins(16, 16, 16, 12);
    columna->addWidget(LblEspera);
    columna->addLayout(abajo);
    // The attach that waits can't be interrupted: quitting ends the process.
    connect(BtnSalir, &QPushButton::clicked, this, [] { std::_Exit(1); });
}

void TFrmEspera::muestraSegundos(int segundos)
{
    LblTiempo->setText(QStringLiteral("Esperando desde hace %1 s").arg(segundos));
}

namespace
{
// Both texts say what is being waited for and what to do about it. The local one also names the
// lock folder, as the FIREBIRD_LOCK environment variable holds it at that moment.
QString textoEspera(const Configuracion::Destino &destino, const QString &ruta)
{
    if (destino.remota())
        return QStringLiteral("Esperando a que el servidor %1 (puerto %2) conteste para abrir la "
                              "base de datos \"%3\".\n\nSi la espera no termina, revise que la PC "
                              "servidora esté encendida y el servidor en marcha, o salga y vuelva "
                              "a intentarlo más tarde.")
            .arg(destino.servidor)
            .arg(destino.puerto)
            .arg(destino.rutaBD);
    return QStringLiteral("Esperando a que Firebird abra la base de datos \"%1\".\n\nFirebird "
                          "espera una señal de su carpeta de bloqueos \"%2\", que otra copia de "
                          "VIRKO en marcha o cerrada de forma anormal puede estar reteniendo. Si "
                          "la espera no termina, cierre las demás copias de VIRKO (o reinicie la "
                          "sesión) y vuelva a abrir VIRKO.")
        .arg(QDir::toNativeSeparators(ruta),
             QDir::toNativeSeparators(qEnvironmentVariable("FIREBIRD_LOCK")));
}
} // namespace

Fallo EsperaApertura::espera(int avisoMs)
{
    Configuracion::Destino destino;
    Configuracion::Credenciales cred;
    QString ruta;
    try {
        destino = Configuracion::destino();
        cred = Configuracion::credenciales();
        Firebird::prepara();
    } catch (const Fallo &) {
        return Fallo(QString()); // the session says what is wrong
    }
    if (destino.remota()) {
        // The account signed in, not virko.ini's.
        if (const std::optional<Cuenta::Ingreso> c = Cuenta::actual())
            cred = {c->usuario, c->contrasena};
        // Server, port and path joined in Firebird's form: pc1, 3050 and /datos/a.fdb give
        // "pc1/3050:/datos/a.fdb".
        ruta = QStringLiteral("%1/%2:%3")
                   .arg(destino.servidor)
                   .arg(destino.puerto)
                   .arg(destino.rutaBD);
    } else {
        ruta = Rutas::baseDatos();
        if (!QFileInfo(ruta).isFile())
            return Fallo(QString());
    }
    struct Estado {
        std::mutex m;
        std::condition_variable fin;
        bool terminado = false;
        Fallo resultado{QString()};
    };
    // The worker captures copies of this pointer, the path and the account, so it depends on no
    // local variable of the caller.
    const auto estado = std::make_shared<Estado>();
    const int segundos = destino.remota() ? destino.espera : 0;
    std::thread prueba([estado, ruta, cred, segundos] {
        Fallo r{QString()};
        // An exception that left the thread's function would end the process. A Fallo becomes the
        // result instead, and anything else leaves the blank one.
        try {
            r = Firebird::diagnosticaApertura(ruta, cred.usuario, cred.contrasena, segundos);
        } catch (const Fallo &e) {
            r = e;
        } catch (...) {
        }
        {
            // Result and flag change under one lock, so whoever sees terminado set also sees the
            // result that goes with it.
            const std::lock_guard<std::mutex> candado(estado->m);
            estado->resultado = r;
            estado->terminado = true;
        }
        estado->fin.notify_all();
    });
    // The usual case ends here, without an event loop of its own (which
    // would swallow an application's exit asked for meanwhile).
    {
        std::unique_lock<std::mutex> candado(estado->m);
        // The predicate covers spurious wake-ups and a trial that ended before the wait began.
        // False means that avisoMs went by without an answer.
        if (estado->fin.wait_for(candado, std::chrono::milliseconds(avisoMs),
                                 [&estado] { return estado->terminado; })) {
            candado.unlock();
            prueba.join();
            return estado->resultado;
        }
    }
    const auto terminado = [&estado] {
        const std::lock_guard<std::mutex> candado(estado->m);
        return estado->terminado;
    };

    QElapsedTimer reloj;
    // This clock starts when the window appears, so the label adds avisoMs: with 3000, a clock at
    // 1500 ms shows (1500 + 3000) / 1000 = 4 s.
    reloj.start();
    TFrmEspera ventana(textoEspera(destino, destino.remota() ? destino.rutaBD : ruta));
    ventana.muestraSegundos(avisoMs / 1000);
    ventana.show();
    QEventLoop espera;
    QTimer revision;
    revision.setInterval(50);
    QObject::connect(&revision, &QTimer::timeout, &espera, [&] {
        if (terminado())
            espera.quit();
        else
            ventana.muestraSegundos(int(reloj.elapsed() + avisoMs) / 1000);
    });
    revision.start();
    // If exec returns before the trial has ended it is run again, so that the join below does not
    // freeze the window on an attach still waiting.
    while (!terminado())
        espera.exec();
    revision.stop();
    prueba.join();
    return estado->resultado;
}
