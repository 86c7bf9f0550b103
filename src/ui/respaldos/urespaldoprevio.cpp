/*
 * Runs a backup or restore step on another thread and brings its progress back to the windows'
 * thread, thinned out so that the event queue is not flooded. ejecuta does the work for any
 * receiver of progress; conDialogo is ejecuta with a modal progress dialog as the receiver.
 */
#include "ui/respaldos/urespaldoprevio.h"

#include "ui/kit/uenhilo.h"

#include <QElapsedTimer>
#include <QProgressDialog>

#include <atomic>
#include <memory>
#include <mutex>

namespace RespaldoPrevio
{

QString textoPaso(Respaldos::Paso paso)
{
    switch (paso) {
    case Respaldos::Paso::Esperando:
        return QStringLiteral("Esperando a que termine otro respaldo…");
    case Respaldos::Paso::Respaldando:
        return QStringLiteral("Respaldando la base de datos…");
    case Respaldos::Paso::Leyendo:
        return QStringLiteral("Verificando el respaldo: leyendo la base de datos…");
    case Respaldos::Paso::Restaurando:
        return QStringLiteral("Verificando el respaldo: restaurándolo aparte…");
    case Respaldos::Paso::Comparando:
        return QStringLiteral("Verificando el respaldo: comparando cada fila…");
    }
    return {};
}

void ejecuta(QWidget *ventana, const std::function<void(const Respaldos::Progreso &)> &paso,
             const std::function<void(const Respaldos::Marcha &)> &avance)
{
    QElapsedTimer reloj;
    reloj.start();
    std::mutex m;
    // Far enough back that a first report at 0 ms passes even when its step is Esperando: 0 -
    // (-1000) is not below 100.
    qint64 ultimo = -1000;
    Respaldos::Paso ultimoPaso = Respaldos::Paso::Esperando;
    // Reports still queued when the step has ended are dropped.
    const auto vivo = std::make_shared<std::atomic<bool>>(true);
    const Respaldos::Progreso progreso = [&](const Respaldos::Marcha &a) {
        {
            // A change of step always shows; within a step a few times a second.
            const std::lock_guard<std::mutex> candado(m);
            const qint64 ahora = reloj.elapsed();
            if (a.paso == ultimoPaso && ahora - ultimo < 100)
                return;
            ultimo = ahora;
            ultimoPaso = a.paso;
        }
        // The report is copied because it is shown later, but avance is only referenced and may be
        // gone once ejecuta returns; vivo is checked before it is touched.
        alHiloDeVentanas(ventana, [vivo, &avance, a] {
            if (*vivo)
                avance(a);
        });
    };
    // A destructor clears the flag, so it happens also when enHilo throws.
    struct Fin {
        std::shared_ptr<std::atomic<bool>> vivo;
        ~Fin() { *vivo = false; }
    } fin{vivo};
    enHilo([&] { paso(progreso); });
}

void conDialogo(QWidget *ventana,
                const std::function<void(const Respaldos::Progreso &)> &respaldo)
{
    QProgressDialog dialogo(textoPaso(Respaldos::Paso::Respaldando), QString(), 0, 0, ventana);
    dialogo.setObjectName(QStringLiteral("DlgRespaldoPrevio"));
    dialogo.setWindowTitle(QStringLiteral("Respaldo antes de importar"));
    dialogo.setWindowModality(Qt::WindowModal);
    dialogo.setCancelButton(nullptr);
    dialogo.setMinimumDuration(300);
    // Without these two the dialog would reset and hide when a step reaches its maximum, with
    // other steps still to come.
    dialogo.setAutoClose(false);
    dialogo.setAutoReset(false);
    ejecuta(ventana, respaldo, [&dialogo](const Respaldos::Marcha &a) {
        dialogo.setLabelText(textoPaso(a.paso));
        // A maximum of 0 shows a busy bar while the total is unknown; otherwise 500 of 2000 rows
        // give 250 of 1000.
        dialogo.setMaximum(a.total > 0 ? 1000 : 0);
        if (a.total > 0)
            dialogo.setValue(int(qMin<qint64>(1000, a.filas * 1000 / a.total)));
    });
}

} // namespace RespaldoPrevio
