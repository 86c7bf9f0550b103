#pragma once
// Helpers of the capture tests: choosing in the selectors as the user does,
// and a stored row read back column by column.

#include "basedeprueba.h"
#include "eleccion.h"
#include "core/model/diccionario.h"

#include <QComboBox>
#include <QDateTime>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringList>
#include <QtTest>

namespace Apoyo
{

inline const QDateTime &ahora()
{
    static const QDateTime t(QDate(2024, 5, 17), QTime(10, 30, 15));
    return t;
}

// Chooses the first n selectors of a capture window in the order they are
// checked (jurisdiction, CLUES, month, year), each choice verified.
template <typename Ventana> void eligeEnOrden(Ventana &v, const QStringList &textos, int n = 4)
{
    const QList<QComboBox *> orden = {v.CbBnumJuris, v.CmbCLUES, v.CbBmeses, v.CbBanniocaptura};
    for (int i = 0; i < n; ++i)
        QVERIFY2(elige(orden.at(i), textos.at(i)), qPrintable(textos.at(i)));
}

// The columns of a stored row in the order the windows write them, FECMOD
// as ISO text; empty when there is no row.
inline QStringList filaGuardada(const BaseDePrueba &base, const QString &tabla, const QString &id)
{
    const QStringList cols = tabla == QStringLiteral("TBL_BIOLOGICOS")
                                 ? Diccionario::columnasCaptura()
                                 : Diccionario::columnasInfluenza();
    QSqlQuery q(base.db());
    q.prepare(QStringLiteral("SELECT %1 FROM %2 WHERE ID_UNIDAD = :ID")
                  .arg(cols.join(QStringLiteral(", ")), tabla));
    q.bindValue(QStringLiteral(":ID"), id);
    if (!q.exec() || !q.next())
        return {};
    QStringList r;
    for (int i = 0; i < cols.size(); ++i) {
        if (cols.at(i) == QStringLiteral("FECMOD"))
            r << q.value(i).toDateTime().toString(Qt::ISODate);
        else if (cols.at(i) == QStringLiteral("MODIFICADO"))
            r << q.value(i).toString().trimmed(); // CHAR(1) in UTF8 comes back padded
        else
            r << q.value(i).toString();
    }
    return r;
}

// What a row must hold: keys, counts in set order, MODIFICADO, FECMOD.
inline QStringList filaEsperada(const QString &id, const QString &clues, const QString &js,
                                const QString &mpo, const QString &mes, const QString &annio,
                                const QStringList &conteos, const QString &modificado,
                                const QDateTime &fecmod = ahora())
{
    return QStringList{id, clues, js, mpo, mes, annio} + conteos +
           QStringList{modificado, fecmod.toString(Qt::ISODate)};
}

inline int cuenta(const BaseDePrueba &base, const QString &tabla)
{
    return base.valor(QStringLiteral("SELECT COUNT(*) FROM ") + tabla).toInt();
}

// A check that makes the database refuse the count "13" in that column, so
// that a write of the window fails.
inline QString rechazaTrece(const QString &tabla, const QString &columna)
{
    return QStringLiteral("ALTER TABLE %1 ADD CONSTRAINT CK_PRUEBA CHECK (%2 <> '13')")
        .arg(tabla, columna);
}

// The rows of a test of a correction whose loaded row is, meanwhile, deleted
// or made to refuse "13" in that column.
inline void filasEntretanto(const QString &tabla, const QString &columna)
{
    QTest::addColumn<QString>("entretanto");
    QTest::newRow("fila borrada") << QStringLiteral("DELETE FROM ") + tabla;
    QTest::newRow("error de la base") << rechazaTrece(tabla, columna);
}

} // namespace Apoyo
