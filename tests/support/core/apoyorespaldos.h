#pragma once
// What the backup tests share: a database with rows of varied values in
// both unit-month tables, every column of them as text, and the digest of a
// file.

#include "basedeprueba.h"
#include "core/platform/configuracion.h"
#include "core/model/almacenunidades.h"
#include "core/model/filas.h"
#include "core/model/tabla.h"

#include <QCryptographicHash>
#include <QFile>
#include <QRandomGenerator>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringList>

namespace apoyo
{

inline QString cluesDe(int i)
{
    return QStringLiteral("GRRES%1").arg(i, 6, 10, QLatin1Char('0'));
}

// n rows in each table: counts of every width (ten digits included), some
// empty, some NULL, written at different times.
inline void llenaBase(const BaseDePrueba &base, int n, quint32 semilla = 7)
{
    QRandomGenerator azar(semilla);
    AlmacenUnidades almacen(base.db());
    AlmacenUnidades::Lote todo(almacen); // one commit, not one per row
    for (const Tabla *t : {&Tabla::biologicos(), &Tabla::influenza()}) {
        for (int i = 0; i < n; ++i) {
            Filas::Fila f;
            f.clues = cluesDe(i);
            f.js = QStringLiteral("0%1").arg(i % 3 + 1);
            f.mpo = QStringLiteral("050");
            f.mes = QStringLiteral("%1").arg(i % 12 + 1, 2, 10, QLatin1Char('0'));
            f.annio = QStringLiteral("2024");
            f.idUnidad = Filas::idUnidad(f.clues, f.mes, f.annio);
            for (int k = 0; k < t->conteos().size(); ++k) {
                const quint32 r = azar.bounded(20);
                f.conteos << (r == 0   ? QStringLiteral("")
                              : r == 1 ? QStringLiteral("9999999999")
                                       : QString::number(azar.bounded(5000)));
            }
            f.modificado = QStringLiteral("A");
            f.fecmod = QDateTime(QDate(2024, 4, 2), QTime(9, 15)).addMSecs(qint64(i) * 1234567);
            todo.inserta(*t, f);
        }
    }
    todo.confirma();
    // A NULL count, which no writer produces.
    base.ejecuta(
        QStringLiteral("UPDATE TBL_BIOLOGICOS SET VBC02 = NULL WHERE ID_UNIDAD = '%1'")
            .arg(Filas::idUnidad(cluesDe(0), QStringLiteral("01"), QStringLiteral("2024"))));
}

// Every column of every row in key order; FECMOD with all its digits.
inline QStringList todas(const QSqlDatabase &db, const Tabla &t)
{
    QStringList columnas;
    for (const QString &c : t.columnas())
        columnas << (c == QStringLiteral("FECMOD") ? QStringLiteral("CAST(FECMOD AS VARCHAR(30))")
                                                   : c);
    QSqlQuery q(db);
    q.setForwardOnly(true);
    q.exec(QStringLiteral("SELECT %1 FROM %2 ORDER BY ID_UNIDAD")
               .arg(columnas.join(QStringLiteral(", ")), t.nombre()));
    QStringList r;
    const int n = q.record().count();
    while (q.next()) {
        QStringList v;
        for (int i = 0; i < n; ++i)
            v << (q.value(i).isNull() ? QStringLiteral("<NULL>") : q.value(i).toString());
        r << v.join(QLatin1Char('|'));
    }
    return r;
}

inline QStringList ambas(const QSqlDatabase &db)
{
    return todas(db, Tabla::biologicos()) + todas(db, Tabla::influenza());
}

inline QByteArray huellaArchivo(const QString &ruta)
{
    QFile f(ruta);
    QCryptographicHash h(QCryptographicHash::Sha256);
    if (!f.open(QIODevice::ReadOnly) || !h.addData(&f))
        return {};
    return h.result();
}

} // namespace apoyo

using namespace apoyo;
