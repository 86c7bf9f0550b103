#pragma once
// The variable dictionary: every count the system stores is one variable,
// named by a five-character code that is at once a table column, a SINBA
// key, a grid row of the routine-vaccine capture and a field of the
// influenza capture. This module is the only place that lists them.

#include <QList>
#include <QString>
#include <QStringList>

namespace Diccionario
{

struct VariableBiologico {
    int fila = 0; // grid row and position in the set, 1..229
    QString codigo;
    QString etiqueta; // shown as is; not unique (the code tells rows apart)
    QString vacuna;
};

struct VariableInfluenza {
    int posicion = 0; // 1..46
    QString codigo;
    int pagina = 0;  // index into paginasInfluenza()
    QString renglon; // dose or risk group; "\n" marks a two-line caption
    QString columna; // age band or group
};

struct PaginaInfluenza {
    QString nombre;     // tab caption
    QString encabezado; // heading shown on the page
};

enum class Conjunto { Biologicos, Influenza, Transferencia };

const QList<VariableBiologico> &biologicos();
const QList<VariableInfluenza> &influenza();
const QList<PaginaInfluenza> &paginasInfluenza();

// Codes of each set in set order: 229, 46 and 230.
const QStringList &codigos(Conjunto conjunto);

// Entry of a code, or nullptr when the code is not in the set.
const VariableBiologico *buscaBiologico(const QString &codigo);
const VariableInfluenza *buscaInfluenza(const QString &codigo);

// 1-based position of a code within a set, 0 when absent.
int posicion(Conjunto conjunto, const QString &codigo);

// Column lists of the data tables, all derived from the sets above.
const QStringList &columnasClave();             // ID_UNIDAD, CLUES, JS, MPO, MES, ANNIO
const QStringList &columnasBitacora();          // MODIFICADO, FECMOD
const QStringList &columnasFisicasBiologicos(); // 261, physical order of TBL_BIOLOGICOS
const QStringList &columnasCaptura();           // 237: keys, the 229 counts, bookkeeping
const QStringList &columnasTransferencia();     // 238: keys, the 230 transfer counts, bookkeeping
const QStringList &columnasInfluenza();         // 54: keys, the 46 counts, bookkeeping

} // namespace Diccionario
