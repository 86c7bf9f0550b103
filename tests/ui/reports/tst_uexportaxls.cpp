// The .xls export window, driven headless through the messages seam: its
// checks in order, the count, the grid (order, hidden and moved columns,
// Ctrl+C, Ctrl+F) and the saved workbook read back with xlrd.

#include "archivosprueba.h"
#include "basedeprueba.h"
#include "core/platform/configuracion.h"
#include "core/reports/modelofilas.h"
#include "eleccion.h"
#include "leelibro.h"
#include "mensajesguion.h"
#include "modulosprueba.h"
#include "muestra.h"
#include "ui/kit/ucontroles.h"
#include "ui/reports/ucomunreportes.h"
#include "ui/reports/uexportaxls.h"
#include "ui/reports/ufiltrorejilla.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

namespace
{

// The load click goes last on purpose: touching the months or the year after a load blanks the
// count, and another month also empties the grid. Type 0 loads the table with the VBC columns and
// type 1 the one with the BIE columns.
void carga(TFrmExportaXls &v, const QString &ini, const QString &fin, int tipo)
{
    elige(v.CbBmesIni, ini);
    elige(v.CbBmesFin, fin);
    elige(v.CbBAnio, QStringLiteral("2024"));
    v.RadioGroupVacuna->boton(tipo)->click();
    v.BCButtonCargarDatos->click();
}

// Position in the model, which does not change when the user moves or hides columns; -1 if no
// column has that title. Where the header wants a place on screen, callers convert it with
// visualIndex().
int columnaDe(const TFrmExportaXls &v, const QString &titulo)
{
    return int(v.DSexcel->titulos().indexOf(titulo));
}

QStringList textos(const QJsonArray &fila)
{
    // Numbers are written without decimals or exponent, so 9999999999 keeps all its digits. A cell
    // that is neither number nor text, such as the date object of an .xlsx, comes out empty.
    QStringList r;
    for (const auto &c : fila)
        r << (c.isDouble() ? QString::number(c.toDouble(), 'f', 0) : c.toString());
    return r;
}

// The column of the grid, rows as shown.
QStringList columnaMostrada(const TFrmExportaXls &v, const QString &titulo)
{
    // Read through the model, so a filter or a sort changes both which rows come out and their
    // order.
    QStringList r;
    for (int f = 0; f < v.DSexcel->rowCount(); ++f)
        r << v.DSexcel->texto(f, columnaDe(v, titulo));
    return r;
}

QList<int> filasSeleccionadas(const TFrmExportaXls &v)
{
    // selectedRows() gives only rows selected in full and promises no order, hence the sort before
    // comparing.
    QList<int> r;
    for (const QModelIndex &i : v.RxDBGrid1->selectionModel()->selectedRows())
        r << i.row();
    std::sort(r.begin(), r.end());
    return r;
}

void tecla(TFrmExportaXls &v, Qt::Key k, Qt::KeyboardModifiers m = Qt::ControlModifier)
{
    // The key goes to whatever has the focus, as on a real keyboard, so a shortcut is also tried
    // from inside the filter boxes. The grid is the fallback when nothing has it.
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : v.RxDBGrid1, k, m);
}

} // namespace

// The tests share no state: each has its own database, message script and window. Answers to the
// file dialog and the questions must be queued in the script before the click that asks for them,
// because the click only returns when all is done.
class TstUexportaxls : public QObject
{
    Q_OBJECT
private slots:
    void inicio_listasYAspecto()
    {
        BaseDePrueba base;
        MensajesGuion guion;
        TFrmExportaXls v(modulosDePrueba());
        QCOMPARE(v.windowTitle(), QStringLiteral("FrmExportaXls"));
        QCOMPARE(v.size(), QSize(684, 304));
        QCOMPARE(v.PnlTitulo->text(), QStringLiteral("Exportar Datos a Excel"));
        QCOMPARE(v.RadioGroupVacuna->title(), QStringLiteral("          Tipo de Vacuna"));
        QCOMPARE(v.CbBmesIni->count(), 12);
        QCOMPARE(v.CbBmesFin->count(), 12);
        QCOMPARE(v.CbBAnio->count(), 1);
        // isHidden() looks at the widget's own flag, so it is meaningful before the window is
        // shown, when isVisible() would be false for every control.
        QVERIFY(v.CbBJuris->isHidden() && v.Label3->isHidden() && v.BCBtnSalir->isHidden());
        // Enabled with nothing loaded; a click at this point gets the "no records" message, as
        // another test checks.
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
        TFrmExportaXls v(modulosDePrueba());
        // Four refused loads, each after satisfying the previous check. The expected order is
        // first month, type, last month, year, which is not simply the months followed by the
        // rest.
        v.BCButtonCargarDatos->click();
        elige(v.CbBmesIni, QStringLiteral("MARZO"));
        v.BCButtonCargarDatos->click();
        v.RadioGroupVacuna->boton(0)->click();
        v.BCButtonCargarDatos->click();
        elige(v.CbBmesFin, QStringLiteral("ABRIL"));
        v.BCButtonCargarDatos->click();
        // None of the refused clicks may have loaded rows.
        QCOMPARE(v.DSexcel->rowCount(), 0);
        elige(v.CbBAnio, QStringLiteral("2024"));
        v.BCButtonCargarDatos->click();
        QCOMPARE(guion.textos(),
                 (QStringList{"Debe seleccionar un mes", "No ha seleccionado tipo de vacuna",
                              "Debe seleccionar el mes final", "Debe seleccionar un año"}));
        // Every jurisdiction; one row per unit and month.
        QCOMPARE(v.DSexcel->rowCount(), 5);
        // All the columns of the table for type 0; the tests that hide columns count down from
        // this number.
        QCOMPARE(v.DSexcel->columnCount(), 261);
        QCOMPARE(v.LblRegistros->text(), QStringLiteral("5 Unidades."));
        QVERIFY(v.BtnGrabaXLS->isEnabled());
        v.show();
        guardaCaptura(&v, QStringLiteral("exportaxls-cargado"));

        // Another month empties the grid and the count; another year, the count only.
        elige(v.CbBAnio, QStringLiteral("2024"));
        // The year chosen is the same one, and the count is blanked all the same: the reaction is
        // to the act of choosing, not to a different value.
        QCOMPARE(v.LblRegistros->text(), QString());
        QCOMPARE(v.DSexcel->rowCount(), 5);
        elige(v.CbBmesFin, QStringLiteral("MAYO"));
        // The rows belong to the old range of months, so they go as soon as the range changes,
        // without waiting for the next load.
        QCOMPARE(v.DSexcel->rowCount(), 0);
        QCOMPARE(guion.verifica(), QString());
    }

