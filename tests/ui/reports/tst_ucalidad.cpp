// "Calidad de Datos": the list of a small year (flags tinted and explained,
// sorting, the problems filter, the workbook as shown), the monitoring
// chart's lines with and without targets, the targets import from the
// window, and the capture windows' warning after a save.

#include "basedeprueba.h"
#include "core/platform/reloj.h"
#include "core/reports/calidad.h"
#include "eleccion.h"
#include "leelibro.h"
#include "mensajesguion.h"
#include "modulosprueba.h"
#include "muestra.h"
#include "ui/capture/ucapturabiologico.h"
#include "ui/capture/uinfluenza.h"
#include "ui/kit/ucontroles.h"
#include "ui/kit/ugrafica.h"
#include "ui/reports/ucalidad.h"
#include "ui/reports/ugraficacalidad.h"
#include "ui/reports/umodelocalidad.h"

#include <QAreaSeries>
#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QLineSeries>
#include <QPushButton>
#include <QTableView>
#include <QtTest>

namespace
{

const QString kBio = QStringLiteral("TBL_BIOLOGICOS");

// TIERRA CALIENTE 2024, Hexavalente (VAC67 1ª, VAC68 2ª, VAC69 3ª):
//   GRSSA000110  Jan 20, 10, 5; Feb 18, 30, 36 → 1ª 38, 3ª 41 (the 3ª above the 1ª)
//   GRSSA000120  Jan 10, 9, 8; Mar 10, 8, 7 → 1ª 20, 3ª 15 (25 %), no SRP: 100 %
//   GRIMB000130  Jan 10, 10, 10, VAC23 10 → no problem
//   GRSSA000140  nothing
void carga(const BaseDePrueba &b)
{
    // Each call adds one unit and month: unit key, jurisdiction, month, year, then the column list
    // and its values as SQL text. The two lists must match in order and length, and the counts are
    // quoted because they go in as text. The year figures the tests expect are sums over these
    // rows, so changing a number here changes the list, chart and workbook checks below.
    insertaFila(b, kBio, "GRSSA000110", "01", "01", "2024", "VAC67, VAC68, VAC69",
                "'20', '10', '5'");
    insertaFila(b, kBio, "GRSSA000110", "01", "02", "2024", "VAC67, VAC68, VAC69",
                "'18', '30', '36'");
    insertaFila(b, kBio, "GRSSA000120", "01", "01", "2024", "VAC67, VAC68, VAC69",
                "'10', '9', '8'");
    insertaFila(b, kBio, "GRSSA000120", "01", "03", "2024", "VAC67, VAC68, VAC69",
                "'10', '8', '7'");
    // The VAC23 doses have no second dose to go with them. That alone keeps this unit in the
    // problems filter, since its Hexavalente is level at 10, 10, 10.
    insertaFila(b, kBio, "GRIMB000130", "01", "01", "2024", "VAC67, VAC68, VAC69, VAC23",
                "'10', '10', '10', '10'");
}

// Hexavalente acelular, Total: 1ª → 3ª.
int hexavalente()
{
    // The position in this list doubles as the index of the series combo, so the combo has to be
    // filled in the same order. With no match the result is -1, which leaves the combo with
    // nothing selected.
    const auto &s = Series::biologicos();
    for (int i = 0; i < int(s.size()); ++i)
        if (s.at(i).nombre() == QStringLiteral("Hexavalente acelular, Total: 1ª → 3ª"))
            return i;
    return -1;
}

// Makes the four choices and then clicks, since the query works from what is selected at that
// moment. A failed QVERIFY in here returns from this helper only: the test is marked as failed,
// but the caller goes on with its next line.
void consulta(TFrmCalidadDatos &v, const QString &mes = QStringLiteral("MARZO"))
{
    QVERIFY(elige(v.CbBJuris, "TIERRA CALIENTE"));
    QVERIFY(elige(v.CmbMes, mes));
    QVERIFY(elige(v.CbBAnio, "2024"));
    v.CbBSerie->setCurrentIndex(hexavalente());
    v.BtnConsultar->click();
}

// Joins the displayed text of a row with "|", so one comparison covers the whole row. It walks the
// model's columns and not the view's, which is why columns hidden in the table appear in the
// result too.
QString fila(const QAbstractItemModel *m, int f)
{
    QStringList l;
    for (int c = 0; c < m->columnCount(); ++c)
        l << m->index(f, c).data().toString();
    return l.join(u'|');
}

// In the chart's series x is the month number and y the doses accumulated from January to that
// month.
QList<QPointF> puntos(QLineSeries *s)
{
    return s->points();
}

} // namespace

