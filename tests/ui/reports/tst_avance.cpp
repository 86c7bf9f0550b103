// Avance de Captura and the values out of the usual range: the rule as a
// table, the list of a small catalogue (captured, missing, closed with rows,
// out of season), the window and its double click into the capture windows,
// the tint of the capture windows, and virko-cli avance on the same fixture.

#include "archivosprueba.h"
#include "basedeprueba.h"
#include "core/firebird/conexion.h"
#include "core/firebird/sql.h"
#include "core/model/diccionario.h"
#include "core/model/habitual.h"
#include "core/platform/configuracion.h"
#include "core/platform/reloj.h"
#include "core/reports/avance.h"
#include "eleccion.h"
#include "leelibro.h"
#include "mensajesguion.h"
#include "modulosprueba.h"
#include "muestra.h"
#include "ui/capture/ucapturabiologico.h"
#include "ui/capture/uhistoria.h"
#include "ui/capture/uinfluenza.h"
#include "ui/capture/umarcas.h"
#include "ui/kit/ucontroles.h"
#include "ui/kit/ugrafica.h"
#include "ui/reports/uavance.h"
#include "ui/reports/ugraficaavance.h"
#include "vistas.h"

#include <QAction>
#include <QApplication>
#include <QBarCategoryAxis>
#include <QBarSet>
#include <QImage>
#include <QCategoryAxis>
#include <QChart>
#include <QLineSeries>
#include <QScatterSeries>
#include <QScrollBar>
#include <QSplitter>
#include <QValueAxis>
#include <QCheckBox>
#include <QHeaderView>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QTableView>
#include <QTableWidget>
#include <QTimer>
#include <QtTest>

#include <cmath>

namespace
{

// The two capture tables the fixture writes to. The window and command tests read them back
// through the reports, so a renamed table has to change here too.
const QString kBio = QStringLiteral("TBL_BIOLOGICOS");
const QString kInf = QStringLiteral("TBL_INFLUENZA");

// TIERRA CALIENTE (01) operates GRIMB000130, GRSSA000110, GRSSA000120 and
// GRSSA000140; GRSSA000190 is closed. March 2024 (in the season):
//   GRSSA000110 routine (VBC01 151 after 10, 20, 30 from December on) and influenza
//   GRSSA000120 routine only
//   GRSSA000140, GRIMB000130 nothing
//   GRSSA000190 (closed) a routine row: it would be sent
void cargaAvance(const BaseDePrueba &b)
{
    // GRSSA000110 gets four months in a row, so it serves three purposes: the captured unit of
    // March, the history the rule of the usual needs, and the January and February points of the
    // year so far.
    const QString cl = QStringLiteral("GRSSA000110");
    insertaFila(b, kBio, cl, "01", "12", "2023", "VBC01", "'10'");
    insertaFila(b, kBio, cl, "01", "01", "2024", "VBC01", "'20'");
    insertaFila(b, kBio, cl, "01", "02", "2024", "VBC01", "'30'");
    // 151 is one above the limit of 5 × 30 = 150, so exactly this count is flagged in March. VBC02
    // adds 4, which gives the 155 doses the list and the workbook expect.
    insertaFila(b, kBio, cl, "01", "03", "2024", "VBC01, VBC02", "'151', '4'");
    insertaFila(b, kInf, cl, "01", "03", "2024", "BIE01", "'3'");
    insertaFila(b, kBio, "GRSSA000120", "01", "03", "2024", "VBC01", "'7'");
    insertaFila(b, kBio, "GRSSA000190", "01", "03", "2024", "VBC01", "'2'");
    // Another month and another jurisdiction count for nothing here.
    insertaFila(b, kBio, "GRSSA000140", "01", "04", "2024");
    // Same month, other jurisdiction: with "01" asked for, this row must appear neither among the
    // units nor among the closed ones.
    insertaFila(b, kBio, "GRSSA000220", "02", "03", "2024");
}

// Runs the report for jurisdiction 01 and 2024, with the month as two digits. The season is
// whatever the caller passes: it is not worked out from the month here, so "04" has to come with
// false to stand for a month out of season.
AvanceCaptura::Resultado calcula(const BaseDePrueba &b, const QString &mes, bool temporada)
{
    AvanceCaptura::Opciones o;
    o.claveJurisdiccion = QStringLiteral("01");
    o.claveMes = mes;
    o.anio = QStringLiteral("2024");
    o.temporada = temporada;
    return AvanceCaptura::calcula(b.db(), o);
}

// Keeps the order of the list, so comparing the result checks the sorting by CLUES as well as
// which units are there.
QStringList clues(const QList<AvanceCaptura::Renglon> &l)
{
    QStringList r;
    for (const auto &x : l)
        r << x.clues;
    return r;
}

// A month's counts with the value under test at index 0 and a constant 1 at index 1. The 1 is the
// same in the history and in the month judged, so it is never itself flagged.
Habitual::Conteos uno(float x)
{
    return Habitual::Conteos{x, 1}; // a second count keeps the unit's total above 0
}

// Jurisdiction, CLUES, month and year of a capture window, as the user
// chooses them.
template <typename Ventana> bool eligeCuatro(Ventana &v, const QStringList &textos)
{
    // Works for any window with these four combo boxes, which both capture windows have. They are
    // set in this order, from jurisdiction to year, and the first text that can't be chosen ends
    // the attempt with false, so the caller's QVERIFY stops before testing a half-chosen unit.
    const QList<QComboBox *> orden = {v.CbBnumJuris, v.CmbCLUES, v.CbBmeses, v.CbBanniocaptura};
    for (int i = 0; i < 4; ++i)
        if (!elige(orden.at(i), textos.at(i)))
            return false;
    return true;
}

// What the capture picture draws: its stretches of line ("x:y" points,
// " | " between stretches), the month being captured and the usual ("-").
QStringList historia(const HistoriaConteo *h)
{
    // Writes a series as text, so a failed comparison shows the points themselves: (8, 10) and (9,
    // 20) become "8:10 9:20".
    const auto puntos = [](const QXYSeries *s) {
        QStringList r;
        for (const QPointF &p : s->points())
            r << QStringLiteral("%1:%2").arg(p.x()).arg(p.y());
        return r.join(QLatin1Char(' '));
    };
    QStringList tramos;
    // Stretches without points are skipped, so the expected text does not depend on how many line
    // objects the picture keeps ready.
    for (const QLineSeries *t : h->Tramos)
        if (t->count() > 0)
            tramos << puntos(t);
    // The list has three fixed places: 0 the stretches, 1 the month being captured, 2 the usual.
    // Callers pick single ones with at(). The usual is a level line, so the height of its first
    // point is enough, and an empty line reads "-".
    return {tramos.join(QStringLiteral(" | ")), puntos(h->EsteMes),
            h->LineaHabitual->count() ? QString::number(h->LineaHabitual->at(0).y())
                                      : QStringLiteral("-")};
}

} // namespace

