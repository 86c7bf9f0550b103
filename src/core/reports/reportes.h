#pragma once
// What the two reports (the SINBA load file and the .xls workbook) share:
// the texts the windows and the console tool both show, and how their
// read-only statements run.

#include "core/firebird/sql.h"

#include <QSqlQuery>
#include <QString>
#include <QStringList>

#include <functional>

namespace Reportes
{

// A text a spreadsheet would take for a formula when it opens a CSV file
// (one that starts with "=", "+", "@", a tab, a carriage return, or "-" not
// followed by a digit), as a CLUES stored before the imports checked its
// form may be.
bool pareceFormula(const QString &texto);


// The number a key or year stands for; throws Fallo naming what it is when
// the text is not a number.
int numero(const QString &texto, const QString &queEs);

// One field of a CSV line: quoted where it holds a comma, a quote or a line
// break, and led by an apostrophe where a spreadsheet would take it for a
// formula.
QString campoCsv(const QString &texto);

// Rows of cells (the first one the titles) as the console shows them: CSV
// lines, or columns two blanks apart, those where `aLaDerecha(columna)` says
// so justified to the right, with no blanks at the end of a line.
QString tablaDeTexto(const QList<QStringList> &celdas, bool csv,
                     const std::function<bool(qsizetype)> &aLaDerecha);

// Runs a read-only statement on a query made forward-only first: a
// scrollable IBASE result keeps a copy of every row it reads. Sql::ejecuta
// and Sql::cierra keep the setting when they reuse the query.
void abre(QSqlQuery &q, const QString &sentencia, const Sql::Parametros &parametros);

// Closes a query when the scope ends, also when an error leaves it.
class CierraAlSalir
{
public:
    explicit CierraAlSalir(QSqlQuery &q) : m_q(q) {}
    ~CierraAlSalir() { Sql::cierra(m_q); }
    CierraAlSalir(const CierraAlSalir &) = delete;
    CierraAlSalir &operator=(const CierraAlSalir &) = delete;

private:
    QSqlQuery &m_q;
};

// Texts shown by the windows and printed by the console tool.
namespace Textos
{
inline QString faltaJurisdiccion()
{
    return QStringLiteral("Debe seleccionar una Jurisdicción");
}
inline QString faltaAnio()
{
    return QStringLiteral("Debe seleccionar un año");
}
inline QString faltaMes()
{
    return QStringLiteral("Debe seleccionar un mes");
}
inline QString faltaMesFinal()
{
    return QStringLiteral("Debe seleccionar el mes final");
}
inline QString faltaTipoCsv()
{
    return QStringLiteral("No ha seleccionado el tipo de Vacuna");
}
inline QString faltaTipoXls()
{
    return QStringLiteral("No ha seleccionado tipo de vacuna");
}
inline QString cluesFueraDeLista(const QString &clues, const QString &jurisdiccion)
{
    return QStringLiteral("La CLUES \"%1\" no está en la lista de la jurisdicción %2.")
        .arg(clues, jurisdiccion);
}
inline QString sinRegistros()
{
    return QStringLiteral("No hay registros que exportar");
}
} // namespace Textos

} // namespace Reportes
