#pragma once
// Files in the SINBA layout and rows for the import tests: blocks built
// from the table descriptions, lines changed or removed, the tables read
// whole.

#include "basedeprueba.h"
#include "escribefilas.h"
#include "core/model/tabla.h"

#include <QSqlQuery>
#include <QSqlRecord>
#include <QtTest>

namespace apoyo
{

inline const QString kClues1 = QStringLiteral("GRSSA000110"); // JS 01, MPO 050
inline const QString kClues2 = QStringLiteral("GRIMB000130"); // JS 01, MPO 027
inline const QString kFuera = QStringLiteral("GRXXX999999");  // not in the catalogue

// A count for variable k of a unit: some empty, some zero, some large.
inline QString valor(int unidad, int k, bool influenza)
{
    if (k % 7 == 3)
        return QStringLiteral(""); // an empty text, not NULL
    if (k % 5 == 0)
        return QStringLiteral("0");
    if (k == 228)
        return QStringLiteral("9999999999");
    if (influenza && k % 4 == 1)
        return QStringLiteral("%1.5").arg(unidad + k);
    return QString::number(unidad * 1000 + k);
}

// One block of the SINBA layout.
inline QByteArray bloque(const Tabla &t, const QString &clues,
                         const QString &mes = QStringLiteral("03"),
                         const QString &anio = QStringLiteral("2024"), int unidad = 1,
                         const char *fin = "\r\n")
{
    QByteArray r;
    const bool influenza = t == Tabla::influenza();
    for (int k = 0; k < t.conteos().size(); ++k)
        r += QStringLiteral("%1,%2,%3,%4,%5")
                 .arg(clues, t.conteos().at(k), valor(unidad, k, influenza), mes, anio)
                 .toUtf8() +
             fin;
    return r;
}

inline QByteArray bio(const QString &clues, const QString &mes = QStringLiteral("03"),
                      int unidad = 1)
{
    return bloque(Tabla::biologicos(), clues, mes, QStringLiteral("2024"), unidad);
}

// Line n (from 1) of a file replaced.
inline QByteArray cambiaLinea(const QByteArray &archivo, int n, const QByteArray &linea)
{
    QList<QByteArray> lineas = archivo.split('\n');
    lineas[n - 1] = linea + '\r';
    return lineas.join('\n');
}

inline QByteArray quitaLinea(const QByteArray &archivo, int n)
{
    QList<QByteArray> lineas = archivo.split('\n');
    lineas.removeAt(n - 1);
    return lineas.join('\n');
}

inline QByteArray lineaBio(int k, const QString &clues = kClues1,
                           const QString &valor = QStringLiteral("1"),
                           const QString &mes = QStringLiteral("03"),
                           const QString &anio = QStringLiteral("2024"))
{
    return QStringLiteral("%1,%2,%3,%4,%5")
        .arg(clues, Tabla::biologicos().conteos().at(k - 1), valor, mes, anio)
        .toUtf8();
}

// Every column of every row, NULL told apart from an empty text.
inline QStringList instantanea(const BaseDePrueba &base, const Tabla &t, bool conBitacora = true)
{
    QStringList columnas = t.columnas();
    if (!conBitacora)
        for (const QString &c : Tabla::bitacora())
            columnas.removeAll(c);
    QSqlQuery q(base.db());
    q.exec(QStringLiteral("SELECT %1 FROM %2 ORDER BY ID_UNIDAD")
               .arg(columnas.join(QStringLiteral(", ")), t.nombre()));
    QStringList r;
    const int n = q.record().count(); // record() builds every field each call
    while (q.next()) {
        QStringList v;
        for (int i = 0; i < n; ++i)
            v << (q.value(i).isNull() ? QStringLiteral("<NULL>") : q.value(i).toString());
        r << v.join(QLatin1Char('|'));
    }
    return r;
}

// Rows already there before an import: one the file replaces, one it leaves.
inline void filasPrevias(const BaseDePrueba &base)
{
    EscribeFilas e(base.db(), Tabla::biologicos());
    Filas::Fila f{Filas::idUnidad(kClues1, QStringLiteral("03"), QStringLiteral("2024")),
                  kClues1,
                  QStringLiteral("01"),
                  QStringLiteral("050"),
                  QStringLiteral("03"),
                  QStringLiteral("2024"),
                  QStringList(229, QStringLiteral("7")),
                  QStringLiteral("A"),
                  QDateTime(QDate(2024, 4, 2), QTime(9, 15))};
    e.inserta(f);
    f.mes = QStringLiteral("04");
    f.idUnidad = Filas::idUnidad(kClues1, f.mes, f.annio);
    e.inserta(f);
}

} // namespace apoyo

using namespace apoyo;
