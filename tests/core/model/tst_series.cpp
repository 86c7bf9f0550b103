// The dose series read from the dictionary's labels, against the table
// written out by hand from the vaccination schedule.

#include "core/model/diccionario.h"
#include "core/model/series.h"

#include <QtTest>

namespace
{

// vaccine | population | schedule | doses, each "code+code" and "1ª:" first.
const char *const kEsperadas[] = {
    "Hepatitis B|Total|Mayores de 11 años (sin antecedente vacunal)|1ª:VHB01 2ª:VHB02",
    "Hepatitis B|Total|Población en riesgo|1ª:VHB03 2ª:VHB04",
    "Hepatitis B|Total|Personal de salud|1ª:VHB05 2ª:VHB06",
    "Hepatitis B|Migrantes|Mayores de 11 años (sin antecedente vacunal)|1ª:VHB52 2ª:VHB53",
    "Hepatitis B|Migrantes|Población en riesgo|1ª:VHB54 2ª:VHB55",
    "Hexavalente acelular|Total||1ª:VAC67 2ª:VAC68 3ª:VAC69",
    "Hexavalente acelular|Total|Para iniciar o completar esquema 1 a 4 año|1ª:VHX01 2ª:VHX02 "
    "3ª:VHX03",
    "Hexavalente acelular|Migrantes||1ª:VHX51 2ª:VHX52 3ª:VHX53",
    "Hexavalente acelular|Migrantes|Para iniciar o completar esquema 1 a 4 año|1ª:VHX55 "
    "2ª:VHX56 3ª:VHX57",
    "Rotavirus RV1|Total||1ª:VRV01 2ª:VRV02",
    "Rotavirus RV1|Total|Para iniciar o completar esquema|1ª:VRV03 2ª:VRV04",
    "Rotavirus RV1|Migrantes||1ª:VRV51 2ª:VRV52",
    "Rotavirus RV1|Migrantes|Para iniciar o completar esquema|1ª:VRV53 2ª:VRV54",
    "Neumocócica Conjugada (13 valente)|Total||1ª:VAC17 2ª:VAC18 3ª:VAC19",
    "Neumocócica Conjugada (13 valente)|Total|Para iniciar o completar esquema 1 a 4 año|"
    "1ª:VNC01 2ª:VNC02 3ª:VNC03",
    "Neumocócica Conjugada (13 valente)|Migrantes||1ª:VNC51 2ª:VNC52 3ª:VNC53",
    "Neumocócica Conjugada (13 valente)|Migrantes|Para iniciar o completar esquema 1 a 4 año|"
    "1ª:VNC54 2ª:VNC55 3ª:VNC56",
    "S R P Triple viral|Total||1ª:VAC23 2ª:VTV01+VAC81",
    "S R P Triple viral|Total|Para iniciar o completar esquema|1ª:VTV02 2ª:VTV03",
    "S R P Triple viral|Migrantes||1ª:VTV51 2ª:VTV52+VTV53",
    "S R P Triple viral|Migrantes|Para iniciar o completar esquema|1ª:VTV54 2ª:VTV55",
    "VPH Mujeres|Total|Mujeres cis y trans de 11 a 49 años que viven con VIH|1ª:VAC84 2ª:VAC85 "
    "3ª:VAC92",
    "VPH Mujeres|Total|Hombres cis y trans de 11 a 49 años que viven con VIH|1ª:VPH09 2ª:VPH10 "
    "3ª:VPH11",
    "VPH Mujeres|Migrantes|Mujeres cis y trans de 11 a 49 años que viven con VIH|1ª:VPH55 "
    "2ª:VPH56 3ª:VPH57",
    "VPH Mujeres|Migrantes|Hombres cis y trans de 11 a 49 años que viven con VIH|1ª:VPH58 "
    "2ª:VPH59 3ª:VPH60",
    "Varicela*|Total||1ª:VAC36 2ª:VAR01",
    "Varicela*|Migrantes||1ª:VAR51 2ª:VAR52",
    "Td embarazadas|Total||1ª:VAC39+VAC40 2ª:VAC47+VAC48 3ª:VTD01+VTD02",
    "Td embarazadas|Migrantes||1ª:VTD51+VTD52 2ª:VTD53+VTD54 3ª:VTD55+VTD56",
    "Td|Total|Mujeres No Embarazadas 15 a 19 años|1ª:VTD03 2ª:VTD07 3ª:VTD11",
    "Td|Total|Mujeres No Embarazadas 20 a 49 años|1ª:VTD19 2ª:VTD23 3ª:VTD27",
    "Td|Total|Mujeres No Embarazadas 50 a 59 años|1ª:VTD20 2ª:VTD24 3ª:VTD28",
    "Td|Total|Mujeres No Embarazadas 60 y más años|1ª:VAC43 2ª:VAC51 3ª:VTD13",
    "Td|Total|Hombres 15 a 19 años|1ª:VTD05 2ª:VTD09 3ª:VTD14",
    "Td|Total|Hombres 20 a 49 años|1ª:VTD21 2ª:VTD25 3ª:VTD29",
    "Td|Total|Hombres 50 a 59 años|1ª:VTD22 2ª:VTD26 3ª:VTD30",
    "Td|Total|Hombres 60 y más años|1ª:VAC46 2ª:VAC54 3ª:VTD16",
    "Td|Migrantes|Mujeres No Embarazadas 15 a 19 años|1ª:VTD59 2ª:VTD67 3ª:VTD75",
    "Td|Migrantes|Mujeres No Embarazadas 20 a 49 años|1ª:VTD60 2ª:VTD68 3ª:VTD76",
    "Td|Migrantes|Mujeres No Embarazadas 50 a 59 años|1ª:VTD61 2ª:VTD69 3ª:VTD77",
    "Td|Migrantes|Mujeres No Embarazadas 60 y más años|1ª:VTD62 2ª:VTD70 3ª:VTD78",
    "Td|Migrantes|Hombres 15 a 19 años|1ª:VTD63 2ª:VTD71 3ª:VTD79",
    "Td|Migrantes|Hombres 20 a 49 años|1ª:VTD64 2ª:VTD72 3ª:VTD80",
    "Td|Migrantes|Hombres 50 a 59 años|1ª:VTD65 2ª:VTD73 3ª:VTD81",
    "Td|Migrantes|Hombres 60 y más años|1ª:VTD66 2ª:VTD74 3ª:VTD82",
    "COVID-19|Total|5 a 11 años|1ª:VCV22 2ª:VCV23 3ª:VCV24",
    "COVID-19|Total|5 a 59 años con factores de riesgo|1ª:VCV25 2ª:VCV26 3ª:VCV27",
    "COVID-19|Total|60 años y más|1ª:VCV13 2ª:VCV14 3ª:VCV15",
    "COVID-19|Total|Embarazadas|1ª:VCV17 2ª:VCV18 3ª:VCV19",
    "COVID-19|Total|Personal de salud|1ª:VCV29 2ª:VCV30 3ª:VCV31",
    "COVID-19|Migrantes|5 a 11 años|1ª:VCV71 2ª:VCV72 3ª:VCV73",
    "COVID-19|Migrantes|5 a 59 años con factores de riesgo|1ª:VCV74 2ª:VCV75 3ª:VCV76",
    "COVID-19|Migrantes|60 años y más|1ª:VCV63 2ª:VCV64 3ª:VCV65",
    "COVID-19|Migrantes|Embarazadas|1ª:VCV67 2ª:VCV68 3ª:VCV69",
    "Hexavalente acelular → S R P Triple viral|Total||1ª:VAC67 1ª:VAC23",
    "Hexavalente acelular → S R P Triple viral|Migrantes||1ª:VHX51 1ª:VTV51",
};

// Writes a series in the notation of kEsperadas. Codes that add up to one dose are joined with a
// plus sign and doses with a space, so the first dose of Td embarazadas for Total reads
// 1ª:VAC39+VAC40. Doses keep the order the series gives them, which the last two lines of the
// table need: there, both doses are a 1ª, of different vaccines.
QString describe(const Series::Serie &s)
{
    QStringList dosis;
    for (const Series::DosisSerie &d : s.dosis)
        dosis << Series::abreviatura(d.dosis) + u':' + d.codigos.join(u'+');
    // An empty schedule keeps its place between the bars, as in Varicela*|Total||1ª:VAC36
    // 2ª:VAR01, so the doses are always the fourth field.
    return QStringList{s.vacuna, s.poblacion, s.esquema, dosis.join(u' ')}.join(u'|');
}

} // namespace

