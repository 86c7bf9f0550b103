// The .xls export window, driven headless through the messages seam: its
// checks in order, the count, the grid (order, hidden and moved columns,
// Ctrl+C, Ctrl+F) and the saved workbook read back with xlrd.

#include "apoyoreportes.h"
#include "basedeprueba.h"
#include "leelibro.h"
#include "mensajesguion.h"
#include "muestra.h"
#include "reports/modelofilas.h"
#include "reports/ucomunreportes.h"
#include "reports/uexportaxls.h"
#include "shell/ucontroles.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

namespace {

// Chooses the two months, the year and the vaccine type and then presses the load button, as a
// user would. The year is fixed at 2024, and tipo is the index of the radio button. The click
// comes last because a new month empties the grid and picking a year clears the count.
void carga(TFrmExportaXls &v, const QString &ini, const QString &fin, int tipo)
{
    elige(v.CbBmesIni, ini);
    elige(v.CbBmesFin, fin);
    elige(v.CbBAnio, QStringLiteral("2024"));
    v.RadioGroupVacuna->boton(tipo)->click();
    v.BCButtonCargarDatos->click();
}

// Finds a column by its title in the model. The result is the logical index, which stays the same
// when the header is moved, so calls that take a visual position must convert it first. An absent
// title gives -1.
int columnaDe(const TFrmExportaXls &v, const QString &titulo)
{
    return int(v.DSexcel->titulos().indexOf(titulo));
}

// Turns a row read back from the workbook into strings, so that it can be compared with a
// QStringList in one step.
QStringList textos(const QJsonArray &fila)
{
    QStringList r;
    // Numbers are written without decimals or exponent: 9999999999 stays "9999999999", where the
    // default format would give "1e+10". A null cell becomes an empty string.
    for (const auto &c : fila)
        r << (c.isDouble() ? QString::number(c.toDouble(), 'f', 0) : c.toString());
    return r;
}

} // namespace

// Each test creates the database first, then the message script, then the window. They are
// destroyed in the reverse order, so the window goes while the other two still exist. The closing
// guion.verifica() must return an empty string.
class TstUexportaxls : public QObject {
    Q_OBJECT
private slots:
    void inicio_listasYAspecto()
    {
        BaseDePrueba base;
        MensajesGuion guion;
        TFrmExportaXls v;
        QCOMPARE(v.windowTitle(), QStringLiteral("FrmExportaXls"));
        QCOMPARE(v.size(), QSize(684, 304));
        QCOMPARE(v.PnlTitulo->text(), QStringLiteral("Exportar Datos a Excel"));
        QCOMPARE(v.RadioGroupVacuna->title(), QStringLiteral("          Tipo de Vacuna"));
        QCOMPARE(v.CbBmesIni->count(), 12);
        QCOMPARE(v.CbBmesFin->count(), 12);
        QCOMPARE(v.CbBAnio->count(), 1);
        QVERIFY(v.CbBJuris->isHidden() && v.Label3->isHidden() && v.BCBtnSalir->isHidden());
        // Save is enabled before anything is loaded; the check for missing records is made when it
        // is pressed.
        QVERIFY(v.BtnGrabaXLS->isEnabled());
        QCOMPARE(v.LblRegistros->text(), QString());
        QCOMPARE(recortadosAlMostrar(&v, QStringLiteral("exportaxls")), QString());
        QCOMPARE(guion.verifica(), QString());
    }

    void cargar_comprobacionesEnOrdenYCuenta()
    {
        BaseDePrueba base;
        cargaMuestra(base);
        MensajesGuion guion;
        TFrmExportaXls v;
        // Nothing is chosen yet, so several checks would fail, but a click reports only the first.
        // The test then supplies one missing choice at a time, and the next click must stop at the
        // following check.
        v.BCButtonCargarDatos->click();
        elige(v.CbBmesIni, QStringLiteral("MARZO"));
        v.BCButtonCargarDatos->click();
        v.RadioGroupVacuna->boton(0)->click();
        v.BCButtonCargarDatos->click();
        elige(v.CbBmesFin, QStringLiteral("ABRIL"));
        v.BCButtonCargarDatos->click();
        // Four refused clicks have left the grid empty.
        QCOMPARE(v.DSexcel->rowCount(), 0);
        elige(v.CbBAnio, QStringLiteral("2024"));
        v.BCButtonCargarDatos->click();
        // Five clicks gave four messages: the last one passed the checks and loaded without saying
        // anything.
        QCOMPARE(guion.textos(), (QStringList{"Debe seleccionar un mes", "No ha seleccionado tipo de vacuna",
                                              "Debe seleccionar el mes final", "Debe seleccionar un año"}));
        // Every jurisdiction; one row per unit and month.
        QCOMPARE(v.DSexcel->rowCount(), 5);
        QCOMPARE(v.DSexcel->columnCount(), 261);
        // The count is the number of rows, so a unit with data in two months adds two to it.
        QCOMPARE(v.LblRegistros->text(), QStringLiteral("5 Unidades."));
        QVERIFY(v.BtnGrabaXLS->isEnabled());
        v.show();
        guardaCaptura(&v, QStringLiteral("exportaxls-cargado"));

        // Another month empties the grid and the count; another year, the count only.
        elige(v.CbBAnio, QStringLiteral("2024"));
        // The year just picked is the one already selected, and picking it again is still enough
        // to clear the count, while the 5 rows stay.
        QCOMPARE(v.LblRegistros->text(), QString());
        QCOMPARE(v.DSexcel->rowCount(), 5);
        elige(v.CbBmesFin, QStringLiteral("MAYO"));
        QCOMPARE(v.DSexcel->rowCount(), 0);
        QCOMPARE(guion.verifica(), QString());
    }

