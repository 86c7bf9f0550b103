#pragma once
// Command line of virko-cli: a job name followed by "--option value" pairs
// (or "--option=value") and flags without a value, with the application
// folder option anywhere.

#include <QMap>
#include <QString>
#include <QStringList>

struct Argumentos {
    QString orden;                  // "sinba", "xls", or empty
    QStringList posicionales;       // plain arguments after the job's name (a file)
    QMap<QString, QString> valores; // option without "--" -> value ("" for a flag)
    bool ayuda = false;
    bool version = false; // --version
    QString error; // Spanish text when the line can't be read

    QString valor(const QString &opcion) const { return valores.value(opcion); }
    bool tiene(const QString &opcion) const { return valores.contains(opcion); }
};

// conValor: options that take a value; banderas: options that take none.
// Plain arguments after the job's name go to posicionales; the job decides
// whether it takes them.
// A value that starts with "--" is taken for the next option, so the option
// before it is reported as having no value (write --salida=--raro for such
// a value).
Argumentos leeArgumentos(const QStringList &args, const QStringList &conValor,
                         const QStringList &banderas = {});

// The workbook named by --salida, as an absolute path with its extension,
// checked before any row is read (the target may be the database itself):
// "" with *motivo set when it is refused, or when it exists and the line has
// no --reemplaza.
QString libroDeSalida(const Argumentos &a, QString *motivo);
