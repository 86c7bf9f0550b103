/*
 * Computes a week number that goes up on Saturdays.
 */
#include "core/model/operaciones.h"

quint16 SemanaDelAnio(const QDate &fecha)
{
    const QDate enero1(fecha.year(), 1, 1);
    const int diaSemana = enero1.dayOfWeek() % 7 + 1; // Qt: Monday 1..Sunday 7
    const qint64 dias = enero1.daysTo(fecha);
    // If 1 January is a Wednesday, diaSemana is 4, and Saturday the 4th gives (4 + 3) / 7 = 1.
    return static_cast<quint16>((diaSemana + dias) / 7);
}