// The tests need no database: the dictionary and the series are read straight from the program.
// The first one fixes the whole derived list, the next two check how single labels are read, and
// the last one checks names, targets and columns of chosen series.
class TstSeries : public QObject
{
    Q_OBJECT
private slots:
    // The comparison goes by position, so the order of Series::biologicos() is part of what is
    // tested. A series added or lost in the middle shifts the ones after it, and the first line
    // that differs is reported.
    void igualALaTablaEscritaAMano()
    {
        QStringList esperadas, derivadas;
        // The table is made of plain char strings with characters such as ª, ñ and → in them, so
        // they have to be decoded as UTF-8 to match the derived text.
        for (const char *e : kEsperadas)
            esperadas << QString::fromUtf8(e);
        for (const Series::Serie &s : Series::biologicos())
            derivadas << describe(s);
        // Line by line first, so a failure names the series.
        for (qsizetype i = 0; i < std::min(esperadas.size(), derivadas.size()); ++i)
            QCOMPARE(derivadas.at(i), esperadas.at(i));
        // The loop above stops at the shorter list to keep its indexes valid. Without this check,
        // series missing from the end, or extra ones there, would go unnoticed.
        QCOMPARE(derivadas.size(), esperadas.size());
    }

    // Every label of the set is read: vaccine, population and dose where it has one.
    void lecturaDeEtiquetas_data()
    {
        // Each row gives a dictionary code, not the label itself: the test looks the label up, so
        // a change of wording in the dictionary is tested too.
        QTest::addColumn<QString>("codigo");
        QTest::addColumn<QString>("esperado"); // vaccine|population|schedule|dose
        // The same reading puts VHB02 as the 2ª dose in the first line of kEsperadas.
        QTest::newRow("sin guiones") << "VHB02"
                                     << "Hepatitis B|Total|Mayores de 11 años (sin antecedente "
                                        "vacunal)|2ª";
        QTest::newRow("dosis pegada") << "VCV64"
                                      << "COVID-19|Migrantes|60 años y más|2ª";
        // A booster is read as a dose, although it belongs to no series: VAC70 is absent from
        // kEsperadas, and nombres checks that it is absent from the columns.
        QTest::newRow("refuerzo") << "VAC70"
                                  << "Hexavalente acelular|Total||Refuerzo";
        QTest::newRow("única con dos puntos") << "VPH05"
                                              << "VPH Mujeres|Total||Única";
        // A label without a dose is still a valid reading. The expected text ends in a bar because
        // the dose field is empty.
        QTest::newRow("sin dosis") << "VBC01"
                                   << "BCG|Total|Recién nacido (primeras 24 horas)|";
        // The vaccine has to come out as plain Td, with the booster moved to the dose field and
        // the age group kept as the schedule.
        QTest::newRow("dosis en la vacuna") << "VTD31"
                                            << "Td|Total|Mujeres No Embarazadas 15 a 19 años|"
                                               "Refuerzo";
        QTest::newRow("adicional") << "VAC91"
                                   << "S R Doble viral|Total||Adicional";
    }
    // Three things can be absent, and they mean different things: an unknown code gives a null
    // pointer and an unreadable label gives an empty result, both of which fail the test, while a
    // missing dose is allowed and becomes an empty last field.
    void lecturaDeEtiquetas()
    {
        QFETCH(QString, codigo);
        QFETCH(QString, esperado);
        const Diccionario::VariableBiologico *v = Diccionario::buscaBiologico(codigo);
        QVERIFY(v);
        // The reading takes the vaccine's name from the dictionary along with the label, so both
        // must come from the same entry.
        const auto l = Series::lee(v->etiqueta, v->vacuna);
        QVERIFY(l);
        QCOMPARE(QStringList({l->vacuna, l->poblacion, l->esquema,
                              l->dosis ? Series::abreviatura(*l->dosis) : QString()})
                     .join(u'|'),
                 esperado);
    }