// QtTest runs each private slot as a test, and faltaElegir_data supplies the rows for faltaElegir.
// Every test builds its own database, so none depends on what another one wrote.
class TstUCalidad : public QObject
{
    Q_OBJECT
private slots:
    void ventana_listaBanderasFiltroYLibro()
    {
        // The database and the scripted messages are declared before the window so that they
        // outlive it: locals are destroyed in reverse order.
        BaseDePrueba base;
        carga(base);
        MensajesGuion guion;
        TFrmCalidadDatos v(modulosDePrueba());
        v.show();
        consulta(v);
        // This is the model the table shows, so its row numbers follow the current sorting and
        // filter. After each change a given row may be another unit.
        QAbstractItemModel *m = v.TblUnidades->model();
        QCOMPARE(m->rowCount(), 4);
        QCOMPARE(fila(m, 0), "GRIMB000130|UNIDAD MÉDICA RURAL CUTZAMALA DE PINZÓN|1|0|1|10|10|"
                             "0.0 %|—|—"); // SRP: a 1ª and no 2ª yet
        QCOMPARE(v.LblMetas->text(), Calidad::sinMetas());
        // With no targets loaded there is nothing to measure coverage against, so the column stays
        // hidden and the label says why.
        QVERIFY(v.TblUnidades->isColumnHidden(ModeloCalidad::CobUltima));

        // Sorted by dropout, the unit with no first dose ("—") last.
        v.TblUnidades->sortByColumn(ModeloCalidad::Abandono, Qt::DescendingOrder);
        // Expected order: GRSSA000120 with 25.0 %, GRIMB000130 with 0.0 %, GRSSA000110 with -7.9
        // %, then GRSSA000140.
        QCOMPARE(m->index(0, 0).data().toString(), "GRSSA000120");
        QCOMPARE(m->index(3, 0).data().toString(), "GRSSA000140");
        const QModelIndex alto = m->index(0, ModeloCalidad::Abandono);
        // 1ª 20 and 3ª 15 give (20 - 15) / 20 = 25.0 %, above the 10 % limit, so the cell is
        // tinted and explained.
        QCOMPARE(alto.data().toString(), "25.0 %");
        QCOMPARE(alto.data(Qt::BackgroundRole).value<QColor>(), ModeloCalidad::colorPrograma());
        QVERIFY(
            alto.data(Qt::ToolTipRole).toString().startsWith("Abandono de 25.0 %, mayor que 10 %"));
        QCOMPARE(m->index(0, ModeloCalidad::Programa).data().toString(), "2");
        // More last doses than first ones make the dropout negative: (38 - 41) / 38 = -7.9 %. The
        // tint for data that disagrees goes on the last dose cell.
        QCOMPARE(m->index(2, ModeloCalidad::Abandono).data().toString(), "-7.9 %"); // GRSSA000110
        QCOMPARE(m->index(2, ModeloCalidad::Ultima).data(Qt::BackgroundRole).value<QColor>(),
                 ModeloCalidad::colorDatos());
        QCOMPARE(m->index(2, ModeloCalidad::Ultima).data(Qt::ToolTipRole).toString(),
                 "Las dosis no cuadran: 3ª (41) mayor que 1ª (38) en el año. Es un error de "
                 "registro.");
        QVERIFY(m->index(2, ModeloCalidad::Datos)
                    .data(Qt::ToolTipRole)
                    .toString()
                    .contains("Hexavalente: 3ª (41) mayor que 1ª (38) en el año"));
        QCOMPARE(m->index(3, ModeloCalidad::Abandono).data(Qt::ToolTipRole).toString(),
                 "Sin primeras dosis en el año: el abandono no se calcula.");
        // Only GRSSA000120 passes 10 % in the series on show. The count of 3 shows that the
        // summary looks at the other series of each unit as well.
        QVERIFY(v.LblResumen->text().startsWith(
            "4 unidades: 1 con dosis que no cuadran, 3 con abandono mayor que 10 %."));

        // Only GRSSA000140 drops out, as it has no doses to judge.
        v.ChkProblemas->setChecked(true);
        QCOMPARE(m->rowCount(), 3);

        // The workbook: a heading, the titles, the list as shown, the total.
        Reloj::fija([] { return QDateTime(QDate(2024, 4, 5), QTime(10, 20)); });
        const QString ruta = base.carpeta() + QStringLiteral("calidad.xls");
        // The file name must be scripted before the click, because the export asks for it while
        // the click is being handled.
        guion.respondeArchivo(ruta);
        guion.abreArchivoResultado = false;
        v.BtnExportar->click();
        // The fixed clock is shared by the whole program, so it is released right after the
        // export, before any check can leave the test early.
        Reloj::fija({});
        const QJsonArray libro = leeLibro(ruta);
        QCOMPARE(libro.size(), 1);
        const QJsonArray filas = libro.at(0).toObject().value("filas").toArray();
        QCOMPARE(filas.at(0).toArray().at(0).toString(),
                 "Calidad de Datos - Jurisdicción: TIERRA CALIENTE - Año: 2024 - Hasta: MARZO - "
                 "Elaborado el 05/04/2024 10:20");
        QCOMPARE(filas.at(1).toArray().at(0).toString(), "CLUES");
        // The rows keep the order and filter of the table: 25.0 %, 0.0 %, -7.9 %. GRSSA000140 is
        // filtered out, so the total comes straight after the third unit.
        QCOMPARE(filas.at(2).toArray().at(0).toString(), "GRSSA000120");
        QCOMPARE(filas.at(3).toArray().at(0).toString(), "GRIMB000130");
        QCOMPARE(filas.at(4).toArray().at(0).toString(), "GRSSA000110");
        QCOMPARE(filas.at(5).toArray().at(0).toString(), "TOTAL");
        QCOMPARE(filas.at(4).toArray().at(4).toDouble(), 1.0); // one series that doesn't agree
        QCOMPARE(guion.verifica(), QString());
    }