// Qt Test runs each private slot as a test, and a slot ending in _data supplies the rows for the
// one it is named after. Tests that need a database build their own BaseDePrueba, so none relies
// on rows left by another or on the order they run in.
class TstAvance : public QObject
{
    Q_OBJECT

private slots:
    // One count against its earlier months (1 = a month before); "-" is a
    // month with no row, "x" a count that is not a number.
    void regla_data()
    {
        QTest::addColumn<QString>("actual");
        QTest::addColumn<QStringList>("previos");
        QTest::addColumn<bool>("marcado");
        // The limit is five times the highest earlier month, 5 × 30 = 150, and only a count
        // strictly above it is flagged. These three rows pin 149, 150 and 151, so a change from
        // "greater" to "greater or equal" fails here.
        QTest::newRow("bajo el umbral") << "149" << QStringList{"30", "20", "10"} << false;
        QTest::newRow("en el umbral") << "150" << QStringList{"30", "20", "10"} << false;
        QTest::newRow("sobre el umbral") << "151" << QStringList{"30", "20", "10"} << true;
        // A 0 is a captured month but does not help establish what is usual. Only 30 and 10 are
        // left, fewer than the three nonzero months the rule asks for, so even 1000 passes.
        QTest::newRow("solo dos meses no cero")
            << "1000" << QStringList{"30", "0", "10", "0", "0"} << false;
        // The 10 sits in the twelfth place, the last one that counts. With 30 and 20 it makes the
        // three nonzero months, so 151 is flagged although nine months between have no row.
        QTest::newRow("tres meses, el más viejo el duodécimo")
            << "151" << QStringList{"30", "-", "-", "-", "-", "-", "-", "-", "-", "-", "20", "10"}
            << true;
        // The same values with the 10 one month further back: it falls out of the twelve months,
        // two nonzero months remain and the rule no longer applies.
        QTest::newRow("el decimotercero ya no cuenta")
            << "151"
            << QStringList{"30", "-", "-", "-", "-", "-", "-", "-", "-", "-", "20", "-", "10"}
            << false;
        // The "x" reads as NaN and is left out, so the two numbers beside it are one short of the
        // three needed.
        QTest::newRow("texto en la historia no cuenta")
            << "151" << QStringList{"30", "x", "10"} << false;
        // The second rule: a 0 is flagged when each of the six months just before has a nonzero
        // count. The rows below break the run in its three possible ways: a 0 inside it, a month
        // with no row, and only five months of history.
        QTest::newRow("cae a 0 tras seis meses sin 0")
            << "0" << QStringList{"5", "6", "7", "8", "9", "4"} << true;
        QTest::newRow("vacío es 0") << "" << QStringList{"5", "6", "7", "8", "9", "4"} << true;
        QTest::newRow("cae a 0, un 0 entre los seis")
            << "0" << QStringList{"5", "6", "0", "8", "9", "4"} << false;
        QTest::newRow("cae a 0, un mes sin fila")
            << "0" << QStringList{"5", "6", "-", "8", "9", "4"} << false;
        QTest::newRow("cae a 0 con cinco meses")
            << "0" << QStringList{"5", "6", "7", "8", "9"} << false;
        // A count that is not a number is neither high nor a drop to 0, so it gets no flag
        // although its history would allow one.
        QTest::newRow("texto no se juzga") << "abc" << QStringList{"30", "20", "10"} << false;
        QTest::newRow("decimal sobre el umbral")
            << "150.5" << QStringList{"30", "20", "10"} << true;
    }
    void regla()
    {
        QFETCH(QString, actual);
        QFETCH(QStringList, previos);
        QFETCH(bool, marcado);
        Habitual::Historia h;
        // A "-" leaves its place in the history as it was created, which means no row for that
        // month. That differs from a row holding 0. The bound keeps the thirteenth entry of the
        // data from being written past the twelve places.
        for (int k = 0; k < std::min<int>(previos.size(), Habitual::kMesesHistoria); ++k)
            if (previos.at(k) != QStringLiteral("-"))
                h[k] = uno(Habitual::valor(previos.at(k)));
        const auto m = Habitual::marcados(uno(Habitual::valor(actual)), h);
        // The result holds the positions of the flagged counts, and the one under test is at
        // position 0.
        QCOMPARE(m == std::vector<int>{0}, marcado);
        // Needed beside the line above: when no flag is expected, a result such as {1} would also
        // differ from {0} and pass there. Here it fails, because it is not empty.
        QCOMPARE(m.empty(), !marcado);
        // The tooltip gives a reason exactly when the count is flagged.
        const float x = Habitual::valor(actual);
        // The last argument is the unit's total for the month, built to match uno(): the count
        // plus its companion 1, or just 1 when the count is NaN. A count of 0 therefore has a
        // total of 1, which lets the drop to 0 be explained.
        QCOMPARE(!Habitual::motivo(h, 0, x, std::isnan(x) ? 1 : x + 1).isEmpty(), marcado);
    }

    // What the picture beside a capture draws for one count: the 12 months
    // before (gaps where there is no row), the month itself, and the line
    // of the usual when the rule applies.
    void serie_data()
    {
        QTest::addColumn<QStringList>("previos"); // 1 = a month before; "-" no row
        QTest::addColumn<QString>("actual");
        QTest::addColumn<QString>("valores");     // oldest first, "-" a gap
        QTest::addColumn<QString>("habitual");    // "-" when the rule does not apply
        // The data lists the nearest month first and the picture the oldest first. So 30, none,
        // 20, 10 turns into eight gaps, then 10, 20, a gap, 30, and the month itself, 151, in the
        // thirteenth place. The line stands at 5 × 30 = 150.
        QTest::newRow("tres meses, con huecos")
            << QStringList{"30", "-", "20", "10"} << "151"
            << "- - - - - - - - 10 20 - 30 151" << "150";
        QTest::newRow("dos meses distintos de 0: sin línea")
            << QStringList{"30", "0", "10"} << "7" << "- - - - - - - - - 10 0 30 7" << "-";
        QTest::newRow("sin historia") << QStringList{} << "5" << "- - - - - - - - - - - - 5"
                                      << "-";
        // Text in the history leaves a gap just like a missing row, yet the three 4s still give a
        // line at 5 × 4 = 20. The empty count of the month itself is drawn as 0, not as a gap.
        QTest::newRow("texto en la historia es un hueco")
            << QStringList{"x", "4", "4", "4"} << "" << "- - - - - - - - 4 4 4 - 0" << "20";
        QTest::newRow("doce meses")
            << QStringList{"1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12"} << "3"
            << "12 11 10 9 8 7 6 5 4 3 2 1 3" << "60";
    }
    void serie()
    {
        QFETCH(QStringList, previos);
        QFETCH(QString, actual);
        QFETCH(QString, valores);
        QFETCH(QString, habitual);
        Habitual::Historia h;
        // No bound is needed here because the rows above have at most twelve months. A longer row
        // would need the same limit that regla() applies.
        for (int k = 0; k < previos.size(); ++k)
            if (previos.at(k) != QStringLiteral("-"))
                h[k] = uno(Habitual::valor(previos.at(k)));
        // Index 0 again picks the count under test from uno(). The month's own value travels apart
        // from the history, so it can never raise its own limit.
        const Habitual::Serie s = Habitual::serie(h, 0, Habitual::valor(actual));
        QStringList v;
        // Gaps come as NaN, which compares unequal even to itself. Turning them into "-" makes the
        // whole series comparable as one text.
        for (float y : s.valores)
            v << (std::isnan(y) ? QStringLiteral("-") : QString::number(y));
        QCOMPARE(v.join(QLatin1Char(' ')), valores);
        QCOMPARE(s.hayHabitual() ? QString::number(s.habitual) : QStringLiteral("-"), habitual);
    }

    void textos_motivoYEtiqueta()
    {
        Habitual::Historia h;
        // Twelve months at 20 with a single peak of 83, five months before. The multiples below
        // are measured against that peak and not against the latest month or an average.
        for (int k = 0; k < 12; ++k)
            h[k] = uno(k == 4 ? 83 : 20);
        // 999 / 83 is 12.04 and reads as a plain 12, while the smaller multiple in the next check
        // keeps a decimal.
        QCOMPARE(Habitual::motivo(h, 0, 999, 1000),
                 QStringLiteral("12 veces el mayor de los 12 meses anteriores (83)"));
        // 416 / 83 is 5.01 and reads 5.1, not 5.0. Rounding up here keeps a flagged count from
        // being described as exactly five times the highest, which is the value that is still
        // accepted.
        QCOMPARE(Habitual::motivo(h, 0, 416, 417),
                 QStringLiteral("5.1 veces el mayor de los 12 meses anteriores (83)"));
        // 5 × 83 = 415 is the limit itself, so there is no reason to give and the text is empty.
        QCOMPARE(Habitual::motivo(h, 0, 415, 416), QString());
        QCOMPARE(Habitual::motivo(h, 0, 0, 1),
                 QStringLiteral("0 después de 12 meses distintos de 0"));
        // Emptying the seventh month back leaves an unbroken run of six, just enough for the rule.
        // The text therefore says 6: it counts the run back from the latest month, not all the
        // nonzero months, which would be 11.
        h[6] = {};
        QCOMPARE(Habitual::motivo(h, 0, 0, 1),
                 QStringLiteral("0 después de 6 meses distintos de 0"));
        QCOMPARE(Habitual::motivo(h, 0, 0, 0), QString()); // a month of 0s drops nothing

        // The label names at most three variables and counts the others: five flagged ones give
        // three names and "y 2 más". One flagged count takes the singular, and none gives an empty
        // text, which is how the windows show that nothing is flagged.
        QCOMPARE(Habitual::textoMarcados({}), QString());
        QCOMPARE(Habitual::textoMarcados({"VBC01"}),
                 QStringLiteral("1 valor fuera de lo habitual: VBC01"));
        QCOMPARE(Habitual::textoMarcados({"VBC01", "VHB02", "VTD05"}),
                 QStringLiteral("3 valores fuera de lo habitual: VBC01, VHB02, VTD05"));
        QCOMPARE(Habitual::textoMarcados({"VBC01", "VHB02", "VTD05", "BIO50", "VAC06"}),
                 QStringLiteral("5 valores fuera de lo habitual: VBC01, VHB02, VTD05 y 2 más"));
    }

    // A unit whose whole month is 0 is not "dropping" a count: nothing is flagged.
    void regla_totalCeroNoMarca()
    {
        Habitual::Historia h;
        // Six months of 5 in the first count, enough for a drop to 0 to be flagged, and 0 in the
        // second, which thus has no nonzero history.
        for (int k = 0; k < 6; ++k)
            h[k] = Habitual::Conteos{5, 0};
        QVERIFY(Habitual::marcados({0, 0}, h).empty());
        // Now the month has a total of 2, so the first count really dropped and is flagged. The
        // second, 2 after six 0s, is not, because it lacks three nonzero months to compare with.
        QCOMPARE(Habitual::marcados({0, 2}, h), std::vector<int>{0});
    }