    // Goes through the entire dictionary but checks only that each label can be read, not what is
    // read from it. A new variable whose label does not follow the known forms fails here, and the
    // message gives its code.
    void todasLasEtiquetasNombranSuPoblacion()
    {
        for (const Diccionario::VariableBiologico &v : Diccionario::biologicos())
            QVERIFY2(Series::lee(v.etiqueta, v.vacuna), qPrintable(v.codigo));
    }

    void nombres()
    {
        // The positions count from 0 in the order of kEsperadas: 5 is Hexavalente acelular for
        // Total, 7 the same vaccine for Migrantes, 19 S R P Triple viral for Migrantes and 27 Td
        // embarazadas for Total. A series inserted before them means renumbering these lines.
        const auto &s = Series::biologicos();
        // The name shows the first and last dose only, so 1ª, 2ª and 3ª become 1ª → 3ª, and the
        // empty schedule leaves no trace in it.
        QCOMPARE(s.at(5).nombre(), QStringLiteral("Hexavalente acelular, Total: 1ª → 3ª"));
        QCOMPARE(s.at(5).corto(), QStringLiteral("Hexavalente"));
        // The short name mentions the population for Migrantes but not for Total, as the lines
        // before and after show.
        QCOMPARE(s.at(19).corto(), QStringLiteral("SRP (Migrantes)"));
        QCOMPARE(s.at(27).corto(), QStringLiteral("Td embarazadas"));
        QCOMPARE(s.at(5).metaUltima, Series::Meta::MenoresDeUno);
        QCOMPARE(s.at(7).metaUltima, Series::Meta::Ninguna); // no targets for migrants
        // VAC81 is the second code of a summed dose, VTV01+VAC81, so its presence shows that the
        // columns are not limited to the first code of a dose. VAC70 is a booster outside the
        // series and must stay out.
        QVERIFY(Series::columnas().contains(QStringLiteral("VAC81")));
        QVERIFY(!Series::columnas().contains(QStringLiteral("VAC70")));
    }
};

QTEST_GUILESS_MAIN(TstSeries)
#include "tst_series.moc"
