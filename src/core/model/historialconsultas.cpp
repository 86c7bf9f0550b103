/*
 * Turns a filter into bound SQL conditions and reads the change history back as batches or as
 * single entries. condiciones() sorts the conditions into those on an entry (H) and those on its
 * batch (L), and each query places the two groups where its statement needs them. Batch rows go
 * through leeLote() and then marcaDeshechos(), which fills in the batch that undid them. Entry
 * rows go through leeEntradas(), which unpacks one stored row into an entry per changed count.
 * Both readers take columns by position, so the column lists and the readers must change together.
 */
#include "core/model/historialconsultas.h"

#include "core/firebird/sql.h"
#include "core/model/historial.h"
#include "core/platform/configuracion.h"

#include <QHash>
#include <QSqlQuery>

namespace
{

// Columns 0 to 6 of leeLote(); recuentos() supplies 7 to 9 right after them, so a column added
// here shifts those too.
const QString kColumnasLote = QStringLiteral(
    "L.LOTE, L.ORIGEN, L.DETALLE, L.USUARIO, L.EQUIPO, L.FECHA, L.DESHACE");

// The conditions of the filter on an entry H (and its batch L, when `lote`).
struct Condiciones {
    // Kept apart because lotes() repeats the entry conditions inside its subqueries, where H
    // exists, while the batch conditions stand in its outer WHERE, where only L does.
    QStringList entrada;
    QStringList lote;
    // Values by parameter name for both groups together; a name must not be used for two different
    // values in one statement.
    Sql::Parametros parametros;
};

// An empty text or an invalid date adds no condition, so a default Filtro lets everything through.
// Texts of the filter reach the statement only as bound values, never as part of the SQL.
Condiciones condiciones(const Historial::Filtro &f)
{
    Condiciones c;
    const auto agrega = [&](QStringList &a, const QString &texto, const QString &nombre,
                            const QVariant &valor) {
        a << texto;
        c.parametros << qMakePair(nombre, valor);
    };
    if (!f.unidad.isEmpty())
        agrega(c.entrada, QStringLiteral("H.ID_UNIDAD = :UNIDAD"), QStringLiteral("UNIDAD"),
               f.unidad);
    // The dash closes the key: GRSSA000110 is searched as "GRSSA000110-", which finds its months
    // but no longer key that merely begins alike.
    if (!f.clues.isEmpty())
        agrega(c.entrada, QStringLiteral("H.ID_UNIDAD STARTING WITH :CLUES"),
               QStringLiteral("CLUES"), QString(f.clues + QLatin1Char('-')));
    if (!f.tabla.isEmpty())
        agrega(c.entrada, QStringLiteral("H.TABLA = :TABLA"), QStringLiteral("TABLA"), f.tabla);
    // ID_UNIDAD is CLUES-MM-AAAA, the CLUES of 11 characters.
    if (!f.mes.isEmpty())
        agrega(c.entrada, QStringLiteral("SUBSTRING(H.ID_UNIDAD FROM 13 FOR 2) = :MES"),
               QStringLiteral("MES"), f.mes);
    // In GRSSA000110-03-2024 the CLUES fills positions 1 to 11, the month 13 and 14, and the year
    // 16 to 19.
    if (!f.annio.isEmpty())
        agrega(c.entrada, QStringLiteral("SUBSTRING(H.ID_UNIDAD FROM 16 FOR 4) = :ANNIO"),
               QStringLiteral("ANNIO"), f.annio);
    if (!f.jurisdiccion.isEmpty()) {
        // Keys repeat between states: the jurisdiction is the installation's.
        agrega(c.entrada,
               QStringLiteral("EXISTS (SELECT 1 FROM CATCLUES C JOIN CATJUR J ON "
                              "J.CATALOG_KEY = C.CLAVEDELAJURISDICCION AND J.JURISDICCION = "
                              "C.NOMBREDELAJURISDICCION WHERE C.CLUES = SUBSTRING(H.ID_UNIDAD "
                              "FROM 1 FOR 11) AND C.CLAVEDELAJURISDICCION = :JS AND "
                              "J.JUR_EFE_KEY = :ENTIDAD)"),
               QStringLiteral("JS"), f.jurisdiccion);
        // The condition above has two parameters and agrega() adds just one, so the state's key is
        // added by hand.
        c.parametros << qMakePair(QStringLiteral("ENTIDAD"), QVariant(Configuracion::claveEntidad()));
    }
    if (!f.usuario.isEmpty())
        agrega(c.lote, QStringLiteral("UPPER(L.USUARIO) = UPPER(:USUARIO)"),
               QStringLiteral("USUARIO"), f.usuario);
    if (!f.origen.isEmpty())
        agrega(c.lote, QStringLiteral("L.ORIGEN = :ORIGEN"), QStringLiteral("ORIGEN"), f.origen);
    if (f.desde.isValid())
        agrega(c.lote, QStringLiteral("L.FECHA >= :DESDE"), QStringLiteral("DESDE"),
               QDateTime(f.desde, QTime(0, 0)));
    // The last day counts whole: with hasta 12/03/2024 the limit is before 13/03/2024 00:00, which
    // takes in a batch of 23:59 on the 12th.
    if (f.hasta.isValid())
        agrega(c.lote, QStringLiteral("L.FECHA < :HASTA"), QStringLiteral("HASTA"),
               QDateTime(f.hasta.addDays(1), QTime(0, 0)));
    return c;
}

// The result begins with AND, so it can only follow a WHERE that already holds a condition; that
// is why some statements below start from "WHERE 1 = 1".
QString donde(const QStringList &condiciones)
{
    return condiciones.isEmpty() ? QString()
                                 : QStringLiteral(" AND ") +
                                       condiciones.join(QStringLiteral(" AND "));
}

// A NULL reads as 0: DESHACE of a batch that undoes nothing, and the sum of a batch without
// entries.
Historial::LoteHistorial leeLote(const QSqlQuery &q)
{
    Historial::LoteHistorial l;
    l.numero = q.value(0).toLongLong();
    l.origen = q.value(1).toString();
    l.detalle = q.value(2).toString();
    l.usuario = q.value(3).toString().trimmed();
    l.equipo = q.value(4).toString();
    l.fecha = q.value(5).toDateTime();
    l.deshace = q.value(6).toLongLong();
    l.deshechoPor = q.value(7).toLongLong();
    l.entradas = q.value(8).toLongLong();
    l.unidades = q.value(9).toLongLong();
    return l;
}

// The positions leeEntradas() reads; the packed counts are column 3.
const QString kColumnasEntrada = QStringLiteral(
    "H.LOTE, H.ID_UNIDAD, H.TABLA, H.CAMBIOS, H.ID, H.QUE, L.ORIGEN, L.DETALLE, "
    "L.USUARIO, L.EQUIPO, L.FECHA");

// A value of the packed list: GS stands for none (NULL).
QString valorEmpacado(QStringView v)
{
    // Gives a null text for NULL and an empty, non-null one for "". Undoing a batch tells the two
    // apart with isNull(), so they must not be merged here.
    if (v == QStringView(u"\x1d"))
        return {};
    return v.isEmpty() ? QStringLiteral("") : v.toString();
}

// Every row read as its entries, in the order written.
QList<Historial::Entrada> leeEntradas(QSqlQuery &q)
{
    QList<Historial::Entrada> r;
    while (Sql::siguiente(q)) {
        Historial::Entrada e;
        e.lote = q.value(0).toLongLong();
        e.idUnidad = q.value(1).toString();
        e.tabla = q.value(2).toString();
        e.id = q.value(4).toLongLong();
        e.que = q.value(5).toString();
        e.origen = q.value(6).toString();
        e.detalle = q.value(7).toString();
        e.usuario = q.value(8).toString().trimmed();
        e.equipo = q.value(9).toString();
        e.fecha = q.value(10).toDateTime();
        // A unit-month created or deleted gives one entry with no code and no values.
        if (e.que != Historial::kCambio) {
            r << e;
            continue;
        }
        const QString cambios = q.value(3).toString();
        // A restore names the unit-months it changed, not their counts.
        if (cambios.isEmpty()) {
            r << e;
            continue;
        }
        // RS separates the counts and US the three fields of each: "BCG01", US, "5", US, "7"
        // becomes code BCG01 from 5 to 7. The pieces are views into `cambios`, which has to
        // outlive the loop.
        for (QStringView c : QStringView(cambios).split(u'\x1e', Qt::SkipEmptyParts)) {
            const QList<QStringView> campos = c.split(u'\x1f');
            // A piece without exactly code, before and after is passed over; the rest of the row
            // is still read.
            if (campos.size() != 3)
                continue;
            // Each count gets a copy of the row's data, so the counts of one row share the same id
            // and batch.
            Historial::Entrada x = e;
            x.codigo = campos.at(0).toString();
            x.antes = valorEmpacado(campos.at(1));
            x.despues = valorEmpacado(campos.at(2));
            r << x;
        }
    }
    Sql::cierra(q);
    return r;
}

// The 0 holds the place of deshechoPor, which marcaDeshechos() sets later. The counts obey the
// entry conditions, so a filtered list shows how much of the batch matches, not its full size.
// Joining table and ID_UNIDAD makes a unit-month present in both tables count as two.
QString recuentos(const QStringList &entrada)
{
    const QString w = donde(entrada);
    return QStringLiteral(", 0, "
                          "(SELECT SUM(H.CUANTAS) FROM TBL_HISTORIAL H WHERE H.LOTE = L.LOTE%1), "
                          "(SELECT COUNT(DISTINCT H.TABLA || H.ID_UNIDAD) FROM TBL_HISTORIAL H "
                          "WHERE H.LOTE = L.LOTE%1)")
        .arg(w);
}

// The batch that undid each batch undone (undos are few: one read).
void marcaDeshechos(QSqlDatabase db, QList<Historial::LoteHistorial> &lotes)
{
    QSqlQuery q(db);
    q.setForwardOnly(true);
    Sql::ejecuta(q, QStringLiteral("SELECT DESHACE, LOTE FROM TBL_LOTES WHERE DESHACE IS NOT NULL"));
    QHash<qint64, qint64> por;
    while (Sql::siguiente(q))
        por.insert(q.value(0).toLongLong(), q.value(1).toLongLong());
    Sql::cierra(q);
    // A batch nobody undid is not in the hash and gets 0, the value deshacible() tests for.
    for (Historial::LoteHistorial &l : lotes)
        l.deshechoPor = por.value(l.numero);
}

} // namespace