    // The list reads counts from the fetched bytes, the capture window from
    // its texts: both must give the same number.
    void valor_bytesComoTexto_data()
    {
        QTest::addColumn<QString>("texto");
        // The forms where reading bytes and reading characters could part: blanks of several
        // kinds, a no-break space that takes two bytes in UTF-8, a digit of another script, a
        // superscript, two points, a sign and an exponent. The row names are percent-encoded so
        // that these characters stay readable in the test's output.
        for (const char16_t *t : {u"", u"  ", u"0", u" 12 ", u"\t7\r\n", u"1.5", u"1.", u".5",
                                  u"1.2.3", u"-3", u"1e3", u"abc", u"\u00A012\u00A0",
                                  u"\u0663", u"12\u00B2", u"007"})
            QTest::newRow(QStringView(t).toUtf8().toPercentEncoding().constData())
                << QStringView(t).toString();
    }
    void valor_bytesComoTexto()
    {
        QFETCH(QString, texto);
        const float a = Habitual::valor(QStringView(texto));
        const float b = Habitual::valor(QByteArrayView(texto.toUtf8()));
        // NaN is unequal to itself, so a plain comparison would fail for texts that both readers
        // rightly refuse. Both must be NaN, or both the same number.
        QVERIFY2(std::isnan(a) ? std::isnan(b) : a == b, qPrintable(QString::number(b)));
    }

    // The core of the report without a window: which units are listed, how they are counted, what
    // the filters leave, and the months of the year so far.
    void lista_porcentajesYFaltantes()
    {
        BaseDePrueba base;
        cargaAvance(base);
        const AvanceCaptura::Resultado r = calcula(base, "03", true);
        QCOMPARE(clues(r.unidades),
                 (QStringList{"GRIMB000130", "GRSSA000110", "GRSSA000120", "GRSSA000140"}));
        QCOMPARE(clues(r.cerradas), QStringList{"GRSSA000190"});
        QVERIFY(r.cerradas.first().cerrada);
        // The closed unit has a routine row but counts neither above nor below: the 2 are
        // GRSSA000110 and GRSSA000120, and the 4 are the operating units alone. Counting it would
        // give 3 of 5.
        QCOMPARE(AvanceCaptura::resumenes(r, AvanceCaptura::Tipo::Ambos),
                 (QStringList{"Biológicos: 2 de 4 unidades capturadas (50 %)",
                              "Influenza: 1 de 4 unidades capturadas (25 %)"}));
        const AvanceCaptura::Renglon &u = r.unidades.at(1);
        // The sum of the row's counts, 151 + 4. Index 1 is GRSSA000110, as the order checked above
        // guarantees.
        QCOMPARE(u.dosis, 155.0);
        QCOMPARE(u.marcadosBiologicos, 1);
        // The fixture names no modification time, so this expects the one its rows are stored with
        // by default. The workbook and command tests depend on the same moment.
        QCOMPARE(u.fecmodBiologicos, QDateTime(QDate(2024, 4, 2), QTime(9, 15)));
        // With both types a unit stays in the list when either one is missing. GRSSA000120 has its
        // routine row but no influenza, so it is here and drops out of the next check, which looks
        // at routine vaccines alone.
        QCOMPARE(clues(AvanceCaptura::filtra(r.unidades, AvanceCaptura::Tipo::Ambos, true)),
                 (QStringList{"GRIMB000130", "GRSSA000120", "GRSSA000140"}));
        QCOMPARE(clues(AvanceCaptura::filtra(r.unidades, AvanceCaptura::Tipo::Biologicos, true)),
                 (QStringList{"GRIMB000130", "GRSSA000140"}));
        QCOMPARE(AvanceCaptura::resumen(1, 3),
                 QStringLiteral("1 de 3 unidades capturadas (33.3 %)"));
        // The year up to March, from the same read: GRSSA000110 has January
        // and February too; influenza only in March.
        QStringList anio;
        // Puts each month in one text, month, routine units and influenza units, with "fuera"
        // added only when the month is out of the season.
        for (const AvanceCaptura::MesDelAnio &m : r.anio)
            anio << QStringLiteral("%1: %2 %3%4")
                        .arg(m.mes)
                        .arg(m.biologicos)
                        .arg(m.influenza)
                        .arg(m.temporada ? QString() : QStringLiteral(" fuera"));
        // The closed unit's row is left out here as well: March has 2 routine units, not 3. The
        // three months are all in the season, so none carries "fuera".
        QCOMPARE(anio, (QStringList{"1: 1 0", "2: 1 0", "3: 2 1"}));
        QCOMPARE(AvanceCaptura::porcentaje(2, 4), 50.0);
        // With no units there is nothing to divide by, and the answer is a plain 0 instead of NaN,
        // also in the text of the next line.
        QCOMPARE(AvanceCaptura::porcentaje(0, 0), 0.0);
        QCOMPARE(AvanceCaptura::resumen(0, 0), QStringLiteral("0 de 0 unidades capturadas (0 %)"));

        // April is out of the season: influenza is never missing then.
        const AvanceCaptura::Resultado abril = calcula(base, "04", false);
        QCOMPARE(abril.unidades.at(0).influenza, AvanceCaptura::Estado::NoAplica);
        QCOMPARE(AvanceCaptura::resumenes(abril, AvanceCaptura::Tipo::Influenza),
                 QStringList{"Influenza: no aplica, el mes está fuera de la temporada"});
        QVERIFY(
            AvanceCaptura::filtra(abril.unidades, AvanceCaptura::Tipo::Influenza, true).isEmpty());
        // Only GRSSA000140 has an April row. It was stored without a single count and still makes
        // the unit captured: the row decides, not what is in it. Influenza does not apply, so its
        // absence keeps nobody in this list.
        QCOMPARE(clues(AvanceCaptura::filtra(abril.unidades, AvanceCaptura::Tipo::Ambos, true)),
                 (QStringList{"GRIMB000130", "GRSSA000110", "GRSSA000120"}));
    }

    // The list takes a month's rows as the SINBA file takes them: MES and
    // ANNIO read as numbers. Each stored form of the key, alone in the
    // table, against the numeric comparison itself.
    void lista_clavesDeMesComoNumeros_data()
    {
        QTest::addColumn<QString>("mes");
        QTest::addColumn<QString>("anio");
        QTest::addColumn<bool>("delMes");
        // The month may be stored with or without its leading zero, and with a blank on either
        // side, and is still month 3. A tab is not a blank here, and month 13, month 00, an empty
        // month and text are not March. A year of two digits is not completed to 2024.
        QTest::newRow("03") << "03" << "2024" << true;
        QTest::newRow("3") << "3" << "2024" << true;
        QTest::newRow("blanco 3") << " 3" << "2024" << true;
        QTest::newRow("3 blanco") << "3 " << "2024" << true;
        QTest::newRow("3 tabulador") << "3\t" << "2024" << false;
        QTest::newRow("13 del año anterior") << "13" << "2023" << false;
        QTest::newRow("00") << "00" << "2024" << false;
        QTest::newRow("vacío") << "" << "2024" << false;
        QTest::newRow("x3") << "x3" << "2024" << false;
        QTest::newRow("año 24") << "03" << "24" << false;
        QTest::newRow("otro año") << "03" << "2023" << false;
    }
    void lista_clavesDeMesComoNumeros()
    {
        QFETCH(QString, mes);
        QFETCH(QString, anio);
        QFETCH(bool, delMes);
        BaseDePrueba base;
        insertaFila(base, kBio, QStringLiteral("GRSSA000140"), QStringLiteral("01"), mes, anio);
        // Asks the database for the same month with the numeric comparison written out. The
        // expected value is checked against this first, so when the list's check fails, the
        // disagreement lies in the report and not in the table of cases.
        const int numerica = Sql::cuentaFilas(
            base.db(), QStringLiteral("FROM TBL_BIOLOGICOS WHERE %1 = 3 AND %2 = 2024")
                           .arg(Sql::comoNumero(QStringLiteral("MES")),
                                Sql::comoNumero(QStringLiteral("ANNIO"))));
        QCOMPARE(numerica, delMes ? 1 : 0);
        const AvanceCaptura::Resultado r = calcula(base, "03", true);
        // The units come sorted by CLUES, so GRSSA000140 is the fourth. Checking it first makes
        // sure that the state read on the next line belongs to the unit that has the row.
        QCOMPARE(r.unidades.at(3).clues, QStringLiteral("GRSSA000140"));
        QCOMPARE(r.unidades.at(3).biologicos == AvanceCaptura::Estado::Capturado, delMes);
    }

    // A year the column can't hold (typed on the command line) finds no
    // rows rather than failing.
    void lista_anioQueNoCabe()
    {
        BaseDePrueba base;
        cargaAvance(base);
        // Too many digits, a negative year, the largest 32-bit integer, which any addition would
        // overflow, and zero. Each one must pass through the report without an error.
        for (const char *anio : {"12345", "-1", "2147483647", "0"}) {
            AvanceCaptura::Opciones o;
            o.claveJurisdiccion = QStringLiteral("01");
            o.claveMes = QStringLiteral("03");
            o.anio = QString::fromLatin1(anio);
            const AvanceCaptura::Resultado r = AvanceCaptura::calcula(base.db(), o);
            // The catalogue is still listed in full, with every unit missing. Closed units appear
            // only when they have rows in the month, so that list is empty.
            QCOMPARE(r.unidades.size(), 4);
            QCOMPARE(r.capturadasBiologicos(), 0);
            QVERIFY(r.cerradas.isEmpty());
        }
    }

