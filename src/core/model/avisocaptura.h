#pragma once
// The warning a capture shows after a save: the doses of a dose series that
// no longer agree over the year (routine vaccines, January to the month) or
// the season (influenza, October to March), a later dose above an earlier
// one. Worked out from what the capture already holds, with no query: the
// unit's history before the month saved and the counts saved. A warning
// only: the counts are stored as typed.

#include "core/model/habitual.h"

#include <QString>
#include <QStringList>

namespace AvisoCaptura
{

enum class Periodo { Anio, Temporada };

// "Hexavalente: 3ª (41) mayor que 1ª (38) en el año", "Influenza 12 a 23
// meses: 2ª (5) mayor que 1ª (3) en la temporada", joined by "; "; "" when
// the doses agree, the month is not a month (or not of the season).
// `previos` in the table's count order (Habitual::historiaUnidad), the
// counts saved as typed.
QString aviso(const Habitual::Historia &previos, const QString &claveMes, Periodo periodo,
              const QStringList &guardados);

} // namespace AvisoCaptura
