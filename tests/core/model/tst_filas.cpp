// Row writes and reads of the two data tables, on a fresh database.

#include "basedeprueba.h"
#include "tablasprueba.h"
#include "core/model/diccionario.h"
#include "core/platform/fallo.h"
#include "escribefilas.h"
#include "core/model/filas.h"
#include "core/model/almacenunidades.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QtTest>

using namespace Filas;
using namespace Apoyo;

namespace
{
// Checks how unit-month rows are normalized, written, read, listed, replaced and grouped in
// batches. Most tests open their own BaseDePrueba, build a Fila with filaDePrueba(), write it
// through EscribeFilas or a Lote, and read it back by two routes: leida() against esperada() for
// the whole row, and the store's carga() for the counts. No rows pass from one test to another, so
// each inserts what it needs. This fixed time keeps the expected modification stamp the same on
// every run.
const QDateTime kAhora(QDate(2024, 5, 17), QTime(10, 30, 15));

// Builds a complete row for either table. Each count is its own position, \"1\" for the first code
// and \"229\" for the last of TBL_BIOLOGICOS, so a count that lands in the wrong column shows up
// as a wrong number.
Fila filaDePrueba(const Tabla &tabla, const QString &id, const QString &modificado)
{
    // The values follow the declaration order of Fila. The empty braces hold the place of the
    // counts, which depend on the table and are filled in below.
    Fila f{id,
           QStringLiteral("GRSSA000120"),
           QStringLiteral("01"),
           QStringLiteral("050"),
           QStringLiteral("05"),
           QStringLiteral("2024"),
           {},
           modificado,
           kAhora};
    for (int i = 0; i < tabla.conteos().size(); ++i)
        f.conteos << QString::number(i + 1);
    return f;
}

// The stored counts of a key, as the store loads them for a window.
std::optional<QStringList> conteos(BaseDePrueba &base, const Tabla &tabla, const QString &id)
{
    // A missing row gives nullopt rather than an empty list, so a test can tell it from a row with
    // blank counts. Calling value() on it throws.
    if (const auto g = base.almacen().carga(tabla, id))
        return g->conteos;
    return std::nullopt;
}

} // namespace

class TstFilas : public QObject
{
    Q_OBJECT
private slots:
    void normalizaConteo_data()
    {
        QTest::addColumn<QString>("texto");
        QTest::addColumn<QString>("guardado"); // "-" when refused
        // An empty box counts as zero, while other text that is not a plain number is refused
        // rather than turned into 0.
        QTest::newRow("vacío") << ""
                               << "0";
        QTest::newRow("cero") << "0"
                              << "0";
        QTest::newRow("ceros a la izquierda") << "007"
                                              << "7";
        // The largest 32-bit signed integer is the last value accepted; one more is refused, not
        // wrapped or clipped.
        QTest::newRow("máximo") << "2147483647"
                                << "2147483647";
        QTest::newRow("uno más del máximo") << "2147483648"
                                            << "-";
        // With 24 digits the number does not fit 64 bits either, so the refusal must not depend on
        // first reading it into a wider integer.
        QTest::newRow("demasiados dígitos") << "123456789012345678901234"
                                            << "-";
        QTest::newRow("letras") << "12a"
                                << "-";
        QTest::newRow("signo") << "-5"
                               << "-";
        // QString::toInt() would accept this sign and return 5, so a bare conversion is not enough
        // to satisfy this row.
        QTest::newRow("más") << "+5"
                             << "-";
        QTest::newRow("punto") << "1.5"
                               << "-";
        // These are decimal digits to Unicode, and QChar::isDigit() says yes to them; only 0 to 9
        // may pass.
        QTest::newRow("dígitos no latinos") << "١٢"
                                            << "-";
    }
    void normalizaConteo()
    {
        QFETCH(QString, texto);
        QFETCH(QString, guardado);
        // Without the qualifier the name would find this test slot, which hides the function under
        // test.
        const auto r = Filas::normalizaConteo(texto);
        QCOMPARE(r.value_or(QStringLiteral("-")), guardado);
    }

