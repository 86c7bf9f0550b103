#pragma once
// The backup made before an import replaces unit-months (a CSV file, a
// transfer file), and what the windows that show backups share.

#include "core/respaldos/respaldos.h"

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <memory>

class QWidget;
namespace TrabajoEnCurso
{
class Marca;
}

namespace RespaldoPrevio
{

// The record of the large write that follows (TrabajoEnCurso::Marca), kept
// beside the database until termina(db, tablas) after the commit has had
// the engine write what it clears of the tables written. Throws ErrorBD
// when it can't be written.
class EnCurso
{
public:
    EnCurso(const QString &trabajo, const QString &archivo, const QString &respaldo);
    ~EnCurso();
    EnCurso(const EnCurso &) = delete;
    EnCurso &operator=(const EnCurso &) = delete;
    void termina(QSqlDatabase db, const QStringList &tablas);

private:
    std::unique_ptr<TrabajoEnCurso::Marca> m_marca;
};

// In embedded mode, backs up and verifies the database while the window
// waits, with a progress window; a failure asks whether to import without
// a backup. True when the import may go on. With a server the server PC
// makes the backups and nothing is done here. *respaldo: the backup made
// ("" when none).
bool antesDeImportar(QWidget *ventana, QString *respaldo = nullptr);

// What a step of a backup or restore is doing, for a label.
QString textoPaso(Respaldos::Paso paso);

// Runs a backup or restore step in a thread of its own while the window
// answers; `avance` receives its progress on the windows' thread, a few
// times a second at most. Throws what the step throws.
void ejecuta(QWidget *ventana, const std::function<void(const Respaldos::Progreso &)> &paso,
             const std::function<void(const Respaldos::Avance &)> &avance);

} // namespace RespaldoPrevio
