// Row writes and reads of the two data tables, on a fresh database.

#include "basedeprueba.h"
#include "capture/filas.h"
#include "store/diccionario.h"
#include "store/errorbd.h"
#include "store/tablas.h"

#include <QSqlQuery>
#include <QSqlRecord>
#include <QtTest>

using namespace Filas;
// Lets a Tabla travel inside a QVariant, as the test column of escritura_data and its QFETCH need.
Q_DECLARE_METATYPE(Filas::Tabla)

namespace {
// A fixed time in whole seconds: the comparisons use ISO text, which drops milliseconds, so
// nothing is lost on the way to the database and back.
const QDateTime kAhora(QDate(2024, 5, 17), QTime(10, 30, 15));

// A full row for either table. The counts are 1, 2, 3… in column order, each different, so a value
// written or read one column off shows up in the comparison.
Fila filaDePrueba(Tabla tabla, const QString &id, const QString &modificado)
{
    Fila f{id,
           QStringLiteral("GRSSA000120"),
           QStringLiteral("01"),
           QStringLiteral("050"),
           QStringLiteral("05"),
           QStringLiteral("2024"),
           {},
           modificado,
           kAhora};
    for (int i = 0; i < codigosConteo(tabla).size(); ++i)
        f.conteos << QString::number(i + 1);
    return f;
}

// The stored row, column by column, in the order the windows write it.
QStringList leida(const BaseDePrueba &base, Tabla tabla, const QString &id)
{
    // The column list sets the order of the result, and esperada must follow the same order.
    const QStringList cols = tabla == Tabla::Biologicos ? Diccionario::columnasCaptura()
                                                        : Diccionario::columnasInfluenza();
    QSqlQuery q(base.db());
    // The key is pasted into the statement, so a caller whose key has quotes must pass them
    // doubled, as comillas_sonDatos does.
    q.exec(QStringLiteral("SELECT %1 FROM %2 WHERE ID_UNIDAD = '%3'")
               .arg(cols.join(QStringLiteral(", ")), nombreTabla(tabla), id));
    // A missing row gives an empty list, which can't equal what esperada returns.
    if (!q.next())
        return {};
    QStringList r;
    for (int i = 0; i < cols.size(); ++i) {
        const QVariant v = q.value(i);
        if (cols.at(i) == QStringLiteral("FECMOD"))
            r << v.toDateTime().toString(Qt::ISODate);
        else if (cols.at(i) == QStringLiteral("MODIFICADO"))
            r << v.toString().trimmed(); // CHAR(1) in UTF8 comes back padded to 4 bytes
        else
            r << v.toString();
    }
    return r;
}

// The counterpart of leida: identification, counts, then the mark and the date, formatted the same
// way so the two lists compare directly.
QStringList esperada(const Fila &f)
{
    return QStringList{f.idUnidad, f.clues, f.js, f.mpo, f.mes, f.annio} + f.conteos +
           QStringList{f.modificado, f.fecmod.toString(Qt::ISODate)};
}
} // namespace

class TstFilas : public QObject {
    Q_OBJECT
private slots:
    // The pairs mark the edges of what a count may be: leading zeros are dropped, 2147483647 is
    // the last number taken and the next one is refused. Signs are refused both ways, even the
    // harmless plus.
    void normalizaConteo_data()
    {
        QTest::addColumn<QString>("texto");
        QTest::addColumn<QString>("guardado"); // "-" when refused
        QTest::newRow("vacío") << ""
                               << "0";
        QTest::newRow("cero") << "0"
                              << "0";
        QTest::newRow("ceros a la izquierda") << "007"
                                              << "7";
        QTest::newRow("máximo") << "2147483647"
                                << "2147483647";
        QTest::newRow("uno más del máximo") << "2147483648"
                                            << "-";
        // 24 digits don't fit in 64 bits either, so the limit must hold for numbers that overflow
        // while being converted.
        QTest::newRow("demasiados dígitos") << "123456789012345678901234"
                                            << "-";
        QTest::newRow("letras") << "12a"
                                << "-";
        QTest::newRow("signo") << "-5"
                               << "-";
        QTest::newRow("más") << "+5"
                             << "-";
        QTest::newRow("punto") << "1.5"
                               << "-";
        // Unicode counts these as digits, so a check that asks only for "a digit" would let them
        // in.
        QTest::newRow("dígitos no latinos") << "١٢"
                                            << "-";
    }
    void normalizaConteo()
    {
        QFETCH(QString, texto);
        QFETCH(QString, guardado);
        const auto r = Filas::normalizaConteo(texto);
        // A refusal has no value and is turned into "-", which can't be confused with an accepted
        // count, made of digits alone.
        QCOMPARE(r.value_or(QStringLiteral("-")), guardado);
    }

