/*
 * Keeps a change history inside the database: triggers on the two data tables call
 * P_VIRKO_HISTORIAL, which writes entries to TBL_HISTORIAL and one TBL_LOTES row for their batch.
 * The triggers learn who is writing and why from context variables of the transaction, so abreLote
 * must run in the same transaction as the writes and before them. sentenciasEsquema builds the
 * schema, agrega installs it and quita removes it by name, so a name changed in one place must
 * change in the other. Writes that never called abreLote are still recorded, under a batch number
 * the procedure takes itself.
 */
#include "core/model/historial.h"

#include "core/firebird/escrituraespera.h"
#include "core/firebird/sql.h"
#include "core/model/tabla.h"
#include "core/platform/fallo.h"

#include <QSysInfo>

#ifdef Q_OS_UNIX
#include <pwd.h>
#include <unistd.h>
#endif
#include <QSqlError>
#include <QSqlQuery>

namespace
{

// A table of 300 counts gets three triggers, of 128, 128 and 44 counts. quita drops C1 to C3,
// enough for 384 counts; a smaller share or a wider table needs its loop extended too.
constexpr qsizetype kPorDisparador = 128; // counts compared by one trigger (a statement's text has a limit)
// A text of exactly 700 characters is not yet sent, so the next four entries must fit in the
// remaining 300 of S, about 75 characters each. Raising this number shrinks that room.
constexpr qsizetype kPorTramo = 4;        // counts between two checks of the text's length

// Goes into the trigger names, which quita spells out again with the same two literals.
QString abreviatura(const Tabla &t)
{
    return t == Tabla::biologicos() ? QStringLiteral("BIO") : QStringLiteral("INF");
}

// Writes one row of the history in the transaction's batch (the one the
// store opened, or a new one for a write made outside VIRKO), and the
// batch's own row with its first entry.
QString procedimiento()
{
    // VIRKO_LOTE and VIRKO_ESCRITO live as long as the transaction, so its later calls reuse the
    // number and skip the TBL_LOTES insert. A transaction that changes 50 rows leaves at least 50
    // entries but one batch row, and one that changes nothing leaves no batch row at all. ORIGEN
    // can't be null, hence the 'sin origen' default for a write that set no context.
    return QStringLiteral(
        "CREATE PROCEDURE P_VIRKO_HISTORIAL (ID_UNIDAD VARCHAR(20), TABLA VARCHAR(31), QUE "
        "VARCHAR(7), CUANTAS INTEGER, CAMBIOS VARCHAR(1000)) AS\n"
        "DECLARE L BIGINT;\nDECLARE I INTEGER;\n"
        "BEGIN\n"
        "  L = RDB$GET_CONTEXT('USER_TRANSACTION', 'VIRKO_LOTE');\n"
        "  IF (L IS NULL) THEN\n"
        "  BEGIN\n"
        "    L = GEN_ID(GEN_LOTES, 1);\n"
        "    I = RDB$SET_CONTEXT('USER_TRANSACTION', 'VIRKO_LOTE', L);\n"
        "  END\n"
        "  INSERT INTO TBL_HISTORIAL (ID, LOTE, ID_UNIDAD, TABLA, QUE, CUANTAS, CAMBIOS) VALUES "
        "(GEN_ID(GEN_HISTORIAL, 1), :L, :ID_UNIDAD, :TABLA, :QUE, :CUANTAS, :CAMBIOS);\n"
        "  IF (RDB$GET_CONTEXT('USER_TRANSACTION', 'VIRKO_ESCRITO') IS NULL) THEN\n"
        "  BEGIN\n"
        "    INSERT INTO TBL_LOTES (LOTE, ORIGEN, DETALLE, USUARIO, EQUIPO, DESHACE) VALUES (:L,\n"
        "      COALESCE(RDB$GET_CONTEXT('USER_TRANSACTION', 'VIRKO_ORIGEN'), 'sin origen'),\n"
        "      RDB$GET_CONTEXT('USER_TRANSACTION', 'VIRKO_DETALLE'),\n"
        "      RDB$GET_CONTEXT('USER_TRANSACTION', 'VIRKO_USUARIO'),\n"
        "      RDB$GET_CONTEXT('USER_TRANSACTION', 'VIRKO_EQUIPO'),\n"
        "      RDB$GET_CONTEXT('USER_TRANSACTION', 'VIRKO_DESHACE'));\n"
        "    I = RDB$SET_CONTEXT('USER_TRANSACTION', 'VIRKO_ESCRITO', 1);\n"
        "  END\n"
        "END");
}

// One entry for the unit-month created or deleted.
QString disparadorFila(const Tabla &t, bool alta)
{
    // An insert has just NEW and a delete just OLD, so the unit's key is taken from whichever
    // exists. The multi-argument arg() fills the markers in one pass, and %3 serves both as the
    // trigger's table and as the name stored in the entry.
    return QStringLiteral("CREATE TRIGGER TRG_HIS_%1_%2 FOR %3 ACTIVE AFTER %4 POSITION 10 AS\n"
                          "BEGIN\n"
                          "  EXECUTE PROCEDURE P_VIRKO_HISTORIAL %5.ID_UNIDAD, '%3', '%6', 1, "
                          "NULL;\n"
                          "END")
        .arg(abreviatura(t), alta ? QStringLiteral("A") : QStringLiteral("B"), t.nombre(),
             alta ? QStringLiteral("INSERT") : QStringLiteral("DELETE"),
             alta ? QStringLiteral("NEW") : QStringLiteral("OLD"),
             alta ? Historial::kAlta : Historial::kBorrado);
}

// The triggers that compare the counts of a changed row, a share each. One
// comparison of them all first, so that a row written unchanged costs one
// expression; then the changed ones go into one row of the history,
// "código US antes US después RS" each (NULL as GS), so that a row with many
// changes is one insert, not one per count.
QStringList disparadoresCambio(const Tabla &t)
{
    // Each trigger is self-contained: it tests its own share of the columns and calls the
    // procedure itself. An update that touches counts of two shares therefore leaves two entries,
    // both in the same batch.
    const QStringList conteos = t.columnasConteo();
    QStringList r;
    // With 300 counts, n = 1 covers positions 0 to 127, n = 2 covers 128 to 255 and n = 3 covers
    // 256 to 299; mid() shortens the last share by itself.
    for (qsizetype desde = 0, n = 1; desde < conteos.size(); desde += kPorDisparador, ++n) {
        const QStringList parte = conteos.mid(desde, kPorDisparador);
        QStringList distintos;
        QString cuerpo;
        // Used twice in the trigger: when the text grows long and once at the end for what is
        // left.
        const QString escribe =
            QStringLiteral("EXECUTE PROCEDURE P_VIRKO_HISTORIAL NEW.ID_UNIDAD, '%1', 'cambio', "
                           ":N, :S;")
                .arg(t.nombre());
        for (qsizetype i = 0; i < parte.size(); ++i) {
            const QString &c = parte.at(i);
            // IS DISTINCT FROM also sees a change from or to NULL; with <> the comparison would
            // give NULL and the change would go unrecorded.
            distintos << QStringLiteral("NEW.%1 IS DISTINCT FROM OLD.%1").arg(c);
            // Cast wide: the trigger keeps the types it was made with, and a
            // column widened later must still fit.
            cuerpo += QStringLiteral("    IF (NEW.%1 IS DISTINCT FROM OLD.%1) THEN BEGIN S = S || "
                                     "'%1' || F || COALESCE(CAST(OLD.%1 AS VARCHAR(255)), Z) || F "
                                     "|| COALESCE(CAST(NEW.%1 AS VARCHAR(255)), Z) || R; N = N + "
                                     "1; END\n")
                          .arg(c);
            // A long list goes out before it could overflow the text.
            if ((i + 1) % kPorTramo == 0)
                cuerpo += QStringLiteral("    IF (CHAR_LENGTH(S) > 700) THEN BEGIN %1 S = ''; "
                                         "N = 0; END\n")
                              .arg(escribe);
        }
        // The separators are built with ASCII_CHAR because control characters don't belong in the
        // statement's text. A count A1 going from 3 to 7 adds A1, US, 3, US, 7, RS to S and one to
        // N. N is back at 0 if the last change was already sent, so the final test avoids an empty
        // entry. Positions start at 11, after the 10 of the insert and delete triggers.
        r << QStringLiteral("CREATE TRIGGER TRG_HIS_%1_C%2 FOR %3 ACTIVE AFTER UPDATE POSITION %4 "
                            "AS\n"
                            "DECLARE S VARCHAR(1000) = '';\nDECLARE N INTEGER = 0;\n"
                            "DECLARE F CHAR(1);\nDECLARE R CHAR(1);\nDECLARE Z CHAR(1);\n"
                            "BEGIN\n"
                            "  IF (%5) THEN\n"
                            "  BEGIN\n"
                            "    F = ASCII_CHAR(31); R = ASCII_CHAR(30); Z = ASCII_CHAR(29);\n"
                            "%6"
                            "    IF (N > 0) THEN %7\n"
                            "  END\n"
                            "END")
                 .arg(abreviatura(t))
                 .arg(n)
                 .arg(t.nombre())
                 .arg(10 + int(n))
                 .arg(distintos.join(QStringLiteral(" OR ")), cuerpo, escribe);
    }
    return r;
}

// The procedure must exist before these run, since each trigger body calls it.
QStringList disparadores()
{
    QStringList r;
    for (const Tabla *t : {&Tabla::biologicos(), &Tabla::influenza()}) {
        r << disparadorFila(*t, true) << disparadorFila(*t, false);
        r += disparadoresCambio(*t);
    }
    return r;
}

// Turns a failed statement into a Fallo, which is what lets agrega stop at the first error and
// undo the rest.
void ejecuta(QSqlDatabase db, const QString &sentencia)
{
    QSqlQuery q(db);
    if (!q.exec(sentencia))
        throw Fallo(q.lastError());
}

} // namespace