    // The units are read in two halves of the catalogue (the second on an
    // attachment of its own); a CLUES stored with a leading blank sorts
    // into the other half than its history and is still one unit. When the
    // second attachment can't be opened, the first reads both halves.
    void lista_mitadesYSegundaConexionFallida()
    {
        BaseDePrueba base;
        cargaAvance(base);
        // Not in the catalogue, after GRSSA000120 (where the halves part);
        // with the blank, before it.
        const QString cl = QStringLiteral("GRSSA0009");
        // Three earlier months under the clean key, so that 30 is the highest and 150 the limit
        // for March.
        insertaFila(base, kBio, cl, "01", "12", "2023", "VBC01", "'10'");
        insertaFila(base, kBio, cl, "01", "01", "2024", "VBC01", "'20'");
        insertaFila(base, kBio, cl, "01", "02", "2024", "VBC01", "'30'");
        // The leading blank puts this key before every letter, while its history sorts after
        // GRSSA000120, since 9 follows 1. March and its history are thus read by different halves,
        // and 151 is flagged only if both end up in one unit.
        insertaFila(base, kBio, QStringLiteral(" ") + cl, "01", "03", "2024", "VBC01", "'151'");
        const AvanceCaptura::Resultado r = calcula(base, "03", true);
        // The whole report as text, including the closed units, so the two runs can be compared at
        // once and not field by field.
        const auto resumen = [](const AvanceCaptura::Resultado &x) {
            return AvanceCaptura::tablaTexto(x, AvanceCaptura::Tipo::Ambos, false, true);
        };
        // A CLUES outside the catalogue joins the closed units because it has rows in the month.
        // It is shown without its blank and only once.
        QCOMPARE(clues(r.cerradas), (QStringList{"GRSSA000190", "GRSSA0009"}));
        const AvanceCaptura::Renglon &u = r.cerradas.at(1);
        QVERIFY(!u.enCatalogo);
        QCOMPARE(u.biologicos, AvanceCaptura::Estado::Capturado);
        QCOMPARE(u.marcadosBiologicos, 1);
        QCOMPARE(r.unidades.at(1).marcadosBiologicos, 1); // GRSSA000110, the other half

        // A QSqlDatabase is a handle to a shared connection, so changing the name here reaches the
        // one the report uses. The new name only matters when something opens it: the connection
        // already open keeps reading, while a copy made from it fails.
        QSqlDatabase db = base.db();
        const QString ruta = db.databaseName();
        db.setDatabaseName(base.carpeta() + QStringLiteral("no-existe.fdb"));
        QVERIFY(!TDMcx::abreCopia(db.connectionName(), QStringLiteral("copia")).isOpen());
        // The failed attempt still registered a connection under this name. It is removed so that
        // the count at the end shows only what the report itself leaves behind.
        QSqlDatabase::removeDatabase(QStringLiteral("copia"));
        const AvanceCaptura::Resultado sola = calcula(base, "03", true);
        // Put back before the comparisons, because a failed QCOMPARE leaves the test at once and
        // would skip it.
        db.setDatabaseName(ruta);
        QCOMPARE(resumen(sola), resumen(r));
        // Only the main connection may remain: the report has to remove its own copy both when it
        // opened and when it could not be opened.
        QCOMPARE(QSqlDatabase::connectionNames().size(), 1);
    }

    // The pictures follow "Consultar": one bar per type (influenza only in
    // the season) and the percentage of each month of the year so far.
    void ventana_graficas_data()
    {
        QTest::addColumn<QString>("mes");
        QTest::addColumn<QStringList>("tipos");
        QTest::addColumn<QList<qreal>>("capturadas");
        QTest::addColumn<QList<qreal>>("faltan");
        QTest::addColumn<QString>("biologicos"); // "mes:porcentaje"
        QTest::addColumn<QStringList>("influenza"); // one text per piece of line
        // Of four units, 2 have the routine row and 1 influenza, so 2 and 3 are missing. The line
        // goes 1 of 4, 1 of 4, 2 of 4: 25, 25 and 50 %. Influenza has 0 in January and February
        // because those months are in the season and simply have no rows.
        QTest::newRow("marzo") << "MARZO" << QStringList{"Biológicos", "Influenza"}
                               << QList<qreal>{2, 1} << QList<qreal>{2, 3}
                               << "1:25 2:25 3:50" << QStringList{"1:0 2:0 3:25"};
        // April keeps its routine point, 1 of 4 or 25 %, but the influenza line ends in March. A
        // month out of the season is left out of the line, not drawn as 0.
        QTest::newRow("abril, fuera de la temporada")
            << "ABRIL" << QStringList{"Biológicos"} << QList<qreal>{1} << QList<qreal>{3}
            << "1:25 2:25 3:50 4:25" << QStringList{"1:0 2:0 3:25"};
    }
    void ventana_graficas()
    {
        QFETCH(QString, mes);
        QFETCH(QStringList, tipos);
        QFETCH(QList<qreal>, capturadas);
        QFETCH(QList<qreal>, faltan);
        QFETCH(QString, biologicos);
        QFETCH(QStringList, influenza);
        BaseDePrueba base;
        cargaAvance(base);
        MensajesGuion guion;
        TFrmAvanceCaptura v(modulosDePrueba());
        // The window has not been shown yet, so isVisible() would be false for everything.
        // isVisibleTo() tells whether the pictures would appear with the window, which must not
        // happen before the first query.
        QVERIFY(!v.Graficas->isVisibleTo(&v));
        QVERIFY(elige(v.CbBJuris, "TIERRA CALIENTE"));
        QVERIFY(elige(v.CmbMes, mes));
        v.BtnConsultar->click();
        GraficasAvance *g = v.Graficas;
        QVERIFY(g->isVisibleTo(&v));
        QCOMPARE(g->EjeTipos->categories(), tipos);
        // Reads a bar set as a list in the order of the categories, so the first number belongs to
        // "Biológicos" and the second, if there is one, to "Influenza".
        const auto valores = [](QBarSet *s) {
            QList<qreal> r;
            for (int i = 0; i < s->count(); ++i)
                r << s->at(i);
            return r;
        };
        QCOMPARE(valores(g->Capturadas), capturadas);
        QCOMPARE(valores(g->Faltan), faltan);
        const auto puntos = [](const QLineSeries *l) {
            QStringList r;
            for (const QPointF &p : l->points())
                r << QStringLiteral("%1:%2").arg(p.x()).arg(p.y());
            return r.join(QLatin1Char(' '));
        };
        QCOMPARE(puntos(g->LineaBiologicos), biologicos);
        QStringList tramos;
        for (const QLineSeries *l : g->LineasInfluenza)
            tramos << puntos(l);
        QCOMPARE(tramos, influenza);
        // A saved picture says whose month it shows.
        for (TGrafica *grafica : {g->GrfMes, g->GrfAnio})
            for (const QString &parte : {QStringLiteral("TIERRA CALIENTE"), mes, QStringLiteral("2024")})
                QVERIFY2(grafica->chart()->title().contains(parte),
                         qPrintable(grafica->chart()->title()));
        // This also shows the window, and the isVisible() checks that follow rely on it: in a
        // hidden window they would be false whatever the state of the widgets.
        QCOMPARE(recortadosAlMostrar(&v, "avance-" + mes.toLower()), QString());
        // Every column in view at its size: nothing to scroll sideways to.
        QVERIFY(!v.TblUnidades->horizontalScrollBar()->isVisible());

        // Only routine vaccines: one bar, one line.
        v.CbBTipo->setCurrentIndex(1);
        // Changing the type redraws the pictures from the last query, without pressing "Consultar"
        // again.
        QCOMPARE(g->EjeTipos->categories(), QStringList{"Biológicos"});
        QVERIFY(g->LineasInfluenza.isEmpty());
        QVERIFY(g->LineaBiologicos->isVisible());
    }

    // A value axis counts in whole, round steps, from 0 to a round top.
    void ejeRedondo_data()
    {
        QTest::addColumn<double>("maximo");
        QTest::addColumn<QList<int>>("marcas");
        // No units still gives an axis from 0 to 1, so the range never has zero length.
        QTest::newRow("ninguna unidad") << 0.0 << QList<int>{0, 1};
        QTest::newRow("4") << 4.0 << QList<int>{0, 1, 2, 3, 4};
        // Steps of 1 would crowd the axis and 7 is no multiple of 2, so the top goes up to 8. A
        // maximum that already falls on a step, such as 50, is itself the top and gets no extra
        // step.
        QTest::newRow("7") << 7.0 << QList<int>{0, 2, 4, 6, 8};
        QTest::newRow("26") << 26.0 << QList<int>{0, 10, 20, 30};
        QTest::newRow("43") << 43.0 << QList<int>{0, 10, 20, 30, 40, 50};
        QTest::newRow("50") << 50.0 << QList<int>{0, 10, 20, 30, 40, 50};
        QTest::newRow("120") << 120.0 << QList<int>{0, 50, 100, 150};
        QTest::newRow("475") << 475.0 << QList<int>{0, 100, 200, 300, 400, 500};
    }
    void ejeRedondo()
    {
        QFETCH(double, maximo);
        QFETCH(QList<int>, marcas);
        QValueAxis eje;
        ponEjeRedondo(&eje, maximo);
        QList<int> vistas;
        // Both ends carry a tick, so there is one step less than ticks: 0 to 8 with five ticks
        // gives steps of 2. The smallest case has two ticks, which keeps the divisor above 0.
        const double paso = (eje.max() - eje.min()) / (eje.tickCount() - 1);
        for (int i = 0; i < eje.tickCount(); ++i)
            vistas << int(std::lround(eje.min() + i * paso));
        QCOMPARE(vistas, marcas);
        QCOMPARE(eje.minorTickCount(), 0);
    }

