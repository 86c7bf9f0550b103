#pragma once
// One exception type for the core. It carries a Spanish message and its
// class: a database error (with Firebird's SQLCODE and, when they are known,
// its status numbers, the GDS codes), a file that can't be read or written,
// or content whose format is wrong (a catalogue or import file, a value that
// would break an output file).

#include <QList>
#include <QSqlError>
#include <QString>
#include <stdexcept>

class Fallo : public std::runtime_error
{
public:
    enum class Tipo {
        General,
        Duplicado,
        TablaInexistente,
        Conexion,
        EnUso,           // another program or copy of VIRKO holds the file
        Transliteracion, // the path can't be converted to the system's character set
        NoEsBase,        // the file is not a Firebird database, or it is damaged
        Conflicto,       // another clerk changed or is changing the same row (-913)
        ConexionPerdida, // the server went away while the connection was open
        Contrasena,      // the server refused the user name or the password
        SinServidor      // nothing answers at the server's address and port
    };

    // What kind of failure it is; Tipo below tells database errors apart.
    enum class Clase { BaseDeDatos, Archivo, Formato };

    explicit Fallo(const QString &mensaje, int sqlcode = 0, const QList<qint64> &gds = {});
    explicit Fallo(const QSqlError &error, const QString &contexto = {});

    // A file that can't be read or written; content in a wrong format.
    static Fallo archivo(const QString &mensaje);
    static Fallo formato(const QString &mensaje);

    const QString &mensaje() const { return m_mensaje; }
    Clase clase() const { return m_clase; }
    int sqlcode() const { return m_sqlcode; }
    const QList<qint64> &gds() const { return m_gds; }
    Tipo tipo() const { return clasifica(m_sqlcode, m_gds); }

    // Firebird errors are told apart by SQLCODE and GDS code, never by their
    // English text.
    static Tipo clasifica(int sqlcode, const QList<qint64> &gds = {});
    static int sqlcodeDe(const QSqlError &error);

    // What the user is told about a failed open of the database file "ruta"
    // when its cause is one they can act on; "" otherwise.
    QString causa(const QString &ruta) const;
    // The same for an open through a server ("host", port, path or alias on
    // the server PC): also a wrong password and a server that isn't running.
    QString causaRemota(const QString &host, int puerto, const QString &ruta) const;

private:
    QString m_mensaje;
    int m_sqlcode = 0;
    QList<qint64> m_gds;
    Clase m_clase = Clase::BaseDeDatos;
};

// A value from outside (a setting, a catalogue field) echoed in a message is
// cut to about this many characters, ending in "…".
QString recortaParaMensaje(const QString &valor, qsizetype maximo = 80);