// The order matters, because Firebird checks names when an object is created: tables come before
// their indexes and triggers, exceptions before the triggers that raise them, and sequences and
// tables before the procedure that uses them.
QStringList Historial::sentenciasEsquema()
{
    QStringList r{
        QStringLiteral("CREATE TABLE TBL_VERSION (\n"
                       "  VERSION INTEGER NOT NULL,\n"
                       "  FECHA TIMESTAMP DEFAULT CURRENT_TIMESTAMP NOT NULL,\n"
                       "  NOTA VARCHAR(200)\n)"),
        QStringLiteral("CREATE TABLE TBL_LOTES (\n"
                       "  LOTE BIGINT NOT NULL,\n"
                       "  ORIGEN VARCHAR(20) NOT NULL,\n"
                       "  DETALLE VARCHAR(255),\n"
                       "  USUARIO VARCHAR(63),\n"
                       "  EQUIPO VARCHAR(255),\n"
                       "  FECHA TIMESTAMP DEFAULT CURRENT_TIMESTAMP NOT NULL,\n"
                       "  DESHACE BIGINT,\n"
                       // Newest first, as every list reads them.
                       "  CONSTRAINT PK_TBL_LOTES PRIMARY KEY (LOTE) USING DESCENDING INDEX "
                       "PK_TBL_LOTES\n)"),
        // One row per unit-month a write changed (or more, for a very long
        // list): CUANTAS entries, each count's code, value before and after.
        QStringLiteral("CREATE TABLE TBL_HISTORIAL (\n"
                       "  ID BIGINT NOT NULL,\n"
                       "  LOTE BIGINT NOT NULL,\n"
                       "  ID_UNIDAD VARCHAR(20) NOT NULL,\n"
                       "  TABLA VARCHAR(31) NOT NULL,\n"
                       "  QUE VARCHAR(7) NOT NULL,\n"
                       "  CUANTAS INTEGER NOT NULL,\n"
                       "  CAMBIOS VARCHAR(1000)\n)"),
        QStringLiteral("CREATE INDEX IX_HIS_UNIDAD ON TBL_HISTORIAL (ID_UNIDAD, TABLA)"),
        QStringLiteral("CREATE INDEX IX_HIS_LOTE ON TBL_HISTORIAL (LOTE)"),
        QStringLiteral("CREATE SEQUENCE GEN_LOTES"),
        QStringLiteral("CREATE SEQUENCE GEN_HISTORIAL"),
        QStringLiteral("CREATE EXCEPTION E_VIRKO_HISTORIAL 'El historial de cambios no se "
                       "modifica ni se borra.'"),
        QStringLiteral("CREATE EXCEPTION E_VIRKO_ENCARGADO 'Deshacer un lote necesita el rol "
                       "VIRKO_ENCARGADO.'"),
        // Append-only for everyone, the owner included.
        QStringLiteral("CREATE TRIGGER TRG_HISTORIAL_FIJO FOR TBL_HISTORIAL ACTIVE BEFORE UPDATE "
                       "OR DELETE AS BEGIN EXCEPTION E_VIRKO_HISTORIAL; END"),
        QStringLiteral("CREATE TRIGGER TRG_LOTES_FIJO FOR TBL_LOTES ACTIVE BEFORE UPDATE OR "
                       "DELETE AS BEGIN EXCEPTION E_VIRKO_HISTORIAL; END"),
        // On a server the account and the clock are the database's, never
        // what a PC says; an undo needs the office manager's role where
        // accounts exist.
        QStringLiteral(
            "CREATE TRIGGER TRG_LOTES_ALTA FOR TBL_LOTES ACTIVE BEFORE INSERT AS\n"
            "BEGIN\n"
            "  IF (RDB$GET_CONTEXT('SYSTEM', 'NETWORK_PROTOCOL') IS NOT NULL) THEN\n"
            "  BEGIN\n"
            "    NEW.USUARIO = CURRENT_USER;\n"
            "    IF (NEW.EQUIPO IS NULL) THEN NEW.EQUIPO = RDB$GET_CONTEXT('SYSTEM', "
            "'CLIENT_HOST');\n"
            "    IF (NEW.ORIGEN = 'deshacer' AND CURRENT_USER <> 'SYSDBA' AND CURRENT_ROLE <> "
            "'VIRKO_ENCARGADO') THEN EXCEPTION E_VIRKO_ENCARGADO;\n"
            "  END\n"
            "  IF (NEW.USUARIO IS NULL) THEN NEW.USUARIO = CURRENT_USER;\n"
            "  NEW.FECHA = CURRENT_TIMESTAMP;\n"
            "END"),
    };
    r << procedimiento();
    // After the procedure, and from here on writes to the data tables are recorded.
    r += disparadores();
    // Comes last, when the rest is in place. Its FECHA is filled by the column's default and is
    // the day that desde() later reports.
    r << QStringLiteral("INSERT INTO TBL_VERSION (VERSION, NOTA) VALUES (%1, 'historial de "
                        "cambios')")
             .arg(kVersionEsquema);
    return r;
}

