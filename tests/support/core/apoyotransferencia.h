#pragma once
// Helpers of the transfer tests: rows with every column filled, the rows of
// a table as text (FECMOD to the tenth of a millisecond), and transfer files
// bent into the shapes a foreign or broken file may have.

#include "basedeprueba.h"
#include "core/interchange/transferencia.h"
#include "core/firebird/conexion.h"
#include "core/model/diccionario.h"
#include "core/platform/fallo.h"
#include "core/firebird/sql.h"
#include "core/model/tabla.h"

#include <QDir>
#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QUuid>

// FECMOD with a fourth decimal, which a QDateTime can't hold.
inline QString fecmodFino()
{
    return QStringLiteral("2024-03-05 10:11:12.3456");
}

// A row with every column of the table written: each count differs by row
// and column, so a column copied into another shows.
inline void insertaCompleta(QSqlDatabase db, const Tabla &t, const QString &clues,
                            const QString &js, const QString &mes, const QString &anio, int semilla,
                            const QString &modificado = QStringLiteral("A"),
                            const QString &fecmod = fecmodFino())
{
    const QStringList &cols = t.columnas();
    QStringList marcas;
    for (const QString &c : cols)
        marcas << Transferencia::parametro(c);
    QSqlQuery q(db);
    if (!q.prepare(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                       .arg(t.nombre(), cols.join(QStringLiteral(", ")),
                            marcas.join(QStringLiteral(", ")))))
        throw Fallo(q.lastError());
    int i = 0;
    for (const QString &c : cols) {
        QVariant v;
        if (c == QStringLiteral("ID_UNIDAD"))
            v = QString(clues + QLatin1Char('-') + mes + QLatin1Char('-') + anio);
        else if (c == QStringLiteral("CLUES"))
            v = clues;
        else if (c == QStringLiteral("JS"))
            v = js;
        else if (c == QStringLiteral("MPO"))
            v = QStringLiteral("050");
        else if (c == QStringLiteral("MES"))
            v = mes;
        else if (c == QStringLiteral("ANNIO"))
            v = anio;
        else if (c == QStringLiteral("MODIFICADO"))
            v = modificado;
        else if (c == QStringLiteral("FECMOD"))
            v = fecmod;
        else
            v = QString::number((semilla * 7919 + i * 104729) % 1000003);
        q.bindValue(i++, v);
    }
    if (!q.exec())
        throw Fallo(q.lastError());
}

// Every row of the table in key order, all columns of the description as
// text joined by "|" (NULL as "<NULL>"), FECMOD in full.
inline QStringList instantanea(QSqlDatabase db, const Tabla &t, const QString &donde = {})
{
    QSqlQuery q(db);
    q.setForwardOnly(true);
    Sql::ejecuta(q, QStringLiteral("SELECT %1 FROM %2 %3 ORDER BY ID_UNIDAD")
                        .arg(Transferencia::listaLectura(t.columnas()), t.nombre(), donde));
    QStringList r;
    while (q.next()) {
        QStringList campos;
        for (int i = 0; i < q.record().count(); ++i)
            campos << (q.value(i).isNull() ? QStringLiteral("<NULL>") : q.value(i).toString());
        r << campos.join(QLatin1Char('|'));
    }
    return r;
}

// Runs statements on a transfer file (altering it) through its own connection.
inline void alteraArchivo(const QString &ruta, const QStringList &sentencias)
{
    const QString nombre = QStringLiteral("altera-") + QUuid::createUuid().toString();
    {
        QString error;
        QSqlDatabase db = TDMcx::abreArchivo(nombre, ruta, &error);
        if (!db.isOpen())
            throw Fallo(error);
        {
            QSqlQuery q(db);
            for (const QString &s : sentencias)
                if (!q.exec(s))
                    throw Fallo(q.lastError(), s.left(60));
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(nombre);
}

// The 23 capture counts that follow FECMOD in TBL_BIOLOGICOSTMP.
inline QStringList conteosAgregados()
{
    return Tabla::biologicosTmp().columnas().mid(Diccionario::columnasTransferencia().size());
}

// Drops those columns: the file then has the older 238-column layout.
inline QStringList aDisenoViejo()
{
    QStringList r;
    for (const QString &c : conteosAgregados())
        r << QStringLiteral("ALTER TABLE TBL_BIOLOGICOSTMP DROP ") + c;
    return r;
}

inline bool copiaArchivo(const QString &desde, const QString &hacia)
{
    QFile::remove(hacia);
    return QFile::copy(desde, hacia);
}
