#pragma once
// The jobs of virko-cli that work on the database file as a whole: backup,
// restore and Firebird's validation. They open no session of their own: a
// restore needs the file closed, and a backup made for a server goes through
// that server. RutaAplicacion is set before they run.

#include "argumentos.h"
#include "core/respaldos/respaldos.h"

#include <QString>

namespace TrabajosRespaldo
{

// Exit codes shared with the other jobs.
enum Salida { Bien = 0, SinRegistros = 1, Rechazo = 2, Falla = 3, Interrumpido = 4 };

int respalda(const Argumentos &a);

// What every job does first: a large write of a process that is gone
// (TrabajoEnCurso) is looked into before the database is opened. Prints the
// line of a clean database, or what happened to a damaged one; Falla when
// the job must not run (a damaged database is only restored or checked).
int alIniciar(const QString &trabajo);

// The backup before an import that replaces unit-months (importa,
// incorpora), in embedded mode; with a server, its PC makes the backups.
// Returns Bien with the backup's path in *ruta ("" when none was made), or
// Falla after printing why (the import must then not run).
int previo(QString *ruta, const Respaldos::Progreso &progreso = {});
int restaura(const Argumentos &a);
int revisa(const Argumentos &a);

} // namespace TrabajosRespaldo