    void sinRegistros_mensajeYGuardarDeshabilitado()
    {
        BaseDePrueba base;
        cargaMuestra(base);
        MensajesGuion guion;
        TFrmExportaXls v;
        // The range runs backwards, from April to March. It is not refused as a wrong choice; the
        // load simply finds no rows.
        carga(v, QStringLiteral("ABRIL"), QStringLiteral("MARZO"), 1);
        QCOMPARE(v.LblRegistros->text(), QStringLiteral("0 Unidades."));
        QCOMPARE(guion.textos(), QStringList{QStringLiteral("No hay registros que exportar")});
        // A load that finds nothing disables Save, unlike the state before the first load, when
        // the button can be pressed and answers with the same message.
        QVERIFY(!v.BtnGrabaXLS->isEnabled());
        QCOMPARE(guion.verifica(), QString());
    }

    void guardar_antesDeCargarOCancelado_noEscribeNada()
    {
        BaseDePrueba base;
        cargaMuestra(base);
        MensajesGuion guion;
        TFrmExportaXls v;
        v.BtnGrabaXLS->click();
        QCOMPARE(guion.textos(), QStringList{QStringLiteral("No hay registros que exportar")});
        carga(v, QStringLiteral("MARZO"), QStringLiteral("MARZO"), 1);
        // An empty path stands for a cancelled file dialog.
        guion.respondeArchivo(QString()); // the user cancels
        v.BtnGrabaXLS->click();
        // The second text is the title of the file dialog. A save that succeeds would add the path
        // of the opened file after it.
        QCOMPARE(guion.textos().size(), 2);
        QCOMPARE(guion.textos().last(), QStringLiteral("Guardar Excel"));
        QVERIFY(v.BtnGrabaXLS->isEnabled());
        QCOMPARE(guion.verifica(), QString());
    }

    void guardar_sigueLaRejilla_ordenOcultasYMovidas()
    {
        BaseDePrueba base;
        cargaMuestra(base);
        MensajesGuion guion;
        TFrmExportaXls v;
        carga(v, QStringLiteral("MARZO"), QStringLiteral("ABRIL"), 0);
        QHeaderView *h = v.RxDBGrid1->horizontalHeader();
        // hideSection takes the logical index, so the value from columnaDe can be used as it is.
        h->hideSection(columnaDe(v, QStringLiteral("MPO")));
        h->hideSection(columnaDe(v, QStringLiteral("JS")));
        // moveSection works with visual positions at both ends, hence the visualIndex call.
        // Position 0 belongs to ID_UNIDAD, so 1 is the place next to it.
        h->moveSection(h->visualIndex(columnaDe(v, QStringLiteral("VBC01"))), 1); // right after ID_UNIDAD
        // A click on a header sorts by it (the second click, descending).
        const int clues = columnaDe(v, QStringLiteral("CLUES"));
        // The middle of the CLUES heading, in viewport coordinates. It is worked out after the
        // hiding and moving, because both shift the headings sideways.
        const QPoint centro(h->sectionViewportPosition(clues) + h->sectionSize(clues) / 2, h->height() / 2);
        v.show();
        QTest::mouseClick(h->viewport(), Qt::LeftButton, {}, centro);
        QTest::mouseClick(h->viewport(), Qt::LeftButton, {}, centro);
        // Descending order puts the highest CLUES in row 0, which shows that the model itself was
        // sorted before the save.
        QCOMPARE(v.DSexcel->texto(0, clues), QStringLiteral("GRSSA000220"));

        QTemporaryDir dir;
        const QString ruta = dir.filePath(QStringLiteral("marzo-abril.xls"));
        guion.respondeArchivo(dir.filePath(QStringLiteral("marzo-abril"))); // ".xls" is added
        v.BtnGrabaXLS->click();
        // The second text is the path handed over to be opened, now with its extension, so the
        // saved file is opened once it has been written.
        QCOMPARE(guion.textos(), (QStringList{QStringLiteral("Guardar Excel"), ruta}));
        QCOMPARE(guion.registro().last().tipo, MensajesGuion::Tipo::AbreArchivo);
        QVERIFY(!v.BtnGrabaXLS->isEnabled());

        QString quejas;
        const QJsonArray hojas = leeLibro(ruta, &quejas);
        QCOMPARE(quejas, QString());
        // Of 261 columns two are hidden, which leaves 259. An .xls sheet holds at most 256, so
        // three go on to the second sheet, where ID_UNIDAD is repeated in front of them: four
        // columns there.
        QCOMPARE(hojas.size(), 2); // 259 columns shown: one continuation sheet
        QCOMPARE(hojas[1][QStringLiteral("nombre")].toString(), QStringLiteral("Datos (2)"));
        const QJsonArray datos = hojas[0][QStringLiteral("filas")].toArray();
        const QJsonArray resto = hojas[1][QStringLiteral("filas")].toArray();
        QCOMPARE(textos(datos[0].toArray()).mid(0, 6),
                 (QStringList{"ID_UNIDAD", "VBC01", "CLUES", "MES", "ANNIO", "VBC02"}));
        QVERIFY(!textos(datos[0].toArray()).contains(QStringLiteral("MPO")));
        QCOMPARE(textos(resto[0].toArray()),
                 (QStringList{"ID_UNIDAD", "VCV62", "MODIFICADO", "FECMOD"}));
        QStringList orden;
        // Row 0 holds the headings, so the data starts at 1. CLUES is at index 2, after ID_UNIDAD
        // and the moved VBC01.
        for (qsizetype f = 1; f < datos.size(); ++f)
            orden << datos[f].toArray()[2].toString();
        // The last value begins with a space, which sorts before the letters and so comes last in
        // descending order.
        QCOMPARE(orden, (QStringList{"GRSSA000220", "GRSSA000140", "GRSSA000120", "GRSSA000110", " GRSSA00019"}));
        QCOMPARE(datos[3].toArray()[1].toDouble(), 9999999999.0); // GRSSA000120's VBC01, a number
        // Row 4 here is the same unit as row 4 of the first sheet, the fourth in the sorted list,
        // so both sheets keep the same row order.
        QCOMPARE(resto[4].toArray()[0].toString(), QStringLiteral("GRSSA000110-03-2024"));
        QCOMPARE(guion.verifica(), QString());
    }