    // The chart of a unit, of the jurisdiction, and with the target line.
    void grafica_lineasYMeta()
    {
        BaseDePrueba base;
        carga(base);
        MensajesGuion guion;
        TFrmCalidadDatos v(modulosDePrueba());
        consulta(v);
        GraficaCalidad *g = v.Grafica;
        // The jurisdiction first.
        QCOMPARE(puntos(g->LineaPrimera), (QList<QPointF>{{1, 40}, {2, 58}, {3, 68}}));
        QCOMPARE(puntos(g->LineaUltima), (QList<QPointF>{{1, 23}, {2, 59}, {3, 66}}));
        QVERIFY(puntos(g->LineaMeta).isEmpty());
        QCOMPARE(g->Abandono->upperSeries()->points(), puntos(g->LineaPrimera));
        QCOMPARE(g->GrfMonitoreo->AccGuardarImagen->text(), QStringLiteral("Guardar imagen…"));
        // Choosing a row draws its unit.
        for (int f = 0; f < v.TblUnidades->model()->rowCount(); ++f)
            if (v.unidad(f)->clues == "GRSSA000110")
                v.TblUnidades->setCurrentIndex(v.TblUnidades->model()->index(f, 0));
        // This unit has nothing captured in March, so both lines stay level from February on.
        QCOMPARE(puntos(g->LineaPrimera), (QList<QPointF>{{1, 20}, {2, 38}, {3, 38}}));
        QCOMPARE(puntos(g->LineaUltima), (QList<QPointF>{{1, 5}, {2, 41}, {3, 41}}));

        // Targets from the window: a refused file writes nothing and says the line.
        QTemporaryDir d;
        const QString malo = d.filePath("malo.csv"), bueno = d.filePath("metas.csv");
        QFile f(malo);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(
            "CLUES,ANIO,MENORES_DE_1,DE_1_ANIO\nGRSSA000110,2024,120,110\nGRSSA000120,2024,x,1\n");
        // Closing flushes the text to disk; the window reads the file by its name.
        f.close();
        guion.respondeArchivo(malo);
        v.BtnImportarMetas->click();
        QVERIFY2(guion.ultimo().contains("Línea 3: la meta \"x\""), qPrintable(guion.ultimo()));
        QFile::copy(malo, bueno);
        QFile fb(bueno);
        // Truncate discards the copied lines, the faulty one among them, before the good text is
        // written.
        QVERIFY(fb.open(QIODevice::WriteOnly | QIODevice::Truncate));
        fb.write("CLUES,ANIO,MENORES_DE_1,DE_1_ANIO\nGRSSA000110,2024,120,110\n");
        fb.close();
        guion.respondeArchivo(bueno);
        v.BtnImportarMetas->click();
        // "1 nuevas, 0 reemplazadas" also proves that the refused file left nothing behind: its
        // valid line for GRSSA000110 would otherwise count now as a replacement.
        QVERIFY2(guion.ultimo().contains("1 nuevas, 0 reemplazadas"), qPrintable(guion.ultimo()));
        // Read again: the coverage shows and the chart has its target line.
        QVERIFY(!v.TblUnidades->isColumnHidden(ModeloCalidad::CobUltima));
        QVERIFY(!v.LblMetas->isVisible());
        // The combo keeps the CLUES as item data, so the unit is found by its key and not by the
        // text shown.
        v.CbBGrafica->setCurrentIndex(v.CbBGrafica->findData(QStringLiteral("GRSSA000110")));
        const QList<QPointF> meta = puntos(g->LineaMeta);
        QCOMPARE(meta.size(), 12);
        // The yearly target of 120 for children under 1 is spread evenly: 120 / 12 = 10 a month,
        // so 30 by March. The line covers all 12 months although the query stops at March.
        QCOMPARE(meta.at(2), QPointF(3, 30));
        QCOMPARE(guion.verifica(), QString());
    }