    void sinRegistros_mensajeYGuardarDeshabilitado()
    {
        BaseDePrueba base;
        cargaMuestra(base);
        MensajesGuion guion;
        TFrmExportaXls v(modulosDePrueba());
        // The first month is later than the last. The window does not swap them: the range is
        // simply empty.
        carga(v, QStringLiteral("ABRIL"), QStringLiteral("MARZO"), 1);
        QCOMPARE(v.LblRegistros->text(), QStringLiteral("0 Unidades."));
        QCOMPARE(guion.textos(), QStringList{QStringLiteral("No hay registros que exportar")});
        // An empty load disables saving, in contrast with a newly opened window.
        QVERIFY(!v.BtnGrabaXLS->isEnabled());
        QCOMPARE(guion.verifica(), QString());
    }

    void guardar_antesDeCargarOCancelado_noEscribeNada()
    {
        BaseDePrueba base;
        cargaMuestra(base);
        MensajesGuion guion;
        TFrmExportaXls v(modulosDePrueba());
        // The message comes before the file dialog: the script holds this one text and no "Guardar
        // Excel".
        v.BtnGrabaXLS->click();
        QCOMPARE(guion.textos(), QStringList{QStringLiteral("No hay registros que exportar")});
        carga(v, QStringLiteral("MARZO"), QStringLiteral("MARZO"), 1);
        guion.respondeArchivo(QString()); // the user cancels
        v.BtnGrabaXLS->click();
        // The second text is the title of the file dialog; after cancelling, nothing more is said.
        QCOMPARE(guion.textos().size(), 2);
        QCOMPARE(guion.textos().last(), QStringLiteral("Guardar Excel"));
        QVERIFY(v.BtnGrabaXLS->isEnabled());
        QCOMPARE(guion.verifica(), QString());
    }