// Depends on deshechoPor, so it is only meaningful for a batch obtained from lotes() or lote(). An
// undo is itself of another source and can't be undone in turn.
bool Historial::LoteHistorial::deshacible() const
{
    return (origen == kImportacion || origen == kIncorporacion) && deshechoPor == 0;
}

QList<Historial::LoteHistorial> Historial::lotes(QSqlDatabase db, const Filtro &filtro, int maximo,
                                                 qint64 antesDe)
{
    Condiciones c = condiciones(filtro);
    QString sql = QStringLiteral("SELECT FIRST %1 ").arg(qMax(1, maximo)) + kColumnasLote +
                  recuentos(c.entrada) + QStringLiteral(" FROM TBL_LOTES L WHERE 1 = 1") +
                  donde(c.lote);
    // Pages go by batch number: if the last batch shown was 41, passing 41 continues with 40 or
    // lower, even when new batches have come in meanwhile.
    if (antesDe > 0) {
        sql += QStringLiteral(" AND L.LOTE < :ANTESDE");
        c.parametros << qMakePair(QStringLiteral("ANTESDE"), QVariant(antesDe));
    }
    // Added only when something filters entries. Without it, a batch that has no entries, such as
    // a restore with no known changes, is listed too, with counts of 0.
    if (!c.entrada.isEmpty())
        sql += QStringLiteral(" AND EXISTS (SELECT 1 FROM TBL_HISTORIAL H WHERE H.LOTE = "
                              "L.LOTE") +
               donde(c.entrada) + QLatin1Char(')');
    sql += QStringLiteral(" ORDER BY L.LOTE DESC");
    QSqlQuery q(db);
    q.setForwardOnly(true);
    Sql::ejecuta(q, sql, c.parametros);
    QList<LoteHistorial> r;
    while (Sql::siguiente(q))
        r << leeLote(q);
    Sql::cierra(q);
    marcaDeshechos(db, r);
    return r;
}

