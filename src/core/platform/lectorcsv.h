#pragma once
// Reader of comma-separated text (RFC 4180: quoted fields, doubled quotes,
// CR LF or LF line ends), used for the catalogue files.

#include <QByteArray>
#include <QList>
#include <QString>

namespace LectorCsv
{

struct Registro {
    qsizetype linea = 0;      // line of the file where the record starts (from 1)
    QList<QByteArray> campos; // as they stand in the file, quotes removed
};

// Splits the text into records; empty lines are skipped and a UTF-8 byte
// order mark at the start is dropped. The fields are left as bytes, so that
// the caller can tell which one is not valid text. A quoted field left open
// throws ErrorBD naming "origen" and the line where it starts.
QList<Registro> lee(const QByteArray &texto, const QString &origen);

} // namespace LectorCsv
