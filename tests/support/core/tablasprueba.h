#pragma once
// The two data tables as the rows of a table-driven test name them, and a
// stored row read back column by column.

#include "basedeprueba.h"
#include "core/model/diccionario.h"
#include "core/model/filas.h"
#include "core/model/tabla.h"

#include <QMetaType>
#include <QSqlQuery>
#include <QStringList>

namespace Apoyo
{

enum class Cual { Biologicos, Influenza };

inline const Tabla &tablaDe(Cual cual)
{
    return cual == Cual::Biologicos ? Tabla::biologicos() : Tabla::influenza();
}

// The stored row, column by column, in the order the windows write it,
// FECMOD as ISO text; empty when there is none. The key goes into the
// statement as it is given.
inline QStringList leida(const BaseDePrueba &base, const Tabla &tabla, const QString &id)
{
    const QStringList cols = tabla == Tabla::biologicos() ? Diccionario::columnasCaptura()
                                                          : Diccionario::columnasInfluenza();
    QSqlQuery q(base.db());
    q.exec(QStringLiteral("SELECT %1 FROM %2 WHERE ID_UNIDAD = '%3'")
               .arg(cols.join(QStringLiteral(", ")), tabla.nombre(), id));
    if (!q.next())
        return {};
    QStringList r;
    for (int i = 0; i < cols.size(); ++i) {
        const QVariant v = q.value(i);
        if (cols.at(i) == QStringLiteral("FECMOD"))
            r << v.toDateTime().toString(Qt::ISODate);
        else if (cols.at(i) == QStringLiteral("MODIFICADO"))
            r << v.toString().trimmed(); // CHAR(1) in UTF8 comes back padded to 4 bytes
        else
            r << v.toString();
    }
    return r;
}

// What leida() gives for a row written as this one.
inline QStringList esperada(const Filas::Fila &f)
{
    return QStringList{f.idUnidad, f.clues, f.js, f.mpo, f.mes, f.annio} + f.conteos +
           QStringList{f.modificado, f.fecmod.toString(Qt::ISODate)};
}

} // namespace Apoyo

Q_DECLARE_METATYPE(Apoyo::Cual)
