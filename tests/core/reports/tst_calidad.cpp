// Quality of the doses: the indicators of a small year of rows (a negative
// dropout, first doses of 0, missing months, targets present and absent),
// the import of targets and its refusals, the chart's cumulative values and
// the warning after a save (read back, and from the history held).

#include "archivosprueba.h"
#include "basedeprueba.h"
#include "core/model/capturaunidad.h"
#include "core/model/habitual.h"
#include "core/model/series.h"
#include "core/model/tabla.h"
#include "core/platform/fallo.h"
#include "core/reports/calidad.h"
#include "core/reports/metas.h"
#include "muestra.h"

#include <QFile>
#include <QtTest>

namespace
{

// Hexavalente Total (regular schedule) and the cross pair Hexavalente 1ª → SRP 1ª.
int serie(bool cruzada)
{
    // The position is looked up by content, so the tests do not depend on the order of the list.
    // The same index serves Series::biologicos() and the series of a unit or of the total.
    const auto &s = Series::biologicos();
    for (int i = 0; i < int(s.size()); ++i)
        if (s.at(i).vacuna.startsWith(QStringLiteral("Hexavalente")) &&
            s.at(i).poblacion == QStringLiteral("Total") && s.at(i).esquema.isEmpty() &&
            s.at(i).cruzada == cruzada)
            return i;
    // Callers pass the result straight to at(), so -1 means a broken test setup and not a case
    // they handle.
    return -1;
}

// JS 01, 2024 (every count not named is "0"):
//   GRSSA000110  Jan VAC67 20, VAC68 10, VAC69 5; Feb 18, 30, 36 (3ª 41 > 1ª 38);
//                Apr VAC67 100 (after March); 2023 Jan VAC67 7 (another year)
//   GRSSA000120  Jan VAC67 10, VAC68 9, VAC69 8; Mar "10", "8", " 7" (February missing)
//   GRIMB000130  Jan VAC67 10, VAC68 10, VAC69 10, VAC23 12 (SRP 1ª above Hexavalente 1ª)
//   GRSSA000140  no rows (first doses 0)
//   GRSSA000220  JS 02, Jan VAC67 50 (another jurisdiction)
void cargaAnio(const BaseDePrueba &b)
{
    const QString t = QStringLiteral("TBL_BIOLOGICOS");
    // cols and vals pair up by position. The counts are quoted, which lets a row hold text such as
    // ' 7' with its leading space.
    const auto fila = [&](const char *clues, const char *js, const char *mes, const char *anio,
                          const char *cols, const char *vals) {
        insertaFila(b, t, QString::fromLatin1(clues), QString::fromLatin1(js),
                    QString::fromLatin1(mes), QString::fromLatin1(anio), QString::fromLatin1(cols),
                    QString::fromLatin1(vals));
    };
    fila("GRSSA000110", "01", "01", "2024", "VAC67, VAC68, VAC69", "'20', '10', '5'");
    fila("GRSSA000110", "01", "02", "2024", "VAC67, VAC68, VAC69", "'18', '30', '36'");
    fila("GRSSA000110", "01", "04", "2024", "VAC67", "'100'");
    fila("GRSSA000110", "01", "01", "2023", "VAC67", "'7'");
    fila("GRSSA000120", "01", "01", "2024", "VAC67, VAC68, VAC69", "'10', '9', '8'");
    // The month is written "3" and one count has a leading space. Both must be understood: the
    // third dose then reaches 8 + 7 = 15 and the unit has two months with data.
    fila("GRSSA000120", "01", "3", "2024", "VAC67, VAC68, VAC69", "'10', '8', ' 7'");
    fila("GRIMB000130", "01", "01", "2024", "VAC67, VAC68, VAC69, VAC23", "'10', '10', '10', '12'");
    fila("GRSSA000220", "02", "01", "2024", "VAC67", "'50'");
}

// hasta is the last month counted, so 3 adds January to March. An empty js asks for the whole
// state instead of one jurisdiction.
Calidad::Opciones opciones(int hasta = 3, const QString &js = QStringLiteral("01"))
{
    Calidad::Opciones o;
    o.claveJurisdiccion = js;
    o.anio = QStringLiteral("2024");
    o.hasta = hasta;
    return o;
}

// The pointer leads into r.unidades, so r must outlive it. A CLUES that is not in the result gives
// nullptr.
const Calidad::Unidad *unidad(const Calidad::Resultado &r, const QString &clues)
{
    for (const Calidad::Unidad &u : r.unidades)
        if (u.clues == clues)
            return &u;
    return nullptr;
}

// GRSSA000150, JS 01. Routine vaccines: 2023 Dec VAC67 50 (the year before,
// inside the 12 months of history); 2024 Jan VAC67 20, VAC68 10, VAC69 5;
// February missing; Mar 18, 30, 36; Apr VAC67 " 7", VAC69 "abc"; May VAC69
// 100. Influenza (BIE28 1ª and BIE32 2ª of 12 to 23 months): 2023 Sep BIE32
// 40 (before the season); Oct BIE28 3; November missing; Dec BIE32 2; 2024
// Feb BIE32 9.
void cargaHistoria(const BaseDePrueba &b)
{
    const auto fila = [&](const char *t, const char *mes, const char *anio, const char *cols,
                          const char *vals) {
        insertaFila(b, QString::fromLatin1(t), QStringLiteral("GRSSA000150"), QStringLiteral("01"),
                    QString::fromLatin1(mes), QString::fromLatin1(anio), QString::fromLatin1(cols),
                    QString::fromLatin1(vals));
    };
    const char *bio = "TBL_BIOLOGICOS", *inf = "TBL_INFLUENZA";
    // This row lies in the twelve months before several of the captures but in another year, so
    // its 50 doses must not enter a sum for 2024.
    fila(bio, "12", "2023", "VAC67", "'50'");
    fila(bio, "01", "2024", "VAC67, VAC68, VAC69", "'20', '10', '5'");
    fila(bio, "03", "2024", "VAC67, VAC68, VAC69", "'18', '30', '36'");
    // ' 7' counts as 7 and 'abc' adds nothing. The expected sums for May and June depend on both.
    fila(bio, "04", "2024", "VAC67, VAC69", "' 7', 'abc'");
    fila(bio, "05", "2024", "VAC69", "'100'");
    // The influenza season of these rows starts in October. If September were counted, its 40
    // second doses would swamp the small sums expected below.
    fila(inf, "09", "2023", "BIE32", "'40'");
    fila(inf, "10", "2023", "BIE28", "'3'");
    fila(inf, "12", "2023", "BIE32", "'2'");
    fila(inf, "02", "2024", "BIE32", "'9'");
}

QString escribeCsv(const QTemporaryDir &d, const QByteArray &bytes)
{
    // The name is fixed, so a second call with the same directory overwrites the earlier file. f
    // closes when the function returns, so the bytes are written out before the import opens the
    // path.
    const QString ruta = d.filePath(QStringLiteral("metas.csv"));
    QFile f(ruta);
    if (f.open(QIODevice::WriteOnly))
        f.write(bytes);
    return ruta;
}

} // namespace