    void idUnidad_seCortaA20()
    {
        // 11 + 1 + 2 + 1 + 4 = 19 characters, so this id is under the limit and stays whole.
        QCOMPARE(
            idUnidad(QStringLiteral("KLMNP000123"), QStringLiteral("05"), QStringLiteral("2024")),
            QStringLiteral("KLMNP000123-05-2024"));
        // Joined, the parts make 21 characters: 12 + 1 + 2 + 1 + 5. The cut falls on the end of
        // the joined text, so the year loses its final 5.
        QCOMPARE(
            idUnidad(QStringLiteral("KLMNP0001234"), QStringLiteral("05"), QStringLiteral("20245")),
            QStringLiteral("KLMNP0001234-05-2024"));
    }

    void escritura_data()
    {
        QTest::addColumn<Cual>("cual");
        QTest::newRow("biológicos") << Cual::Biologicos;
        QTest::newRow("influenza") << Cual::Influenza;
    }
    // Insert, read back, update, a second insert refused, delete: each write
    // checked column by column.
    void escritura()
    {
        QFETCH(Cual, cual);
        const Tabla &tabla = tablaDe(cual);
        BaseDePrueba base;
        EscribeFilas q(base.db(), tabla);
        const QString id = QStringLiteral("GRSSA000120-05-2024");
        Fila f = filaDePrueba(tabla, id, QStringLiteral("A"));
        q.inserta(f);
        // Two readings of the same row: the full set of columns, then the counts as the store
        // delivers them.
        QCOMPARE(leida(base, tabla, id), esperada(f));
        QCOMPARE(conteos(base, tabla, id).value(), f.conteos);

        const Fila original = f;
        try {
            // Same key but a different mark, so the comparison after the catch would reveal an
            // insert that had overwritten the first row.
            q.inserta(filaDePrueba(tabla, id, QStringLiteral("N")));
            QFAIL("se aceptó una segunda fila con la misma clave");
        } catch (const Fallo &e) {
            // The type matters as well as the throw: a duplicate key must be distinguishable from
            // other database failures.
            QCOMPARE(e.tipo(), Fallo::Tipo::Duplicado);
        }
        QCOMPARE(leida(base, tabla, id), esperada(original));

        f.conteos[0] = QStringLiteral("99");
        f.modificado = QStringLiteral("S");
        f.fecmod = kAhora.addDays(1);
        // The result is the number of rows changed. One count, the mark and the time were altered,
        // and the full comparison below also proves that the other columns kept their values.
        QCOMPARE(q.actualiza(f), 1);
        QCOMPARE(leida(base, tabla, id), esperada(f));

        Fila ausente = f;
        // An id whose month part is empty matches no row. The update must report 0, leave the
        // existing row alone and not insert a new one, which the count of 1 confirms.
        ausente.idUnidad = QStringLiteral("GRSSA000120--2024");
        QCOMPARE(q.actualiza(ausente), 0);
        QCOMPARE(leida(base, tabla, id), esperada(f));
        QCOMPARE(base.valor(QStringLiteral("SELECT COUNT(*) FROM ") + tabla.nombre()).toInt(), 1);

        QCOMPARE(q.borra(id), 1);
        // Deleting a row that is already gone is not an error; it just reports 0.
        QCOMPARE(q.borra(id), 0);
        QVERIFY(!conteos(base, tabla, id));
    }

    void lectura_bioPorPosicionInfluenzaPorNombre()
    {
        BaseDePrueba base;
        const QString id = QStringLiteral("GRSSA000120-05-2024");
        EscribeFilas(base.db(), Tabla::biologicos())
            .inserta(filaDePrueba(Tabla::biologicos(), id, QStringLiteral("A")));
        // An empty stored value comes back empty, not as "0".
        base.ejecuta(QStringLiteral("UPDATE TBL_BIOLOGICOS SET VCV70 = NULL, VBC02 = ''"));
        const QStringList bio = conteos(base, Tabla::biologicos(), id).value();
        QCOMPARE(bio.size(), 229);
        // The update blanked positions 2 and 229. Their neighbours at indexes 0 and 227 still hold
        // 1 and 228, so a blank does not shift the other counts.
        QCOMPARE(bio.at(0), QStringLiteral("1"));
        // QString() equals any empty string, so the same check serves for the '' stored here and
        // the NULL stored in VCV70.
        QCOMPARE(bio.at(1), QString());
        QCOMPARE(bio.at(227), QStringLiteral("228"));
        QCOMPARE(bio.at(228), QString());

        EscribeFilas(base.db(), Tabla::influenza())
            .inserta(filaDePrueba(Tabla::influenza(), id, QStringLiteral("N")));
        // Written by direct SQL, this is a value that normalizaConteo() refuses. Loading must hand
        // it over as stored, without correcting or rejecting it.
        base.ejecuta(QStringLiteral("UPDATE TBL_INFLUENZA SET BIE56 = '1.5'"));
        const QStringList inf = conteos(base, Tabla::influenza(), id).value();
        // posicion() counts from 1, hence the subtraction to index the list.
        QCOMPARE(inf.at(Diccionario::posicion(Diccionario::Conjunto::Influenza,
                                              QStringLiteral("BIE56")) -
                        1),
                 QStringLiteral("1.5"));
    }

