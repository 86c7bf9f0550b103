#pragma once
// Undoing a batch of an import or an incorporation: in one transaction of
// the store (itself a batch "deshacer" of the history), the values the batch
// replaced are put back and the unit-months it created are removed, only
// where the counts still hold what the batch wrote. A count changed since is
// left as it is and listed as a conflict; the rest of the batch is undone.

#include <QList>
#include <QString>

class AlmacenUnidades;

namespace Historial
{

struct Conflicto {
    QString idUnidad;
    QString tabla;
    QString codigo;  // "" for the unit-month as a whole
    QString delLote; // the value the batch wrote
    QString hoy;     // the value stored today ("" for none)
};

struct Deshecho {
    qint64 lote = 0;       // the undo's own batch (0 when nothing was written)
    qint64 devueltos = 0;  // counts put back
    qint64 quitadas = 0;   // unit-months removed
    QList<Conflicto> conflictos;
};

// Throws Fallo with the Spanish reason when the batch can't be undone: it
// is not there, is not an import or incorporation, was undone already, or
// the account lacks the office manager's role (VIRKO_ENCARGADO) on a server
// with accounts. A simulation works out the same and writes nothing.
Deshecho deshace(AlmacenUnidades &almacen, qint64 lote, bool simulacro = false);

// What virko-cli and the window say afterwards.
QString resumen(qint64 lote, const Deshecho &d, bool simulacro = false);
// One conflict as a line: "GRSSA000110-03-2024 TBL_BIOLOGICOS BCG01: lote 5, hoy 7".
QString textoConflicto(const Conflicto &c);

} // namespace Historial
