/*
 * Tries to open the database on a second thread while the calling thread keeps handling events,
 * and shows a window with a seconds counter if the attempt outlasts a given delay. The two threads
 * share just an atomic flag, which a timer polls. The outcome of the attempt is dropped: what
 * counts here is that it has ended. The window is destroyed and the thread joined before control
 * goes back to the caller.
 */
#include "app/uespera.h"

#include "store/configuracion.h"
#include "store/errorbd.h"
#include "store/firebird.h"

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <atomic>
#include <cstdlib>
#include <memory>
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
    // Both paths go into a single arg call, so a "%2" inside the first path is not taken for a
    // placeholder.
    return QStringLiteral("Esperando a que Firebird abra la base de datos \"%1\".\n\nFirebird "
                          "espera una señal de su carpeta de bloqueos \"%2\", que otra copia de "
                          "VIRKO en marcha o cerrada de forma anormal puede estar reteniendo. Si "
                          "la espera no termina, cierre las demás copias de VIRKO (o reinicie la "
                          "sesión) y vuelva a abrir VIRKO.")
        .arg(QDir::toNativeSeparators(ruta),
             QDir::toNativeSeparators(qEnvironmentVariable("FIREBIRD_LOCK")));
}
} // namespace

// Blocks its caller but not the interface. It creates a widget, so it must be called on the GUI
// thread with the application object already in place.
void EsperaApertura::espera(int avisoMs)
{
    Configuracion::Destino destino;
    Configuracion::Credenciales cred;
    QString ruta;
    try {
        destino = Configuracion::destino();
        cred = Configuracion::credenciales();
        Firebird::prepara();
    } catch (const ErrorBD &) {
        return; // the session says what is wrong
    }
    if (destino.remota()) {
        ruta = QStringLiteral("%1/%2:%3")
                   .arg(destino.servidor)
                   .arg(destino.puerto)
                   .arg(destino.rutaBD);
    } else {
        ruta = Rutas::baseDatos();
        // With no local file there is nothing to wait for, so no thread is started.
        if (!QFileInfo(ruta).isFile())
            return;
    }
    const auto terminado = std::make_shared<std::atomic<bool>>(false);
    // The lambda holds copies of the path and credentials. An exception leaving a thread function
    // would end the program, so all are swallowed, and the flag is set after the catch so that a
    // failed attempt also ends the wait.
    std::thread prueba([terminado, ruta, cred] {
        try {
            Firebird::diagnosticaApertura(ruta, cred.usuario, cred.contrasena);
        } catch (...) {
        }
        *terminado = true;
    });

    QEventLoop espera;
    QElapsedTimer reloj;
    reloj.start();
    std::unique_ptr<TFrmEspera> ventana;
    QTimer revision;
    revision.setInterval(50);
    QObject::connect(&revision, &QTimer::timeout, &espera, [&] {
        if (*terminado) {
            espera.quit();
            return;
        }
        // With avisoMs at 3000, an attempt that ends in 2 s never shows a window; a longer one
        // shows it at the first tick from 3 s on.
        if (reloj.elapsed() < avisoMs)
            return;
        if (!ventana) {
            ventana = std::make_unique<TFrmEspera>(
                textoEspera(destino, destino.remota() ? destino.rutaBD : ruta));
            ventana->show();
        }
        ventana->muestraSegundos(int(reloj.elapsed() / 1000));
    });
    revision.start();
    // Skips the loop if the attempt is already over. If it ends just after this check, the next
    // tick sees the flag and quits.
    if (!*terminado)
        espera.exec();
    revision.stop();
    ventana.reset();
    // Destroying a std::thread that is still joinable terminates the program. The flag is the
    // thread's last step, so this join is brief.
    prueba.join();
}