    // A table whose physical column order is not the dictionary's (a column
    // moved with ALTER ... POSITION): every count still comes under its own
    // code, and a save puts it back there.
    void lectura_porNombreConOtroOrden_data()
    {
        QTest::addColumn<QString>("tabla");
        QTest::addColumn<QStringList>("cambios");
        // Position 7 is the first place after the six keys, so the moved column pushes the counts
        // that stood before it one place along.
        QTest::newRow("influenza, BIE28 a la posición 7")
            << "TBL_INFLUENZA"
            << QStringList{"ALTER TABLE TBL_INFLUENZA ALTER COLUMN BIE28 POSITION 7"};
        QTest::newRow("biológicos, VBC02 a la posición 7")
            << "TBL_BIOLOGICOS"
            << QStringList{"ALTER TABLE TBL_BIOLOGICOS ALTER COLUMN VBC02 POSITION 7"};
        // The statements run in order and positions count from 1: FECMOD goes second, then VCV01
        // third, pushing the remaining keys back. Code that took the first six columns for the
        // keys would fail here.
        QTest::newRow("biológicos, FECMOD y VCV01 entre las claves")
            << "TBL_BIOLOGICOS"
            << QStringList{"ALTER TABLE TBL_BIOLOGICOS ALTER COLUMN FECMOD POSITION 2",
                           "ALTER TABLE TBL_BIOLOGICOS ALTER COLUMN VCV01 POSITION 3"};
    }
    void lectura_porNombreConOtroOrden()
    {
        QFETCH(QString, tabla);
        QFETCH(QStringList, cambios);
        BaseDePrueba base;
        for (const QString &c : cambios)
            base.ejecuta(c);
        base.cierra(); // the new order is what a fresh attachment sees
        base.abre();
        const Tabla &t = tabla == "TBL_INFLUENZA" ? Tabla::influenza() : Tabla::biologicos();
        const QString id = QStringLiteral("GRSSA000120-05-2024");
        EscribeFilas(base.db(), t).inserta(filaDePrueba(t, id, QStringLiteral("A")));
        const QStringList leidos = conteos(base, t, id).value();
        QStringList esperados;
        for (int i = 0; i < t.conteos().size(); ++i)
            esperados << QString::number(i + 1);
        // Although columns moved, the list follows the order of t.conteos(), so the count at index
        // i must still be i + 1.
        QCOMPARE(leidos, esperados);
        // Stored under the codes as read: a save of what was loaded changes nothing.
        const QString segunda = t.conteos().at(1);
        // Reads the column by name in plain SQL. If the write and the load were shifted in the
        // same way, the comparison above would still pass; this one would not. The table holds a
        // single row, so no condition is needed.
        QCOMPARE(base.valor("SELECT " + segunda + " FROM " + tabla).toString(),
                 QStringLiteral("2"));
        const std::optional<Guardada> g = base.almacen().carga(t, id);
        QVERIFY(g);
        QCOMPARE(g->conteos, esperados);
    }

