#pragma once
// The store of unit-months: the one place that writes TBL_BIOLOGICOS and
// TBL_INFLUENZA and reads their stored rows for capture. It works on one
// connection (the session's, or a database a test or a job opened) and is
// made so that several clerks can use one database at the same time:
// - every write runs in a TransaccionEspera, which waits at most a few
//   seconds for another clerk's open transaction on the same row
//   (TIPOCONEXION/EsperaBloqueo) and is undone unless it is confirmed;
// - the statements are prepared once per table, on first use, and every
//   column is bound the same way (as text; FECMOD "yyyy-MM-dd HH:mm:ss.zzz");
// - a row is changed or deleted by a window only while it is still the
//   version that was loaded, so nobody overwrites another clerk's counts
//   without seeing them;
// - the batch writes of a file (Lote) go in one transaction: all or nothing.
// A lost server is noticed here through the connection's own hooks
// (TDMcx::antesDeSentencia, TDMcx::perdidaEn): the connection opens again
// before the next command, and the write says so in Spanish.

#include "core/model/filas.h"
#include "core/model/historial.h"
#include "core/model/tabla.h"

#include <QSqlDatabase>
#include <QSqlQuery>

#include <map>
#include <memory>
#include <optional>

class Fallo;
class SentenciaEspera;
class TransaccionEspera;

