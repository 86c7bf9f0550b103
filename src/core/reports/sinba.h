#pragma once
// The SINBA load file: one line per unit-month row and count variable,
//   CLUES,CODE,COUNT,MONTH,YEAR<CR><LF>
// with no byte-order mark, no header and no quoting, written into "Envios".
// The window and the console tool both generate it through genera().

#include "core/reports/reportes.h"
#include "core/model/tabla.h"

#include <QByteArray>
#include <QSqlDatabase>
#include <QString>

#include <functional>

namespace Sinba
{

// The user's choices, as the window shows them and as the keys they stand for.
struct Opciones {
    const Tabla *tabla = &Tabla::biologicos(); // the vaccine type
    QString claveJurisdiccion;                 // catalog_key of CatJur (JS of the rows)
    QString jurisdiccion;                      // jurisdiction name, for the file name
    QString clues;                             // empty: the whole jurisdiction
    QString claveMes;                          // idmes of CatMeses
    QString mes;                               // month name, for the file name
    QString anio;                              // year as shown
};

struct Resultado {
    QString ruta;     // the file written (empty when there was nothing to write)
    int unidades = 0; // unit-month rows written; 0 means no file was written
};

// Called once before the first row (hechas = 0, clues empty) and after every
// row with that row's CLUES. The window lets pending events run here.
using Progreso = std::function<void(int hechas, int total, const QString &clues)>;

// "JS-Biologico-<jurisdiction>-<month>-<year>.csv" and its three siblings.
// Characters that can't be part of a file name (path separators among them)
// become "_", so the name never leaves "Envios".
QString nombreArchivo(const Opciones &o);
QString rutaArchivo(const Opciones &o);

// The row statement and its parameters (every value bound).
QString sentencia(const Opciones &o);
Sql::Parametros parametros(const Opciones &o);

// Unit-month rows the choices select.
int cuenta(QSqlDatabase db, const Opciones &o);

// Reads the rows on the connection and writes the file through a
// temporary one renamed over the target, so an error (database, a value that
// would break the layout, the disk) leaves an earlier file as it was and no
// partial file. With no rows nothing is written nor deleted. Throws Fallo
// with a Spanish message.
Resultado genera(QSqlDatabase db, const Opciones &o, const Progreso &progreso = {});

// Removes leading and trailing characters at or below the space.
QString recorta(const QString &texto);

// Writes bytes to a file through a temporary one; throws Fallo.
void escribeArchivo(const QString &ruta, const QByteArray &datos);

} // namespace Sinba