// True when the three tables are all present; a database with one or two of them counts as having
// no history.
bool Historial::tieneHistorial(QSqlDatabase db)
{
    return Sql::cuentaFilas(db, QStringLiteral("FROM RDB$RELATIONS WHERE RDB$RELATION_NAME IN "
                                               "('TBL_HISTORIAL', 'TBL_LOTES', 'TBL_VERSION')")) ==
           3;
}

// Call it when the database has no history yet. If the tables already exist, the first CREATE
// fails and the cleanup below drops them with their contents.
void Historial::agrega(QSqlDatabase db)
{
    try {
        for (const QString &s : sentenciasEsquema())
            ejecuta(db, s);
    } catch (const Fallo &) {
        // The cleanup is done by dropping objects, not by a rollback. quita ignores its own
        // errors, so the Fallo thrown on below is still the one that explains the failure.
        quita(db);
        throw;
    }
}

// Removes the schema in the reverse order of its dependencies: the data tables' triggers, then the
// procedure they call, then the tables and sequences it uses. The append-only triggers and
// TRG_LOTES_ALTA disappear with their tables, which frees the exceptions to be dropped at the end.
void Historial::quita(QSqlDatabase db)
{
    QStringList s;
    for (const QString &t : {QStringLiteral("BIO"), QStringLiteral("INF")}) {
        s << QStringLiteral("DROP TRIGGER TRG_HIS_%1_A").arg(t)
          << QStringLiteral("DROP TRIGGER TRG_HIS_%1_B").arg(t);
        // Has to reach the highest n that disparadoresCambio can produce: with shares of 128,
        // three triggers cover up to 384 counts.
        for (int n = 1; n <= 3; ++n)
            s << QStringLiteral("DROP TRIGGER TRG_HIS_%1_C%2").arg(t).arg(n);
    }
    s << QStringLiteral("DROP PROCEDURE P_VIRKO_HISTORIAL")
      << QStringLiteral("DROP TABLE TBL_HISTORIAL") << QStringLiteral("DROP TABLE TBL_LOTES")
      << QStringLiteral("DROP TABLE TBL_VERSION") << QStringLiteral("DROP SEQUENCE GEN_LOTES")
      << QStringLiteral("DROP SEQUENCE GEN_HISTORIAL")
      << QStringLiteral("DROP EXCEPTION E_VIRKO_HISTORIAL")
      << QStringLiteral("DROP EXCEPTION E_VIRKO_ENCARGADO");
    // A statement for each object, so that one missing after a half-finished agrega doesn't keep
    // the others from being dropped.
    for (const QString &x : s) {
        QSqlQuery q(db);
        q.exec(x); // what is not there is skipped
    }
}

