// The capture of a unit-month as the windows drive it, on a fresh database:
// the answer of a save carries the warning of the doses that no longer
// agree, whether the history of the unit-month was held or not.

#include "basedeprueba.h"
#include "core/model/almacenunidades.h"
#include "core/model/catalogos.h"
#include "core/model/flujocaptura.h"

#include <QtTest>

using R = CapturaUnidad::Resultado;

namespace
{

// Saves two consecutive months of one unit through FlujoCaptura and checks the warning that comes
// back with the second save. unidadMes() builds the data from text such as \"VAC67=20,VAC68=10\",
// leaving other counts empty; each code must belong to the table, because indexOf() gives -1 for
// an unknown one. The first month sets the earlier doses, the second adds to them, and a repeat of
// the second must be refused. Each data row runs on its own database, so totals do not carry over.
CapturaUnidad::Datos unidadMes(const Tabla &tabla, const QString &mes, const QString &anio,
                               const QString &conteos)
{
    CapturaUnidad::Datos d{QStringLiteral("GRSSA000150"),
                           QStringLiteral("01"),
                           QStringLiteral("050"),
                           mes,
                           anio,
                           QStringList(tabla.conteos().size(), QString()),
                           0};
    for (const QString &c : conteos.split(u',', Qt::SkipEmptyParts))
        d.conteos[tabla.conteos().indexOf(c.section(u'=', 0, 0))] = c.section(u'=', 1);
    return d;
}

} // namespace

class TstFlujoCaptura : public QObject
{
    Q_OBJECT
private slots:
    void avisoEnLaRespuesta_data()
    {
        QTest::addColumn<bool>("influenza");
        QTest::addColumn<bool>("conHistoria"); // the unit-month was chosen before the save
        QTest::addColumn<QString>("mes");
        QTest::addColumn<QString>("conteos");
        QTest::addColumn<QString>("aviso");
        // The totals span both months: the third dose is 5 + 30 = 35 and the first stays at the 20
        // saved in February.
        const QString hexa = QStringLiteral("Hexavalente: 3ª (35) mayor que 1ª (20) en el año");
        QTest::newRow("biológicos, elegida") << false << true << "03"
                                             << "VAC69=30" << hexa;
        QTest::newRow("biológicos, sin historia") << false << false << "03"
                                                  << "VAC69=30" << hexa;
        // Adding 5 first doses gives 25, 10 and 5, which do not rise from one dose to the next, so
        // the warning is empty.
        QTest::newRow("biológicos, concuerdan") << false << true << "03"
                                                << "VAC67=5"
                                                << "";
        // Three first doses in October against five second doses in November. The comparison here
        // is by season, not by year.
        const QString gripe =
            QStringLiteral("Influenza 12 a 23 meses: 2ª (5) mayor que 1ª (3) en la temporada");
        QTest::newRow("influenza, elegida") << true << true << "11"
                                            << "BIE32=5" << gripe;
        QTest::newRow("influenza, sin historia") << true << false << "11"
                                                 << "BIE32=5" << gripe;
    }
    void avisoEnLaRespuesta()
    {
        QFETCH(bool, influenza);
        QFETCH(bool, conHistoria);
        QFETCH(QString, mes);
        QFETCH(QString, conteos);
        QFETCH(QString, aviso);
        BaseDePrueba base;
        TMDcat &catalogos = base.catalogosSesion();
        const Tabla &tabla = influenza ? Tabla::influenza() : Tabla::biologicos();
        FlujoCaptura flujo(base.almacen(), catalogos, tabla);
        const QString anio = influenza ? QStringLiteral("2023") : QStringLiteral("2024");
        // The month before, saved through the same workflow.
        const auto antes = influenza ? unidadMes(tabla, "10", anio, "BIE28=3")
                                     : unidadMes(tabla, "02", anio, "VAC67=20,VAC68=10,VAC69=5");
        // Totals of 20, 10 and 5, or a lone first dose for influenza, agree, so this save must
        // succeed without a warning.
        const auto primero = flujo.guarda(antes);
        QCOMPARE(primero.resultado, R::Hecho);
        QCOMPARE(primero.aviso, QString());

        const auto d = unidadMes(tabla, mes, anio, conteos);
        // Asking for the history before saving plays the part of choosing the unit-month in the
        // window. The rows without it must get the same warning, so the save cannot rely on an
        // earlier call to historia().
        if (conHistoria)
            QVERIFY(!flujo.historia(d.clues, d.mes, d.annio)[0].empty());
        const auto r = flujo.guarda(d);
        QCOMPARE(r.resultado, R::Hecho);
        QCOMPARE(r.aviso, aviso);
        // A refusal says nothing of the doses.
        const auto otra = flujo.guarda(d);
        QCOMPARE(otra.resultado, R::Duplicada);
        QCOMPARE(otra.aviso, QString());
    }
};

QTEST_GUILESS_MAIN(TstFlujoCaptura)
#include "tst_flujocaptura.moc"