    // The workbook follows the grid, as .xls (its 259 shown columns on two
    // sheets) or as .xlsx (on one); the dialog offers .xls first.
    void guardar_sigueLaRejilla_ordenOcultasYMovidas_data()
    {
        // The same steps run once per format; only the name chosen, the reader, the number of
        // sheets and the date cell differ.
        QTest::addColumn<QString>("extension");
        QTest::newRow("xls") << "xls";
        QTest::newRow("xlsx") << "xlsx";
    }
    void guardar_sigueLaRejilla_ordenOcultasYMovidas()
    {
        QFETCH(QString, extension);
        BaseDePrueba base;
        cargaMuestra(base);
        MensajesGuion guion;
        TFrmExportaXls v(modulosDePrueba());
        carga(v, QStringLiteral("MARZO"), QStringLiteral("ABRIL"), 0);
        QHeaderView *h = v.RxDBGrid1->horizontalHeader();
        // Hiding goes by model column, whatever its place on screen. Two hidden out of 261 leave
        // the 259 expected below.
        h->hideSection(columnaDe(v, QStringLiteral("MPO")));
        h->hideSection(columnaDe(v, QStringLiteral("JS")));
        // moveSection() works with places on screen, from and to, so the model column is converted
        // first.
        h->moveSection(h->visualIndex(columnaDe(v, QStringLiteral("VBC01"))),
                       1); // right after ID_UNIDAD
        // A click on a header sorts by it (the second click, descending).
        const int clues = columnaDe(v, QStringLiteral("CLUES"));
        // The middle of the CLUES header, worked out after hiding and moving, since both shift it.
        const QPoint centro(h->sectionViewportPosition(clues) + h->sectionSize(clues) / 2,
                            h->height() / 2);
        v.show();
        QTest::mouseClick(h->viewport(), Qt::LeftButton, {}, centro);
        QTest::mouseClick(h->viewport(), Qt::LeftButton, {}, centro);
        // Descending puts the highest CLUES on top. Rows are read through the model, so row 0 is
        // the first one shown.
        QCOMPARE(v.DSexcel->texto(0, clues), QStringLiteral("GRSSA000220"));

        QTemporaryDir dir;
        const bool xls = extension == QStringLiteral("xls");
        // The full name expected on disk in both formats, even when the dialog answers without the
        // extension.
        const QString ruta = dir.filePath(QStringLiteral("marzo-abril.") + extension);
        // ".xls" is added to a name without one.
        guion.respondeArchivo(xls ? dir.filePath(QStringLiteral("marzo-abril")) : ruta);
        v.BtnGrabaXLS->click();
        // The second text is the path handed over for opening, already completed with its
        // extension.
        QCOMPARE(guion.textos(), (QStringList{QStringLiteral("Guardar Excel"), ruta}));
        QVERIFY2(guion.registro().first().filtro.startsWith(QStringLiteral("Excel (*.xls);;")) &&
                     guion.registro().first().filtro.endsWith(QStringLiteral("(*.xlsx)")),
                 qPrintable(guion.registro().first().filtro));
        QCOMPARE(guion.registro().last().tipo, MensajesGuion::Tipo::AbreArchivo);
        // Once saved, the button is disabled; only a refused, cancelled or failed save leaves it
        // enabled.
        QVERIFY(!v.BtnGrabaXLS->isEnabled());

        QString quejas;
        // One reader per format. Whatever they complain about ends up in the string, which must
        // stay empty.
        const QJsonArray hojas = xls ? leeLibro(ruta, &quejas) : leeLibroXlsx(ruta, &quejas);
        QCOMPARE(quejas, QString());
        if (xls) {
            // An .xls sheet holds 256 columns at most. The first takes 256 of the 259 and the
            // second the other 3, after repeating ID_UNIDAD so that its rows can be told apart: 4
            // columns in all.
            QCOMPARE(hojas.size(), 2); // 259 columns shown: one continuation sheet
            QCOMPARE(hojas[1][QStringLiteral("nombre")].toString(), QStringLiteral("Datos (2)"));
            const QJsonArray resto = hojas[1][QStringLiteral("filas")].toArray();
            QCOMPARE(textos(resto[0].toArray()),
                     (QStringList{"ID_UNIDAD", "VCV62", "MODIFICADO", "FECMOD"}));
            // Row 0 is the header, so this is the fourth data row. The second sheet must keep the
            // row order of the first.
            QCOMPARE(resto[4].toArray()[0].toString(), QStringLiteral("GRSSA000110-03-2024"));
        } else {
            QCOMPARE(hojas.size(), 1);
        }
        const QJsonArray datos = leeCeldas(ruta);
        // The cells of both sheets joined, with the repeated ID_UNIDAD counted once: 256 + 3 =
        // 259, the same width as the single .xlsx sheet.
        QCOMPARE(datos[0].toArray().size(), 259);
        // VBC01 is in second place and JS and MPO are gone, so the columns follow the header on
        // screen and not the table.
        QCOMPARE(textos(datos[0].toArray()).mid(0, 6),
                 (QStringList{"ID_UNIDAD", "VBC01", "CLUES", "MES", "ANNIO", "VBC02"}));
        QVERIFY(!textos(datos[0].toArray()).contains(QStringLiteral("MPO")));
        QCOMPARE(textos(datos[0].toArray()).mid(255),
                 (QStringList{"VCV61", "VCV62", "MODIFICADO", "FECMOD"}));
        QStringList orden;
        // Column 2 is CLUES here, because VBC01 was moved in front of it.
        for (qsizetype f = 1; f < datos.size(); ++f)
            orden << datos[f].toArray()[2].toString();
        // The order of the sorted grid, not that of the load. The leading space of the last CLUES
        // is kept as it is in the data.
        QCOMPARE(orden, (QStringList{"GRSSA000220", "GRSSA000140", "GRSSA000120", "GRSSA000110",
                                     " GRSSA00019"}));
        QCOMPARE(datos[3].toArray()[1].toDouble(), 9999999999.0); // GRSSA000120's VBC01, a number
        // FECMOD: a date in the .xlsx, its text in the .xls.
        const QString fecmod = v.DSexcel->texto(3, columnaDe(v, QStringLiteral("FECMOD")));
        QCOMPARE(datos[4].toArray()[258].toVariant(),
                 xls ? QVariant(fecmod)
                     : QVariant(QVariantMap{{"fecha", fecmod}, {"formato", "dd/mm/yyyy hh:mm:ss"}}));
        QCOMPARE(guion.verifica(), QString());
    }