Historial::LoteHistorial Historial::lote(QSqlDatabase db, qint64 numero)
{
    QSqlQuery q(db);
    q.setForwardOnly(true);
    Sql::ejecuta(q,
                 QStringLiteral("SELECT ") + kColumnasLote + recuentos({}) +
                     QStringLiteral(" FROM TBL_LOTES L WHERE L.LOTE = :LOTE"),
                 {{QStringLiteral("LOTE"), numero}});
    QList<LoteHistorial> r;
    if (Sql::siguiente(q))
        r << leeLote(q);
    Sql::cierra(q);
    marcaDeshechos(db, r);
    // value(0) on an empty list gives a default batch, whose numero 0 tells the caller there is
    // none.
    return r.value(0);
}

// The order by H.ID matters beyond display: deshace() takes the first value met as the one before
// the batch and the last as the one it left.
QList<Historial::Entrada> Historial::entradasDeLote(QSqlDatabase db, qint64 lote,
                                                    const Filtro &filtro)
{
    Condiciones c = condiciones(filtro);
    c.parametros << qMakePair(QStringLiteral("LOTE"), QVariant(lote));
    QSqlQuery q(db);
    q.setForwardOnly(true);
    Sql::ejecuta(q,
                 QStringLiteral("SELECT ") + kColumnasEntrada +
                     QStringLiteral(" FROM TBL_HISTORIAL H JOIN TBL_LOTES L ON L.LOTE = H.LOTE "
                                    "WHERE H.LOTE = :LOTE") +
                     donde(c.entrada) + donde(c.lote) + QStringLiteral(" ORDER BY H.ID"),
                 c.parametros);
    return leeEntradas(q);
}