// Tests that touch data build their own BaseDePrueba and load their rows into it, so an import or
// a dropped table in one cannot change another. Results are computed again after each import they
// are meant to reflect, because a Calidad::Resultado is a snapshot.
class TstCalidad : public QObject
{
    Q_OBJECT
private slots:
    void indicadores_data()
    {
        QTest::addColumn<QString>("clues");
        QTest::addColumn<int>("hasta");
        QTest::addColumn<bool>("cruzada");
        QTest::addColumn<QString>("esperado"); // first|last|dropout|negative|months
        // First doses are 20 + 18 = 38 and third doses 5 + 36 = 41, so the dropout is (38 - 41) /
        // 38 = -7.9 %. March has no row, hence two months.
        QTest::newRow("3ª mayor que 1ª")
            << "GRSSA000110" << 3 << false << "38|41|-7.9 %|3ª (41) mayor que 1ª (38)|2";
        // With January alone the same unit is in order: (20 - 5) / 20 = 75 %, and the text for a
        // negative dropout is empty.
        QTest::newRow("hasta enero cuadra") << "GRSSA000110" << 1 << false << "20|5|75.0 %||1";
        QTest::newRow("mes faltante") << "GRSSA000120" << 3 << false << "20|15|25.0 %||2";
        // A dropout over 0 first doses has no value and prints as a dash. The unit still appears
        // in the result although it has no rows.
        QTest::newRow("sin filas, 1ª en 0") << "GRSSA000140" << 3 << false << "0|0|—||0";
        QTest::newRow("sin abandono") << "GRIMB000130" << 3 << false << "10|10|0.0 %||1";
        // The cross pair divides by the Hexavalente first doses: (10 - 12) / 10 = -20 %.
        QTest::newRow("cruzada negativa")
            << "GRIMB000130" << 3 << true
            << "10|12|-20.0 %|SRP 1ª (12) mayor que Hexavalente 1ª (10)|1";
        // Here the zero is on the SRP side. The 20 Hexavalente first doses still give a divisor,
        // so the dropout is 100 % and not a dash.
        QTest::newRow("cruzada con 1ª en 0") << "GRSSA000120" << 3 << true << "20|0|100.0 %||2";
    }
    void indicadores()
    {
        QFETCH(QString, clues);
        QFETCH(int, hasta);
        QFETCH(bool, cruzada);
        QFETCH(QString, esperado);
        BaseDePrueba b;
        cargaAnio(b);
        const Calidad::Resultado r = Calidad::calcula(b.db(), opciones(hasta));
        QCOMPARE(r.unidades.size(), 4); // the closed unit and the other prefix are left out
        const Calidad::Unidad *u = unidad(r, clues);
        // The pointer is checked before use, so a missing unit fails the test here instead of
        // crashing it below.
        QVERIFY(u);
        const int s = serie(cruzada);
        const Calidad::Indicador &x = u->series.at(s);
        // Joining the five values lets one comparison cover them all, and a failure shows the
        // whole picture of the unit.
        const QString visto = QStringList{QString::number(x.primera()), QString::number(x.ultima()),
                                          Calidad::porcentaje(x.abandono()),
                                          Calidad::textoNegativo(Series::biologicos().at(s), x),
                                          QString::number(u->meses)}
                                  .join(u'|');
        QCOMPARE(visto, esperado);
        // No targets: no coverage, and the reports say why.
        QCOMPARE(r.metas, Calidad::EstadoMetas::SinMetas);
        QVERIFY(!x.coberturaUltima(hasta));
        QVERIFY(Calidad::tablaTexto(r, false).contains(Calidad::sinMetas()));
    }

