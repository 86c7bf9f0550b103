#pragma once
// A small known set of unit-month rows shared by the report tests.
//
// TBL_BIOLOGICOS, in insertion order (every count not named is the default "0"):
//   GRSSA000110 JS 01 MES "03" 2024  VBC01 5, VBC02 NULL, BIO50 " 7 ", VCV70 12
//   GRSSA000120 JS 01 MES " 3" 2024  VBC01 9999999999 (ten characters, the column's width)
//   GRSSA000140 JS 01 MES "04" 2024  (another month)
//   GRSSA000220 JS 02 MES "03" 2024  (another jurisdiction)
//   GRIMB000130 JS 01 MES "03" 2023  (another year)
//   " GRSSA00019" JS 01 MES "03" 2024 (CLUES stored with a leading space)
//   GRSSA000190 JS 01 MES ""   2024  (a month key that matched nothing)
// TBL_INFLUENZA:
//   GRSSA000110 JS 01 MES "03" 2024  BIE01 3, BIE61 NULL
//   GRSSA000120 JS 01 MES "03" 2024  BIE28 1
//   GRSSA000220 JS 02 MES "03" 2024

#include "basedeprueba.h"

#include <QString>

inline void insertaFila(const BaseDePrueba &base, const QString &tabla, const QString &clues,
                        const QString &js, const QString &mes, const QString &anio,
                        const QString &columnas = {}, const QString &valores = {})
{
    const auto cita = [](QString t) { return t.replace(QLatin1Char('\''), QStringLiteral("''")); };
    const QString id = QStringLiteral("%1-%2-%3").arg(clues.trimmed(), mes.trimmed(), anio);
    base.ejecuta(
        QStringLiteral("INSERT INTO %1 (ID_UNIDAD, CLUES, JS, MPO, MES, ANNIO, MODIFICADO, "
                       "FECMOD%2) VALUES ('%3', '%4', '%5', '050', '%6', '%7', 'A', "
                       "'2024-04-02 09:15:00'%8)")
            .arg(tabla, columnas.isEmpty() ? QString() : QStringLiteral(", ") + columnas, cita(id),
                 cita(clues), cita(js), cita(mes), anio,
                 valores.isEmpty() ? QString() : QStringLiteral(", ") + valores));
}

inline void cargaMuestra(const BaseDePrueba &base)
{
    const QString bio = QStringLiteral("TBL_BIOLOGICOS");
    insertaFila(base, bio, QStringLiteral("GRSSA000110"), QStringLiteral("01"),
                QStringLiteral("03"), QStringLiteral("2024"),
                QStringLiteral("VBC01, VBC02, BIO50, VCV70"),
                QStringLiteral("'5', NULL, ' 7 ', '12'"));
    insertaFila(base, bio, QStringLiteral("GRSSA000120"), QStringLiteral("01"),
                QStringLiteral(" 3"), QStringLiteral("2024"), QStringLiteral("VBC01"),
                QStringLiteral("'9999999999'"));
    insertaFila(base, bio, QStringLiteral("GRSSA000140"), QStringLiteral("01"),
                QStringLiteral("04"), QStringLiteral("2024"));
    insertaFila(base, bio, QStringLiteral("GRSSA000220"), QStringLiteral("02"),
                QStringLiteral("03"), QStringLiteral("2024"));
    insertaFila(base, bio, QStringLiteral("GRIMB000130"), QStringLiteral("01"),
                QStringLiteral("03"), QStringLiteral("2023"));
    insertaFila(base, bio, QStringLiteral(" GRSSA00019"), QStringLiteral("01"),
                QStringLiteral("03"), QStringLiteral("2024"));
    insertaFila(base, bio, QStringLiteral("GRSSA000190"), QStringLiteral("01"), QString(),
                QStringLiteral("2024"));

    const QString inf = QStringLiteral("TBL_INFLUENZA");
    insertaFila(base, inf, QStringLiteral("GRSSA000110"), QStringLiteral("01"),
                QStringLiteral("03"), QStringLiteral("2024"), QStringLiteral("BIE01, BIE61"),
                QStringLiteral("'3', NULL"));
    insertaFila(base, inf, QStringLiteral("GRSSA000120"), QStringLiteral("01"),
                QStringLiteral("03"), QStringLiteral("2024"), QStringLiteral("BIE28"),
                QStringLiteral("'1'"));
    insertaFila(base, inf, QStringLiteral("GRSSA000220"), QStringLiteral("02"),
                QStringLiteral("03"), QStringLiteral("2024"));
}