// Batches run newest first, but the rows inside one run in the order written, so a batch reads
// forwards.
QList<Historial::Entrada> Historial::entradas(QSqlDatabase db, const Filtro &filtro, int maximo)
{
    const Condiciones c = condiciones(filtro);
    QSqlQuery q(db);
    q.setForwardOnly(true);
    Sql::ejecuta(q,
                 QStringLiteral("SELECT FIRST %1 ").arg(qMax(1, maximo)) + kColumnasEntrada +
                     QStringLiteral(" FROM TBL_HISTORIAL H JOIN TBL_LOTES L ON L.LOTE = H.LOTE "
                                    "WHERE 1 = 1") +
                     donde(c.entrada) + donde(c.lote) +
                     QStringLiteral(" ORDER BY H.LOTE DESC, H.ID"),
                 c.parametros);
    return leeEntradas(q);
}

// Both keys run downwards, which lets deshace() walk the list from its end to meet the older
// changes first.
QList<Historial::Entrada> Historial::deUnidad(QSqlDatabase db, const QString &tabla,
                                              const QString &idUnidad)
{
    QSqlQuery q(db);
    q.setForwardOnly(true);
    Sql::ejecuta(q,
                 QStringLiteral("SELECT ") + kColumnasEntrada +
                     QStringLiteral(" FROM TBL_HISTORIAL H JOIN TBL_LOTES L ON L.LOTE = H.LOTE "
                                    "WHERE H.ID_UNIDAD = :ID AND H.TABLA = :TABLA ORDER BY "
                                    "H.LOTE DESC, H.ID DESC"),
                 {{QStringLiteral("ID"), idUnidad}, {QStringLiteral("TABLA"), tabla}});
    return leeEntradas(q);
}

// NULL and "" look the same here, so this text is for showing and not for comparing.
QString Historial::textoValor(const QString &valor)
{
    return valor.isEmpty() ? QStringLiteral("(nada)") : valor;
}

QString Historial::textoFecha(const QDateTime &fecha)
{
    return fecha.toString(QStringLiteral("dd/MM/yyyy HH:mm"));
}

QString Historial::textoOrigen(const QString &origen, const QString &detalle)
{
    return detalle.isEmpty() ? origen : origen + QLatin1Char(' ') + detalle;
}
