#pragma once
// Writes that never wait forever on another clerk. Firebird's default
// transactions wait until the other transaction ends, however long; these
// wait at most a few seconds and then fail with the conflict's own error.
// Both classes work on the attachment of an open Qt connection through the
// client library; a statement of Qt's own run meanwhile is not part of the
// transaction.

#include <QByteArray>
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <memory>

// Read committed (sees the latest committed row), write, wait at most
// `segundos` for a lock. Rolled back unless confirmed. Failures throw Fallo
// with Firebird's SQLCODE and status numbers.
class TransaccionEspera
{
public:
    TransaccionEspera(const QSqlDatabase &db, int segundos);
    ~TransaccionEspera();
    TransaccionEspera(const TransaccionEspera &) = delete;
    TransaccionEspera &operator=(const TransaccionEspera &) = delete;

    void confirma();
    void deshace() noexcept;

    unsigned int base() const { return m_db; }
    unsigned int *transaccion() { return &m_tr; }

private:
    unsigned int m_db = 0;
    unsigned int m_tr = 0;
};

// A statement with "?" parameters, prepared on first use and kept for every
// later run on the same attachment (a window prepares its writes once).
// Every value is bound as text ("" stays an empty text; a null QString is
// NULL) and converted by the engine to its column's type.
class SentenciaEspera
{
public:
    explicit SentenciaEspera(QString texto);
    ~SentenciaEspera();
    SentenciaEspera(const SentenciaEspera &) = delete;
    SentenciaEspera &operator=(const SentenciaEspera &) = delete;

    // Runs in the transaction; returns the rows inserted, changed or deleted.
    int ejecuta(TransaccionEspera &t, const QStringList &valores);
    // The attachment is gone (lost server): the handle is dropped without a
    // call, and the next run prepares it again.
    void olvida();
    bool preparada() const { return m_stmt != 0; }

private:
    void prepara(TransaccionEspera &t);
    void libera();

    QString m_texto;
    unsigned int m_db = 0;
    unsigned int m_stmt = 0;
    QByteArray m_xsqlda; // the parameters' descriptions
    QList<QByteArray> m_datos;
    QList<short> m_nulos;
};