    void banderasYTotal()
    {
        BaseDePrueba b;
        cargaAnio(b);
        const Calidad::Resultado r = Calidad::calcula(b.db(), opciones());
        const int s = serie(false);
        // negativos() looks at all the series of the unit, not just at Hexavalente, so the 1 also
        // says that no other series is negative.
        QCOMPARE(unidad(r, "GRSSA000110")->negativos(), 1);
        // Hexavalente 25 %, and the cross pair: no SRP 1ª after 20 Hexavalente 1ª.
        QCOMPARE(unidad(r, "GRSSA000120")->altos(), 2);
        QVERIFY(!unidad(r, "GRSSA000140")->series.at(s).alto()); // "—" is no problem
        QCOMPARE(unidad(r, "GRIMB000130")->negativos(), 1);      // the cross pair
        // The total adds the doses of the units and not their percentages. GRSSA000140 contributes
        // 0, and the 50 of jurisdiction 02 stay out.
        QCOMPARE(r.total.series.at(s).primera(), 38.0 + 20 + 10);
        QCOMPARE(r.total.series.at(s).ultima(), 41.0 + 15 + 10);
        QVERIFY(Calidad::problemas(*unidad(r, "GRSSA000120"))
                    .contains(QStringLiteral("Hexavalente: abandono de 25.0 %, mayor que 10 %")));
        // The state: every jurisdiction of it.
        const Calidad::Resultado e = Calidad::calcula(b.db(), opciones(3, QString()));
        // With no jurisdiction given, the 50 first doses of GRSSA000220 join the sum, which rises
        // from 68 to 118.
        QCOMPARE(e.total.series.at(s).primera(), 38.0 + 20 + 10 + 50);
        QVERIFY(unidad(e, "GRSSA000220"));
    }

