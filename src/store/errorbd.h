#pragma once
// One exception type for the core: it carries the database's (or the file
// layer's) message and, for database errors, Firebird's SQLCODE.

#include <QSqlError>
#include <QString>
#include <stdexcept>

class ErrorBD : public std::runtime_error {
public:
    enum class Tipo { General, Duplicado, TablaInexistente, Conexion };

    explicit ErrorBD(const QString &mensaje, int sqlcode = 0);
    explicit ErrorBD(const QSqlError &error, const QString &contexto = {});

    const QString &mensaje() const { return m_mensaje; }
    int sqlcode() const { return m_sqlcode; }
    Tipo tipo() const { return clasifica(m_sqlcode); }

    // Firebird errors are told apart by SQLCODE, never by their English text.
    static Tipo clasifica(int sqlcode);
    static int sqlcodeDe(const QSqlError &error);

private:
    QString m_mensaje;
    int m_sqlcode = 0;
};