    void guardar_carpetaQueDesaparecio_errorYSinArchivo()
    {
        BaseDePrueba base;
        cargaMuestra(base);
        MensajesGuion guion;
        TFrmExportaXls v;
        carga(v, QStringLiteral("MARZO"), QStringLiteral("MARZO"), 1);
        QTemporaryDir dir;
        // The subfolder is never created, so the file cannot be opened for writing.
        guion.respondeArchivo(dir.filePath(QStringLiteral("ya-no-existe/marzo.xls")));
        v.BtnGrabaXLS->click();
        QCOMPARE(guion.registro().last().tipo, MensajesGuion::Tipo::Error);
        QVERIFY2(guion.ultimo().startsWith(QStringLiteral("No se pudo escribir el archivo")),
                 qPrintable(guion.ultimo()));
        QVERIFY(v.BtnGrabaXLS->isEnabled()); // the user may try another place
        QVERIFY(!v.ocupado());
        // Neither a partial file nor the missing subfolder may be left behind.
        QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
        QCOMPARE(guion.verifica(), QString());
    }

    void teclas_ctrlCCopiaLaCelda_ctrlFBusca()
    {
        BaseDePrueba base;
        cargaMuestra(base);
        MensajesGuion guion;
        TFrmExportaXls v;
        carga(v, QStringLiteral("MARZO"), QStringLiteral("MARZO"), 1);
        v.show();
        // Keys need a window that is really on screen before the grid can take the focus.
        QVERIFY(QTest::qWaitForWindowExposed(&v));
        v.RxDBGrid1->setFocus();
        v.RxDBGrid1->setCurrentIndex(v.DSexcel->index(1, 1));
        QTest::keyClick(v.RxDBGrid1, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("GRSSA000120"));

        QTest::keyClick(v.RxDBGrid1, Qt::Key_F, Qt::ControlModifier);
        QVERIFY(v.PnlBuscar->isVisible());
        // Typed in lower case, while the grid holds capitals: the search ignores case.
        QTest::keyClicks(v.EdBuscar, QStringLiteral("grssa000220"));
        QTest::keyClick(v.EdBuscar, Qt::Key_Return); // finds; it does not press "Cargar Datos"
        // ID_UNIDAD starts with the CLUES, as in GRSSA000110-03-2024, so a match on part of a cell
        // is enough to stop there.
        QCOMPARE(v.RxDBGrid1->currentIndex(), v.DSexcel->index(2, 0)); // its ID_UNIDAD, first in reading order
        QTest::keyClick(v.EdBuscar, Qt::Key_Return);
        // The second Return goes on from the current cell and stops at the CLUES column of the
        // same row.
        QCOMPARE(v.RxDBGrid1->currentIndex(), v.DSexcel->index(2, 1));
        v.EdBuscar->setText(QStringLiteral("no está"));
        QVERIFY(!v.buscaSiguiente());
        QCOMPARE(v.LblBuscar->text(), QStringLiteral("No se encontró \"no está\""));
        guardaCaptura(&v, QStringLiteral("exportaxls-buscar"));
        QCOMPARE(guion.verifica(), QString());
    }
};

QTEST_MAIN(TstUexportaxls)
#include "tst_uexportaxls.moc"