    // A quote in a key or a value reaches SQL as data, never as statement text.
    void comillas_sonDatos()
    {
        BaseDePrueba base;
        const QString id = QStringLiteral("X' OR '1'='1");
        // Nothing is stored yet, so this call mainly shows that the quotes do not break the
        // statement. The same lookup is repeated below with a row present.
        QVERIFY(!conteos(base, Tabla::biologicos(), id));
        EscribeFilas(base.db(), Tabla::biologicos())
            .inserta(filaDePrueba(Tabla::biologicos(), QStringLiteral("GRSSA000120-05-2024"),
                                  QStringLiteral("A")));
        // Pasted into the statement, this id would add a condition that is true for each row and
        // so find the other unit's. As data it matches none, and the delete that follows must
        // likewise report 0.
        QVERIFY(!conteos(base, Tabla::biologicos(), id));
        QCOMPARE(EscribeFilas(base.db(), Tabla::biologicos()).borra(id), 0);

        Fila f = filaDePrueba(Tabla::biologicos(), id, QStringLiteral("A"));
        f.clues = QStringLiteral("O'HIGGINS");
        EscribeFilas(base.db(), Tabla::biologicos()).inserta(f);
        // leida() is given the id with its quotes doubled, as inside an SQL literal, whereas the
        // store on the next line takes it as it is.
        QCOMPARE(leida(base, Tabla::biologicos(), QStringLiteral("X'' OR ''1''=''1")), esperada(f));
        QCOMPARE(conteos(base, Tabla::biologicos(), id).value(), f.conteos);
        // Two rows: the first survived the delete attempted with the quoted id, and the second was
        // inserted under it.
        QCOMPARE(base.valor(QStringLiteral("SELECT COUNT(*) FROM TBL_BIOLOGICOS")).toInt(), 2);
    }

    // Month and year compared as numbers, the jurisdiction as text.
    void lista_porJurisdiccionMesYAnio()
    {
        BaseDePrueba base;
        // Inserts a row that differs from the others in id, jurisdiction and month; the year stays
        // at 2024.
        auto pon = [&base](const QString &id, const QString &js, const QString &mes) {
            Fila f = filaDePrueba(Tabla::influenza(), id, QStringLiteral("N"));
            f.js = js;
            f.mes = mes;
            EscribeFilas(base.db(), Tabla::influenza()).inserta(f);
        };
        pon(QStringLiteral("A-05"), QStringLiteral("01"), QStringLiteral("05"));
        pon(QStringLiteral("B-5"), QStringLiteral("01"), QStringLiteral("5"));
        pon(QStringLiteral("C-06"), QStringLiteral("01"), QStringLiteral("06"));
        pon(QStringLiteral("D-05"), QStringLiteral("02"), QStringLiteral("05"));
        // Asking for 05 must bring both the row with 05 and the one with 5. C-06 fails on the
        // month and D-05 on the jurisdiction.
        QSqlQuery q = base.almacen().lista(Tabla::influenza(), QStringLiteral("01"),
                                           QStringLiteral("05"), QStringLiteral("2024"));
        QStringList ids;
        while (q.next()) {
            // Every column, then the row's version.
            QCOMPARE(q.record().count(), 55);
            QCOMPARE(q.record().fieldName(54), QStringLiteral("VERSION_FILA"));
            ids << q.value(0).toString();
        }
        // Sorted here so that the check does not depend on the order in which the query returns
        // the rows.
        ids.sort();
        // The outer parentheses keep the preprocessor from splitting the list at its comma into
        // extra macro arguments.
        QCOMPARE(ids, (QStringList{QStringLiteral("A-05"), QStringLiteral("B-5")}));
    }
    // A row whose MES is empty (or not a number) is left out of the list; it
    // does not make the list fail for everyone.
    void lista_conMesVacioNoFalla()
    {
        BaseDePrueba base;
        EscribeFilas escritor(base.db(), Tabla::biologicos());
        Fila f = filaDePrueba(Tabla::biologicos(), QStringLiteral("A-05"), QStringLiteral("A"));
        escritor.inserta(f);
        // The same Fila is written three times, changing just the id and the month, so the month
        // alone decides which rows are listed.
        f.idUnidad = QStringLiteral("B-vacio");
        f.mes = QString();
        escritor.inserta(f);
        f.idUnidad = QStringLiteral("C-letras");
        f.mes = QStringLiteral("XX");
        escritor.inserta(f);
        QSqlQuery q = base.almacen().lista(Tabla::biologicos(), QStringLiteral("01"),
                                           QStringLiteral("05"), QStringLiteral("2024"));
        QStringList ids;
        while (q.next())
            ids << q.value(0).toString();
        // next() returns false both at the end and on an error. Without this check, a conversion
        // failure halfway through would look like a short list.
        QVERIFY(!q.lastError().isValid());
        QCOMPARE(ids, QStringList{QStringLiteral("A-05")});
    }

