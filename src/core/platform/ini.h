#pragma once
// The settings file read and written as plain lines: "[SECCION]" headers,
// "clave=valor" entries and comments (lines that start with ";" or "#").
// A value is the text after the first "=", without the blanks at its ends:
// commas, semicolons, quotes and "#" are part of it. Section and key names
// are compared without regard to case, as Windows does with .ini files.
// Whatever a write does not change stays byte for byte: comments, order,
// other keys, line ends.

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

class ArchivoIni
{
public:
    // Reads the file. A missing file reads as an empty one; a file that
    // exists but can't be read (a folder in its place, no permission) throws
    // Fallo, whose message says it could not be read or, when the reading
    // is the first step of a change, written.
    enum class Para { Leer, Escribir };
    static ArchivoIni lee(const QString &ruta, Para para = Para::Leer);

    // The first entry of the key in the first sections of that name.
    std::optional<QString> valor(const QString &seccion, const QString &clave) const;

    // Replaces the value of an existing key in its line, or adds the key at
    // the end of its section, or the section at the end of the file. Throws
    // Fallo for a value that would span lines.
    void fija(const QString &seccion, const QString &clave, const QString &valor);

    // Removes every line of the key in the sections of that name; false
    // when there was none.
    bool quita(const QString &seccion, const QString &clave);

    // Writes a temporary file beside the original and renames it over it, so
    // a failed write leaves the old file whole. The file holds the database
    // password: it is left readable and writable by its owner only. Throws
    // Fallo.
    void guarda() const;

    QByteArray contenido() const { return m_lineas.join(); }

private:
    struct Entrada {
        qsizetype linea = -1;
        qsizetype inicioValor = 0; // byte where the value starts in that line
    };
    Entrada busca(const QString &seccion, const QString &clave) const;

    QString m_ruta;
    QList<QByteArray> m_lineas; // each with its own line end
    QByteArray m_finDeLinea;    // for the lines this writer adds
};