    // Where "Guardar Excel" may write: never over the application's files
    // nor anything that is not a file; an existing file only after a Yes.
    // A workbook no program can open says where it went.
    // The same for an .xlsx name: a refused name is refused in both formats.
    void guardar_destinos_data()
    {
        // Names the situation that the test sets up on disk; the other columns tell what the user
        // answers and what must come of it.
        QTest::addColumn<QString>("destino");
        QTest::addColumn<QString>("extension");
        QTest::addColumn<QString>("respuesta"); // "si", "no" or "" when nothing is asked
        QTest::addColumn<bool>("hayPrograma");
        QTest::addColumn<bool>("escrito");
        QTest::addColumn<QString>("motivo");
        const QString propio = QStringLiteral("es una base de datos de la aplicación. Elija otro "
                                              "nombre.");
        for (const char *x : {"xls", "xlsx"}) {
            // Adds a row named after the case and the extension. The explicit reference return
            // type matters: the "<<" chain has to fill the row just added, and a QTestData cannot
            // be copied.
            const auto fila = [x](const char *caso) -> QTestData & {
                return QTest::addRow("%s, %s", caso, x);
            };
            fila("nuevo") << "nuevo" << x << "" << true << true << "";
            fila("nuevo, sin programa que lo abra") << "nuevo" << x << "" << false << true << "";
            fila("existente, sí") << "existente" << x << "si" << true << true << "";
            fila("existente, no") << "existente" << x << "no" << true << false << "";
            fila("enlace a la base de datos") << "enlacebd" << x << "" << true << false << propio;
            fila("carpeta") << "carpeta" << x << "" << true << false
                            << "es una carpeta, no un archivo.";
        }
        // The user types "libro" and "libro.xls" exists: the question must be about the completed
        // name, or the earlier file would be replaced unasked.
        QTest::newRow("existente, escrito sin .xls") << "sinextension"
                                                     << "xls"
                                                     << "no" << true << false << "";
        // The application's own files are refused outright, with no question about replacing them,
        // and named in the message just as they were chosen.
        QTest::newRow("la base de datos") << "bd"
                                          << "xls"
                                          << "" << true << false << propio;
        QTest::newRow("virko.ini")
            << "ini"
            << "xls"
            << "" << true << false
            << "es el archivo de configuración de la aplicación. Elija otro nombre.";
    }
    void guardar_destinos()
    {
        QFETCH(QString, destino);
        QFETCH(QString, extension);
        QFETCH(QString, respuesta);
        QFETCH(bool, hayPrograma);
        QFETCH(bool, escrito);
        QFETCH(QString, motivo);
        BaseDePrueba base;
        cargaMuestra(base);
        MensajesGuion guion;
        guion.abreArchivoResultado = hayPrograma;
        TFrmExportaXls v(modulosDePrueba());
        carga(v, QStringLiteral("MARZO"), QStringLiteral("MARZO"), 1);
        QTemporaryDir dir;
        // "ruta" is the file that should end up concerned and "elegido" what the dialog answers.
        // They differ only when the name is given without its extension.
        QString ruta = dir.filePath(QStringLiteral("libro.") + extension);
        QString elegido = ruta;
        if (destino == QStringLiteral("existente") || destino == QStringLiteral("sinextension")) {
            QFile f(ruta);
            // Known contents, read again at the end to prove that a "No" left the file alone.
            QVERIFY(f.open(QIODevice::WriteOnly) && f.write("anterior") == 8);
            if (destino == QStringLiteral("sinextension"))
                elegido = dir.filePath(QStringLiteral("libro"));
        } else if (destino == QStringLiteral("bd")) {
            ruta = elegido = Rutas::baseDatos();
        } else if (destino == QStringLiteral("enlacebd")) {
            // The name looks like any workbook's, but writing to it would reach the database: the
            // check has to follow the link and not just compare names.
            QVERIFY(QFile::link(Rutas::baseDatos(), ruta));
        } else if (destino == QStringLiteral("ini")) {
            ruta = elegido = Rutas::configuracion();
        } else if (destino == QStringLiteral("carpeta")) {
            // A folder that carries the extension of a workbook, so the name alone does not give
            // it away.
            QVERIFY(QDir().mkpath(ruta));
        }
        // A missing file has size 0, so equal sizes prove nothing unless the database is known to
        // have existed before the save.
        const QByteArray bdAntes =
            QFile(Rutas::baseDatos()).exists() ? QByteArray("sí") : QByteArray();
        const qint64 tamBd = QFileInfo(Rutas::baseDatos()).size();
        guion.respondeArchivo(elegido);
        // An answer is queued only in the cases where a question is expected.
        if (!respuesta.isEmpty())
            guion.responde(respuesta == QStringLiteral("si"));
        v.BtnGrabaXLS->click();

        const QString mostrada = QDir::toNativeSeparators(ruta);
        QList<MensajesGuion::Tipo> tipos;
        for (const auto &r : guion.registro())
            tipos << r.tipo;
        using T = MensajesGuion::Tipo;
        // Builds the whole expected conversation, kinds and texts in parallel. For "existente, sí"
        // it is the dialog, the question and the opening; for a refused name, the dialog and the
        // reason.
        QList<T> esperados{T::Guardar};
        QStringList textos{QStringLiteral("Guardar Excel")};
        if (!respuesta.isEmpty()) {
            esperados << T::Pregunta;
            textos << QStringLiteral("El archivo \"%1\" ya existe.\n¿Desea reemplazarlo?")
                          .arg(mostrada);
        }
        if (!motivo.isEmpty()) {
            esperados << T::Informa;
            textos << QStringLiteral("No se puede escribir en \"%1\": %2").arg(mostrada, motivo);
        }
        if (escrito) {
            esperados << T::AbreArchivo;
            // The opening gets the path as Qt writes it, while the messages show it with the
            // separators of the system.
            textos << ruta;
            if (!hayPrograma) {
                // With no program to open it the save still counts as done: the notice comes after
                // the attempt, and the file is checked below like any other.
                esperados << T::Informa;
                textos << QStringLiteral(
                              "El libro se guardó en \"%1\".\nNo hay un programa que lo abra en "
                              "este equipo.")
                              .arg(mostrada);
            }
        }
        QCOMPARE(guion.textos(), textos);
        QCOMPARE(tipos, esperados);
        // Enter keeps the earlier file.
        for (const auto &r : guion.registro())
            QVERIFY(r.tipo != T::Pregunta || r.porOmision == PorOmision::Negativo);
        QCOMPARE(v.BtnGrabaXLS->isEnabled(),
                 !escrito); // refused or declined: the user may choose again
        if (escrito) {
            QString quejas;
            // The header and the 3 influenza rows of March.
            QCOMPARE(leeCeldas(ruta, &quejas).size(), 4);
            QCOMPARE(quejas, QString());
            // The first bytes show the real format behind the extension: an .xlsx is a ZIP package
            // and starts with "PK". A workbook written in the other format would fail here even if
            // its name were right.
            QCOMPARE(lee(ruta).left(2), extension == QStringLiteral("xlsx")
                                            ? QByteArray("PK")
                                            : QByteArray("\xD0\xCF"));
        } else if (destino == QStringLiteral("existente") ||
                   destino == QStringLiteral("sinextension")) {
            QFile f(ruta);
            QVERIFY(f.open(QIODevice::ReadOnly));
            QCOMPARE(f.readAll(), QByteArray("anterior"));
        }
        // Checked in every case, not only in those that aim at the database.
        QCOMPARE(QFileInfo(Rutas::baseDatos()).size(), tamBd);
        QCOMPARE(bdAntes, QByteArray("sí"));
        // The link must still be a link: a save that replaced it with a file of its own would
        // leave the database intact and yet be wrong.
        QCOMPARE(QFileInfo(ruta).isSymLink(), destino == QStringLiteral("enlacebd"));
        QCOMPARE(guion.verifica(), QString());
    }

