/*
 * Runs the day's backup on a worker thread and turns three things into the status bar's text,
 * alert and tooltip: whether that thread exists, the last error, and what the backup folder holds.
 * The worker changes no member itself; it posts each new step and then its result to the windows'
 * thread, where m_paso, m_falla and m_hilo are set. A non-null m_hilo means a backup in course,
 * and either termina or espera joins and deletes it.
 */
#include "ui/respaldos/urespaldodiario.h"

#include "ui/kit/uenhilo.h"
#include "ui/respaldos/urespaldoprevio.h"
#include "core/platform/configuracion.h"
#include "core/platform/fallo.h"
#include "core/platform/reloj.h"
#include "core/respaldos/respaldos.h"

#include <QDir>
#include <QThread>

// If the target can't be read, m_local stays false and the panel stays empty. If only the folder
// can't be read, m_carpeta stays empty, so inicia refuses and, with a local database, texto
// reports the failure.
RespaldoDiario::RespaldoDiario(QObject *parent) : QObject(parent)
{
    try {
        m_local = !Configuracion::destino().remota();
        m_carpeta = Respaldos::ajustes().carpeta;
    } catch (const Fallo &e) {
        m_falla = e.mensaje();
    }
}

RespaldoDiario::~RespaldoDiario()
{
    espera();
}

bool RespaldoDiario::inicia()
{
    if (m_hilo || !m_local || m_carpeta.isEmpty())
        return false;
    const QDate hoy = Reloj::ahora().date();
    // Only a verified backup with no otraBase counts for today; an unverified one made an hour ago
    // does not stop a new backup.
    for (const Respaldos::Respaldo &r : Respaldos::lista(m_carpeta))
        if (r.fecha.date() == hoy && r.estado == Respaldos::Respaldo::Estado::Verificado &&
            r.otraBase.isEmpty())
            return false;
    m_falla.clear();
    m_paso = RespaldoPrevio::textoPaso(Respaldos::Paso::Respaldando);
    // Everything the thread needs is read here; it touches no widget and
    // reports through queued calls.
    Respaldos::Origen origen;
    Respaldos::Ajustes ajustes;
    try {
        origen = Respaldos::origenLocal();
        ajustes = Respaldos::ajustes();
    } catch (const Fallo &e) {
        m_falla = e.mensaje();
        emit cambio();
        return false;
    }
    m_hilo = QThread::create([this, origen, ajustes] {
        QString falla;
        try {
            // Starts at the step already put in m_paso, so a call is posted only when the step
            // changes, however many reports arrive within it.
            Respaldos::Paso ultimo = Respaldos::Paso::Respaldando;
            Respaldos::respalda(origen, ajustes, [this, &ultimo](const Respaldos::Marcha &a) {
                if (a.paso == ultimo)
                    return;
                ultimo = a.paso;
                alHiloDeVentanas(this, [this, paso = a.paso] {
                    m_paso = RespaldoPrevio::textoPaso(paso);
                    emit cambio();
                });
            });
        } catch (const std::exception &e) {
            // An exception leaving the thread's function would end the program, so it is turned
            // into text here. Fallo carries its message as a QString; the others only have what().
            const auto *bd = dynamic_cast<const Fallo *>(&e);
            falla = bd ? bd->mensaje() : QString::fromLocal8Bit(e.what());
        }
        alHiloDeVentanas(this, [this, falla] {
            m_falla = falla;
            termina();
        });
    });
    m_hilo->setObjectName(QStringLiteral("RespaldoDiario"));
    m_hilo->start(QThread::LowPriority);
    emit cambio();
    return true;
}

void RespaldoDiario::termina()
{
    // espera may have joined the thread before this queued call ran.
    if (!m_hilo)
        return;
    m_hilo->wait();
    delete m_hilo;
    m_hilo = nullptr;
    m_paso.clear();
    emit cambio();
}

void RespaldoDiario::espera()
{
    if (!m_hilo)
        return;
    m_hilo->wait();
    // What the thread queued for this object is dropped with it; the state
    // is read from the folder anyway.
    delete m_hilo;
    m_hilo = nullptr;
    m_paso.clear();
}

QString RespaldoDiario::texto() const
{
    if (!m_local)
        return {};
    if (m_hilo)
        return QStringLiteral("Respaldando la base de datos…");
    if (!m_falla.isEmpty())
        return QStringLiteral("Falló el respaldo");
    const std::optional<Respaldos::Respaldo> r = Respaldos::ultimoVerificado(m_carpeta);
    if (!r)
        return QStringLiteral("Sin respaldo verificado");
    return QStringLiteral("Respaldo: ") + r->fecha.toString(QStringLiteral("dd/MM/yyyy HH:mm"));
}

// A failed attempt alerts even when an earlier backup is still recent enough for alDia.
bool RespaldoDiario::alerta() const
{
    if (!m_local || m_hilo)
        return false;
    return !m_falla.isEmpty() || !Respaldos::alDia(m_carpeta, Reloj::ahora());
}

QString RespaldoDiario::detalle() const
{
    if (!m_local)
        return {};
    QString r;
    if (m_hilo)
        r = m_paso + QLatin1Char('\n');
    else if (!m_falla.isEmpty())
        r = QStringLiteral("El respaldo de hoy no se pudo hacer: ") + m_falla + QLatin1Char('\n');
    else if (!Respaldos::alDia(m_carpeta, Reloj::ahora()))
        r = QStringLiteral("No hay un respaldo verificado de los últimos 7 días.\n");
    return r + QStringLiteral("Carpeta de respaldos: ") + QDir::toNativeSeparators(m_carpeta);
}