// Switches the recording of changes in the data tables on or off. The prefix with its final
// underscore leaves out TRG_HISTORIAL_FIJO, so the history stays append-only while recording is
// off. The change is to the database's schema and holds for every connection until it is switched
// back.
void Historial::activa(QSqlDatabase db, bool activo)
{
    QSqlQuery q(db);
    Sql::ejecuta(q, QStringLiteral("SELECT TRIM(RDB$TRIGGER_NAME) FROM RDB$TRIGGERS WHERE "
                                   "RDB$TRIGGER_NAME STARTING WITH 'TRG_HIS_'"));
    // The names are collected and the query closed before the first ALTER, so that no read of the
    // catalogue is open while it changes.
    QStringList nombres;
    while (Sql::siguiente(q))
        nombres << q.value(0).toString();
    Sql::cierra(q);
    for (const QString &n : nombres)
        ejecuta(db, QStringLiteral("ALTER TRIGGER %1 %2")
                        .arg(n, activo ? QStringLiteral("ACTIVE") : QStringLiteral("INACTIVE")));
}

QDate Historial::desde(QSqlDatabase db)
{
    // Without the tables the query below would fail, so their absence gives a null date instead of
    // a Fallo.
    if (!tieneHistorial(db))
        return {};
    QSqlQuery q(db);
    q.setForwardOnly(true);
    Sql::ejecuta(q, QStringLiteral("SELECT MIN(FECHA) FROM TBL_VERSION WHERE VERSION = :V"),
                 {{QStringLiteral("V"), kVersionEsquema}});
    // MIN over no rows still returns one row, holding NULL, which becomes an invalid date just as
    // a missing row does.
    const QDate r = Sql::siguiente(q) ? q.value(0).toDateTime().date() : QDate();
    Sql::cierra(q);
    return r;
}

