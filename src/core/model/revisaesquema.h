#pragma once
// The start-up check of the data tables: each must have the columns the
// variable dictionary gives it (in any order: rows are read and written by
// column name).

#include <QSqlDatabase>
#include <QString>

namespace Esquema
{

// "" when both data tables have exactly the dictionary's columns; otherwise
// a Spanish message naming the first table that differs and the columns it
// lacks or has besides. Throws Fallo when the catalogue of the database
// can't be read.
QString revisaTablas(QSqlDatabase db);

} // namespace Esquema
