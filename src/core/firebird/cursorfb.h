#pragma once
// A forward-only read through the Firebird client library on the attachment
// of an open Qt connection, in a read-only read-committed transaction of its
// own. The driver turns every value of every row into a QVariant; long reads
// of many text columns (the history of a jurisdiction) take the bytes as
// fetched instead.

#include <QByteArray>
#include <QByteArrayView>
#include <QDateTime>
#include <QList>
#include <QSqlDatabase>
#include <QString>

#include <memory>

class CursorFb
{
public:
    // Runs `sql` (parameters as "?") with the values given as text; the
    // server converts them to the parameter types. Throws Fallo.
    CursorFb(const QSqlDatabase &db, const QString &sql, const QList<QByteArray> &valores);
    ~CursorFb();
    CursorFb(const CursorFb &) = delete;
    CursorFb &operator=(const CursorFb &) = delete;

    // Moves to the next row; false after the last. Throws Fallo.
    bool siguiente();

    int columnas() const;
    bool nulo(int columna) const;
    // A CHAR or VARCHAR column as fetched (UTF-8; CHAR with its padding);
    // empty when NULL. Valid until the next row.
    QByteArrayView bytes(int columna) const;
    // A TIMESTAMP column, as the driver gives it (local time); invalid when
    // NULL.
    QDateTime fechaHora(int columna) const;

private:
    struct Datos;
    std::unique_ptr<Datos> d;
};
