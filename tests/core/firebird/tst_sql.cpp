// Query helpers and termination signals: a result cut short is an error,
// never the end of the rows.

#include "basedeprueba.h"
#include "core/firebird/sql.h"
#include "core/platform/fallo.h"
#include "core/platform/senales.h"

#include <QtTest>
#include <csignal>

// Each test that needs a database makes its own, so those do not depend on one another. The signal
// test blocks signals for the process and does not undo it, so a test added after it would run in
// that state.
class TstSql : public QObject
{
    Q_OBJECT
private slots:
    void filaQueFallaAlLeerse_esUnErrorNoElFin()
    {
        BaseDePrueba base;
        // The third value is not a number. The keys run from U0 to U3, so the order by key puts it
        // third.
        const QStringList valores = {"1", "2", "x", "4"};
        for (int i = 0; i < valores.size(); ++i)
            base.ejecuta(
                QStringLiteral("insert into tbl_biologicos (id_unidad, vbc01) values ('U%1', '%2')")
                    .arg(i)
                    .arg(valores.at(i)));
        QSqlQuery q(base.db());
        q.setForwardOnly(true);
        // The conversion fails on the third row, while it is fetched.
        Sql::ejecuta(
            q,
            QStringLiteral("select cast(vbc01 as integer) from tbl_biologicos order by id_unidad"));
        QVERIFY(Sql::siguiente(q));
        QVERIFY(Sql::siguiente(q));
        // QSqlQuery::next() returns false both at the end and on an error. Sql::siguiente throws
        // in the second case, so a loop over it cannot take a broken read for a complete one.
        QVERIFY_THROWS_EXCEPTION(Fallo, Sql::siguiente(q));
        QVERIFY(q.isForwardOnly());
        // The same query object works again after the failure and keeps its forward-only setting.
        Sql::ejecuta(q, QStringLiteral("select count(*) from tbl_biologicos"));
        QVERIFY(Sql::siguiente(q));
        QCOMPARE(q.value(0).toInt(), 4);
        QVERIFY(!Sql::siguiente(q));
    }