QString Historial::textoDesde(QSqlDatabase db)
{
    // An invalid date, from a database without history, gives an empty text.
    const QDate d = desde(db);
    return d.isValid() ? QStringLiteral("historial desde ") + d.toString(QStringLiteral("dd/MM/yyyy"))
                       : QString();
}

QString Historial::usuarioDelSistema()
{
    // The first variable that is set and not empty wins; USERNAME is the one Windows sets. The cut
    // to 63 characters matches USUARIO and the parameter U of sentenciaContexto.
    for (const char *v : {"USER", "LOGNAME", "USERNAME"})
        if (const QString u = qEnvironmentVariable(v); !u.isEmpty())
            return u.left(63);
#ifdef Q_OS_UNIX
    // A service or a shell without a login's variables.
    if (const passwd *p = getpwuid(geteuid()); p && p->pw_name)
        return QString::fromLocal8Bit(p->pw_name).left(63);
#endif
    // Not null on purpose of the column's rule: TRG_LOTES_ALTA fills in CURRENT_USER just for a
    // null USUARIO, so on a local connection "?" is what gets stored.
    return QStringLiteral("?");
}

QString Historial::equipo()
{
    // Cut to the width of EQUIPO, as Firebird rejects a longer text instead of shortening it.
    return QSysInfo::machineHostName().left(255);
}