    // Each row leaves one choice empty and names the message expected for it.
    void faltaElegir_data()
    {
        QTest::addColumn<QString>("juris");
        QTest::addColumn<QString>("mes");
        QTest::addColumn<QString>("mensaje");
        QTest::newRow("jurisdicción") << ""
                                      << "MARZO"
                                      << "Debe seleccionar una Jurisdicción";
        QTest::newRow("mes") << "TIERRA CALIENTE"
                             << ""
                             << "Debe seleccionar un mes";
    }
    void faltaElegir()
    {
        QFETCH(QString, juris);
        QFETCH(QString, mes);
        QFETCH(QString, mensaje);
        BaseDePrueba base;
        MensajesGuion guion;
        TFrmCalidadDatos v(modulosDePrueba());
        // An empty text means no selection. Index -1 clears the combo explicitly, so the case
        // holds whatever the window preselects.
        if (!juris.isEmpty())
            QVERIFY(elige(v.CbBJuris, juris));
        else
            v.CbBJuris->setCurrentIndex(-1);
        if (!mes.isEmpty())
            QVERIFY(elige(v.CmbMes, mes));
        else
            v.CmbMes->setCurrentIndex(-1);
        v.BtnConsultar->click();
        QCOMPARE(guion.ultimo(), mensaje);
        // The refused query left no result, so the export must refuse too, with its own message.
        v.BtnExportar->click();
        QCOMPARE(guion.ultimo(), "Consulte primero la calidad de un año");
    }

    // After a save the label says, in words, that the year's doses disagree;
    // the save itself went through.
    void captura_avisoTrasGuardar()
    {
        BaseDePrueba base;
        carga(base);
        MensajesGuion guion;
        TFrmCapturaBiologico v(base.almacen(), base.catalogosSesion());
        QVERIFY(elige(v.CbBnumJuris, "TIERRA CALIENTE"));
        // This unit has no rows in the loaded data, so its year consists of this capture alone: 38
        // first doses against 41 third doses.
        QVERIFY(elige(v.CmbCLUES, "GRSSA000140"));
        QVERIFY(elige(v.CbBmeses, "ENERO"));
        QVERIFY(elige(v.CbBanniocaptura, "2024"));
        const int fila1 = 23, fila3 = 25; // VAC67 and VAC69
        v.fijaConteo(fila1, "38");
        v.fijaConteo(fila3, "41");
        v.BtnGuardarClick();
        QCOMPARE(guion.ultimo(), "Se ha guardado los Datos....");
        QCOMPARE(v.LblFueraDeLoHabitual->text(),
                 "Hexavalente: 3ª (41) mayor que 1ª (38) en el año");
        // Reading the table back proves that the warning did not stop the save. The key is built
        // as CLUES, month and year.
        QCOMPARE(base.valor("SELECT VAC69 FROM TBL_BIOLOGICOS WHERE ID_UNIDAD = "
                            "'GRSSA000140-01-2024'")
                     .toString(),
                 "41");
    }

    void captura_avisoInfluenza()
    {
        BaseDePrueba base;
        // The season began in October 2023: a first dose then, a second now.
        insertaFila(base, "TBL_INFLUENZA", "GRSSA000110", "01", "11", "2023", "BIE28", "'3'");
        MensajesGuion guion;
        TFrmInfluenza v(base.almacen(), base.catalogosSesion());
        QVERIFY(elige(v.CbBnumJuris, "TIERRA CALIENTE"));
        QVERIFY(elige(v.CmbCLUES, "GRSSA000110"));
        QVERIFY(elige(v.CbBmeses, "ENERO"));
        QVERIFY(elige(v.CbBanniocaptura, "2024"));
        v.campo("BIE32")->setText("5");
        v.BCButtonGrabarClick();
        QCOMPARE(base.valor("SELECT BIE32 FROM TBL_INFLUENZA WHERE ID_UNIDAD = "
                            "'GRSSA000110-01-2024'")
                     .toString(),
                 "5");
        QCOMPARE(v.LblFueraDeLoHabitual->text(),
                 "Influenza 12 a 23 meses: 2ª (5) mayor que 1ª (3) en la temporada");
    }
};

// The test class is declared in this .cpp, so the moc output has to be included after it; without
// it the class's meta-object would be missing when linking.
QTEST_MAIN(TstUCalidad)
#include "tst_ucalidad.moc"