    // The closed units take only the rows they need, and the list the rest;
    // the divider the clerk moves is remembered in virko.ini.
    void ventana_cerradasSoloLoQueNecesitan()
    {
        BaseDePrueba base;
        cargaAvance(base);
        MensajesGuion guion;
        // Declared outside the block because it must outlive the first window and be compared with
        // the stored value and with the second window.
        int altoMovido = 0;
        {
            TFrmAvanceCaptura v(modulosDePrueba());
            // Both windows get the same size. The divider's place is kept as a height in pixels,
            // and it can only be compared between windows that have the same room to share.
            v.resize(1340, 700);
            v.show();
            QVERIFY(QTest::qWaitForWindowExposed(&v));
            QVERIFY(elige(v.CbBJuris, "TIERRA CALIENTE"));
            QVERIFY(elige(v.CmbMes, "MARZO"));
            v.BtnConsultar->click();
            // Lets the pending layout and resize events run, so the heights measured below are the
            // final ones.
            QCoreApplication::processEvents();
            QVERIFY(v.PnlCerradas->isVisible());
            QCOMPARE(v.TblCerradas->model()->rowCount(), 1);
            // Its one row in view, nothing to scroll, and no room wasted.
            QVERIFY(!v.TblCerradas->verticalScrollBar()->isVisible());
            // The height of a row is the unit of measure: the visible area must hold the single
            // closed unit but less than two rows, whatever the font or style.
            const int fila = v.TblCerradas->verticalHeader()->defaultSectionSize();
            QVERIFY(v.TblCerradas->viewport()->height() >= fila);
            QVERIFY2(v.TblCerradas->viewport()->height() < 2 * fila,
                     qPrintable(QString::number(v.TblCerradas->viewport()->height())));
            QVERIFY(v.TblUnidades->height() > 3 * v.PnlCerradas->height());
            guardaCaptura(&v, QStringLiteral("avance-cerradas"));

            // The clerk drags the divider 20 pixels down.
            QSplitterHandle *asa = v.DivCerradas->handle(1);
            // Handle 1 is the one between the list and the closed units. QSplitter also has a
            // handle 0, but it lies before the first widget and is always hidden.
            const QPoint centro = asa->rect().center();
            QTest::mousePress(asa, Qt::LeftButton, {}, centro);
            QTest::mouseMove(asa, centro + QPoint(0, 10));
            QTest::mouseMove(asa, centro + QPoint(0, 20));
            QTest::mouseRelease(asa, Qt::LeftButton, {}, centro + QPoint(0, 20));
            // The height reached is read back instead of being computed from the 20 pixels, since
            // the splitter may limit the move to the minimum sizes of its parts.
            altoMovido = v.DivCerradas->sizes().value(1);
            QVERIFY2(altoMovido < v.PnlCerradas->sizeHint().height() + 60 && altoMovido > 0,
                     qPrintable(QString::number(altoMovido)));
        }
        // Read after the block has destroyed the first window, so what is compared is what was
        // stored and not something the window still holds.
        QCOMPARE(Configuracion::recuerdoVentana(QStringLiteral("DivisionAvance")).toInt(),
                 altoMovido);
        TFrmAvanceCaptura otra(modulosDePrueba());
        otra.resize(1340, 700);
        otra.show();
        QVERIFY(QTest::qWaitForWindowExposed(&otra));
        QVERIFY(elige(otra.CbBJuris, "TIERRA CALIENTE"));
        QVERIFY(elige(otra.CmbMes, "MARZO"));
        otra.BtnConsultar->click();
        QCoreApplication::processEvents();
        // The remembered height wins over fitting the panel to its rows, which is what the first
        // window did before the divider was moved.
        QCOMPARE(otra.DivCerradas->sizes().value(1), altoMovido);
        QCOMPARE(guion.verifica(), QString());
    }

    // "Guardar imagen…" of a chart's context menu writes a PNG, asks before
    // replacing one and never replaces what is not a file.
    void ventana_guardarImagen()
    {
        BaseDePrueba base;
        cargaAvance(base);
        MensajesGuion guion;
        TFrmAvanceCaptura v(modulosDePrueba());
        QVERIFY(elige(v.CbBJuris, "TIERRA CALIENTE"));
        QVERIFY(elige(v.CmbMes, "MARZO"));
        v.BtnConsultar->click();
        TGrafica *g = v.Graficas->GrfAnio;
        // With this policy Qt builds the context menu from the widget's own actions, so checking
        // the list of actions checks the whole menu without opening it.
        QCOMPARE(g->contextMenuPolicy(), Qt::ActionsContextMenu);
        QCOMPARE(g->actions(), QList<QAction *>{g->AccGuardarImagen});
        QCOMPARE(g->AccGuardarImagen->text(), QStringLiteral("Guardar imagen…"));

        // The folder already ends in its separator, so names are appended directly, here and in
        // the other tests.
        const QString ruta = base.carpeta() + QStringLiteral("avance");
        guion.respondeArchivo(ruta); // ".png" is added
        g->AccGuardarImagen->trigger();
        QFile f(ruta + QStringLiteral(".png"));
        QVERIFY(f.open(QIODevice::ReadOnly));
        // The eight bytes every PNG file begins with. They show that the content is a PNG and not
        // just the name, and loading it as an image then shows that it is complete enough to
        // decode.
        QVERIFY(f.read(8) == QByteArray("\x89PNG\r\n\x1a\n"));
        // Closed before the next save to the same name, since some systems do not let an open file
        // be replaced.
        f.close();
        QVERIFY(!QImage(f.fileName()).isNull());

        guion.respondeArchivo(f.fileName());
        guion.responde(false); // do not replace
        g->AccGuardarImagen->trigger();
        QCOMPARE(guion.ultimo(), QStringLiteral("El archivo \"%1\" ya existe.\n¿Desea "
                                                "reemplazarlo?")
                                     .arg(QDir::toNativeSeparators(f.fileName())));

        // What is not a regular file is never replaced.
        QVERIFY(QDir(base.carpeta()).mkdir("carpeta.png"));
        // The chosen name is a folder that already ends in ".png". No answer to a replace question
        // is queued, because the save has to stop with its own message before asking.
        guion.respondeArchivo(base.carpeta() + "carpeta.png");
        g->AccGuardarImagen->trigger();
        QVERIFY2(guion.ultimo().contains(QStringLiteral("carpeta")), qPrintable(guion.ultimo()));
        QVERIFY(QFileInfo(base.carpeta() + "carpeta.png").isDir());
    }

