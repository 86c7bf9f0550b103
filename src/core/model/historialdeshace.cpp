/*
 * Undoes an import or incorporation batch by planning first and writing afterwards. deshace()
 * checks the batch and the account, gathers the batch's entries into one Unidad per unit-month,
 * and compares each with its later entries and with the row stored today. What still stands as the
 * batch left it becomes a Paso; the rest becomes a Conflicto. A simulation stops there, while a
 * real run carries out the steps in one write batch and confirms it only if all of them succeed.
 * resumen() and textoConflicto() put the result into words.
 */
#include "core/model/historialdeshace.h"

#include "core/firebird/sql.h"
#include "core/model/almacenunidades.h"
#include "core/model/historial.h"
#include "core/model/historialconsultas.h"
#include "core/platform/fallo.h"
#include "core/platform/reloj.h"

#include <QMap>
#include <QSqlQuery>

namespace
{

// What the batch did to one unit-month: per count, the value before its
// first entry and after its last.
struct Unidad {
    // Table and id together identify the unit-month, since the same ID_UNIDAD can be in both data
    // tables.
    QString tabla;
    QString id;
    qint64 primera = 0; // first entry of the batch for it
    // Set when the batch created the unit-month; undoing then means removing the row, not putting
    // counts back.
    bool alta = false;
    QStringList codigos; // in the order first met
    // If the batch took a count from 3 to 5 and then to 7, `antes` keeps 3 and `despues` 7, so the
    // undo goes from 7 straight to 3.
    QMap<QString, QString> antes;
    QMap<QString, QString> despues;
};

// Gives null for a name that is neither table; deshace() then reports the unit-month as a conflict
// and builds no SQL with that name.
const Tabla *tablaDe(const QString &nombre)
{
    for (const Tabla *t : {&Tabla::biologicos(), &Tabla::influenza()})
        if (t->nombre() == nombre)
            return t;
    return nullptr;
}

// A stored value: a null text for NULL, an empty one for "".
QString valorDe(const QVariant &v)
{
    // Follows the same convention as the values unpacked from the history, so that today's value
    // and the batch's can be compared, NULL included.
    if (v.isNull())
        return {};
    const QString t = v.toString();
    return t.isEmpty() ? QStringLiteral("") : t;
}

// An embedded connection has no network protocol, so no role is asked of it. On a server SYSDBA
// passes, and any other account must be connected with the role, because CURRENT_ROLE is the role
// in use and not the list of those granted.
void revisaPermiso(QSqlDatabase db)
{
    QSqlQuery q(db);
    q.setForwardOnly(true);
    Sql::ejecuta(q, QStringLiteral("SELECT CURRENT_USER, CURRENT_ROLE, "
                                   "RDB$GET_CONTEXT('SYSTEM', 'NETWORK_PROTOCOL') FROM "
                                   "RDB$DATABASE"));
    if (!Sql::siguiente(q))
        return;
    const bool servidor = !q.value(2).isNull() && !q.value(2).toString().isEmpty();
    const QString usuario = q.value(0).toString().trimmed();
    const QString rol = q.value(1).toString().trimmed();
    Sql::cierra(q);
    if (servidor && usuario.compare(QStringLiteral("SYSDBA"), Qt::CaseInsensitive) != 0 &&
        rol != QStringLiteral("VIRKO_ENCARGADO"))
        throw Fallo(QStringLiteral("Deshacer un lote necesita la cuenta de un encargado (rol "
                                     "VIRKO_ENCARGADO); la cuenta %1 no lo tiene.")
                          .arg(usuario));
}

} // namespace

