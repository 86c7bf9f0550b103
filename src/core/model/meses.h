#pragma once
// The months of the year as the rows key them: "01" to "12" in MES, the
// upper-case name in the lists, and the influenza season, which is a rule
// about months (October to March), not about a place in a list.

#include <QList>
#include <QString>

struct Mes {
    QString clave;  // idmes of the catalogue, "01".."12"
    QString nombre; // descripcionmes, "ENERO".."DICIEMBRE"
    int numero = 0; // 1..12; 0 for what is not a month

    bool valido() const { return numero >= 1 && numero <= 12; }
    // Influenza is captured from October to March.
    bool enTemporada() const { return valido() && (numero < 4 || numero > 9); }
    // Three upper-case letters, "ENE".."DIC" ("" for what is not a month).
    QString abreviatura() const;

    // The month of a stored MES or catalogue key ("03", also " 3" or "3");
    // not valido() when the text is no month.
    static Mes deClave(const QString &clave);
    // The month of a name of the calendar ("MARZO"); names are compared
    // exactly, as the database compares them.
    static Mes deNombre(const QString &nombre);
    // Month 1..12 with its calendar key and name.
    static Mes deNumero(int numero);
};

namespace Meses
{
// The twelve months in calendar order, with the names the catalogue holds
// and the fixed lists show.
const QList<Mes> &calendario();
// Their names, "ENERO" to "DICIEMBRE".
QStringList nombres();
} // namespace Meses