    // A load shows the table's own columns in its own order, whatever the
    // user moved or hid in the grid of the previous load, and no filter.
    void cargar_restableceColumnasYFiltro()
    {
        BaseDePrueba base;
        cargaMuestra(base);
        MensajesGuion guion;
        TFrmExportaXls v(modulosDePrueba());
        carga(v, QStringLiteral("MARZO"), QStringLiteral("MARZO"), 0);
        QHeaderView *h = v.RxDBGrid1->horizontalHeader();
        // Three changes to the header: two columns moved and, with 3 as a model column, MPO
        // hidden. The filter set next leaves a single row.
        h->moveSection(h->visualIndex(columnaDe(v, QStringLiteral("VBC01"))), 0);
        h->moveSection(h->visualIndex(columnaDe(v, QStringLiteral("ANNIO"))), 2);
        h->hideSection(3);
        v.Filtro->muestraFiltro();
        v.Filtro->CbFiltroColumna->setCurrentIndex(
            v.Filtro->CbFiltroColumna->findText(QStringLiteral("CLUES")));
        v.Filtro->EdFiltroValor->setText(QStringLiteral("GRSSA000110"));
        v.Filtro->aplica();
        QCOMPARE(v.DSexcel->rowCount(), 1);
        // Another month empties the grid, and the filter goes with its rows.
        elige(v.CbBmesFin, QStringLiteral("ABRIL"));
        QVERIFY(v.Filtro->PnlFiltro->isHidden() && v.LblFiltro->isHidden());
        QVERIFY(!v.Filtro->activo());
        elige(v.CbBmesFin, QStringLiteral("MARZO"));
        // The other table first and then the same one again, so the arrangement must not come back
        // when the user returns to the type where it was made.
        for (int tipo : {1, 0}) {
            carga(v, QStringLiteral("MARZO"), QStringLiteral("MARZO"), tipo);
            QStringList mostradas;
            for (int c : v.columnasMostradas())
                mostradas << v.DSexcel->titulos().at(c);
            // Equal lists mean that no column is missing and none is out of its place.
            QCOMPARE(mostradas, v.DSexcel->titulos());
            QCOMPARE(mostradas.mid(0, 7), (QStringList{"ID_UNIDAD", "CLUES", "JS", "MPO", "MES",
                                                       "ANNIO", tipo == 0 ? "VBC01" : "BIE01"}));
            // The full row counts of March, 4 and 3, show that the old filter on GRSSA000110 no
            // longer holds rows back.
            QCOMPARE(v.DSexcel->rowCount(), tipo == 0 ? 4 : 3);
            QVERIFY(v.Filtro->PnlFiltro->isHidden() && v.LblFiltro->isHidden());
        }
        QCOMPARE(guion.verifica(), QString());
    }

