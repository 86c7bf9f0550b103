// Query helpers and termination signals: a result cut short is an error,
// never the end of the rows.

#include "basedeprueba.h"
#include "core/platform/errorbd.h"
#include "core/platform/senales.h"
#include "core/firebird/sql.h"

#include <QtTest>
#include <csignal>

class TstSql : public QObject
{
    Q_OBJECT
private slots:
    void filaQueFallaAlLeerse_esUnErrorNoElFin()
    {
        BaseDePrueba base;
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
        QVERIFY_THROWS_EXCEPTION(ErrorBD, Sql::siguiente(q));
        QVERIFY(q.isForwardOnly());
        Sql::ejecuta(q, QStringLiteral("select count(*) from tbl_biologicos"));
        QVERIFY(Sql::siguiente(q));
        QCOMPARE(q.value(0).toInt(), 4);
        QVERIFY(!Sql::siguiente(q));
    }

    // Errors say what kind of failure they are; database errors keep their code.
    void errores_dicenSuClase()
    {
        BaseDePrueba base;
        try {
            base.ejecuta(QStringLiteral("select * from tabla_que_no_existe"));
            QFAIL("la sentencia no falló");
        } catch (const ErrorBD &e) {
            QCOMPARE(e.clase(), ErrorBD::Clase::BaseDeDatos);
            QCOMPARE(e.tipo(), ErrorBD::Tipo::TablaInexistente);
        }
        QCOMPARE(ErrorBD::archivo(QStringLiteral("a")).clase(), ErrorBD::Clase::Archivo);
        QCOMPARE(ErrorBD::formato(QStringLiteral("f")).clase(), ErrorBD::Clase::Formato);
        QCOMPARE(ErrorBD::formato(QStringLiteral("f")).mensaje(), QStringLiteral("f"));
        try {
            Sql::cita(QString()); // no error: a quoted empty key
            throw ErrorBD::formato(QStringLiteral("línea 3"));
        } catch (const ErrorBD &e) {
            QCOMPARE(e.clase(), ErrorBD::Clase::Formato);
            QCOMPARE(e.tipo(), ErrorBD::Tipo::General);
        }
    }

    void senalBloqueada_quedaPendienteParaElTrabajo()
    {
        Senales::bloquea();
        QVERIFY(!Senales::interrumpido());
        raise(SIGINT); // blocked: it waits for the job to look
        QVERIFY(Senales::interrumpido());
        QVERIFY(Senales::interrumpido());
    }
};

QTEST_GUILESS_MAIN(TstSql)
#include "tst_sql.moc"
