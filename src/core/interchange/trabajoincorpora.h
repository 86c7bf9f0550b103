#pragma once
// The job of incorporating a transfer file, as the window "Importar Datos
// FDB" and virko-cli incorpora both run it, step by step: the file's tables
// are checked whole (Incorporacion::revisa), the questions are asked
// (influenza outside the season), the database is backed up only when the
// file will be written, the record of the job in progress is left beside
// the database, the tables are incorporated in one transaction, and the
// result is returned for the driver to report.

#include "core/interchange/ganchos.h"
#include "core/interchange/incorpora.h"

#include <QSqlDatabase>
#include <QString>

#include <optional>

namespace Incorpora
{

struct OpcionesTrabajo {
    QString ruta;           // the transfer file's path, named in the record of the job
    bool biologicos = true; // TBL_BIOLOGICOSTMP into TBL_BIOLOGICOS
    bool influenza = true;  // TBL_INFLUENZATMP into TBL_INFLUENZA
    bool simulacro = false; // everything is done and then undone: no backup, nothing stays
    bool respaldo = true;   // the backup before the write (virko-cli --sin-respaldo: none)
    // The process keeps the database open after the job (the window): the
    // tables written are read after the commit, so that the record goes now.
    bool asienta = false;
};

using Intercambio::Fin;

struct Trabajo {
    Fin fin = Fin::Rechazado;
    // Rechazado: what the check found (Fallo::formato, or the missing
    // table with SQLCODE -204).
    std::optional<Fallo> rechazo;
    Resultado resultado;
    QString respaldo; // the backup made before the write ("" when none)
};

// The whole job. Throws ErrorCopia when a row or the commit fails
// (everything undone) and Fallo for any other failure of the database.
Trabajo incorpora(AlmacenUnidades &destino, QSqlDatabase archivo, const OpcionesTrabajo &opciones,
                  Intercambio::Ganchos &ganchos, const Progreso &progreso = {});

} // namespace Incorpora