    // Every command of the grid is in its context menu with its Ctrl key.
    void comandos_enElMenuConSuTecla()
    {
        BaseDePrueba base;
        MensajesGuion guion;
        TFrmExportaXls v(modulosDePrueba());
        // Built without loading anything: the menu does not depend on there being rows.
        QMenu *menu = v.creaMenuRejilla(&v);
        QStringList lineas;
        for (QAction *a : menu->actions())
            if (!a->isSeparator())
                lineas << a->text() + QStringLiteral(" | ") + a->shortcut().toString();
        // popup() returns at once, where exec() would wait for the user, so the menu can be
        // captured and closed from here.
        menu->popup(QPoint(0, 0));
        guardaCaptura(menu, QStringLiteral("exportaxls-menu"));
        menu->close();
        // Texts, keys and order are all fixed here, so a command added, moved or given another key
        // has to be changed in this list too.
        QCOMPARE(lineas, (QStringList{
                             "Buscar… | Ctrl+F",
                             "Copiar el valor de la celda | Ctrl+C",
                             "Copiar las filas seleccionadas | Ctrl+Shift+C",
                             "Ordenar por la columna (otra vez: al revés) | Ctrl+R",
                             "Orden original | Ctrl+Shift+R",
                             "Filtrar… | Ctrl+T",
                             "Mostrar u ocultar el filtro rápido | Ctrl+Q",
                             "Quitar los filtros | Ctrl+Shift+T",
                             "Seleccionar todo | Ctrl+A",
                             "Quitar la selección | Ctrl+Shift+A",
                             "Invertir la selección | Ctrl+I",
                             "Elegir las columnas… | Ctrl+E",
                             "Ajustar el ancho de las columnas | Ctrl+J",
                         }));
        v.show();
        guardaCaptura(&v, QStringLiteral("exportaxls-vacia"));
        QCOMPARE(guion.verifica(), QString());
    }