    void coberturaConMetas()
    {
        BaseDePrueba b;
        cargaAnio(b);
        QTemporaryDir d;
        // Targets are kept by CLUES and year, so GRSSA000110 may appear for 2024 and 2025. Had the
        // calculation taken the 2025 target of 1, the coverage below would be absurdly high.
        const Metas::Resultado m = Metas::importa(
            b.db(), escribeCsv(d, "CLUES,ANIO,MENORES_DE_1,DE_1_ANIO\r\n"
                                  "GRSSA000110,2024,120,110\r\nGRIMB000130,2024,40,48\r\n"
                                  "GRSSA000110,2025,1,1\r\n"));
        QCOMPARE(m.insertadas, 3);
        const Calidad::Resultado r = Calidad::calcula(b.db(), opciones(3));
        QCOMPARE(r.metas, Calidad::EstadoMetas::ConMetas);
        const int s = serie(false), c = serie(true);
        const Calidad::Indicador &x = unidad(r, "GRSSA000110")->series.at(s);
        // 38 / (120 × 3 / 12) and 41 / 30.
        QCOMPARE(Calidad::porcentaje(x.coberturaPrimera(3)), QStringLiteral("126.7 %"));
        // The yearly target is scaled to the months counted, so three months are measured against
        // a quarter of it: 120 × 3 / 12 = 30.
        QCOMPARE(Calidad::porcentaje(x.coberturaUltima(3)), QStringLiteral("136.7 %"));
        // SRP 1ª against the one-year-olds: 12 / (48 × 3 / 12).
        QCOMPARE(Calidad::porcentaje(unidad(r, "GRIMB000130")->series.at(c).coberturaUltima(3)),
                 QStringLiteral("100.0 %"));
        QVERIFY(!unidad(r, "GRSSA000120")->series.at(s).coberturaPrimera(3)); // no target
        // Two units without targets: the jurisdiction's doses against half its
        // targets would overstate it, so it has none.
        QVERIFY(!r.total.series.at(s).coberturaPrimera(3));
        // This file names the two units still without targets and leaves the stored ones alone:
        // 120 + 20 + 40 + 20 = 200.
        Metas::importa(b.db(), escribeCsv(d, "CLUES,ANIO,MENORES_DE_1,DE_1_ANIO\n"
                                             "GRSSA000120,2024,20,20\nGRSSA000140,2024,20,20\n"));
        // Every unit has one: 68 / (200 × 3 / 12).
        QCOMPARE(Calidad::porcentaje(
                     Calidad::calcula(b.db(), opciones(3)).total.series.at(s).coberturaPrimera(3)),
                 QStringLiteral("136.0 %"));
        QVERIFY(!Calidad::tablaTexto(r, true).contains(Calidad::sinMetas()));

        // A second file replaces what it names.
        const Metas::Resultado otra = Metas::importa(
            b.db(), escribeCsv(d, "clues,anio,menores_de_1,de_1_anio\nGRSSA000110,2024,60,55\n"));
        QCOMPARE(otra.reemplazadas, 1);
        // The value is read straight from the table, so the replacement is proved apart from what
        // the import reports about itself.
        QCOMPARE(b.valor("SELECT MENORES1 FROM TBL_METAS WHERE CLUES = 'GRSSA000110' AND "
                         "ANNIO = '2024'")
                     .toInt(),
                 60);
    }

    // A database built before the targets existed keeps working; the import
    // creates the table.
    void baseSinTablaDeMetas()
    {
        BaseDePrueba b;
        cargaAnio(b);
        // A missing table and an empty one are different states, SinTabla and SinMetas, but the
        // report prints the same note for both.
        b.ejecuta("DROP TABLE TBL_METAS");
        const Calidad::Resultado r = Calidad::calcula(b.db(), opciones());
        QCOMPARE(r.metas, Calidad::EstadoMetas::SinTabla);
        QVERIFY(Calidad::tablaTexto(r, false).contains(Calidad::sinMetas()));
        // Calculating must not create the table as a side effect, so it is still absent at this
        // point.
        QVERIFY(!Metas::hayTabla(b.db()));
        QTemporaryDir d;
        Metas::importa(b.db(),
                       escribeCsv(d, "CLUES,ANIO,MENORES_DE_1,DE_1_ANIO\nGRSSA000120,2024,10,9\n"));
        QVERIFY(Metas::hayTabla(b.db()));
        // A target for a single unit of the jurisdiction is enough for ConMetas, even though the
        // total has no coverage until all its units have one.
        QCOMPARE(Calidad::calcula(b.db(), opciones()).metas, Calidad::EstadoMetas::ConMetas);
    }