Historial::Deshecho Historial::deshace(AlmacenUnidades &almacen, qint64 numero, bool simulacro)
{
    QSqlDatabase db = almacen.db();
    const LoteHistorial l = lote(db, numero);
    if (l.numero == 0)
        throw Fallo(QStringLiteral("No hay un lote %1 en el historial de cambios.").arg(numero));
    // Comes before deshacible(), which is also false for a batch already undone, so that the
    // message can name the batch that undid it.
    if (l.deshechoPor > 0)
        throw Fallo(QStringLiteral("El lote %1 ya se deshizo (lote %2).")
                          .arg(numero)
                          .arg(l.deshechoPor));
    if (!l.deshacible())
        throw Fallo(QStringLiteral("Solo se deshace un lote de una importación CSV o de una "
                                     "incorporación; el lote %1 es de %2.")
                          .arg(numero)
                          .arg(textoOrigen(l.origen, l.detalle)));
    // Asked of a simulation too, before any of the planning.
    revisaPermiso(db);

    QList<Unidad> unidades;
    // Holds positions and not pointers, because `unidades` may move its elements as it grows.
    QMap<QString, qsizetype> indice;
    for (const Entrada &e : entradasDeLote(db, numero)) {
        const QString clave = e.tabla + QLatin1Char('|') + e.idUnidad;
        if (!indice.contains(clave)) {
            indice.insert(clave, unidades.size());
            Unidad u;
            u.tabla = e.tabla;
            u.id = e.idUnidad;
            // Entries arrive by rising id, so the first one met has the lowest; anything later
            // than the batch is looked for above it.
            u.primera = e.id;
            unidades << u;
        }
        Unidad &u = unidades[indice.value(clave)];
        if (e.que == kAlta) {
            u.alta = true;
        } else if (e.que == kCambio && !e.codigo.isEmpty()) {
            // `antes` is set once and `despues` at each entry, which leaves the value before the
            // first change and the one after the last.
            if (!u.antes.contains(e.codigo)) {
                u.codigos << e.codigo;
                u.antes.insert(e.codigo, e.antes);
            }
            u.despues.insert(e.codigo, e.despues);
        }
    }

    Deshecho r;
    struct Paso {
        const Tabla *tabla;
        QString id;
        // True removes the whole row, guarded by `version`; false puts back `anteriores` where
        // `esperados` still holds, the three lists running in parallel.
        bool quita = false;
        qint64 version = 0;
        QStringList columnas, esperados, anteriores;
    };
    QList<Paso> pasos;
    for (const Unidad &u : std::as_const(unidades)) {
        const Tabla *t = tablaDe(u.tabla);
        // Later entries of the unit-month: what changed since the batch.
        QMap<QString, QString> cambiadas; // code -> value the batch left
        bool borrada = false;
        const QList<Entrada> suyas = deUnidad(db, u.tabla, u.id); // newest first
        for (auto e = suyas.crbegin(); e != suyas.crend(); ++e) {
            // The batch's own entries can have ids above `primera` as well, so they are left out
            // by batch number.
            if (e->id <= u.primera || e->lote == numero)
                continue;
            // A deletion is remembered even if the unit-month was created again afterwards: the
            // row there now is not the one the batch wrote.
            if (e->que != kCambio)
                borrada = borrada || e->que == kBorrado;
            else if (!cambiadas.contains(e->codigo))
                cambiadas.insert(e->codigo, e->antes);
        }
        // Today's values of the counts the batch or those entries name.
        QStringList leer = u.codigos;
        // Counts changed later are read too, so that a conflict in a created unit-month can show
        // its value of today.
        for (auto it = cambiadas.cbegin(); it != cambiadas.cend(); ++it)
            if (!leer.contains(it.key()))
                leer << it.key();
        QMap<QString, QString> hoy;
        qint64 version = 0;
        bool existe = false;
        if (t) {
            const QStringList conteos = t->columnasConteo();
            QStringList validas;
            // Column names can't be bound, so only names the table itself lists go into the SQL. A
            // code left out here has no value in `hoy` and ends as a conflict.
            for (const QString &c : leer)
                if (conteos.contains(c))
                    validas << c;
            QSqlQuery f(db);
            f.setForwardOnly(true);
            Sql::ejecuta(f,
                         QStringLiteral("SELECT RDB$RECORD_VERSION") +
                             (validas.isEmpty() ? QString()
                                                : QStringLiteral(", ") +
                                                      validas.join(QStringLiteral(", "))) +
                             QStringLiteral(" FROM ") + t->nombre() +
                             QStringLiteral(" WHERE ID_UNIDAD = :ID"),
                         {{QStringLiteral("ID"), u.id}});
            if (Sql::siguiente(f)) {
                existe = true;
                version = f.value(0).toLongLong();
                // Column 0 is the record version, so the counts start at 1.
                for (qsizetype i = 0; i < validas.size(); ++i)
                    hoy.insert(validas.at(i), valorDe(f.value(int(i) + 1)));
            }
            Sql::cierra(f);
        }
        // One conflict with an empty code stands for the whole unit-month when its row is gone,
        // was deleted at some time after the batch, or its table is unknown.
        if (!t || !existe || borrada) {
            r.conflictos << Conflicto{u.id, u.tabla, QString(),
                                      u.alta ? kAlta : QStringLiteral("(cambios)"),
                                      QStringLiteral("(borrada)")};
            continue;
        }
        // A created unit-month is removed whole or not at all: a single later change keeps the
        // row, with a conflict for each count changed since.
        if (u.alta) {
            if (cambiadas.isEmpty()) {
                pasos << Paso{t, u.id, true, version, {}, {}, {}};
                ++r.quitadas;
            }
            for (auto it = cambiadas.cbegin(); it != cambiadas.cend(); ++it)
                r.conflictos << Conflicto{u.id, u.tabla, it.key(), it.value(), hoy.value(it.key())};
            continue;
        }
        Paso p{t, u.id, false, version, {}, {}, {}};
        for (const QString &c : u.codigos) {
            const QString delLote = u.despues.value(c);
            // A count changed later is a conflict even if it is back at the batch's value. The
            // isNull() test is needed because QString's == takes a null text and an empty one as
            // equal.
            if (cambiadas.contains(c) || !hoy.contains(c) || hoy.value(c) != delLote ||
                hoy.value(c).isNull() != delLote.isNull()) {
                r.conflictos << Conflicto{u.id, u.tabla, c, delLote, hoy.value(c)};
                continue;
            }
            p.columnas << c;
            p.esperados << delLote;
            p.anteriores << u.antes.value(c);
        }
        if (!p.columnas.isEmpty()) {
            // Counted while planning, so a simulation reports the same figures as a run.
            r.devueltos += p.columnas.size();
            pasos << p;
        }
    }
    // Returns before a write batch is opened, so r.lote stays 0, which resumen() reads as nothing
    // undone.
    if (simulacro || pasos.isEmpty())
        return r;

    // The third value records which batch this one undoes; marcaDeshechos() finds it there, and a
    // second undo of the same batch is refused.
    AlmacenUnidades::Lote escritura(almacen,
                                    {kDeshacer, QStringLiteral("lote %1").arg(numero), numero});
    const QDateTime ahora = Reloj::ahora();
    for (const Paso &p : std::as_const(pasos)) {
        // The rows were read before this write batch began, so each step hands over what was seen
        // then: the record version for a removal, the expected values for counts.
        const bool hecho =
            p.quita ? escritura.borraVersion(*p.tabla, p.id, p.version) == 1
                    : escritura.devuelve(*p.tabla, p.id, p.columnas, p.esperados, p.anteriores,
                                         ahora);
        // One failed step gives up the whole undo: the exception leaves before confirma() is
        // reached.
        if (!hecho)
            throw Fallo(QStringLiteral("La unidad-mes %1 cambió mientras se deshacía el lote %2; "
                                         "no se deshizo nada. Intente de nuevo.")
                              .arg(p.id)
                              .arg(numero),
                          -913);
    }
    r.lote = escritura.numero();
    escritura.confirma();
    return r;
}

