#pragma once
// The record of a large write in progress (a CSV import, an incorporation, a
// restore), beside the database: what the job is, which process runs it and
// which verified backup holds the database as it was just before. The
// engine does not make a killed large write safe (a process killed in the
// middle of one can leave pointer-page damage), so every start looks for a
// record whose process is gone: it validates the database without changing
// it; clean, the record goes and a line says the job wrote nothing;
// damaged, nothing may write to the file until that backup is restored.
//
// Datos/VIRKO24.trabajo-en-curso, lines "Clave=valor" in UTF-8, written
// atomically and removed once the job ends (committed or undone).

#include "core/respaldos/validacion.h"

#include <QDateTime>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <optional>

namespace TrabajoEnCurso
{

struct Registro {
    QString trabajo;  // "importa", "incorpora", "restaura"
    QString archivo;  // the file the job reads
    QString respaldo; // the verified backup of the state before ("" when none)
    qint64 proceso = 0;
    QString arranque; // the process's start time, so that a reused number is not taken for it
    QDateTime inicio;
    // The job committed; the engine may still write (it clears the replaced
    // record versions) until its process closes the database.
    bool confirmado = false;
    bool danada = false; // a start found the database damaged
};

QString ruta();
// Nothing when there is no record. A record that can't be read is one of a
// job whose process is unknown (gone).
std::optional<Registro> lee();
// Whether the process of the record still runs.
bool vive(const Registro &registro);
// Removes the record (after the restore that mends the database).
void quita();
// Called once this process closed its connection to the database: a record
// of its own committed job goes.
void baseCerrada();

// The record of this process's job, written when made. Throws Fallo when
// it can't be written (the job must not run). termina() removes it once the
// job is over (a restore's rename); confirma() marks the commit and leaves
// it until baseCerrada(): the engine goes on writing after a large commit
// (it clears the replaced record versions), and a process killed meanwhile
// damages the file as one killed before the commit. A job that ends
// otherwise (undone, nothing written) puts back the record that was there
// before (the damage a restore was to mend), or removes it.
class Marca
{
public:
    Marca(const QString &trabajo, const QString &archivo, const QString &respaldo);
    ~Marca();
    Marca(const Marca &) = delete;
    Marca &operator=(const Marca &) = delete;
    void termina();
    void confirma();
    // For a process that keeps the database open (the window): after the
    // commit, every row of the tables written is read in a transaction of
    // its own, so that the engine clears the replaced record versions now
    // and writes those pages; then the record goes. Kept (confirmado) when
    // the read fails.
    void confirmaYAsienta(QSqlDatabase db, const QStringList &tablas);

private:
    std::optional<Registro> m_anterior;
    bool m_terminada = false;
};

enum class Estado {
    Ninguno, // no record, or its process still runs
    Limpia,  // a job was interrupted; the database is sound; the record was removed
    Danada,  // the database is damaged: nothing may write to it
};
struct Arranque {
    Estado estado = Estado::Ninguno;
    Registro registro;
    // The backup that mends it: the record's, or the newest verified one.
    QString respaldo;
    QString mensaje; // Limpia: the line; Danada: what happened and what to do
    Validacion::Resultado validacion;
};
// What a start does before it attaches the database (embedded mode; with a
// server the server's PC keeps its own). A validation that could not run
// counts as damage: nothing writes to a file that was not checked.
Arranque revisa();

// What a job is called in messages ("la importación de CSV").
QString nombreTrabajo(const QString &trabajo);

} // namespace TrabajoEnCurso
