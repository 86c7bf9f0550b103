#pragma once
// The change history of every count of TBL_BIOLOGICOS and TBL_INFLUENZA.
//
// The database itself writes it: triggers on both data tables compare each
// written row with the one it replaces and add one entry per count that
// changed (TBL_HISTORIAL), one for a unit-month created or deleted, and one
// row per batch (TBL_LOTES: source, detail, account, PC, the database's
// clock) once the batch has an entry. So no change can be committed without
// its entries, whoever writes it; a write made outside VIRKO lands in a batch
// "sin origen". The store opens each batch with its source (abreLote) in the
// transaction of the write. Both tables are append-only: triggers refuse any
// UPDATE or DELETE of them, and the clerks' roles may only read and add.

#include <QDate>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

class TransaccionEspera;
class SentenciaEspera;
class Tabla;

namespace Historial
{

// Sources of a batch, as stored and shown.
inline const QString kCaptura = QStringLiteral("captura");
inline const QString kImportacion = QStringLiteral("importación CSV");
inline const QString kIncorporacion = QStringLiteral("incorporación");
inline const QString kRestauracion = QStringLiteral("restauración");
inline const QString kDeshacer = QStringLiteral("deshacer");
inline const QString kSinOrigen = QStringLiteral("sin origen");

// What happened to a count or a unit-month.
inline const QString kAlta = QStringLiteral("alta");
inline const QString kCambio = QStringLiteral("cambio");
inline const QString kBorrado = QStringLiteral("borrado");

// Where a batch comes from: the source, its detail (a file's or backup's
// name, the batch undone) and, for an undo, the batch it undoes.
struct Origen {
    QString origen;
    QString detalle;
    qint64 deshace = 0;
};

// The schema version that brought the history.
constexpr int kVersionEsquema = 2;

// The statements that add the history to a database (tables, generator,
// indexes, the triggers of both data tables, the version record), in order.
QStringList sentenciasEsquema();
// Whether the database has the history's tables.
bool tieneHistorial(QSqlDatabase db);
// Adds the history to a database that lacks it, in one go (each DDL
// statement committed; a half-made history is dropped again). Throws Fallo.
void agrega(QSqlDatabase db);
// The day the history of the database starts; invalid when it has none.
QDate desde(QSqlDatabase db);
// "historial desde dd/mm/aaaa" ("" without history).
QString textoDesde(QSqlDatabase db);

// Who writes, embedded: the system's login name; on a server the database
// writes the signed-in account instead. And the PC's name.
QString usuarioDelSistema();
QString equipo();

// The batch of the transaction's writes: its source, the user and the PC
// (set once per transaction, before its first write). `lote` 0 lets the
// database number it; a number from nuevoLote() is used as it is.
void abreLote(SentenciaEspera &contexto, TransaccionEspera &t, const Origen &origen,
              qint64 lote = 0);
// The statement abreLote runs (prepared once per store).
QString sentenciaContexto();
// A new batch number, outside any transaction.
qint64 nuevoLote(QSqlDatabase db);

// The history's tables and triggers, dropped: only for a database being
// brought back to an earlier version (tests of the upgrade, benchmarks that
// measure without it).
void quita(QSqlDatabase db);
// Turns the triggers of the data tables on or off (benchmarks).
void activa(QSqlDatabase db, bool activo);

} // namespace Historial

namespace Historial
{

// The unit-months a restore changed, per table.
struct Restaurada {
    QString tabla;
    QStringList vuelven;   // in the backup only: the restore brings them back ("alta")
    QStringList sePierden; // in the replaced database only ("borrado")
    QStringList cambian;   // in both with other counts ("cambio", without the counts)
};
// Writes, in the database just restored (given the history first when the
// backup is older than it), one batch "restauración" naming the backup with
// an entry per unit-month of `cambios`; the batch alone when there are none
// or they are not known. Throws Fallo.
void anotaRestauracion(QSqlDatabase db, const QString &respaldo, const QList<Restaurada> &cambios);

} // namespace Historial