    void rechazosDeMetas_data()
    {
        QTest::addColumn<QByteArray>("archivo");
        QTest::addColumn<QString>("error");
        const QByteArray e = "CLUES,ANIO,MENORES_DE_1,DE_1_ANIO\n";
        // Most rows put this valid line before the faulty one. An import that wrote as it read
        // would leave it in the table, and the count at the end of rechazosDeMetas() would show
        // it.
        const QByteArray bien = "GRSSA000110,2024,120,110\n";
        QTest::newRow("vacío") << QByteArray() << "El archivo de metas está vacío.";
        QTest::newRow("solo encabezado") << e << "El archivo de metas no tiene ninguna meta.";
        QTest::newRow("otro encabezado")
            << QByteArray("CLUES,AÑO,META\n") + bien
            << "Línea 1: se esperaba el encabezado \"CLUES,ANIO,MENORES_DE_1,DE_1_ANIO\".";
        QTest::newRow("campos de menos") << e + bien + "GRSSA000120,2024,5\n"
                                         << "Línea 3: tiene 3 campos; se esperaban 4";
        QTest::newRow("CLUES ajena") << e + bien + "XXSSA000999,2024,5,5\n"
                                     << "Línea 3: la CLUES \"XXSSA000999\" no está en el "
                                        "catálogo de la instalación.";
        QTest::newRow("año") << e + "GRSSA000110,24,5,5\n"
                             << "Línea 2: el año \"24\" no es un año de cuatro cifras.";
        QTest::newRow("meta negativa") << e + "GRSSA000110,2024,-5,5\n"
                                       << "Línea 2: la meta \"-5\" no es un número entero";
        QTest::newRow("meta decimal") << e + bien + "\nGRSSA000120,2024,5,2.5\n"
                                      << "Línea 4: la meta \"2.5\" no es un número entero";
        // A key repeated inside one file is refused, while a key already stored by an earlier
        // import is replaced, as coberturaConMetas() checks.
        QTest::newRow("repetida") << e + bien + "GRSSA000110,2024,1,1\n"
                                  << "Línea 3: la CLUES GRSSA000110 y el año 2024 ya están en "
                                     "la línea 2.";
        // This refusal comes from the CSV reading and not from the checks on targets, hence the
        // lower-case "línea" in its message.
        QTest::newRow("comillas abiertas") << e + bien + "\"GRSSA000120,2024,5,5\n"
                                           << "línea 3";
    }
    void rechazosDeMetas()
    {
        QFETCH(QByteArray, archivo);
        QFETCH(QString, error);
        BaseDePrueba b;
        QTemporaryDir d;
        try {
            // The database is made afresh for this row, so any target counted after the refusal
            // can only come from this file.
            Metas::importa(b.db(), escribeCsv(d, archivo));
            QFAIL("se importó");
        } catch (const Fallo &x) {
            QVERIFY2(x.mensaje().contains(error), qPrintable(x.mensaje()));
        }
        // Nothing of the file was written, not even its good lines.
        QCOMPARE(b.valor("SELECT COUNT(*) FROM TBL_METAS").toInt(), 0);
    }