    // However a writer spelled the month and year, the list finds the rows of
    // that month as numbers, and only those.
    void lista_grafiasDelMes_data()
    {
        QTest::addColumn<QString>("mesPedido");
        QTest::newRow("03") << QStringLiteral("03");
        QTest::newRow("3") << QStringLiteral("3");
    }
    void lista_grafiasDelMes()
    {
        QFETCH(QString, mesPedido);
        BaseDePrueba base;
        EscribeFilas escritor(base.db(), Tabla::biologicos());
        // The index gives the id. F0 to F3 all read as month 3 of 2024. F4 and F5 contain a 3 but
        // are months 30 and 13, F6 is another year, F7 is not a number and the year of F8 is 202.
        const QList<std::pair<QString, QString>> guardadas = {
            {QStringLiteral("3"), QStringLiteral("2024")},
            {QStringLiteral("03"), QStringLiteral("2024")},
            {QStringLiteral(" 3"), QStringLiteral("2024")},
            {QStringLiteral("3 "), QStringLiteral("2024")},
            {QStringLiteral("30"), QStringLiteral("2024")},
            {QStringLiteral("13"), QStringLiteral("2024")},
            {QStringLiteral("03"), QStringLiteral("2023")},
            {QStringLiteral("3X"), QStringLiteral("2024")},
            {QStringLiteral("03"), QStringLiteral("0202")},
        };
        for (int i = 0; i < guardadas.size(); ++i) {
            Fila f = filaDePrueba(Tabla::biologicos(), QStringLiteral("F%1").arg(i),
                                  QStringLiteral("A"));
            f.mes = guardadas.at(i).first;
            f.annio = guardadas.at(i).second;
            escritor.inserta(f);
        }
        QSqlQuery q = base.almacen().lista(Tabla::biologicos(), QStringLiteral("01"), mesPedido,
                                           QStringLiteral("2024"));
        QStringList ids;
        while (q.next())
            ids << q.value(0).toString();
        QVERIFY(!q.lastError().isValid());
        ids.sort();
        QCOMPARE(ids, (QStringList{QStringLiteral("F0"), QStringLiteral("F1"), QStringLiteral("F2"),
                                   QStringLiteral("F3")}));
    }

    // The four table descriptions: names, counts and columns in order.
    void tablas_forma()
    {
        QCOMPARE(Tabla::biologicos().nombre(), QStringLiteral("TBL_BIOLOGICOS"));
        QCOMPARE(Tabla::biologicos().conteos().size(), 229);
        QCOMPARE(Tabla::biologicos().escritas(), Diccionario::columnasCaptura());
        QCOMPARE(Tabla::biologicos().columnas(), Diccionario::columnasFisicasBiologicos());
        QCOMPARE(Tabla::biologicos().columnas().size(), 261);
        QCOMPARE(Tabla::influenza().columnas(), Diccionario::columnasInfluenza());
        QCOMPARE(Tabla::influenza().escritas(), Diccionario::columnasInfluenza());
        QVERIFY(Tabla::biologicos().llavePrimaria() && Tabla::influenza().llavePrimaria());

        const Tabla &tmp = Tabla::biologicosTmp();
        QCOMPARE(tmp.nombre(), QStringLiteral("TBL_BIOLOGICOSTMP"));
        QVERIFY(!tmp.llavePrimaria());
        QCOMPARE(tmp.columnas().size(), 261);
        // The transfer table starts with the 238 columns of the transfer order; the remaining 23
        // are appended after them, so earlier positions do not move.
        QCOMPARE(tmp.columnas().mid(0, 238), Diccionario::columnasTransferencia());
        QStringList extra;
        // 16 codes from VCV22 to VCV37 and 7 from VCV71 to VCV77 make the 23 extra columns: 238 +
        // 23 = 261.
        for (int i = 22; i <= 37; ++i)
            extra << QStringLiteral("VCV%1").arg(i);
        for (int i = 71; i <= 77; ++i)
            extra << QStringLiteral("VCV%1").arg(i);
        QCOMPARE(tmp.columnas().mid(238), extra);
        // 230 transfer counts plus the 23 appended ones. With six keys and two closing columns
        // that gives 261 again.
        QCOMPARE(tmp.conteos().size(), 253);
        // Every count the capture records travels.
        for (const QString &c : Tabla::biologicos().conteos())
            QVERIFY2(tmp.conteos().contains(c), qPrintable(c));

        QCOMPARE(Tabla::influenzaTmp().nombre(), QStringLiteral("TBL_INFLUENZATMP"));
        QCOMPARE(Tabla::influenzaTmp().columnas(), Tabla::influenza().columnas());
        QVERIFY(!Tabla::influenzaTmp().llavePrimaria());
        // Addresses are compared: the selector must return the shared description itself, 0 for
        // biologicals and 1 for influenza, not a copy.
        QCOMPARE(&Tabla::deTipoVacuna(0), &Tabla::biologicos());
        QCOMPARE(&Tabla::deTipoVacuna(1), &Tabla::influenza());
    }