    // Follows one query through everything the user can do with the list: sort, filter and export.
    // The steps build on each other, since the workbook must show the sorting and the filter left
    // by the earlier ones.
    void ventana_listaOrdenFiltroYLibro()
    {
        BaseDePrueba base;
        cargaAvance(base);
        MensajesGuion guion;
        TFrmAvanceCaptura v(modulosDePrueba());
        QCOMPARE(v.CbBAnio->currentText(), "2024"); // the installation's first year
        QVERIFY(elige(v.CbBJuris, "TIERRA CALIENTE"));
        QVERIFY(elige(v.CmbMes, "MARZO"));
        v.BtnConsultar->click();
        QCOMPARE(v.LblAvanceBiologicos->text(),
                 QStringLiteral("Biológicos: 2 de 4 unidades capturadas (50 %)"));
        QCOMPARE(v.LblAvanceInfluenza->text(),
                 QStringLiteral("Influenza: 1 de 4 unidades capturadas (25 %)"));
        // Taken once and used to the end, so sorting, changing the type and filtering must all
        // work on this same model. If the window replaced it, the pointer would no longer show
        // what is on screen.
        QAbstractItemModel *m = v.TblUnidades->model();
        QCOMPARE(m->rowCount(), 4);
        QCOMPARE(v.TblCerradas->model()->rowCount(), 1);
        QCOMPARE(v.TblCerradas->model()->index(0, 0).data().toString(), "GRSSA000190");
        QCOMPARE(recortadosAlMostrar(&v, "avance"), QString());
        QVERIFY(v.TblCerradas->isVisible());

        // Doses sort by value, missing units last when descending.
        v.TblUnidades->sortByColumn(5, Qt::DescendingOrder);
        // Column 5 holds the doses, 155 and 7. Sorted as text, "7" would come first in descending
        // order, so this order proves that they are compared as numbers.
        QCOMPARE(m->index(0, 0).data().toString(), "GRSSA000110");
        QCOMPARE(m->index(0, 5).data().toString(), "155");
        QCOMPARE(m->index(0, 8).data().toString(), "1");
        QCOMPARE(m->index(1, 0).data().toString(), "GRSSA000120");

        // Index 1 is routine vaccines and 0 both types. The list changes at once each time: two
        // units lack the routine row, and GRSSA000120 comes back as a third because it lacks
        // influenza.
        v.CbBTipo->setCurrentIndex(1); // routine vaccines
        v.ChkFaltantes->setChecked(true);
        QCOMPARE(m->rowCount(), 2);
        QVERIFY(!v.LblAvanceInfluenza->isVisible());
        v.CbBTipo->setCurrentIndex(0);
        QCOMPARE(m->rowCount(), 3);

        // The workbook: a heading, then the list as shown (filtered and
        // sorted); where it went is said when no program opens it.
        Reloj::fija([] { return QDateTime(QDate(2024, 4, 5), QTime(10, 20)); });
        const QString ruta = base.carpeta() + QStringLiteral("avance.xls");
        guion.respondeArchivo(ruta);
        // Makes the scripted attempt to open the file fail. The save itself succeeds, and the user
        // has to be told where the workbook is.
        guion.abreArchivoResultado = false;
        v.BtnExportar->click();
        // The fixed clock is only needed while exporting, for the time in the heading. It is
        // released before any check, so a failure can't leave later tests with a stopped clock.
        Reloj::fija({});
        QCOMPARE(guion.ultimo(), QStringLiteral("El libro se guardó en \"%1\".\nNo hay un programa "
                                                "que lo abra en este equipo.")
                                     .arg(QDir::toNativeSeparators(ruta)));
        const QJsonArray libro = leeLibro(ruta);
        QCOMPARE(libro.size(), 1);
        // Row 0 is the heading and row 1 the column titles, so the three units of the filtered
        // list are in rows 2 to 4.
        const QJsonArray filas = libro.at(0).toObject().value("filas").toArray();
        QCOMPARE(filas.at(0).toArray().at(0).toString(),
                 "Avance de Captura - Jurisdicción: TIERRA CALIENTE - Mes: MARZO - Año: 2024 - "
                 "Elaborado el 05/04/2024 10:20");
        QCOMPARE(filas.at(1).toArray().at(0).toString(), "CLUES");
        QStringList exportadas, mostradas;
        for (int f = 0; f < 3; ++f) {
            exportadas << filas.at(2 + f).toArray().at(0).toString();
            mostradas << m->index(f, 0).data().toString();
        }
        // The descending sort by doses is still in force: GRSSA000120 with its 7 comes first, then
        // the two units without a routine row. The order is given in full so that it can't pass by
        // the export and the screen being wrong in the same way.
        QCOMPARE(exportadas, (QStringList{"GRSSA000120", "GRIMB000130", "GRSSA000140"}));
        QCOMPARE(exportadas, mostradas);
        QCOMPARE(filas.at(4).toArray().at(3).toString(), "Falta");
        // Row 5 separates the list from the closed units. Row 6 is their title and row 7 the only
        // closed unit, whose 2 doses must be stored as a number and not as text.
        QCOMPARE(filas.at(6).toArray().at(0).toString(), AvanceCaptura::tituloCerradas());
        QCOMPARE(filas.at(7).toArray().at(5).toDouble(), 2.0); // its doses, a number
        QCOMPARE(filas.last().toArray().at(0).toString(),
                 "Influenza: 1 de 4 unidades capturadas (25 %)");

        // As .xlsx, the same cells, the heading and titles frozen above them.
        Reloj::fija([] { return QDateTime(QDate(2024, 4, 5), QTime(10, 20)); });
        // The extension of the chosen name decides the format, so the same button now writes the
        // newer kind of workbook.
        const QString rutaXlsx = base.carpeta() + QStringLiteral("avance.xlsx");
        guion.respondeArchivo(rutaXlsx);
        v.BtnExportar->click();
        Reloj::fija({});
        QString quejas;
        const QJsonArray xlsx = leeLibroXlsx(rutaXlsx, &quejas);
        QCOMPARE(quejas, QString());
        QCOMPARE(xlsx.size(), 1);
        QCOMPARE(xlsx[0]["nombre"].toString(), "Avance");
        // The first cell below the frozen part: rows 1 and 2, the heading and the titles, stay in
        // view while the list scrolls.
        QCOMPARE(xlsx[0]["congelada"].toString(), "A3");
        QCOMPARE(xlsx[0]["filas"].toArray(), filas);
        QCOMPARE(guion.verifica(), QString());
    }

    // The double click opens the capture window of the column's type on that
    // unit-month, loaded after the window's own question; the flagged count
    // is tinted there.
    void dobleClic_abreCapturaCargada_data()
    {
        // Column 0 leads to the routine window and column 6, the influenza state, to the other
        // one. The name of the window that opened is recorded as text so that it can be compared
        // with this.
        QTest::addColumn<int>("columna");
        QTest::addColumn<QString>("ventana");
        QTest::newRow("biológicos") << 0 << "TFrmCapturaBiologico";
        QTest::newRow("influenza") << 6 << "TFrmInfluenza";
    }
    void dobleClic_abreCapturaCargada()
    {
        QFETCH(int, columna);
        QFETCH(QString, ventana);
        BaseDePrueba base;
        cargaAvance(base);
        MensajesGuion guion;
        // Queued before the double click, because the capture window asks while it loads, inside a
        // call that does not return to the test until the window is closed.
        guion.responde(true); // "El registro existe, desea realizar alguna modificación?"
        TFrmAvanceCaptura v(modulosDePrueba());
        QVERIFY(elige(v.CbBJuris, "TIERRA CALIENTE"));
        QVERIFY(elige(v.CmbMes, "MARZO"));
        QVERIFY(elige(v.CbBAnio, "2024"));
        v.BtnConsultar->click();
        QCOMPARE(v.renglon(1)->clues, "GRSSA000110");

        // Filled in by the timer while the capture window is open and checked afterwards. They
        // start empty, so a window that never opened or never loaded makes the first comparison
        // fail.
        QString abierta, seleccion, modo, conteo, marca;
        bool tenida = false;
        QTimer vigia;
        vigia.setInterval(10);
        // The double click runs a modal window and blocks this function, so the only way to look
        // inside is a timer served by that window's event loop. It waits for the mode "Modificar",
        // which tells that the stored row has been loaded, and ignores the earlier moments.
        connect(&vigia, &QTimer::timeout, [&] {
            QWidget *w = QApplication::activeModalWidget();
            if (auto *b = qobject_cast<TFrmCapturaBiologico *>(w); b && b->modo() == "Modificar") {
                abierta = "TFrmCapturaBiologico";
                seleccion =
                    QStringList{b->CbBnumJuris->currentText(), b->CmbCLUES->currentText(),
                                b->CbBmeses->currentText(), b->CbBanniocaptura->currentText()}
                        .join('|');
                modo = b->modo();
                conteo = b->conteo(1) + "," + b->conteo(2);
                marca = b->LblFueraDeLoHabitual->text();
                // VBC01 must carry the tint and VBC02 the default brush, which shows that only the
                // flagged count is coloured and not the whole column.
                tenida = b->celda(1)->background().color() == QColor(255, 214, 140) &&
                         b->celda(2)->background() == QBrush();
                // Closing the window ends its modal loop, and the double click below then returns
                // to the test.
                b->close();
            } else if (auto *i = qobject_cast<TFrmInfluenza *>(w); i && i->modo() == "Modificar") {
                abierta = "TFrmInfluenza";
                seleccion =
                    QStringList{i->CbBnumJuris->currentText(), i->CmbCLUES->currentText(),
                                i->CbBmeses->currentText(), i->CbBanniocaptura->currentText()}
                        .join('|');
                modo = i->modo();
                conteo = i->campo("BIE01")->text();
                i->close();
            }
        });
        vigia.start();
        QTimer salvavidas; // a window that never loads is closed, and the test fails
        salvavidas.setSingleShot(true);
        connect(&salvavidas, &QTimer::timeout, [] {
            if (QWidget *w = QApplication::activeModalWidget())
                w->close();
        });
        salvavidas.start(20000);
        // Returns only when the capture window has closed, so both timers have to be running
        // before this call. Row 1 is GRSSA000110, as checked after the query.
        v.TblUnidadesDblClick(v.TblUnidades->model()->index(1, columna));
        QCOMPARE(abierta, ventana);
        QCOMPARE(seleccion, "TIERRA CALIENTE|GRSSA000110|MARZO|2024");
        QCOMPARE(modo, "Modificar");
        if (ventana == "TFrmCapturaBiologico") {
            QCOMPARE(conteo, "151,4");
            QCOMPARE(marca, "1 valor fuera de lo habitual: VBC01");
            QVERIFY(tenida);
        } else {
            QCOMPARE(conteo, "3");
        }
        QCOMPARE(guion.verifica(), QString());
    }

