#pragma once
// Reading a file whole in a test: "" when it can't be read.

#include <QByteArray>
#include <QFile>
#include <QString>

inline QByteArray lee(const QString &ruta)
{
    QFile f(ruta);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