    // What the chart draws: cumulative doses month by month and the target line.
    void acumulado()
    {
        BaseDePrueba b;
        cargaAnio(b);
        QTemporaryDir d;
        Metas::importa(b.db(), escribeCsv(d, "CLUES,ANIO,MENORES_DE_1,DE_1_ANIO\n"
                                             "GRSSA000110,2024,120,110\n"));
        // The calculation runs to April so that the 100 doses of that month are included, unlike
        // in the tests that stop at March.
        const Calidad::Resultado r = Calidad::calcula(b.db(), opciones(4));
        const int s = serie(false);
        const Calidad::Acumulado a = Calidad::acumulado(*unidad(r, "GRSSA000110"), s, 4);
        // March has no row, so the line stays flat at 38 instead of dropping to 0 or leaving a
        // gap. April then adds 100.
        QCOMPARE(a.primera, (QList<double>{20, 38, 38, 138}));
        QCOMPARE(a.ultima, (QList<double>{5, 41, 41, 41}));
        // The doses stop at the month asked for, but the target line covers the whole year. It
        // rises by 120 / 12 = 10 a month: 30 in March, at index 2, and 120 in December.
        QCOMPARE(a.meta.size(), 12);
        QCOMPARE(a.meta.at(2), 30.0);
        QCOMPARE(a.meta.at(11), 120.0);
        const Calidad::Acumulado j = Calidad::acumulado(r.total, s, 4);
        // The units are added month by month: 20 + 10 + 10 = 40 in January, then 18 more in
        // February, 10 in March and 100 in April.
        QCOMPARE(j.primera, (QList<double>{40, 58, 68, 168}));
        QVERIFY(Calidad::acumulado(*unidad(r, "GRSSA000120"), s, 4).meta.isEmpty());
    }

    void avisoTrasGuardar_data()
    {
        QTest::addColumn<QString>("clues");
        QTest::addColumn<QString>("mes");
        QTest::addColumn<QString>("aviso");
        // The warning covers the year up to the month saved, so February compares 38 first doses
        // with 41 third doses. January alone, with 20, 10 and 5, gives an empty text.
        QTest::newRow("febrero") << "GRSSA000110"
                                 << "02"
                                 << "Hexavalente: 3ª (41) mayor que 1ª (38) en el año";
        QTest::newRow("enero cuadra") << "GRSSA000110"
                                      << "01"
                                      << "";
        QTest::newRow("cruzada") << "GRIMB000130"
                                 << "01"
                                 << "Hexavalente → SRP: SRP 1ª (12) mayor que Hexavalente 1ª "
                                    "(10) en el año";
        QTest::newRow("sin filas") << "GRSSA000140"
                                   << "12"
                                   << "";
        // A month that cannot be read gives no warning rather than an error.
        QTest::newRow("mes no válido") << "GRSSA000110"
                                       << ""
                                       << "";
    }
    void avisoTrasGuardar()
    {
        QFETCH(QString, clues);
        QFETCH(QString, mes);
        QFETCH(QString, aviso);
        BaseDePrueba b;
        cargaAnio(b);
        QCOMPARE(Calidad::avisoCaptura(b.db(), clues, mes, QStringLiteral("2024")), aviso);
    }

