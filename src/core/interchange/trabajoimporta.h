#pragma once
// The job of importing a file in the SINBA layout, as the window "Importar
// Datos CVS" and virko-cli importa both run it, step by step: the file is
// checked whole (revisa), the driver hears what the check found, the
// questions are asked (influenza outside the season), the database is backed
// up only when the file will be written, the record of the job in progress
// is left beside the database, the file is written in one transaction
// (escribe), and the result is returned for the driver to report.

#include "core/interchange/ganchos.h"
#include "core/interchange/importacsv.h"

#include <QSqlDatabase>
#include <QString>

#include <functional>

namespace ImportaCsv
{

struct Opciones {
    QString ruta;           // the file's path, named in the record of the job
    bool simulacro = false; // checks and counts what would be written: no backup, nothing written
    bool respaldo = true;   // the backup before the write (virko-cli --sin-respaldo: none)
    // The process keeps the database open after the job (the window): the
    // tables written are read after the commit, so that the record goes now.
    bool asienta = false;
    // Told what the check found, with or without a fault, before any question.
    std::function<void(const Revision &)> revisado;
};

// Rechazado: resultado.revision.mensaje says what is wrong with the file.
using Intercambio::Fin;

struct Trabajo {
    Fin fin = Fin::Rechazado;
    Resultado resultado;
    QString respaldo; // the backup made before the write ("" when none)
};

// The whole job. `progreso` hears the check and the write; before the first
// row is written it is called once with Etapa::Escritura, 0 lines and no
// row. Throws what escribe() throws (nothing is then written).
Trabajo importa(AlmacenUnidades &almacen, const Archivo &archivo, const Opciones &opciones,
                Intercambio::Ganchos &ganchos, const Progreso &progreso = {});

} // namespace ImportaCsv