    // Errors say what kind of failure they are; database errors keep their code.
    // The month index's expression chooses exactly the rows that MES and
    // ANNIO read as numbers choose, for every way a key may be stored.
    void periodo_eligeLoQueMesYAnioComoNumeros()
    {
        BaseDePrueba base;
        // Fourteen months by nine years make 126 rows, U0 to U125, one for each way of writing a
        // key: padded, with blanks, empty, not a number, out of range and NULL.
        const QStringList meses{"03", "3", " 3", "3 ", "3\t", "13", "00",
                                "0",  "",  "x3", "99", "12",  "01", "NULL"};
        const QStringList anios{"2024", "24", "0024", " 24", "2023", "", "20x4", "0", "NULL"};
        int n = 0;
        for (const QString &m : meses)
            for (const QString &a : anios) {
                // The word NULL becomes an SQL null, without quotes; other texts are quoted, so ""
                // is stored as an empty text and the two cases stay apart.
                const auto valor = [](const QString &t) {
                    return t == u"NULL" ? QStringLiteral("NULL") : Sql::cita(t);
                };
                base.ejecuta(QStringLiteral("INSERT INTO TBL_BIOLOGICOS (ID_UNIDAD, MES, ANNIO) "
                                            "VALUES ('U%1', %2, %3)")
                                 .arg(n++)
                                 .arg(valor(m), valor(a)));
            }
        // Returns the chosen keys in a fixed order, so two conditions pick the same rows exactly
        // when the lists are equal.
        const auto ids = [&](const QString &donde, const Sql::Parametros &p) {
            QSqlQuery q(base.db());
            Sql::ejecuta(q,
                         QStringLiteral("SELECT ID_UNIDAD FROM TBL_BIOLOGICOS t WHERE ") + donde +
                             QStringLiteral(" ORDER BY ID_UNIDAD"),
                         p);
            QStringList r;
            while (Sql::siguiente(q))
                r << q.value(0).toString();
            return r;
        };
        // The reference: both columns read as numbers one by one. The indexed expression is
        // measured against it.
        const QString comoNumeros =
            Sql::comoNumero(QStringLiteral("MES")) + QStringLiteral(" BETWEEN :D AND :H AND ") +
            Sql::comoNumero(QStringLiteral("ANNIO")) + QStringLiteral(" = :A");
        struct Caso {
            int anio, desde, hasta;
        };
        // Besides ordinary months there are ranges that are backwards (5 to 4), negative or beyond
        // two digits, and years such as 10000 and -1, where a single combined number could spill
        // into a neighbouring year.
        const QList<Caso> casos{{2024, 3, 3},     {2024, 1, 12},   {2024, 0, 0}, {2024, 13, 99},
                                {2024, -5, 2},    {2024, 98, 150}, {24, 3, 3},   {0, 0, 99},
                                {2024, 5, 4},     {10000, 1, 1},   {-1, 3, 3},   {2023, 12, 12},
                                {2024, 100, 200}, {2024, -9, -1}};
        for (const Caso &c : casos) {
            const QString caso = QStringLiteral("%1 %2-%3").arg(c.anio).arg(c.desde).arg(c.hasta);
            const QStringList esperado =
                ids(comoNumeros, {{"D", c.desde}, {"H", c.hasta}, {"A", c.anio}});
            // The year and the two months become the two ends of one range over the single period
            // expression.
            const auto [d, h] = Sql::rangoPeriodo(c.anio, c.desde, c.hasta);
            QCOMPARE(
                ids(Sql::periodo() + QStringLiteral(" BETWEEN :D AND :H"), {{"D", d}, {"H", h}}),
                esperado);
            // A single month can also be asked for by equality, here with the column names
            // qualified by the alias t.
            if (c.desde == c.hasta)
                QVERIFY2(ids(Sql::periodo(QStringLiteral("t.MES"), QStringLiteral("t.ANNIO")) +
                                 QStringLiteral(" = :P"),
                             {{"P", Sql::valorPeriodo(c.anio, c.desde)}}) == esperado,
                         qPrintable(caso));
        }
        // March 2024: "03", "3", " 3" and "3 " with "2024" (24 is another year).
        QCOMPARE(ids(Sql::periodo() + QStringLiteral(" = 202403"), {}).size(), 4);
    }

    void errores_dicenSuClase()
    {
        BaseDePrueba base;
        try {
            base.ejecuta(QStringLiteral("select * from tabla_que_no_existe"));
            QFAIL("la sentencia no falló");
        } catch (const Fallo &e) {
            QCOMPARE(e.clase(), Fallo::Clase::BaseDeDatos);
            QCOMPARE(e.tipo(), Fallo::Tipo::TablaInexistente);
        }
        QCOMPARE(Fallo::archivo(QStringLiteral("a")).clase(), Fallo::Clase::Archivo);
        QCOMPARE(Fallo::formato(QStringLiteral("f")).clase(), Fallo::Clase::Formato);
        QCOMPARE(Fallo::formato(QStringLiteral("f")).mensaje(), QStringLiteral("f"));
        try {
            Sql::cita(QString()); // no error: a quoted empty key
            throw Fallo::formato(QStringLiteral("línea 3"));
        } catch (const Fallo &e) {
            // A format error has its own class, while its tipo stays General; the kinds of
            // database failure are told apart by tipo.
            QCOMPARE(e.clase(), Fallo::Clase::Formato);
            QCOMPARE(e.tipo(), Fallo::Tipo::General);
        }
    }

    void senalBloqueada_quedaPendienteParaElTrabajo()
    {
        // Blocking has to come before raise: SIGINT would otherwise end the test program by its
        // default action.
        Senales::bloquea();
        QVERIFY(!Senales::interrumpido());
        raise(SIGINT); // blocked: it waits for the job to look
        QVERIFY(Senales::interrumpido());
        // Asking does not use the signal up, so a job may look as often as it likes.
        QVERIFY(Senales::interrumpido());
    }
};

QTEST_GUILESS_MAIN(TstSql)
#include "tst_sql.moc"
