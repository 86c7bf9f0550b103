#pragma once
// What an import job (a CSV file, a transfer file) asks of whoever drives it
// (a window, virko-cli) where the job can't decide alone: the questions and
// the backup before it writes. The job calls them in one order, the same
// for every driver: the file is checked, the questions are asked, the
// backup is made only when the job will write, the record of the job in
// progress is left, then the job writes. A driver overrides what it shows
// its own way; what is not overridden answers as below.

#include "core/platform/fallo.h"
#include "core/respaldos/respaldos.h"

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace Intercambio
{

// How an import job ended.
enum class Fin {
    Rechazado,   // the check found a fault in the file: nothing written
    Cancelado,   // a question was answered No: nothing written
    SinRespaldo, // the backup failed and the job stopped: nothing written
    Escrito,     // written (or, in a simulation, counted and undone)
};

class Ganchos
{
public:
    Ganchos() = default;
    virtual ~Ganchos();
    Ganchos(const Ganchos &) = delete;
    Ganchos &operator=(const Ganchos &) = delete;

    // Influenza unit-months of months outside the season (their keys once
    // each, the names of those months) are about to be written: whether to
    // write them. No unless the driver says otherwise: nothing is written.
    virtual bool fueraDeTemporada(const QStringList &claves, const QStringList &meses);

    // Before anything else: an account of a server without VIRKO_ENCARGADO
    // may not import. Throws Fallo ("Su cuenta no puede importar; pida a la
    // persona encargada…").
    static void revisaCuenta(const QSqlDatabase &db);

    // The backup before the job writes into `db`. In embedded mode the
    // database is backed up and verified (Respaldos::respalda); with a
    // server its PC makes the backups: none is made here, and when the
    // server's last verified backup is older than today respaldoViejo()
    // decides. The backup's path ("" when none was made), or nothing when
    // the job must stop without writing: a backup that failed and that
    // sinRespaldo() does not let go, or an old one respaldoViejo() refused.
    virtual std::optional<QString> respalda(const QSqlDatabase &db);

protected:
    // How the backup's work runs: here, on this thread; a window runs it in
    // a thread of its own while it answers, with a progress window.
    virtual void corre(const std::function<void(const Respaldos::Progreso &)> &respaldo);
    // A backup that failed (`e` says why): whether the job goes on without
    // one. No unless the driver says otherwise.
    virtual bool sinRespaldo(const Fallo &e);
    // The server's last verified backup is older than today (`pregunta`
    // names its date): whether the job writes all the same. No unless the
    // driver says otherwise.
    virtual bool respaldoViejo(const QString &pregunta);
};

} // namespace Intercambio
