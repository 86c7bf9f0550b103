/*
 * Compares the columns each data table has in the database's catalogue with those the dictionary
 * expects, and words the difference for the user. It stops at the first table that differs, so a
 * problem in the second shows once the first is right.
 */
#include "core/model/revisaesquema.h"

#include "core/firebird/sql.h"
#include "core/model/tabla.h"

#include <QDir>
#include <QSet>
#include <QSqlQuery>
#include <QStringList>

namespace
{

// An unknown table gives an empty set, not an error. The catalogue pads its names with blanks, and
// without TRIM they would not match the dictionary's.
QSet<QString> columnasDe(QSqlDatabase db, const QString &tabla)
{
    QSqlQuery q(db);
    q.setForwardOnly(true);
    Sql::ejecuta(q,
                 QStringLiteral("SELECT TRIM(RDB$FIELD_NAME) FROM RDB$RELATION_FIELDS "
                                "WHERE RDB$RELATION_NAME = :TABLA"),
                 {{QStringLiteral("TABLA"), tabla}});
    QSet<QString> r;
    while (Sql::siguiente(q))
        r.insert(q.value(0).toString());
    Sql::cierra(q);
    return r;
}

// The names of `de` that `menos` lacks, in the dictionary's order when they
// are the dictionary's, else sorted.
QStringList resta(const QStringList &orden, const QSet<QString> &de, const QSet<QString> &menos)
{
    QStringList r;
    for (const QString &c : orden)
        if (de.contains(c) && !menos.contains(c))
            r << c;
    QStringList otras;
    for (const QString &c : de)
        if (!menos.contains(c) && !orden.contains(c))
            otras << c;
    // A QSet has no fixed order; sorting keeps the message the same from one run to the next.
    otras.sort();
    return r + otras;
}

QString lista(const QStringList &nombres)
{
    // Keeps the message readable when many columns differ: 15 names show as the first 12 and "y 3
    // más".
    constexpr int kMaximo = 12;
    if (nombres.size() <= kMaximo)
        return nombres.join(QStringLiteral(", "));
    return nombres.mid(0, kMaximo).join(QStringLiteral(", ")) +
           QStringLiteral(" y %1 más").arg(nombres.size() - kMaximo);
}

} // namespace

QString Esquema::revisaTablas(QSqlDatabase db)
{
    for (const Tabla *t : {&Tabla::biologicos(), &Tabla::influenza()}) {
        const QSet<QString> hay = columnasDe(db, t->nombre());
        const QStringList &orden = t->columnas();
        const QSet<QString> esperadas(orden.cbegin(), orden.cend());
        // Compared as sets, so the order of the columns doesn't count.
        if (hay == esperadas)
            continue;
        QStringList partes;
        // A table always has at least one column, so none found means there is no such table.
        if (hay.isEmpty()) {
            partes << QStringLiteral("la tabla no existe");
        } else {
            if (const QStringList faltan = resta(orden, esperadas, hay); !faltan.isEmpty())
                partes << QStringLiteral("le faltan %1").arg(lista(faltan));
            if (const QStringList sobran = resta(orden, hay, esperadas); !sobran.isEmpty())
                partes << QStringLiteral("tiene además %1").arg(lista(sobran));
        }
        return QStringLiteral("La tabla %1 de la base de datos \"%2\" no tiene las columnas que "
                              "espera VIRKO: %3. La base de datos no es de esta versión o fue "
                              "modificada; no se abre.")
            .arg(t->nombre(), QDir::toNativeSeparators(db.databaseName()),
                 partes.join(QStringLiteral("; ")));
    }
    return {};
}
