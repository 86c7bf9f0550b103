#pragma once
// The writes of a capture or deletion window on one unit-month table, made
// so that several clerks can work on one database at the same time:
// - the statements are prepared once, when the window first writes;
// - each write waits at most a few seconds for another clerk's open
//   transaction on the same row (TIPOCONEXION/EsperaBloqueo);
// - a row is changed or deleted only while it is still the version that was
//   loaded, so nobody overwrites another clerk's counts without seeing them.

#include "core/model/filas.h"
#include "core/model/tabla.h"

#include <QSqlDatabase>

#include <memory>

class SentenciaEspera;

class GuardaUnidad
{
public:
    enum class Resultado {
        Hecho,
        Duplicada,         // a row of that key is already stored
        Ocupada,           // another clerk is saving that key right now
        ModificadaPorOtro, // the row changed since it was loaded
        Borrada            // the row is no longer there
    };

    // The wait comes from the settings when `segundosEspera` is 0.
    GuardaUnidad(QSqlDatabase db, const Tabla &tabla, int segundosEspera = 0);
    ~GuardaUnidad();
    GuardaUnidad(const GuardaUnidad &) = delete;
    GuardaUnidad &operator=(const GuardaUnidad &) = delete;

    // Every other failure throws ErrorBD: tipo() Conflicto when another
    // clerk changed the row while this write waited, ConexionPerdida when
    // the server went away (nothing was written, or, when it went during the
    // commit, nobody can tell), SinServidor while it can't be reached again.
    Resultado inserta(const Filas::Fila &fila);
    Resultado actualiza(const Filas::Fila &fila, qint64 versionCargada);
    Resultado borra(const QString &idUnidad, qint64 versionCargada);

private:
    template <typename F> Resultado escribe(F &&trabajo);
    bool existe(const QString &idUnidad);

    QSqlDatabase m_db;
    const Tabla m_tabla;
    int m_espera;
    std::unique_ptr<SentenciaEspera> m_inserta;
    std::unique_ptr<SentenciaEspera> m_actualiza;
    std::unique_ptr<SentenciaEspera> m_borra;
};