QString Historial::sentenciaContexto()
{
    // The six markers are, in order, origin, detail, user, computer, batch being undone and batch
    // number; abreLote passes its values in that order. Clearing VIRKO_ESCRITO makes the next
    // entry write a new TBL_LOTES row, so one transaction can hold several batches if each has its
    // own number.
    return QStringLiteral(
        "EXECUTE BLOCK (O VARCHAR(20) = ?, D VARCHAR(255) = ?, U VARCHAR(63) = ?, "
        "E VARCHAR(255) = ?, X VARCHAR(20) = ?, L VARCHAR(20) = ?) AS\n"
        "DECLARE I INTEGER;\n"
        "BEGIN\n"
        "  I = RDB$SET_CONTEXT('USER_TRANSACTION', 'VIRKO_ORIGEN', :O);\n"
        "  I = RDB$SET_CONTEXT('USER_TRANSACTION', 'VIRKO_DETALLE', :D);\n"
        "  I = RDB$SET_CONTEXT('USER_TRANSACTION', 'VIRKO_USUARIO', :U);\n"
        "  I = RDB$SET_CONTEXT('USER_TRANSACTION', 'VIRKO_EQUIPO', :E);\n"
        "  I = RDB$SET_CONTEXT('USER_TRANSACTION', 'VIRKO_DESHACE', :X);\n"
        "  I = RDB$SET_CONTEXT('USER_TRANSACTION', 'VIRKO_LOTE', :L);\n"
        "  I = RDB$SET_CONTEXT('USER_TRANSACTION', 'VIRKO_ESCRITO', NULL);\n"
        "END");
}

void Historial::abreLote(SentenciaEspera &contexto, TransaccionEspera &t, const Origen &origen,
                         qint64 lote)
{
    // The texts are cut to the parameter sizes of the block. Zero or less means "none" for both
    // numbers and goes as a null QString: no batch is being undone, or the procedure is to take a
    // number itself. Over a network connection TRG_LOTES_ALTA replaces the user given here with
    // the database's account.
    contexto.ejecuta(t, {origen.origen.left(20), origen.detalle.left(255), usuarioDelSistema(),
                         equipo(),
                         origen.deshace > 0 ? QString::number(origen.deshace) : QString(),
                         lote > 0 ? QString::number(lote) : QString()});
}

// Reserves a batch number for abreLote, or gives 0, which abreLote takes as no number, when the
// database has no sequence. Sequences stand outside transactions: a number taken for a write that
// is rolled back is not given out again, so gaps are normal.
qint64 Historial::nuevoLote(QSqlDatabase db)
{
    if (Sql::cuentaFilas(db, QStringLiteral("FROM RDB$GENERATORS WHERE RDB$GENERATOR_NAME = "
                                            "'GEN_LOTES'")) == 0)
        return 0;
    QSqlQuery q(db);
    q.setForwardOnly(true);
    // RDB$DATABASE has exactly one row, so the sequence advances by one.
    Sql::ejecuta(q, QStringLiteral("SELECT GEN_ID(GEN_LOTES, 1) FROM RDB$DATABASE"));
    const qint64 r = Sql::siguiente(q) ? q.value(0).toLongLong() : 0;
    Sql::cierra(q);
    return r;
}