    // Typing a count tints it as it goes, and saving is not held back.
    void captura_marcaAlEscribirYGuardaIgual()
    {
        BaseDePrueba base;
        cargaAvance(base);
        MensajesGuion guion;
        TFrmCapturaBiologico v(base.almacen(), base.catalogosSesion());
        QVERIFY(eligeCuatro(v, {"TIERRA CALIENTE", "GRSSA000110", "ABRIL", "2024"}));
        // April's history: 10, 20, 30 and March's 151; the threshold is 5 × 151.
        v.fijaConteo(1, "755");
        // 5 × 151 = 755 is the limit itself and is accepted. The next count, 756, is the first one
        // flagged, which shows that the label follows each change without saving.
        QCOMPARE(v.LblFueraDeLoHabitual->text(), QString());
        v.fijaConteo(1, "756");
        QCOMPARE(v.LblFueraDeLoHabitual->text(), "1 valor fuera de lo habitual: VBC01");
        QCOMPARE(v.celda(1)->background().color(), QColor(255, 214, 140));
        v.BtnGuardarClick();
        QCOMPARE(guion.ultimo(), "Se ha guardado los Datos....");
        // The key of a row joins the CLUES, the month and the year with hyphens. The flagged 756
        // is stored as typed, since the flag informs and does not stop the save.
        QCOMPARE(base.valor("SELECT VBC01 FROM TBL_BIOLOGICOS WHERE ID_UNIDAD = "
                            "'GRSSA000110-04-2024'")
                     .toString(),
                 "756");
        // The grid is emptied for the next unit, and the tint goes with it.
        QCOMPARE(v.LblFueraDeLoHabitual->text(), QString());
        QCOMPARE(v.celda(1)->background(), QBrush());

        TFrmInfluenza f(base.almacen(), base.catalogosSesion());
        // These rows are added while the window already exists but before the unit is chosen,
        // which is when the history is read. With 2, 3 and 4 the limit for February is 5 × 4 = 20.
        insertaFila(base, kInf, "GRSSA000120", "01", "11", "2023", "BIE28", "'2'");
        insertaFila(base, kInf, "GRSSA000120", "01", "12", "2023", "BIE28", "'3'");
        insertaFila(base, kInf, "GRSSA000120", "01", "01", "2024", "BIE28", "'4'");
        QVERIFY(eligeCuatro(f, {"TIERRA CALIENTE", "GRSSA000120", "FEBRERO", "2024"}));
        f.campo("BIE28")->setText("21");
        QCOMPARE(f.LblFueraDeLoHabitual->text(), "1 valor fuera de lo habitual: BIE28");
        // The influenza counts are line edits, not table cells, so their tint is the Base colour
        // of the palette instead of a background brush.
        QCOMPARE(f.campo("BIE28")->palette().color(QPalette::Base), QColor(255, 214, 140));
        f.campo("BIE28")->setText("20");
        QCOMPARE(f.LblFueraDeLoHabitual->text(), QString());
        // Compared with a field that was never flagged and not with a fixed colour, because the
        // normal background depends on the style in use.
        QCOMPARE(f.campo("BIE28")->palette().color(QPalette::Base),
                 f.campo("BIE01")->palette().color(QPalette::Base));
        QCOMPARE(guion.verifica(), QString());
    }

    // The picture beside the routine capture follows the cursor: the count's
    // months before (gaps where there is no row), the month being captured,
    // and the usual line where the rule applies.
    void captura_historiaDelConteo_data()
    {
        QTest::addColumn<int>("fila"); // of the grid, from 0
        QTest::addColumn<QString>("tecleado");
        QTest::addColumn<QStringList>("tramos"); // "x:y" points of each stretch
        QTest::addColumn<QString>("esteMes");
        QTest::addColumn<QString>("habitual"); // "-" without the line
        // GRSSA000110, April 2024: rows of April 2023 (VBC01 9) and of
        // December to March (VBC01 10, 20, 30, 151; VBC02 4 in March): the
        // months between have no row.
        QTest::newRow("VBC01 con su línea")
            << 0 << "756" << QStringList{"0:9", "8:10 9:20 10:30 11:151 12:756"} << "12:756"
            << "755";
        // The rows of those months exist but hold no VBC02, and an empty count in an existing row
        // is 0. Only months without any row, 1 to 7, break the line. A single nonzero month is too
        // little for a usual line.
        QTest::newRow("VBC02, un solo mes distinto de 0: sin línea")
            << 1 << "5" << QStringList{"0:0", "8:0 9:0 10:0 11:4 12:5"} << "12:5" << "-";
        QTest::newRow("vacío es 0")
            << 2 << "" << QStringList{"0:0", "8:0 9:0 10:0 11:0 12:0"} << "12:0" << "-";
    }
    void captura_historiaDelConteo()
    {
        QFETCH(int, fila);
        QFETCH(QString, tecleado);
        QFETCH(QStringList, tramos);
        QFETCH(QString, esteMes);
        QFETCH(QString, habitual);
        BaseDePrueba base;
        cargaAvance(base);
        // April 2023 is exactly twelve months before the month captured, so it takes x = 0, the
        // far left of the picture. March 2024 is at 11 and the month itself at 12.
        insertaFila(base, kBio, "GRSSA000110", "01", "04", "2023", "VBC01", "'9'");
        MensajesGuion guion;
        TFrmCapturaBiologico v(base.almacen(), base.catalogosSesion());
        QVERIFY(v.Historia->visible());
        QVERIFY(eligeCuatro(v, {"TIERRA CALIENTE", "GRSSA000110", "ABRIL", "2024"}));
        // The cursor is placed first, because the picture draws the count of the current row. The
        // grid counts from 0 and fijaConteo() from 1, hence the fila + 1.
        v.sgBiologicos->setCurrentCell(fila, TFrmCapturaBiologico::kColumnaConteo);
        v.fijaConteo(fila + 1, tecleado);
        QCOMPARE(historia(v.Historia), (QStringList{tramos.join(" | "), esteMes, habitual}));
        QVERIFY(v.Historia->GrfHistoria->chart()->title().startsWith(
            Diccionario::biologicos().at(fila).codigo + " "));
        // The first and the last label are the same month a year apart, but a QCategoryAxis needs
        // distinct labels. The first one carries an invisible zero-width space for that, taken off
        // here before comparing.
        QStringList meses = v.Historia->EjeMeses->categoriesLabels();
        meses.first().remove(QChar(0x200B));
        QCOMPARE(meses, (QStringList{"ABR", "JUL", "OCT", "ENE", "ABR"}));
        QCOMPARE(v.Historia->EjeMeses->titleText(), "ABR 2023 a ABR 2024");
        QCOMPARE(guion.verifica(), QString());
    }

    // Moving the cursor and typing read nothing: with the connection closed
    // after the choice, every count still draws and flags, and no error comes.
    void captura_moverNoLeeLaBase()
    {
        BaseDePrueba base;
        cargaAvance(base);
        MensajesGuion guion;
        TFrmCapturaBiologico v(base.almacen(), base.catalogosSesion());
        QVERIFY(eligeCuatro(v, {"TIERRA CALIENTE", "GRSSA000110", "ABRIL", "2024"}));
        // The connection is closed only once the unit and month are chosen, because that is when
        // the window reads the history it keeps. From here on any read would fail or would open it
        // again, and the checks below catch both.
        DMcx->Zcx().close();
        for (int f = 0; f < v.sgBiologicos->rowCount(); ++f)
            v.sgBiologicos->setCurrentCell(f, TFrmCapturaBiologico::kColumnaConteo);
        v.sgBiologicos->setCurrentCell(0, TFrmCapturaBiologico::kColumnaConteo);
        v.fijaConteo(1, "756");
        QCOMPARE(v.LblFueraDeLoHabitual->text(), "1 valor fuera de lo habitual: VBC01");
        QCOMPARE(historia(v.Historia).at(1), "12:756");
        QVERIFY(!DMcx->Zcx().isOpen());
        QCOMPARE(guion.verifica(), QString());
        // Opened again so that the window and the database fixture are torn down with the
        // connection in the state the test found it.
        DMcx->Zcx().open();
    }

