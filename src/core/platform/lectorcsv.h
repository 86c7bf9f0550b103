#pragma once
// The one reader of comma-separated text (RFC 4180: quoted fields, doubled
// quotes, CR LF, LF or CR line ends, a UTF-8 byte order mark skipped), for
// the load files that are imported and the catalogue files the database is
// built from. Fields are left as bytes, so that the caller can tell which one
// is not valid text.

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringList>

namespace LectorCsv
{

// A file held in memory: its bytes and where each record starts. Records end
// at a line end outside double quotes; empty lines are no records. Fields are
// separated by "," and may be enclosed in double quotes (a doubled quote
// inside stands for one).
class Archivo
{
public:
    Archivo() = default;
    explicit Archivo(QByteArray bytes);
    // Files larger than this are refused by lee().
    static constexpr qint64 kMaximo = qint64(1) << 30;
    // Reads a regular file whole, without hanging on a named pipe. Throws
    // Fallo (Clase::Archivo) with the reason in Spanish when it can't be
    // read or is larger than `maximo`; `queEs` names the file in the
    // message ("el archivo", "el catálogo") and `demasiado` says what it is
    // too large to be.
    static Archivo lee(const QString &ruta, qint64 maximo = kMaximo,
                       const QString &queEs = QStringLiteral("el archivo"),
                       const QString &demasiado = QStringLiteral("un archivo de carga de SINBA"));

    qsizetype registros() const { return m_inicios.size(); }
    bool vacio() const { return m_inicios.isEmpty(); }
    // Whether the bytes look like UTF-16 text: its byte order mark, or a NUL
    // in every other byte at the start.
    bool pareceUtf16() const;
    // Every field of record i (from 0), unquoted, as bytes.
    QList<QByteArray> camposBytes(qsizetype i) const;
    // The same as text (for the grid).
    QStringList campos(qsizetype i) const;
    // Number of fields of record i.
    int numeroCampos(qsizetype i) const;
    // Line of the file where record i starts (from 1).
    qsizetype linea(qsizetype i) const;
    // The line where every record starts, counted in one pass.
    QList<qsizetype> lineas() const;
    // When the last record leaves a quote open up to the end of the file,
    // the line where that quote starts; 0 when every quote is closed.
    qsizetype lineaComillasAbiertas() const;

    // The first five fields of a record, as views into the file (or into
    // the record's own copies when quotes had to be removed), and how many
    // fields it has. Not to be copied: the views may point into it.
    struct Registro {
        QByteArrayView campo[5];
        int campos = 0;
        bool comillasAbiertas = false; // a quote left open up to the end of the file
        QByteArray copia[5];
    };
    // Reads record i into r; the views stay valid until the next call with
    // the same r and while the file lives.
    void lee(qsizetype i, Registro &r) const;

private:
    QByteArray m_bytes;
    QList<quint32> m_inicios; // lee() keeps files under 4 GB
};

struct Registro {
    qsizetype linea = 0;      // line of the file where the record starts (from 1)
    QList<QByteArray> campos; // as they stand in the file, quotes removed
};

// Every record of a file with its line. A quoted field left open throws
// Fallo naming "origen" and the line where the quote starts.
QList<Registro> registros(const Archivo &archivo, const QString &origen);

} // namespace LectorCsv
