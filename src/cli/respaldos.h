#pragma once
// The jobs of virko-cli that work on the database file as a whole: backup,
// restore and Firebird's validation. They open no session of their own: a
// restore needs the file closed, and a backup made for a server goes through
// that server. RutaAplicacion is set before they run.

#include "argumentos.h"
#include "consola.h"
#include "core/interchange/ganchos.h"
#include "core/respaldos/respaldos.h"

#include <QString>

namespace TrabajosRespaldo
{

// Exit codes shared with the other jobs.
using Salida = Consola::Salida;
using Consola::Bien;
using Consola::Falla;
using Consola::Interrumpido;
using Consola::Rechazo;
using Consola::SinRegistros;

int respalda(const Argumentos &a);

// What every job does first: a large write of a process that is gone
// (TrabajoEnCurso) is looked into before the database is opened. Prints the
// line of a clean database, or what happened to a damaged one; Falla when
// the job must not run (a damaged database is only restored or checked).
int alIniciar(const QString &trabajo);

// The questions and the backup of an import job (importa, incorpora) on the
// console: influenza outside the season is written, and named in the
// report; the backup runs with the engine's console output silenced and
// its progress on the line of `progreso`; a failed backup is printed with
// what to do and stops the job (exit Falla).
class Ganchos : public Intercambio::Ganchos
{
public:
    explicit Ganchos(Respaldos::Progreso progreso = {}) : m_progreso(std::move(progreso)) {}
    bool fueraDeTemporada(const QStringList &claves, const QStringList &meses) override;

protected:
    void corre(const std::function<void(const Respaldos::Progreso &)> &respaldo) override;
    bool sinRespaldo(const Fallo &e) override;
    bool respaldoViejo(const QString &pregunta) override;

private:
    Respaldos::Progreso m_progreso;
};

int restaura(const Argumentos &a);
int revisa(const Argumentos &a);

} // namespace TrabajosRespaldo