    // The warning worked out from the history a capture window holds and
    // the counts saved equals the one read back from the database after the
    // save: a new month (also a missing one), a correction replacing the
    // stored month, rows of the year or season before left out.
    void avisoDeHistoria_data()
    {
        QTest::addColumn<bool>("influenza");
        QTest::addColumn<bool>("corrige");
        QTest::addColumn<QString>("mes");
        QTest::addColumn<QString>("anio");
        QTest::addColumn<QString>("conteos"); // CODE=typed, ...
        QTest::addColumn<QString>("aviso");
        // The new month is added to January: 20 + 2 = 22 first doses and 5 + 20 = 25 third doses.
        // March and later are stored but come after the month saved.
        QTest::newRow("febrero faltante, nueva")
            << false << false << "02"
            << "2024"
            << "VAC67=2,VAC69=20"
            << "Hexavalente: 3ª (25) mayor que 1ª (22) en el año";
        // First doses are 20 + 18 + 7 + 1 = 46 and third doses 5 + 36 + 0 + 100 = 141, with the
        // April 'abc' as the 0.
        QTest::newRow("junio tras abril no numérico")
            << false << false << "06"
            << "2024"
            << "VAC67=1"
            << "Hexavalente: 3ª (141) mayor que 1ª (46) en el año";
        // The stored 100 is replaced by 0, leaving third doses at 41. That is below the 45 first
        // doses but above the 40 second doses, so the warning names the 2ª.
        QTest::newRow("mayo corregida") << false << true << "05"
                                        << "2024"
                                        << "VAC69=0"
                                        << "Hexavalente: 3ª (41) mayor que 2ª (40) en el año";
        // Third doses (41) exceed both the second (40) and the first (21) here, and the warning
        // names the 1ª.
        QTest::newRow("marzo corregida") << false << true << "03"
                                         << "2024"
                                         << "VAC67=1,VAC68=30,VAC69=36"
                                         << "Hexavalente: 3ª (41) mayor que 1ª (21) en el año";
        // The history still holds rows of 2024, but the sums start again in January, so just the
        // counts typed remain: 1 and 3.
        QTest::newRow("enero siguiente, nueva") << false << false << "01"
                                                << "2025"
                                                << "VAC67=1,VAC69=3"
                                                << "Hexavalente: 3ª (3) mayor que 1ª (1) en el año";
        // The season crosses the change of year: 3 first doses in October, against 2 second doses
        // in December plus the 2 typed now.
        QTest::newRow("influenza enero nueva")
            << true << false << "01"
            << "2024"
            << "BIE32=2"
            << "Influenza 12 a 23 meses: 2ª (4) mayor que 1ª (3) en la temporada";
        QTest::newRow("influenza noviembre faltante")
            << true << false << "11"
            << "2023"
            << "BIE32=5"
            << "Influenza 12 a 23 meses: 2ª (5) mayor que 1ª (3) en la temporada";
        // The typed counts replace the stored 9: first doses are 3 + 1 = 4 and second doses 2 + 0
        // = 2. Keeping the old 9 would raise a warning.
        QTest::newRow("influenza febrero corregida") << true << true << "02"
                                                     << "2024"
                                                     << "BIE28=1,BIE32=0"
                                                     << "";
        // May belongs to no season, so there is no warning, although adding up the earlier months
        // would give more second doses than first.
        QTest::newRow("influenza mayo fuera de temporada") << true << false << "05"
                                                           << "2024"
                                                           << "BIE32=1"
                                                           << "";
    }
    void avisoDeHistoria()
    {
        QFETCH(bool, influenza);
        QFETCH(bool, corrige);
        QFETCH(QString, mes);
        QFETCH(QString, anio);
        QFETCH(QString, conteos);
        QFETCH(QString, aviso);
        BaseDePrueba b;
        cargaHistoria(b);
        const Tabla &tabla = influenza ? Tabla::influenza() : Tabla::biologicos();
        const QString clues = QStringLiteral("GRSSA000150");
        // The counts start as empty strings, one for each code of the table and in its order, so a
        // position in d.conteos means the same code as in tabla.conteos().
        CapturaUnidad::Datos d{
            clues, "01", "050", mes, anio, QStringList(tabla.conteos().size(), QString()), 0};
        for (const QString &c : conteos.split(u','))
            d.conteos[tabla.conteos().indexOf(c.section(u'=', 0, 0))] = c.section(u'=', 1);
        // What the window read when the unit-month was chosen.
        const Habitual::Historia h = Habitual::historiaUnidad(b.db(), tabla, clues, mes, anio);
        CapturaUnidad captura(b.almacen(), tabla);
        if (corrige) {
            // RDB$RECORD_VERSION is Firebird's own mark of the last write to a row. It is read
            // just before modifica() so that the correction carries the version of the row it
            // changes.
            d.version = b.valor(QStringLiteral("SELECT RDB$RECORD_VERSION FROM %1 WHERE "
                                               "ID_UNIDAD = '%2'")
                                    .arg(tabla.nombre(), d.idUnidad()))
                            .toLongLong();
            QCOMPARE(captura.modifica(d).resultado, CapturaUnidad::Resultado::Hecho);
        } else {
            QCOMPARE(captura.guarda(d).resultado, CapturaUnidad::Resultado::Hecho);
        }
        // This path reads the database after the save, so it sees the month as stored.
        const QString leido = influenza ? Calidad::avisoCapturaInfluenza(b.db(), clues, mes, anio)
                                        : Calidad::avisoCaptura(b.db(), clues, mes, anio);
        QCOMPARE(leido, aviso);
        // The second path gets the history read earlier plus the typed counts, with no database.
        // Checking both against the same literal shows that they agree and that the shared answer
        // is right.
        QCOMPARE(Calidad::avisoCaptura(
                     h, mes, influenza ? Calidad::Periodo::Temporada : Calidad::Periodo::Anio,
                     d.conteos),
                 aviso);
    }
};

QTEST_GUILESS_MAIN(TstCalidad)
#include "tst_calidad.moc"
