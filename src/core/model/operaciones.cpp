/*
 * Offers a week number and two small helpers over the shared queries of the data modules.
 */
#include "core/model/operaciones.h"

#include "core/model/catalogos.h"
#include "core/firebird/sql.h"
#include "core/model/tablas.h"

quint16 SemanaDelAnio(const QDate &fecha)
{
    const QDate enero1(fecha.year(), 1, 1);
    // Sunday becomes 1 and Monday 2. In a year starting on Monday, 5 January gives (2 + 4) / 7 = 0
    // and 6 January gives 1.
    const int diaSemana = enero1.dayOfWeek() % 7 + 1; // Qt: Monday 1..Sunday 7
    const qint64 dias = enero1.daysTo(fecha);
    return static_cast<quint16>((diaSemana + dias) / 7);
}

QString ExisteRegistro(const QString &sentencia, const QString &valor)
{
    return MDcat->existeRegistro(sentencia, valor) ? QStringLiteral("SI") : QStringLiteral("NO");
}

void AbreConsultaTmp(const QString &sentencia)
{
    Sql::ejecuta(MDtbl->ZRqyTmp, sentencia);
    Sql::siguiente(MDtbl->ZRqyTmp);
}