    // The first key has 11 + 1 + 2 + 1 + 4 = 19 characters and stays whole. The second would have
    // 12 + 1 + 2 + 1 + 5 = 21, so its last digit is cut.
    void idUnidad_seCortaA20()
    {
        QCOMPARE(
            idUnidad(QStringLiteral("KLMNP000123"), QStringLiteral("05"), QStringLiteral("2024")),
            QStringLiteral("KLMNP000123-05-2024"));
        QCOMPARE(
            idUnidad(QStringLiteral("KLMNP0001234"), QStringLiteral("05"), QStringLiteral("20245")),
            QStringLiteral("KLMNP0001234-05-2024"));
    }

    void escritura_data()
    {
        QTest::addColumn<Tabla>("tabla");
        QTest::newRow("biológicos") << Tabla::Biologicos;
        QTest::newRow("influenza") << Tabla::Influenza;
    }
    // Insert, read back, update, a second insert refused, delete: each write
    // checked column by column.
    void escritura()
    {
        QFETCH(Tabla, tabla);
        BaseDePrueba base;
        // Writes go through this query and leeConteos through another, while leida checks with its
        // own on the connection of base, so a write is not confirmed by the code that made it.
        QSqlQuery &q = tabla == Tabla::Biologicos ? MDtbl->ZQBiologicos : MDtbl->ZQInfluenza;
        QSqlQuery &lectura =
            tabla == Tabla::Biologicos ? MDtbl->ZRQbiologicos : MDtbl->ZRQinfluenza;
        const QString id = QStringLiteral("GRSSA000120-05-2024");
        Fila f = filaDePrueba(tabla, id, QStringLiteral("A"));
        inserta(q, tabla, f);
        QCOMPARE(leida(base, tabla, id), esperada(f));
        QCOMPARE(leeConteos(lectura, tabla, id).value(), f.conteos);

        // The second insert differs in its mark, N against A, so comparing with this copy also
        // proves that the refused row didn't overwrite the first.
        const Fila original = f;
        try {
            inserta(q, tabla, filaDePrueba(tabla, id, QStringLiteral("N")));
            QFAIL("se aceptó una segunda fila con la misma clave");
        } catch (const ErrorBD &e) {
            QCOMPARE(e.tipo(), ErrorBD::Tipo::Duplicado);
        }
        QCOMPARE(leida(base, tabla, id), esperada(original));

        // One count, the mark and the date change together; the comparison covers every column, so
        // the update must leave the others as they were.
        f.conteos[0] = QStringLiteral("99");
        f.modificado = QStringLiteral("S");
        f.fecmod = kAhora.addDays(1);
        QCOMPARE(actualiza(q, tabla, f), 1);
        QCOMPARE(leida(base, tabla, id), esperada(f));

        // Updating a key that isn't there reports 0 rows and must not create one: the count of the
        // table stays at 1.
        Fila ausente = f;
        ausente.idUnidad = QStringLiteral("GRSSA000120--2024");
        QCOMPARE(actualiza(q, tabla, ausente), 0);
        QCOMPARE(leida(base, tabla, id), esperada(f));
        QCOMPARE(base.valor(QStringLiteral("SELECT COUNT(*) FROM ") + nombreTabla(tabla)).toInt(),
                 1);

        QCOMPARE(borra(q, tabla, id), 1);
        // Deleting again is no error, it just reports 0 rows.
        QCOMPARE(borra(q, tabla, id), 0);
        QVERIFY(!leeConteos(lectura, tabla, id));
    }