class AlmacenUnidades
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
    explicit AlmacenUnidades(QSqlDatabase db, int segundosEspera = 0);
    ~AlmacenUnidades();
    AlmacenUnidades(const AlmacenUnidades &) = delete;
    AlmacenUnidades &operator=(const AlmacenUnidades &) = delete;

    QSqlDatabase db() const { return m_db; }
    int segundosEspera() const { return m_espera; }

    // The stored row of a key (every count by its column's name, with its
    // version), or nothing when there is none.
    std::optional<Filas::Guardada> carga(const Tabla &tabla, const QString &idUnidad);
    // The rows of one jurisdiction, month and year with their versions
    // (VERSION_FILA), left open for a model to show.
    QSqlQuery lista(const Tabla &tabla, const QString &js, const QString &mes,
                    const QString &annio);
    bool existe(const Tabla &tabla, const QString &idUnidad);

    // The writes of a window. Every other failure throws Fallo: tipo()
    // Conflicto when another clerk changed the row while this write waited,
    // ConexionPerdida when the server went away (nothing was written, or,
    // when it went during the commit, nobody can tell), SinServidor while it
    // can't be reached again.
    Resultado inserta(const Tabla &tabla, const Filas::Fila &fila);
    Resultado actualiza(const Tabla &tabla, const Filas::Fila &fila, qint64 versionCargada);
    Resultado borra(const Tabla &tabla, const QString &idUnidad, qint64 versionCargada);

    // The writes of one file in one transaction, undone unless confirma()
    // succeeds. Failures throw Fallo (a second row with the same key is
    // Fallo::Tipo::Duplicado). Every count they change is one entry of the
    // history's batch numero(), with the origin given.
    class Lote
    {
    public:
        explicit Lote(AlmacenUnidades &almacen, const Historial::Origen &origen = {});
        // The history's batch of these writes (0 in a database without it).
        qint64 numero() const { return m_numero; }
        ~Lote();
        Lote(const Lote &) = delete;
        Lote &operator=(const Lote &) = delete;

        void inserta(const Tabla &tabla, const Filas::Fila &fila);
        // Rows changed: 0 when no row has that key.
        int actualiza(const Tabla &tabla, const Filas::Fila &fila);
        // Rows deleted.
        int borra(const Tabla &tabla, const QString &idUnidad);
        // Deletes the row of the key and inserts this one. Returns the rows
        // deleted (0 when the row is new).
        int reemplaza(const Tabla &tabla, const Filas::Fila &fila);
        // The rows of a transfer file, in its own columns (ID_UNIDAD first):
        // the statements of those columns, named once per table.
        struct Columnas {
            SentenciaEspera *actualiza = nullptr;
            SentenciaEspera *inserta = nullptr;
            qsizetype cuantas = 0;
        };
        Columnas columnas(const Tabla &tabla, const QStringList &columnas);
        // One row of them (FECMOD as text to the ten-thousandth): the stored
        // row of the key takes those values and keeps its other columns, or a
        // new row is inserted with them. True when a stored row was replaced.
        bool incorpora(const Columnas &columnas, const QStringList &valores);
        // Puts `anteriores` back into the count columns `columnas` of the row
        // of the key (MODIFICADO "S", FECMOD `fecmod`), only while each still
        // holds its value of `esperados` (a null text for none). False, with
        // nothing written, when one of them changed.
        bool devuelve(const Tabla &tabla, const QString &idUnidad, const QStringList &columnas,
                      const QStringList &esperados, const QStringList &anteriores,
                      const QDateTime &fecmod);
        // Deletes the row of the key only while it is the version given.
        int borraVersion(const Tabla &tabla, const QString &idUnidad, qint64 version);
        void confirma();
        // Undoes every write now.
        void deshace();

    private:
        template <typename F> auto escribe(F &&trabajo);

        AlmacenUnidades &m_almacen;
        std::unique_ptr<TransaccionEspera> m_transaccion;
        qint64 m_numero = 0;
    };

    // The reads of the reports, the transfer export and the backup's
    // fingerprints (almacenlecturas.cpp). Their statements are written here,
    // the one place that names the data tables; each chooses the month through
    // the tables' index on it (Sql::periodo()). They run on whichever
    // attachment of the database the caller reads (this store's connection, a
    // second one opened for a thread, a backup copy). Values bound as text:
    struct Consulta {
        QString sql; // parameters as "?"
        QList<QByteArray> valores;
    };

    // " FROM … WHERE …" of one month of a unit (:CLUES) or of a jurisdiction
    // (:JS), :PERIODO bound; units of another state with the same
    // jurisdiction key stay out.
    static QString desdeMes(const Tabla &tabla, bool porUnidad);
    // "FROM …" of every row of a table.
    static QString desdeTabla(const Tabla &tabla);
    // The same for a jurisdiction's month whose MES and ANNIO are also, as
    // text, the keys :MES and :ANNIO: the rows a transfer file carries.
    static QString desdeMesEnviado(const Tabla &tabla);
    // The months of one year as a range, :DESDE and :HASTA bound; every column.
    static QString lecturaMeses(const Tabla &tabla);

    // The units of a jurisdiction, all of them or those whose CLUES sorts
    // before a pivot or the rest.
    enum class Mitad { Todas, Antes, Desde };
    // CLUES, MES, ANNIO, FECMOD and the counts of a jurisdiction's month
    // `objetivo` (Habitual::indiceMes) and of the months of history before it.
    static Consulta historiaDeJurisdiccion(const Tabla &tabla, const QString &js, int objetivo,
                                           Mitad mitad, const QString &pivote);
    // CLUES, MES and `columnas` of TBL_BIOLOGICOS from January to `hasta` of a
    // year: of one unit, of a jurisdiction, or (both empty) of the state.
    static Consulta biologicosDelAnio(const QStringList &columnas, const QString &js,
                                      const QString &clues, int anio, int hasta);
    // `columnas` of TBL_INFLUENZA of one unit in ranges of periods.
    static Consulta influenzaDeUnidad(const QStringList &columnas, const QString &clues,
                                      const QList<QPair<int, int>> &rangos);

    // MES, ANNIO and the counts of the rows of the keys bound to `marcas`
    // (":ID1", …).
    static QString conteosDeClaves(const Tabla &tabla, const QStringList &marcas);

    // Key and record version of every row of a table.
    static QString lecturaVersiones(const QString &tabla);
    // The record version (VERSION_FILA) and every column of the rows of a
    // table, all or those of a condition on "T".
    static QString lecturaConVersion(const QString &tabla, const QString &condicion);

    // A stored row by its key, every column and its version (VERSION_FILA).
    static QString lecturaFila(const Tabla &tabla, const QString &idUnidad);
    // Runs lecturaFila on `q` and reads the row: its counts by name and its
    // version; nothing when the row is not stored.
    static std::optional<Filas::Guardada> leeGuardada(QSqlQuery &q, const Tabla &tabla,
                                                      const QString &idUnidad);
    // The list of one jurisdiction, month and year, every column and the
    // version of each row as the last column, VERSION_FILA (month and year
    // compared as numbers through Sql::periodo(): a row whose MES or ANNIO
    // is not a number is not listed), :PERIODO and :JS bound.
    static QString lecturaListaVersion(const Tabla &tabla);
    // That list run and left open for a model to show.
    static QSqlQuery abreListaVersion(QSqlDatabase db, const Tabla &tabla, const QString &js,
                                      const QString &mes, const QString &annio);

private:
    struct Sentencias;
    Sentencias &de(const Tabla &tabla);
    // A statement of a transfer file's own columns, prepared once per text.
    SentenciaEspera &sentencia(const QString &texto);
    void olvida();
    void asegura();
    // Runs the work in a transaction of its own, confirmed when it says Hecho.
    template <typename F> Resultado escribe(F &&trabajo);
    // A failure of a command: after a lost server the statements are
    // forgotten and the connection's notice is thrown instead.
    void falla(const Fallo &e);

    QSqlDatabase m_db;
    int m_espera;
    std::map<QString, std::unique_ptr<Sentencias>> m_sentencias; // by table name
    std::map<QString, std::unique_ptr<SentenciaEspera>> m_otras;
};