    // A replacement deletes and inserts together: when the insert fails the
    // old row stays as it was.
    void reemplaza_todoONada()
    {
        BaseDePrueba base;
        EscribeFilas escritor(base.db(), Tabla::influenza());
        const QString id = QStringLiteral("GRSSA000120-05-2024");
        const Fila original = filaDePrueba(Tabla::influenza(), id, QStringLiteral("N"));
        // The result is the number of old rows removed, not of rows written: 0 when the key was
        // new, though the row is inserted, and 1 when one was replaced.
        QCOMPARE(escritor.reemplaza(original), 0);
        QCOMPARE(leida(base, Tabla::influenza(), id), esperada(original));

        Fila nueva = original;
        nueva.conteos[0] = QStringLiteral("77");
        nueva.modificado = QStringLiteral("I");
        QCOMPARE(escritor.reemplaza(nueva), 1);
        QCOMPARE(leida(base, Tabla::influenza(), id), esperada(nueva));

        Fila mala = nueva;
        mala.conteos[0] = QStringLiteral("12345678901"); // wider than the column
        QVERIFY_THROWS_EXCEPTION(Fallo, escritor.reemplaza(mala));
        // The surviving row is the one from the last successful replacement, with 77 in its first
        // count, not the original.
        QCOMPARE(leida(base, Tabla::influenza(), id), esperada(nueva));
    }

    // The writes of one batch go together: undone together when it is not
    // confirmed, kept together when it is.
    void transaccion_unaParaVarias()
    {
        BaseDePrueba base;
        AlmacenUnidades almacen(base.db());
        const Tabla &t = Tabla::biologicos();
        {
            // The inner braces matter: leaving them destroys the batch without confirma(), and
            // that is what undoes both inserts.
            AlmacenUnidades::Lote lote(almacen);
            lote.inserta(t, filaDePrueba(t, QStringLiteral("A"), QStringLiteral("A")));
            lote.inserta(t, filaDePrueba(t, QStringLiteral("B"), QStringLiteral("A")));
        }
        QCOMPARE(base.valor(QStringLiteral("SELECT COUNT(*) FROM TBL_BIOLOGICOS")).toInt(), 0);
        {
            AlmacenUnidades::Lote lote(almacen);
            lote.inserta(t, filaDePrueba(t, QStringLiteral("A"), QStringLiteral("A")));
            // The replacement runs in the same batch and has to see the row A inserted just
            // before, which is not yet confirmed.
            lote.reemplaza(t, filaDePrueba(t, QStringLiteral("A"), QStringLiteral("S")));
            lote.inserta(t, filaDePrueba(t, QStringLiteral("B"), QStringLiteral("A")));
            lote.confirma();
            // Once confirmed, a batch accepts no more writes. The refused row C must not be
            // stored, so the count below stays at 2.
            QVERIFY_THROWS_EXCEPTION(
                Fallo, lote.inserta(t, filaDePrueba(t, QStringLiteral("C"), QStringLiteral("A"))));
        }
        QCOMPARE(base.valor(QStringLiteral("SELECT COUNT(*) FROM TBL_BIOLOGICOS")).toInt(), 2);
        // The statements prepared under the ended batch still work.
        AlmacenUnidades::Lote lote(almacen);
        // A result of 1 shows that A was really there. Removing it and adding C leaves the total
        // at 2, so the final count alone would not prove the delete.
        QCOMPARE(lote.borra(t, QStringLiteral("A")), 1);
        lote.inserta(t, filaDePrueba(t, QStringLiteral("C"), QStringLiteral("A")));
        lote.confirma();
        QCOMPARE(base.valor(QStringLiteral("SELECT COUNT(*) FROM TBL_BIOLOGICOS")).toInt(), 2);
    }
};

QTEST_GUILESS_MAIN(TstFilas)
#include "tst_filas.moc"