    // The flags in words: the tooltip of a tinted cell, the label naming the
    // variables (a click goes to the first), the tint on the selected row.
    void captura_motivoEtiquetaYSeleccion()
    {
        BaseDePrueba base;
        cargaAvance(base);
        // March 2023 is thirteen months before April 2024, one too many, so this row adds nothing
        // to the history of the unit.
        insertaFila(base, kBio, "GRSSA000110", "01", "03", "2023", "VHB01", "'1'");
        MensajesGuion guion;
        TFrmCapturaBiologico v(base.almacen(), base.catalogosSesion());
        QVERIFY(eligeCuatro(v, {"TIERRA CALIENTE", "GRSSA000110", "ABRIL", "2024"}));
        v.fijaConteo(1, "756");
        // 756 / 151 is 5.007 and reads 5.1, rounded up. The text speaks of 12 months although only
        // four of them have rows: that is the length of the period looked at, not the number of
        // months found.
        QCOMPARE(v.celda(1)->toolTip(),
                 QStringLiteral("5.1 veces el mayor de los 12 meses anteriores (151)"));
        QCOMPARE(v.celda(2)->toolTip(), QString());
        // Moves the cursor far from the flagged row first. Otherwise it would already be on row 0
        // and the click on the label would prove nothing.
        v.sgBiologicos->setCurrentCell(40, TFrmCapturaBiologico::kColumnaConteo);
        QTest::mouseClick(v.LblFueraDeLoHabitual, Qt::LeftButton);
        QCOMPARE(v.sgBiologicos->currentRow(), 0);

        // Row 0 is selected now; its tinted count still shows its tint.
        v.show();
        // The next checks read painted pixels, so the window must really be on screen first.
        QVERIFY(QTest::qWaitForWindowExposed(&v));
        v.sgBiologicos->selectRow(0);
        const QRect celda = v.sgBiologicos->visualItemRect(v.celda(1));
        // The sample lies a third of the cell's width to the left of its centre, away from the
        // digits. The cell's rectangle and the grabbed picture both use the viewport's
        // coordinates, so the point needs no conversion.
        const QColor pintado = v.sgBiologicos->viewport()->grab().toImage().pixelColor(
            celda.center() + QPoint(-celda.width() / 3, 0));
        // Colours count as equal when their channel differences add up to less than 24, which
        // leaves room for small changes made by the style when painting.
        const auto cerca = [](const QColor &a, const QColor &b) {
            return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) +
                       std::abs(a.blue() - b.blue()) <
                   24;
        };
        // On the selected row the tint is drawn a little darker, so the selection can still be
        // told from a flagged row that is not selected. The second check makes sure that the
        // normal selection colour did not cover it.
        QVERIFY2(cerca(pintado, MarcasHabituales::color().darker(115)),
                 qPrintable(pintado.name()));
        QVERIFY(!cerca(pintado, v.sgBiologicos->palette().color(QPalette::Highlight)));
        guardaCaptura(&v, "captura-historia");
        QCOMPARE(guion.verifica(), QString());
    }

    // The picture can be hidden; the choice is kept in virko.ini and a new
    // window starts as it was left.
    void captura_ocultarHistoriaSeRecuerda()
    {
        BaseDePrueba base;
        MensajesGuion guion;
        {
            TFrmCapturaBiologico v(base.almacen(), base.catalogosSesion());
            QVERIFY(v.Historia->ChkHistoria->isChecked());
            // Nothing chosen yet: an empty picture that says what it waits for.
            QCOMPARE(v.Historia->GrfHistoria->chart()->title(), "Elija la unidad, el mes y el año");
            QCOMPARE(v.Historia->EjeValores->tickCount(), 2);
            v.Historia->ChkHistoria->setChecked(false);
            QVERIFY(!v.Historia->GrfHistoria->isVisibleTo(&v));
        }
        QVERIFY(lee(base.carpeta() + "virko.ini").contains("GraficaHistoria=0"));
        // The other capture window starts hidden too: both share the one stored setting, so a
        // choice made in either applies to both.
        TFrmInfluenza f(base.almacen(), base.catalogosSesion());
        QVERIFY(!f.Historia->ChkHistoria->isChecked());
        QVERIFY(!f.Historia->GrfHistoria->isVisibleTo(&f));
        f.Historia->ChkHistoria->setChecked(true);
        QVERIFY(lee(base.carpeta() + "virko.ini").contains("GraficaHistoria=1"));
        QCOMPARE(guion.verifica(), QString());
    }

    // Influenza: the field with the focus is drawn, and a flagged field says why.
    void influenza_historiaYMotivo()
    {
        BaseDePrueba base;
        insertaFila(base, kInf, "GRSSA000120", "01", "11", "2023", "BIE28", "'2'");
        insertaFila(base, kInf, "GRSSA000120", "01", "12", "2023", "BIE28", "'3'");
        insertaFila(base, kInf, "GRSSA000120", "01", "01", "2024", "BIE28", "'4'");
        MensajesGuion guion;
        TFrmInfluenza f(base.almacen(), base.catalogosSesion());
        f.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f));
        QVERIFY(eligeCuatro(f, {"TIERRA CALIENTE", "GRSSA000120", "FEBRERO", "2024"}));
        f.campo("BIE28")->setFocus();
        f.campo("BIE28")->setText("21");
        // November to January are 3, 2 and 1 months before February, hence x = 9, 10 and 11. The
        // month itself is at 12, and the line at 5 × 4 = 20 is the limit that 21 has just passed.
        QCOMPARE(historia(f.Historia), (QStringList{"9:2 10:3 11:4 12:21", "12:21", "20"}));
        // 21 / 4 = 5.25 rounds up to 5.3. In this window the tooltip always begins with the
        // variable's name, and the reason is added only when the count is flagged, as the next
        // check shows.
        QCOMPARE(f.campo("BIE28")->toolTip(),
                 QStringLiteral("BIE28: 5.3 veces el mayor de los 12 meses anteriores (4)"));
        QCOMPARE(f.campo("BIE01")->toolTip(), QStringLiteral("BIE01"));
        // Moving the focus is enough to change the picture. The three rows exist but hold no
        // BIE01, so its months are drawn as 0 and not as gaps.
        f.campo("BIE01")->setFocus();
        QCOMPARE(historia(f.Historia).at(0), "9:0 10:0 11:0 12:0");
        // The focus is on BIE01, which is not flagged, so the click has to bring it back to the
        // field that is.
        QTest::mouseClick(f.LblFueraDeLoHabitual, Qt::LeftButton);
        QCOMPARE(QApplication::focusWidget(), f.campo("BIE28"));
        guardaCaptura(&f, "influenza-historia");
        QCOMPARE(guion.verifica(), QString());
    }

    // Runs the real program on the same fixture and compares its whole output, spacing included.
    // Any change to a heading, a column or a format in the shared table shows up here.
    void consola_mismaTabla()
    {
        BaseDePrueba base;
        cargaAvance(base);
        const QString carpeta = base.carpeta();
        // The database is released first because virko-cli opens it from another process. The
        // folder's name was copied before that, as it is what the command receives.
        base.cierra();
        // Adds the extra options to the same query for each run and returns the exit code with the
        // standard output, read as UTF-8 because the names carry accents.
        const auto corre = [&](const QStringList &extra) {
            QProcess p;
            p.start(QStringLiteral(VIRKO_DIR_BIN "/virko-cli"),
                    QStringList{"avance", "--jurisdiccion", "TIERRA CALIENTE", "--mes", "MARZO",
                                "--anio", "2024", "--carpeta", carpeta} +
                        extra);
            p.waitForFinished(60000);
            return std::pair{p.exitCode(), QString::fromUtf8(p.readAllStandardOutput())};
        };
        const auto [codigo, texto] = corre({});
        QCOMPARE(codigo, 0);
        // The summaries come first, then the list, then the closed units. Each table is padded to
        // its own longest texts, so the columns of the second do not line up with those of the
        // first. Doses and flagged counts are aligned to the right.
        const QString esperado = QStringLiteral(
            "Biológicos: 2 de 4 unidades capturadas (50 %)\n"
            "Influenza: 1 de 4 unidades capturadas (25 %)\n"
            "\n"
            "CLUES        Unidad                                    Municipio            "
            "Biológicos  Modificado (biológicos)  Dosis  Influenza  Modificado (influenza)  Fuera "
            "de lo habitual\n"
            "GRIMB000130  UNIDAD MÉDICA RURAL CUTZAMALA DE PINZÓN   CUTZAMALA DE PINZÓN  Falta     "
            "                                  Falta                                               "
            "  0\n"
            "GRSSA000110  CENTRO DE SALUD RURAL TANGANHUATO         PUNGARABATO          Capturado "
            "  2024-04-02 09:15           155  Capturado  2024-04-02 09:15                         "
            "  1\n"
            "GRSSA000120  CENTRO DE SALUD URBANO CIUDAD ALTAMIRANO  PUNGARABATO          Capturado "
            "  2024-04-02 09:15             7  Falta                                               "
            "  0\n"
            "GRSSA000140  HOSPITAL GENERAL DE CIUDAD ALTAMIRANO     PUNGARABATO          Falta     "
            "                                  Falta                                               "
            "  0\n"
            "\n"
            "Unidades cerradas con registros del mes (se enviarían a SINBA):\n"
            "CLUES        Unidad                              Municipio    Biológicos  Modificado "
            "(biológicos)  Dosis  Influenza  Modificado (influenza)  Fuera de lo habitual\n"
            "GRSSA000190  CENTRO DE SALUD RURAL SAN JERÓNIMO  PUNGARABATO  Capturado   2024-04-02 "
            "09:15             2  Falta                                                 0\n");
        QCOMPARE(texto, esperado);

        // The options act together: only the units without the routine row, without the influenza
        // columns or the summaries. The closed unit is still printed although it is captured,
        // because the filter for missing units applies to the operating ones alone.
        const auto [codigoCsv, csv] = corre({"--faltantes", "--tipo", "biologicos", "--csv"});
        QCOMPARE(codigoCsv, 0);
        QCOMPARE(csv,
                 QStringLiteral(
                     "CLUES,Unidad,Municipio,Biológicos,Modificado (biológicos),Dosis,Fuera de lo "
                     "habitual\n"
                     "GRIMB000130,UNIDAD MÉDICA RURAL CUTZAMALA DE PINZÓN,CUTZAMALA DE "
                     "PINZÓN,Falta,,,0\n"
                     "GRSSA000140,HOSPITAL GENERAL DE CIUDAD ALTAMIRANO,PUNGARABATO,Falta,,,0\n"
                     "\n"
                     "Unidades cerradas con registros del mes (se enviarían a SINBA)\n"
                     "CLUES,Unidad,Municipio,Biológicos,Modificado (biológicos),Dosis,Fuera de lo "
                     "habitual\n"
                     "GRSSA000190,CENTRO DE SALUD RURAL SAN "
                     "JERÓNIMO,PUNGARABATO,Capturado,2024-04-02 09:15,2,0\n"));

        // An unknown type ends with code 2 and prints nothing on the standard output, so a script
        // that redirects it never takes an error text for data.
        const auto [malo, nada] = corre({"--tipo", "covid"});
        QCOMPARE(malo, 2);
        QVERIFY(nada.isEmpty());
    }
};

// The main function creates a QApplication, which the windows need. The class with Q_OBJECT lives
// in this .cpp, so the code moc generates for it has to be included here, after the class.
QTEST_MAIN(TstAvance)
#include "tst_avance.moc"
