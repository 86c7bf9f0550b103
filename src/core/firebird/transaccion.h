#pragma once
// A transaction on one connection, undone unless it is confirmed: what runs
// between the guard's creation and confirma() takes effect together or not
// at all, also when an error leaves the scope. Begin, commit and rollback
// are checked; a failure throws Fallo.

#include <QSqlDatabase>

class Transaccion
{
public:
    explicit Transaccion(QSqlDatabase db);
    ~Transaccion(); // rolls back unless confirmed
    Transaccion(const Transaccion &) = delete;
    Transaccion &operator=(const Transaccion &) = delete;

    void confirma();
    // Undoes the work now; throws when the database refuses.
    void deshace();

    // True while a guard is open on the connection of that name.
    static bool activa(const QString &nombreConexion);
    // Changes each time a guard of that connection begins or ends: a statement
    // prepared under an ended transaction must be prepared again.
    static quint64 generacion(const QString &nombreConexion);

private:
    void termina();

    QSqlDatabase m_db;
    bool m_abierta = false;
};
