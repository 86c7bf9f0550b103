#pragma once
// Reader of comma-separated text (RFC 4180: quoted fields, doubled quotes,
// CR LF or LF line ends), used for the catalogue files.

#include <QByteArray>
#include <QList>
#include <QStringList>

namespace LectorCsv {
// Splits UTF-8 text into records; a trailing empty line is ignored. A quoted
// field left open throws ErrorBD.
QList<QStringList> lee(const QByteArray &texto);
} // namespace LectorCsv
