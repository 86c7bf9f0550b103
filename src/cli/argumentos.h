#pragma once
// Command line of virko-cli: a job name followed by "--option value" pairs
// (or "--option=value"), with the application folder option anywhere.

#include <QMap>
#include <QString>
#include <QStringList>

struct Argumentos {
    QString orden;                  // "sinba", "xls", or empty
    QMap<QString, QString> valores; // option without "--" -> value
    bool ayuda = false;
    QString error;                  // Spanish text when the line can't be read

    QString valor(const QString &opcion) const { return valores.value(opcion); }
    bool tiene(const QString &opcion) const { return valores.contains(opcion); }
};

// permitidas: options that take a value, for every job.
Argumentos leeArgumentos(const QStringList &args, const QStringList &permitidas);