QString Historial::textoConflicto(const Conflicto &c)
{
    // Passing the texts in a single arg() call fills the markers at once, so a value that happens
    // to contain "%1" stays as it is.
    return QStringLiteral("%1 %2 %3: del lote %4, hoy %5")
        .arg(c.idUnidad, c.tabla,
             c.codigo.isEmpty() ? QStringLiteral("(unidad-mes)") : c.codigo,
             textoValor(c.delLote), textoValor(c.hoy));
}

// Takes the same `simulacro` as deshace(): a simulation also has lote 0 and would otherwise read
// as nothing undone.
QString Historial::resumen(qint64 lote, const Deshecho &d, bool simulacro)
{
    QStringList r;
    // With 1 count and 2 unit-months this reads "1 conteo a su valor anterior, 2 unidades-mes
    // quitadas".
    const QString que = QStringLiteral("%1 %2 a su valor anterior, %3 %4")
                            .arg(d.devueltos)
                            .arg(d.devueltos == 1 ? QStringLiteral("conteo") : QStringLiteral("conteos"))
                            .arg(d.quitadas)
                            .arg(d.quitadas == 1 ? QStringLiteral("unidad-mes quitada")
                                                 : QStringLiteral("unidades-mes quitadas"));
    if (simulacro)
        r << QStringLiteral("Simulacro: deshacer el lote %1 volvería %2.").arg(lote).arg(que);
    else if (d.lote > 0)
        r << QStringLiteral("Lote %1 deshecho (lote %2): %3.").arg(lote).arg(d.lote).arg(que);
    else
        r << QStringLiteral("Lote %1: no se deshizo nada.").arg(lote);
    // Conflicts are listed in all three outcomes, one indented line each; a whole unit-month
    // counts as one in the total.
    if (!d.conflictos.isEmpty()) {
        r << QStringLiteral("%1 %2 desde el lote y no se %3 (unidad-mes, tabla, variable, valor "
                            "del lote, valor de hoy):")
                 .arg(d.conflictos.size())
                 .arg(d.conflictos.size() == 1 ? QStringLiteral("conteo cambió")
                                               : QStringLiteral("conteos cambiaron"))
                 .arg(d.conflictos.size() == 1 ? QStringLiteral("tocó") : QStringLiteral("tocaron"));
        for (const Conflicto &c : d.conflictos)
            r << QStringLiteral("  ") + textoConflicto(c);
    }
    return r.join(QLatin1Char('\n'));
}
