#pragma once
// Reading a Firebird status vector, for the two users of the client library
// (the driver's own library and the one loaded to create and check files).
// Only .cpp files of the store include this header (it brings ibase.h).

#include <QList>
#include <QString>

#include <ibase.h>

namespace EstadoFb
{

struct Lectura {
    QString texto;     // the engine's lines, joined by a blank
    QList<qint64> gds; // the status codes, before any warning
};

// The status codes alone, before any warning.
QList<qint64> codigos(const ISC_STATUS *estado);

// `interpreta` is the library's fb_interpret.
Lectura lee(const ISC_STATUS *estado, decltype(&fb_interpret) interpreta);

} // namespace EstadoFb