    // Ctrl+T adds conditions, Ctrl+Q filters as one types; the grid, the
    // count of the filter and the saved workbook hold the rows that pass.
    void filtros_gobiernanLoQueSeMuestraYSeGuarda()
    {
        BaseDePrueba base;
        cargaMuestra(base);
        MensajesGuion guion;
        TFrmExportaXls v(modulosDePrueba());
        carga(v, QStringLiteral("MARZO"), QStringLiteral("ABRIL"), 0);
        v.show();
        QVERIFY(QTest::qWaitForWindowExposed(&v));
        v.RxDBGrid1->setFocus();
        // The current cell matters: the filter bar opens on its column.
        v.RxDBGrid1->setCurrentIndex(v.DSexcel->index(0, columnaDe(v, QStringLiteral("MES"))));
        // The find bar, opened and closed first, leaves the filter as it was.
        tecla(v, Qt::Key_F);
        QTest::keyClick(v.EdBuscar, Qt::Key_Escape);
        QVERIFY(v.PnlBuscar->isHidden() && v.isVisible());

        tecla(v, Qt::Key_T);
        // Exactly one bar with this name in the window, and below the grid rather than over it.
        QCOMPARE(v.findChildren<QWidget *>(QStringLiteral("PnlFiltro")).size(), 1);
        QVERIFY(v.Filtro->PnlFiltro->geometry().top() > v.RxDBGrid1->geometry().bottom());
        QVERIFY(v.Filtro->PnlFiltro->isVisible());
        QCOMPARE(v.Filtro->CbFiltroColumna->currentText(),
                 QStringLiteral("MES"));                 // the current column
        v.Filtro->CbFiltroCondicion->setCurrentIndex(1); // es igual a
        QTest::keyClicks(v.Filtro->EdFiltroValor, QStringLiteral("3"));
        QTest::keyClick(v.Filtro->EdFiltroValor, Qt::Key_Return); // applies; it presses no button
        // "3" matches "03" and " 3", so equality goes by the value and not by the characters. The
        // fifth row, the one left out, is from April.
        QCOMPARE(columnaMostrada(v, QStringLiteral("MES")), (QStringList{"03", " 3", "03", "03"}));
        QVERIFY(v.LblFiltro->isVisible());
        QCOMPARE(v.LblFiltro->text(), QStringLiteral("Filtro: 4 de 5 filas"));
        QCOMPARE(v.LblFiltro->toolTip(), QStringLiteral("MES es igual a \"3\""));
        guardaCaptura(&v, QStringLiteral("exportaxls-filtro"));

        // A second condition narrows it: both must hold.
        v.Filtro->CbFiltroColumna->setCurrentIndex(
            v.Filtro->CbFiltroColumna->findText(QStringLiteral("VBC01")));
        v.Filtro->CbFiltroCondicion->setCurrentIndex(3); // es mayor que
        v.Filtro->EdFiltroValor->setText(QStringLiteral("4"));
        v.Filtro->BtnFiltroAplicar->click();
        // Of the 4 rows of March only two have VBC01 above 4. The count still compares with the 5
        // loaded, not with the 4 of the first condition.
        QCOMPARE(columnaMostrada(v, QStringLiteral("CLUES")),
                 (QStringList{"GRSSA000110", "GRSSA000120"}));
        QCOMPARE(v.LblFiltro->text(), QStringLiteral("Filtro: 2 de 5 filas"));
        QCOMPARE(guion.textos(), QStringList());

        // What is saved is what is shown.
        QTemporaryDir dir;
        guion.respondeArchivo(dir.filePath(QStringLiteral("filtrado.xls")));
        v.BtnGrabaXLS->click();
        QString quejas;
        const QJsonArray filas = leeLibro(dir.filePath(QStringLiteral("filtrado.xls")),
                                          &quejas)[0][QStringLiteral("filas")]
                                     .toArray();
        QCOMPARE(quejas, QString());
        // The header and the 2 rows that pass; the 3 filtered out are not in the workbook.
        QCOMPARE(filas.size(), 3);
        QCOMPARE(filas[2].toArray()[1].toString(), QStringLiteral("GRSSA000120"));

        // Ctrl+Shift+T drops them; Esc hides the bar.
        v.RxDBGrid1->setFocus();
        // Sent with the focus back on the grid. It removes both conditions at once, and the count
        // label goes with them.
        tecla(v, Qt::Key_T, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(v.DSexcel->rowCount(), 5);
        QVERIFY(v.LblFiltro->isHidden());
        v.Filtro->EdFiltroValor->setFocus();
        QTest::keyClick(v.Filtro->EdFiltroValor, Qt::Key_Escape);
        QVERIFY(v.Filtro->PnlFiltro->isHidden());
        QVERIFY(v.isVisible()); // Esc on the bar does not close the window

        // Ctrl+Q: the quick filter follows the typing; Ctrl+Q again removes it.
        v.RxDBGrid1->setCurrentIndex(v.DSexcel->index(0, columnaDe(v, QStringLiteral("CLUES"))));
        // Like the filter bar, the quick filter starts on the column of the current cell.
        tecla(v, Qt::Key_Q);
        QVERIFY(v.Filtro->PnlFiltroRapido->isVisible());
        QCOMPARE(v.Filtro->CbRapidoColumna->currentText(), QStringLiteral("CLUES"));
        QTest::keyClicks(v.Filtro->EdRapido, QStringLiteral("00012"));
        // The text may be anywhere in the value: "00012" is only within GRSSA000120.
        QCOMPARE(columnaMostrada(v, QStringLiteral("CLUES")), QStringList{"GRSSA000120"});
        QTest::keyClick(v.Filtro->EdRapido, Qt::Key_Backspace);
        // With one character less, "0001" is also in GRSSA000110, GRSSA000140 and " GRSSA00019";
        // only GRSSA000220 stays out. Deleting widens the result as typing narrows it.
        QCOMPARE(columnaMostrada(v, QStringLiteral("CLUES")),
                 (QStringList{"GRSSA000110", "GRSSA000120", "GRSSA000140", " GRSSA00019"}));
        guardaCaptura(&v, QStringLiteral("exportaxls-filtro-rapido"));
        tecla(v, Qt::Key_Q);
        QVERIFY(v.Filtro->PnlFiltroRapido->isHidden());
        // Hiding the quick filter also ends its effect, though a text had been typed in it.
        QCOMPARE(v.DSexcel->rowCount(), 5);
        QCOMPARE(guion.verifica(), QString());
    }

    // Ctrl+A, Ctrl+Shift+A, Ctrl+I and Ctrl+Shift+C; Ctrl+R and Ctrl+Shift+R; Ctrl+J.
    void seleccionOrdenYAnchos_conSusTeclas()
    {
        BaseDePrueba base;
        cargaMuestra(base);
        MensajesGuion guion;
        TFrmExportaXls v(modulosDePrueba());
        carga(v, QStringLiteral("MARZO"), QStringLiteral("MARZO"), 1);
        v.show();
        QVERIFY(QTest::qWaitForWindowExposed(&v));
        v.RxDBGrid1->setFocus();
        tecla(v, Qt::Key_A);
        QCOMPARE(filasSeleccionadas(v), (QList<int>{0, 1, 2}));
        tecla(v, Qt::Key_A, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(filasSeleccionadas(v), QList<int>());
        // One row in the middle, so that inverting has to give two separate rows, 0 and 2.
        v.RxDBGrid1->selectionModel()->select(v.DSexcel->index(1, 0),
                                              QItemSelectionModel::ClearAndSelect |
                                                  QItemSelectionModel::Rows);
        tecla(v, Qt::Key_I);
        QCOMPARE(filasSeleccionadas(v), (QList<int>{0, 2}));

        QHeaderView *h = v.RxDBGrid1->horizontalHeader();
        // Leaves only the first five columns, which keeps the expected clipboard text short and
        // shows that hidden columns are not copied.
        for (int c = 5; c < v.DSexcel->columnCount(); ++c)
            h->hideSection(c);
        tecla(v, Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
        // A line of titles and then the selected rows, top to bottom, with tabs between cells and
        // a line end after every row, the last included.
        QCOMPARE(QGuiApplication::clipboard()->text(),
                 QStringLiteral("ID_UNIDAD\tCLUES\tJS\tMPO\tMES\n"
                                "GRSSA000110-03-2024\tGRSSA000110\t01\t050\t03\n"
                                "GRSSA000220-03-2024\tGRSSA000220\t02\t050\t03\n"));

        // Ctrl+R sorts by the column of the current cell, so that cell is placed first.
        v.RxDBGrid1->setCurrentIndex(v.DSexcel->index(0, columnaDe(v, QStringLiteral("CLUES"))));
        tecla(v, Qt::Key_R);
        QCOMPARE(columnaMostrada(v, QStringLiteral("CLUES")),
                 (QStringList{"GRSSA000110", "GRSSA000120", "GRSSA000220"}));
        tecla(v, Qt::Key_R);
        QCOMPARE(columnaMostrada(v, QStringLiteral("CLUES")),
                 (QStringList{"GRSSA000220", "GRSSA000120", "GRSSA000110"}));
        QCOMPARE(h->sortIndicatorOrder(), Qt::DescendingOrder);
        tecla(v, Qt::Key_R, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(columnaMostrada(v, QStringLiteral("CLUES")),
                 (QStringList{"GRSSA000110", "GRSSA000120", "GRSSA000220"}));
        // For this sample the original order and the ascending one are the same, so it is the
        // missing sort mark that tells them apart.
        QCOMPARE(h->sortIndicatorSection(), -1);

        const int clues = columnaDe(v, QStringLiteral("CLUES"));
        // Narrower than any CLUES, so that the adjustment has something to widen.
        h->resizeSection(clues, 12);
        tecla(v, Qt::Key_J);
        QVERIFY(h->sectionSize(clues) > 40);

        // Ctrl+E: the column chooser, on the current column.
        tecla(v, Qt::Key_E);
        // The chooser is a popup menu that does not block, so it is open when the key press
        // returns. The cast gives null if another kind of popup, or none, is there.
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        QVERIFY(menu);
        QCOMPARE(menu->actions().first()->text(), QStringLiteral("Ocultar la columna CLUES"));
        menu->actions().first()->trigger();
        // Triggering an action from code does not close the menu as a real click would.
        menu->close();
        QVERIFY(h->isSectionHidden(clues));
        QCOMPARE(guion.verifica(), QString());
    }

    void guardar_carpetaQueDesaparecio_errorYSinArchivo()
    {
        BaseDePrueba base;
        cargaMuestra(base);
        MensajesGuion guion;
        TFrmExportaXls v(modulosDePrueba());
        carga(v, QStringLiteral("MARZO"), QStringLiteral("MARZO"), 1);
        QTemporaryDir dir;
        // The folder is never created, as when it disappears between the choice and the writing.
        guion.respondeArchivo(dir.filePath(QStringLiteral("ya-no-existe/marzo.xls")));
        v.BtnGrabaXLS->click();
        QCOMPARE(guion.registro().last().tipo, MensajesGuion::Tipo::Error);
        QVERIFY2(guion.ultimo().startsWith(QStringLiteral("No se pudo escribir el archivo")),
                 qPrintable(guion.ultimo()));
        QVERIFY(v.BtnGrabaXLS->isEnabled()); // the user may try another place
        // The busy state must also end when writing fails, or the window would refuse the next
        // attempt.
        QVERIFY(!v.ocupado());
        // Neither the missing folder nor a half-written file may appear.
        QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
                 QStringList());
        QCOMPARE(guion.verifica(), QString());
    }

    void teclas_ctrlCCopiaLaCelda_ctrlFBusca()
    {
        BaseDePrueba base;
        cargaMuestra(base);
        MensajesGuion guion;
        TFrmExportaXls v(modulosDePrueba());
        carga(v, QStringLiteral("MARZO"), QStringLiteral("MARZO"), 1);
        v.show();
        QVERIFY(QTest::qWaitForWindowExposed(&v));
        v.RxDBGrid1->setFocus();
        v.RxDBGrid1->setCurrentIndex(v.DSexcel->index(1, 1));
        QTest::keyClick(v.RxDBGrid1, Qt::Key_C, Qt::ControlModifier);
        // Only the value of the current cell, with no title and no line end, unlike the copy of
        // whole rows.
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("GRSSA000120"));

        QTest::keyClick(v.RxDBGrid1, Qt::Key_F, Qt::ControlModifier);
        QVERIFY(v.PnlBuscar->isVisible());
        // Typed in lower case on purpose: the search makes no difference between cases.
        QTest::keyClicks(v.EdBuscar, QStringLiteral("grssa000220"));
        QTest::keyClick(v.EdBuscar, Qt::Key_Return); // finds; it does not press "Cargar Datos"
        QCOMPARE(v.RxDBGrid1->currentIndex(),
                 v.DSexcel->index(2, 0)); // its ID_UNIDAD, first in reading order
        QTest::keyClick(v.EdBuscar, Qt::Key_Return);
        // A repeated Enter goes on from the last match. GRSSA000220 is within its ID_UNIDAD and is
        // also the CLUES, so the next match is one cell to the right.
        QCOMPARE(v.RxDBGrid1->currentIndex(), v.DSexcel->index(2, 1));
        v.EdBuscar->setText(QStringLiteral("no está"));
        // Called directly to see the result: false when nothing matches, with the reason in the
        // label beside the box and no message box.
        QVERIFY(!v.buscaSiguiente());
        QCOMPARE(v.LblBuscar->text(), QStringLiteral("No se encontró \"no está\""));
        guardaCaptura(&v, QStringLiteral("exportaxls-buscar"));
        QCOMPARE(guion.verifica(), QString());
    }
};

// A separate main() from that of the other test source, so each one is built as its own program.
QTEST_MAIN(TstUexportaxls)
#include "tst_uexportaxls.moc"