    // In the biological table a value's place in the list is what counts: each one is its index
    // plus 1, so 1 and 228 at indexes 0 and 227 prove that the blanks beside them, at 1 and 228,
    // shifted nothing. In influenza the value is looked up by its code.
    void lectura_bioPorPosicionInfluenzaPorNombre()
    {
        BaseDePrueba base;
        const QString id = QStringLiteral("GRSSA000120-05-2024");
        inserta(MDtbl->ZQBiologicos, Tabla::Biologicos,
                filaDePrueba(Tabla::Biologicos, id, QStringLiteral("A")));
        // An empty stored value comes back empty, not as "0".
        base.ejecuta(QStringLiteral("UPDATE TBL_BIOLOGICOS SET VCV70 = NULL, VBC02 = ''"));
        const QStringList bio = leeConteos(MDtbl->ZRQbiologicos, Tabla::Biologicos, id).value();
        QCOMPARE(bio.size(), 229);
        QCOMPARE(bio.at(0), QStringLiteral("1"));
        QCOMPARE(bio.at(1), QString());
        QCOMPARE(bio.at(227), QStringLiteral("228"));
        QCOMPARE(bio.at(228), QString());

        inserta(MDtbl->ZQInfluenza, Tabla::Influenza,
                filaDePrueba(Tabla::Influenza, id, QStringLiteral("N")));
        // Reading gives back the stored text as it is, even one that normalizaConteo would refuse.
        base.ejecuta(QStringLiteral("UPDATE TBL_INFLUENZA SET BIE56 = '1.5'"));
        const QStringList inf = leeConteos(MDtbl->ZRQinfluenza, Tabla::Influenza, id).value();
        // posicion counts from 1 and the list from 0, hence the subtraction.
        QCOMPARE(inf.at(Diccionario::posicion(Diccionario::Conjunto::Influenza,
                                              QStringLiteral("BIE56")) -
                        1),
                 QStringLiteral("1.5"));
    }

    // A quote in a key or a value reaches SQL as data, never as statement text.
    void comillas_sonDatos()
    {
        BaseDePrueba base;
        // Pasted into a WHERE clause between quotes, this key would make the condition true for
        // every row.
        const QString id = QStringLiteral("X' OR '1'='1");
        QVERIFY(!leeConteos(MDtbl->ZRQbiologicos, Tabla::Biologicos, id));
        inserta(MDtbl->ZQBiologicos, Tabla::Biologicos,
                filaDePrueba(Tabla::Biologicos, QStringLiteral("GRSSA000120-05-2024"),
                             QStringLiteral("A")));
        // The check that tells: now there is a row, and a condition true for all would return it.
        // The delete that follows would remove it for the same reason.
        QVERIFY(!leeConteos(MDtbl->ZRQbiologicos, Tabla::Biologicos, id));
        QCOMPARE(borra(MDtbl->ZQBiologicos, Tabla::Biologicos, id), 0);

        // The same text must also work as an ordinary key, stored and found again with its quotes.
        Fila f = filaDePrueba(Tabla::Biologicos, id, QStringLiteral("A"));
        f.clues = QStringLiteral("O'HIGGINS");
        inserta(MDtbl->ZQBiologicos, Tabla::Biologicos, f);
        QCOMPARE(leida(base, Tabla::Biologicos, QStringLiteral("X'' OR ''1''=''1")), esperada(f));
        QCOMPARE(leeConteos(MDtbl->ZRQbiologicos, Tabla::Biologicos, id).value(), f.conteos);
        QCOMPARE(base.valor(QStringLiteral("SELECT COUNT(*) FROM TBL_BIOLOGICOS")).toInt(), 2);
    }

    // Month and year compared as numbers, the jurisdiction as text.
    void lista_porJurisdiccionMesYAnio()
    {
        // Of the four rows only two match: "05" and "5" are the same month, C has another month
        // and D another jurisdiction.
        BaseDePrueba base;
        auto pon = [](const QString &id, const QString &js, const QString &mes) {
            Fila f = filaDePrueba(Tabla::Influenza, id, QStringLiteral("N"));
            f.js = js;
            f.mes = mes;
            inserta(MDtbl->ZQInfluenza, Tabla::Influenza, f);
        };
        pon(QStringLiteral("A-05"), QStringLiteral("01"), QStringLiteral("05"));
        pon(QStringLiteral("B-5"), QStringLiteral("01"), QStringLiteral("5"));
        pon(QStringLiteral("C-06"), QStringLiteral("01"), QStringLiteral("06"));
        pon(QStringLiteral("D-05"), QStringLiteral("02"), QStringLiteral("05"));
        QSqlQuery q = abreLista(base.db(), Tabla::Influenza, QStringLiteral("01"),
                                QStringLiteral("05"), QStringLiteral("2024"));
        QStringList ids;
        while (q.next()) {
            QCOMPARE(q.record().count(), 54);
            ids << q.value(0).toString();
        }
        // Sorted here because the test fixes which rows come back, not their order.
        ids.sort();
        QCOMPARE(ids, (QStringList{QStringLiteral("A-05"), QStringLiteral("B-5")}));
    }
};

QTEST_GUILESS_MAIN(TstFilas)
#include "tst_filas.moc"
