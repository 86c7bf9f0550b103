#pragma once
// Indexes that a database built by an earlier version lacks, and the
// start-up step that adds them. A missing index changes no result, only
// what a read costs, so an index that can't be added (a read-only database,
// a server account that may not change the schema, another clerk holding
// the table) is left for a later start and the program goes on.

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

namespace Esquema
{

struct Indice {
    QString nombre;
    QString sentencia; // CREATE INDEX ...
};

// The month index of each data table: on Sql::periodo(), the expression by
// which SINBA, the workbook, the progress list and the quality report
// choose rows by month and year.
QList<Indice> indicesDelMes();

struct Actualizacion {
    QStringList creados;
    QStringList pendientes; // could not be created now
    QString motivo;         // why the first of them could not (the engine's message)
};

// Creates the indexes of indicesDelMes() that the database lacks, each in
// its own transaction that waits at most `segundos` for another clerk's
// locks. One catalogue read when they are all there. Never throws: a
// failure leaves the index pending.
Actualizacion aseguraIndices(QSqlDatabase db, int segundos = 2);

} // namespace Esquema
