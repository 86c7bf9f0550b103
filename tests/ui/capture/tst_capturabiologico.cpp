// The routine-vaccine capture window, driven headless through its handlers
// and the messages seam on a fresh database.

#include "apoyocaptura.h"
#include "muestra.h"
#include "basedeprueba.h"
#include "ui/capture/ucapturabiologico.h"
#include "mensajesguion.h"
#include "ui/kit/ucontroles.h"
#include "core/model/diccionario.h"
#include "core/platform/reloj.h"
#include "vistas.h"
#include "ui/capture/uhistoria.h"

#include <QCheckBox>
#include <QClipboard>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableWidget>
#include <QtTest>

#include <tuple>

using namespace Apoyo;

namespace
{
const QString kTabla = QStringLiteral("TBL_BIOLOGICOS");
// The key joins CLUES, two-digit month and year, so the choices in kUnidad (GRSSA000120, MAYO,
// 2024) must give exactly this text; change one and the other has to follow.
const QString kId = QStringLiteral("GRSSA000120-05-2024");
// Jurisdiction, CLUES, month and year of the unit-month kId.
const QStringList kUnidad = {QStringLiteral("TIERRA CALIENTE"), QStringLiteral("GRSSA000120"),
                             QStringLiteral("MAYO"), QStringLiteral("2024")};

// Picks the selectors left to right, jurisdiction first, because the list of CLUES is filled by
// the choice of jurisdiction.
void eligeUnidad(TFrmCapturaBiologico &v)
{
    eligeEnOrden(v, kUnidad);
}

// What the database holds for a row whose counts were all left blank: the window saves a blank as
// "0". Entry r - 1 belongs to grid row r, so tests overwrite single entries to describe what they
// typed.
QStringList ceros()
{
    return QStringList(229, QStringLiteral("0"));
}

// Stores a row as the window would, with counts 1..229.
QStringList guardaFilaDePrueba(TFrmCapturaBiologico &v)
{
    // Each row gets its own number as count, so a count stored one column off would show: row 88
    // must hold "88" and nothing else. The list returned is the expected stored counts, in row
    // order. The unit-month must be chosen beforehand.
    QStringList conteos;
    for (int r = 1; r <= 229; ++r) {
        v.fijaConteo(r, QString::number(r));
        conteos << QString::number(r);
    }
    // A successful save empties the CLUES and the counts but keeps jurisdiction, month and year;
    // callers that go on with the same unit therefore only pick the CLUES again. The notice of the
    // save stays in the script until limpia().
    v.BtnGuardarClick();
    return conteos;
}

// Loads the stored row of kId again (its CLUES chosen anew after the save),
// answering yes to correcting it.
void cargaParaCorregir(TFrmCapturaBiologico &v, MensajesGuion &guion)
{
    // A failing QVERIFY in a helper returns from the helper alone; the failure is recorded, but
    // the calling test runs on.
    QVERIFY(elige(v.CmbCLUES, QStringLiteral("GRSSA000120")));
    // The answer is queued before the click because the question is asked and answered inside the
    // handler.
    guion.responde(MensajesGuion::Boton::Ok);
    v.ImageBuscaUMClick();
}

// The open in-cell editor of the current cell.
QLineEdit *editorAbierto(QTableWidget *g)
{
    // Null when no editor is open on the current cell, so it serves both to wait for an editor and
    // to prove that none was opened.
    return qobject_cast<QLineEdit *>(g->indexWidget(g->currentIndex()));
}

// Enter as the user presses it: an open list or completion takes it first.
void intro()
{
    // Asked anew at each call, since the first Enter closes the list and the second one must reach
    // the control that then has the focus.
    QWidget *w = QApplication::activePopupWidget();
    QTest::keyClick(w ? w : QApplication::focusWidget(), Qt::Key_Return);
}

// Needed by the tests that send keys to QApplication::focusWidget(): without an active window
// there is no focus widget to send them to.
void muestraActiva(TFrmCapturaBiologico &v)
{
    v.show();
    QApplication::setActiveWindow(&v);
    QVERIFY(QTest::qWaitForWindowActive(&v));
}

// The 229 counts as shown, row i at entry i - 1, in the same layout as the lists of stored counts,
// so screen and database can be compared whole.
QStringList pantalla(const TFrmCapturaBiologico &v)
{
    QStringList r;
    for (int i = 1; i <= 229; ++i)
        r << v.conteo(i);
    return r;
}

// What the selectors and unit labels show, and how many CLUES are listed.
QStringList seleccion(const TFrmCapturaBiologico &v)
{
    // The number of listed CLUES is included because a change of jurisdiction refills that list;
    // equal texts alone would not show that the old list is back too.
    return {v.CbBnumJuris->currentText(), v.CmbCLUES->currentText(), v.CbBmeses->currentText(),
            v.CbBanniocaptura->currentText(), v.LblNomUnidad->text(), v.LblMunicipio->text(),
            QString::number(v.CmbCLUES->count())};
}

// Offers 2025 beside 2024, so that the test of leaving a unit-month has a second year to change
// to.
const QString kDosAnios = QStringLiteral("[INSTALACION]\nAnios = 2025, 2024\n");
} // namespace

// Each test builds its own database, message script and window, in that order, so the window is
// destroyed first and the two things it uses outlive it. Handlers are called directly where only
// their effect matters; keys and mouse clicks are sent where focus or key handling is the point.
// The messages are read back from the script, and the stored row straight from the table.
class TstCapturaBiologico : public QObject
{
    Q_OBJECT
private slots:
    // Stops the clock at ahora() for every test, so the time written with a row can be compared
    // exactly with the one filaEsperada builds.
    void init()
    {
        Reloj::fija([] { return ahora(); });
    }
    // Runs after a failed test as well, so a clock moved forward by one test does not reach the
    // next.
    void cleanup() { Reloj::fija({}); }

    void abre_rejillaDelDiccionarioYModoNuevo()
    {
        BaseDePrueba base;
        MensajesGuion guion;
        TFrmCapturaBiologico v(base.almacen(), base.catalogosSesion());
        QCOMPARE(v.windowTitle(), QStringLiteral("Captura de Biologico"));
        QTableWidget *g = v.sgBiologicos;
        QCOMPARE(g->columnCount(), 3);
        QCOMPARE(g->rowCount(), 229);
        QCOMPARE(g->horizontalHeaderItem(0)->text(), QStringLiteral("DESCRIPCION DE BIOLOGICO"));
        QCOMPARE(g->horizontalHeaderItem(1)->text(), QStringLiteral("CLAVE"));
        QCOMPARE(g->horizontalHeaderItem(2)->text(), QStringLiteral("TOTAL"));
        QCOMPARE(g->columnWidth(0), 805);
        // The dictionary numbers its rows from 1 and the grid from 0, hence fila - 1 for the
        // items; conteo() takes the dictionary's number.
        for (const auto &var : Diccionario::biologicos()) {
            QCOMPARE(g->item(var.fila - 1, 0)->text(), var.etiqueta);
            QCOMPARE(g->item(var.fila - 1, 1)->text(), var.codigo);
            // A new window shows blanks and not "0"; whether a cell was ever filled matters later
            // for the tint and for the question about unsaved counts.
            QCOMPARE(v.conteo(var.fila), QString());
            QVERIFY(!(g->item(var.fila - 1, 0)->flags() & Qt::ItemIsEditable));
        }
        QCOMPARE(v.modo(), QStringLiteral("Nuevo"));
        QCOMPARE(v.panelEstado[0]->text(), QStringLiteral("Nuevo"));
        // isHidden() and not isVisible(): the window is not shown here, and a child of an unshown
        // window is never visible, whatever its own state.
        QVERIFY(v.BtnModificar->isHidden());
        QVERIFY(!v.BtnGuardar->isHidden());
        QCOMPARE(v.CbBnumJuris->count(), 3); // only the installation's state
        QCOMPARE(v.CbBmeses->count(), 12);
        // The casts bring the selectors to one type, which the braced list needs. Index -1 means
        // that nothing is chosen, so a new window offers no unit-month by default.
        for (QComboBox *c :
             {static_cast<QComboBox *>(v.CbBnumJuris), static_cast<QComboBox *>(v.CmbCLUES),
              static_cast<QComboBox *>(v.CbBmeses), static_cast<QComboBox *>(v.CbBanniocaptura)})
            QCOMPARE(c->currentIndex(), -1);
        // An empty text from verifica() means that the scripted answers and the messages shown
        // agreed; otherwise it tells what did not.
        QCOMPARE(guion.verifica(), QString());
    }

    // Every message of the window is the countdown notice with the
    // application's title and a tick of one second, but the confirmation of
    // a load: a question with OK and Cancel and the information icon; and
    // the question before typed counts are discarded, whose Enter keeps them.
    void mensajes_avisosYUnaConfirmacion()
    {
        BaseDePrueba base;
        MensajesGuion guion;
        TFrmCapturaBiologico v(base.almacen(), base.catalogosSesion());
        // The calls are ordered so that each meets a different message: nothing chosen, no stored
        // row, no counts, a good save, a duplicate, and so on down to a correction with nothing
        // loaded.
        v.BtnGuardarClick();
        eligeUnidad(v);
        v.ImageBuscaUMClick();
        v.BtnGuardarClick();
        guardaFilaDePrueba(v);
        QVERIFY(elige(v.CmbCLUES, QStringLiteral("GRSSA000120")));
        // This count serves twice: it gives the second save something to store, so that it is
        // refused as a duplicate, and being kept after the refusal it makes the load ask before
        // discarding it.
        v.fijaConteo(1, QStringLiteral("1"));
        v.BtnGuardarClick();
        guion.responde(MensajesGuion::Boton::Ok);
        // Answers are used up in the order the window asks: first whether to correct the stored
        // row, then whether to drop the typed count.
        guion.responde(MensajesGuion::Boton::Si); // the "1" typed is discarded by the load
        v.ImageBuscaUMClick();
        // The first call writes the loaded row and puts the window back to new; the second then
        // finds nothing loaded and is refused.
        v.BtnModificarClick();
        v.BtnModificarClick();
        // Builds the recorded form of a notice, so the expected list below differs only in the
        // texts; the two questions are spelled out because their buttons are part of the form.
        const auto aviso = [](const char *texto) -> QString {
            return "aviso||1000|" + QString(texto);
        };
        // The parentheses keep the commas inside the braces from being taken by the QCOMPARE macro
        // as separate arguments.
        QCOMPARE(guion.formas(),
                 (QStringList{aviso("Debe seleccionar una Jurisdicción"),
                              aviso("Los datos de la unidad no existen"),
                              aviso("No contiene datos de biologicos"),
                              aviso("Se ha guardado los Datos...."),
                              aviso("Al parecer ya se capturo esta unidad, Verifique!! "),
                              "confirma||información|Aceptar/Cancelar|El registro existe, desea "
                              "realizar alguna modificación?",
                              "pregunta||pregunta|Sí/No (No por omisión)|Hay conteos sin guardar "
                              "de GRSSA000120-05-2024. ¿Desea descartarlos?",
                              aviso("Se ha guardado lo cambios...."),
                              aviso("Debe elegir una unida a modificar...")}));
        QCOMPARE(guion.verifica(), QString());
    }

    // The scripted answer must be a button the question offers.
    void mensajes_respuestaConOtrosBotonesFalla()
    {
        BaseDePrueba base;
        MensajesGuion guion;
        TFrmCapturaBiologico v(base.almacen(), base.catalogosSesion());
        eligeUnidad(v);
        guardaFilaDePrueba(v);
        QVERIFY(elige(v.CmbCLUES, QStringLiteral("GRSSA000120")));
        // The load asks with Aceptar and Cancelar, so Sí is not on offer. This is the test of the
        // script itself: here verifica() has to report a mismatch, which gives its empty result in
        // the other tests a meaning.
        guion.responde(MensajesGuion::Boton::Si);
        v.ImageBuscaUMClick();
        QVERIFY2(guion.verifica().contains("Sí"), qPrintable(guion.verifica()));
    }

    void jurisdiccion_listaCluesEnOperacionSinRepetir()
    {
        BaseDePrueba base;
        MensajesGuion guion;
        TFrmCapturaBiologico v(base.almacen(), base.catalogosSesion());
        // The expected order is part of the check: the whole list is compared, so a CLUES too
        // many, missing or out of place fails.
        const QStringList esperadas = {QStringLiteral("GRIMB000130"), QStringLiteral("GRSSA000110"),
                                       QStringLiteral("GRSSA000120"),
                                       QStringLiteral("GRSSA000140")};
        // Choosing the same jurisdiction a second time must refill the list, not add to it;
        // appended, the four CLUES would become eight.
        for (int vez = 0; vez < 2; ++vez) {
            QVERIFY(elige(v.CbBnumJuris, QStringLiteral("TIERRA CALIENTE")));
            QStringList clues;
            for (int i = 0; i < v.CmbCLUES->count(); ++i)
                clues << v.CmbCLUES->itemText(i);
            QCOMPARE(clues, esperadas);
        }
        // This jurisdiction lists no CLUES, so the four of the previous one must be gone and not
        // linger as choices.
        QVERIFY(elige(v.CbBnumJuris, QStringLiteral("CENTRO")));
        QCOMPARE(v.CmbCLUES->count(), 0);
        // The unit whose name carries a quote.
        QVERIFY(elige(v.CbBnumJuris, QStringLiteral("NORTE")));
        QVERIFY(elige(v.CmbCLUES, QStringLiteral("GRSSA000230")));
        QCOMPARE(v.LblNomUnidad->text(), QStringLiteral("Unidad: CENTRO DE SALUD O'HIGGINS"));
        QCOMPARE(v.LblMunicipio->text(), QStringLiteral("Municipio: IGUALA DE LA INDEPENDENCIA"));
        QCOMPARE(guion.verifica(), QString());
    }

    void revisaSeleccion_data()
    {
        // With n selectors chosen, the message must name the next one: 2 means that jurisdiction
        // and CLUES are set, so the month is asked for. Loading and saving each have four rows,
        // because each handler gives its own texts.
        QTest::addColumn<int>("elegidos"); // selectors chosen, in check order
        QTest::addColumn<bool>("carga");
        QTest::addColumn<QString>("mensaje");
        QTest::newRow("carga sin jurisdicción") << 0 << true << "Debe seleccionar una Jurisdicción";
        QTest::newRow("carga sin clues") << 1 << true << "Debe seleccionar una CLUES";
        QTest::newRow("carga sin mes") << 2 << true << "Debe seleccionar un mes";
        QTest::newRow("carga sin año") << 3 << true << "Debe seleccionar un año";
        QTest::newRow("guardado sin jurisdicción")
            << 0 << false << "Debe seleccionar una Jurisdicción";
        QTest::newRow("guardado sin clues") << 1 << false << "Debe seleccionar una CLUES";
        QTest::newRow("guardado sin mes") << 2 << false << "Debe seleccionatr un mes";
        QTest::newRow("guardado sin año") << 3 << false << "Debe seleccionar un año";
    }
    void revisaSeleccion()
    {
        QFETCH(int, elegidos);
        QFETCH(bool, carga);
        QFETCH(QString, mensaje);
        BaseDePrueba base;
        MensajesGuion guion;
        TFrmCapturaBiologico v(base.almacen(), base.catalogosSesion());
        eligeEnOrden(v, kUnidad, elegidos);
        // The count keeps a save from lacking data, so the missing selector is what stops it, and
        // it also shows below that a refusal leaves typed counts alone.
        v.fijaConteo(1, QStringLiteral("5"));
        carga ? v.ImageBuscaUMClick() : v.BtnGuardarClick();
        QCOMPARE(guion.textos(), QStringList{mensaje});
        QCOMPARE(v.conteo(1), QStringLiteral("5"));
        // Holds for the load as well as for the save: a refused command writes no row.
        QCOMPARE(cuenta(base, kTabla), 0);
        QCOMPARE(guion.verifica(), QString());
    }

    // A typed CLUES that names no listed item is no choice, even after a
    // real one was picked.
    void cluesEscritaQueNoEstaEnLaLista_noEsEleccion()
    {
        BaseDePrueba base;
        MensajesGuion guion;
        TFrmCapturaBiologico v(base.almacen(), base.catalogosSesion());
        eligeUnidad(v);
        // Only the text of the box changes; jurisdiction, month and year stay chosen, so the CLUES
        // is the one check left to fail. If the earlier pick were still taken as the choice, a row
        // for GRSSA000120 would be stored.
        v.CmbCLUES->setEditText(QStringLiteral("GR' OR '1'='1"));
        v.fijaConteo(1, QStringLiteral("5"));
        v.BtnGuardarClick();
        QCOMPARE(guion.textos(), QStringList{QStringLiteral("Debe seleccionar una CLUES")});
        QCOMPARE(cuenta(base, kTabla), 0);
    }

    void guardar_insertaLaFilaExactaYLimpiaLaUnidad()
    {
        BaseDePrueba base;
        MensajesGuion guion;
        TFrmCapturaBiologico v(base.almacen(), base.catalogosSesion());
        eligeUnidad(v);
        // Counts are stored as numbers without leading zeros, so "007" is expected as "7".
        v.fijaConteo(1, QStringLiteral("007"));
        v.fijaConteo(88, QStringLiteral("5")); // same label as row 87: its own code
        // The highest count accepted; one more is refused in conteoNoValido.
        v.fijaConteo(229, QStringLiteral("2147483647"));
        v.BtnGuardarClick();
        QCOMPARE(guion.textos(), QStringList{QStringLiteral("Se ha guardado los Datos....")});
        // All the untouched rows are stored as "0". The indexes are one less than the rows: 88 is
        // entry 87, and 229 is entry 228.
        QStringList conteos = ceros();
        conteos[0] = QStringLiteral("7");
        conteos[87] = QStringLiteral("5");
        conteos[228] = QStringLiteral("2147483647");
        // The whole row is compared, not just the counts, so a wrong key, month or mark also
        // fails. An inserted row carries "A"; a corrected one carries "S", as
        // cargarYModificar_escribeLaFilaYReiniciaLaVentana expects.
        QCOMPARE(filaGuardada(base, kTabla, kId),
                 filaEsperada(kId, QStringLiteral("GRSSA000120"), QStringLiteral("01"),
                              QStringLiteral("050"), QStringLiteral("05"), QStringLiteral("2024"),
                              conteos, QStringLiteral("A")));
        // The CLUES and the counts are emptied; jurisdiction, month and year stay.
        QCOMPARE(v.CmbCLUES->currentIndex(), -1);
        QCOMPARE(pantalla(v), QStringList(229, QString()));
        // Keeping these three lets the clerk go on with the next unit of the same month by
        // choosing only its CLUES.
        QCOMPARE(v.CbBnumJuris->currentText(), QStringLiteral("TIERRA CALIENTE"));
        QCOMPARE(v.CbBmeses->currentText(), QStringLiteral("MAYO"));
        QCOMPARE(v.CbBanniocaptura->currentText(), QStringLiteral("2024"));
        QCOMPARE(v.modo(), QStringLiteral("Nuevo"));
        QCOMPARE(guion.verifica(), QString());
    }

    void guardar_sinDatosNoGuarda()
    {
        BaseDePrueba base;
        MensajesGuion guion;
        TFrmCapturaBiologico v(base.almacen(), base.catalogosSesion());
        eligeUnidad(v);
        // A count is judged by its value: "000" is zero, and a screen with nothing above zero
        // holds no data to save.
        v.fijaConteo(5, QStringLiteral("000"));
        v.BtnGuardarClick();
        QCOMPARE(guion.textos(), QStringList{QStringLiteral("No contiene datos de biologicos")});
        // The refusal leaves the text as typed; it is not rewritten to "0".
        QCOMPARE(v.conteo(5), QStringLiteral("000"));
        QCOMPARE(cuenta(base, kTabla), 0);
    }

    // A count that is not a whole number 0..2147483647 stops the save or the
    // correction and names its row; nothing is written and nothing on screen
    // is lost.
    void conteoNoValido_data()
    {
        QTest::addColumn<int>("fila");
        QTest::addColumn<QString>("texto");
        QTest::addColumn<bool>("modifica"); // on a loaded row, else a new one
        QTest::addColumn<QString>("aviso");
        // The message names the count by code and label, not by the text refused. The two-argument
        // arg() below fills %1 and %2 in a single pass.
        const QString aviso("La cantidad de %1 \"%2\" no es válida: escriba un número entero de "
                            "0 a 2147483647");
        QTest::newRow("letras pegadas")
            << 3 << "12a" << false << aviso.arg("BIO50", "119 BCG-Total-29 días a 11 meses");
        QTest::newRow("uno más del máximo")
            << 88 << "2147483648" << false
            << aviso.arg("VPH08", "129 VPH Mujeres-Total-Única: Niñas y/o adolescentes víctimas "
                                  "de violación sexual de 9 a 14 años");
        // Twenty nines are beyond even an unsigned 64-bit number, so here the conversion itself
        // must fail cleanly, where 2147483648 tests only the limit.
        QTest::newRow("demasiados dígitos")
            << 229 << "99999999999999999999" << false
            << aviso.arg("VCV70", "344 COVID-19 - Migrantes-Embarazadas-Refuerzo");
        QTest::newRow("signo") << 120 << "-4" << false
                               << aviso.arg("VTD02",
                                            "137 Td embarazadas-Total-Tercera 20 y más años");
        // The last two rows take the path of a correction, with a row near the top and the very
        // last one, since saving and correcting are separate commands.
        QTest::newRow("signo al modificar")
            << 2 << "-4" << true
            << aviso.arg("VBC02", "119 BCG-Total-Recién nacido (de 2 a 28 días)");
        QTest::newRow("letras al modificar")
            << 229 << "7b" << true
            << aviso.arg("VCV70", "344 COVID-19 - Migrantes-Embarazadas-Refuerzo");
    }
    void conteoNoValido()
    {
        QFETCH(int, fila);
        QFETCH(QString, texto);
        QFETCH(bool, modifica);
        QFETCH(QString, aviso);
        BaseDePrueba base;
        MensajesGuion guion;
        TFrmCapturaBiologico v(base.almacen(), base.catalogosSesion());
        eligeUnidad(v);
        if (modifica) {
            guardaFilaDePrueba(v);
            cargaParaCorregir(v, guion);
            // Drops the messages of the preparation, the notice of the save and the question of
            // the load, so that only the refusal is compared below.
            guion.limpia();
        }
        // Taken before typing: empty for a new unit-month, the loaded row when correcting.
        const QStringList antes = filaGuardada(base, kTabla, kId);
        // A valid count beside the bad one shows that nothing is written in part: neither this 9
        // nor anything else may reach the table.
        v.fijaConteo(1, QStringLiteral("9"));
        // fijaConteo sets the cell directly and so gets past the digit filter of the editor; what
        // is tested is the check made when saving.
        v.fijaConteo(fila, texto);
        modifica ? v.BtnModificarClick() : v.BtnGuardarClick();
        QCOMPARE(guion.textos(), QStringList{aviso});
        QCOMPARE(cuenta(base, kTabla), modifica ? 1 : 0);
        QCOMPARE(filaGuardada(base, kTabla, kId), antes); // no row, or the loaded one unchanged
        QCOMPARE(v.conteo(fila), texto);
        QCOMPARE(v.conteo(1), QStringLiteral("9"));
        QCOMPARE(v.CmbCLUES->currentText(), QStringLiteral("GRSSA000120"));
        // The grid is moved to the refused count, for example to index 87 for row 88, so the clerk
        // need not look for it among 229 rows.
        QCOMPARE(v.sgBiologicos->currentRow(), fila - 1);
        QCOMPARE(v.modo(), modifica ? QStringLiteral("Modificar") : QStringLiteral("Nuevo"));
        QCOMPARE(guion.verifica(), QString());
    }

    void guardar_duplicadoConservaLoTecleado()
    {
        BaseDePrueba base;
        MensajesGuion guion;
        TFrmCapturaBiologico v(base.almacen(), base.catalogosSesion());
        eligeUnidad(v);
        guardaFilaDePrueba(v);
        const QStringList antes = filaGuardada(base, kTabla, kId);
        // Without this, the comparison further down could pass on two empty rows.
        QVERIFY(!antes.isEmpty());
        guion.limpia();
        QVERIFY(elige(v.CmbCLUES, QStringLiteral("GRSSA000120")));
        // The stored row has 7 here, so if the refused save overwrote anything, 70 would appear in
        // the table.
        v.fijaConteo(7, QStringLiteral("70"));
        v.BtnGuardarClick();
        QCOMPARE(guion.textos(),
                 QStringList{QStringLiteral("Al parecer ya se capturo esta unidad, Verifique!! ")});
        QCOMPARE(filaGuardada(base, kTabla, kId), antes);
        QCOMPARE(v.conteo(7), QStringLiteral("70"));
        QCOMPARE(v.CmbCLUES->currentText(), QStringLiteral("GRSSA000120"));
    }

    void guardar_errorDeLaBaseConservaLoTecleado()
    {
        BaseDePrueba base;
        // Makes the database itself refuse the value 13 in VBC01. For the window 13 is a valid
        // count, so its own checks let it through and the error comes from the insert.
        base.ejecuta(rechazaTrece(kTabla, QStringLiteral("VBC01")));
        MensajesGuion guion;
        TFrmCapturaBiologico v(base.almacen(), base.catalogosSesion());
        eligeUnidad(v);
        v.fijaConteo(1, QStringLiteral("13"));
        v.BtnGuardarClick();
        // The database's own words follow the window's.
        QCOMPARE(guion.textos(),
                 QStringList{"Error al guardar el registro\nOperation violates CHECK constraint "
                             "CK_PRUEBA on view or table TBL_BIOLOGICOS At trigger 'CHECK_1' "
                             "(SQLCODE -297)"});
        QCOMPARE(cuenta(base, kTabla), 0);
        // After an error nothing is cleared, unlike after a good save, so the clerk can try again
        // without typing the counts anew.
        QCOMPARE(v.conteo(1), QStringLiteral("13"));
        QCOMPARE(v.CmbCLUES->currentText(), QStringLiteral("GRSSA000120"));
        QCOMPARE(v.CbBmeses->currentText(), QStringLiteral("MAYO"));
        QCOMPARE(guion.verifica(), QString());
    }

    void cargarYModificar_escribeLaFilaYReiniciaLaVentana()
    {
        BaseDePrueba base;
        MensajesGuion guion;
        TFrmCapturaBiologico v(base.almacen(), base.catalogosSesion());
        eligeUnidad(v);
        QStringList conteos = guardaFilaDePrueba(v);
        // Rows are filled by position: an empty stored value comes back empty.
        base.ejecuta(QStringLiteral("UPDATE TBL_BIOLOGICOS SET VBC02 = ''"));
        // VBC02 is grid row 2, hence entry 1. The load must keep the blank in its place; skipped,
        // it would shift all the counts after it by one row.
        conteos[1] = QString();
        guion.limpia();
        cargaParaCorregir(v, guion);
        QCOMPARE(guion.textos(), QStringList{QStringLiteral(
                                     "El registro existe, desea realizar alguna modificación?")});
        QCOMPARE(pantalla(v), conteos);
        QCOMPARE(v.modo(), QStringLiteral("Modificar"));
        QCOMPARE(v.panelEstado[0]->text(), QStringLiteral("Modificar"));
        // The two buttons swap places with the mode: while a row is being corrected, only
        // Modificar is offered.
        QVERIFY(!v.BtnModificar->isHidden());
        QVERIFY(v.BtnGuardar->isHidden());
        // The selectors are locked during a correction because they make up the key: changed now,
        // the counts of one unit-month could be written to another.
        QVERIFY(!v.CbBnumJuris->isEnabled() && !v.CmbCLUES->isEnabled() &&
                !v.CbBmeses->isEnabled() && !v.CbBanniocaptura->isEnabled());

        // One hour later than the insert, so that the time expected in the corrected row can only
        // come from the correction and not be left over from the first save.
        const QDateTime despues = ahora().addSecs(3600);
        Reloj::fija([despues] { return despues; });
        // The same rules as for an insert: "0042" is stored as "42", and the emptied count of row
        // 229 as "0".
        v.fijaConteo(2, QStringLiteral("0042"));
        v.fijaConteo(229, QString());
        v.BtnModificarClick();
        QCOMPARE(guion.ultimo(), QStringLiteral("Se ha guardado lo cambios...."));
        conteos[1] = QStringLiteral("42");
        conteos[228] = QStringLiteral("0");
        // "S" marks the row as corrected; the key and the unit's fields stay as they were
        // inserted.
        QCOMPARE(filaGuardada(base, kTabla, kId),
                 filaEsperada(kId, QStringLiteral("GRSSA000120"), QStringLiteral("01"),
                              QStringLiteral("050"), QStringLiteral("05"), QStringLiteral("2024"),
                              conteos, QStringLiteral("S"), despues));
        QCOMPARE(v.modo(), QStringLiteral("Nuevo"));
        QCOMPARE(v.panelEstado[0]->text(), QStringLiteral("Nuevo"));
        QVERIFY(v.BtnModificar->isHidden());
        QVERIFY(!v.BtnGuardar->isHidden());
        QVERIFY(v.CbBnumJuris->isEnabled() && v.CmbCLUES->isEnabled() && v.CbBmeses->isEnabled() &&
                v.CbBanniocaptura->isEnabled());
        // A correction ends with every selector empty, whereas a first save keeps jurisdiction,
        // month and year.
        QCOMPARE(v.CbBnumJuris->currentIndex(), -1);
        QCOMPARE(v.CmbCLUES->currentIndex(), -1);
        QCOMPARE(v.CbBmeses->currentIndex(), -1);
        QCOMPARE(v.CbBanniocaptura->currentIndex(), -1);
        QCOMPARE(v.LblNomUnidad->text(), QString());
        QCOMPARE(v.LblMunicipio->text(), QString());
        QCOMPARE(pantalla(v), QStringList(229, QString()));
        QCOMPARE(guion.verifica(), QString());
    }

    void cargar_noExisteOCancelada()
    {
        BaseDePrueba base;
        MensajesGuion guion;
        TFrmCapturaBiologico v(base.almacen(), base.catalogosSesion());
        eligeUnidad(v);
        // Typed before the load, to show that a load that finds no row neither clears the count
        // nor asks about discarding it.
        v.fijaConteo(4, QStringLiteral("4"));
        v.ImageBuscaUMClick();
        QCOMPARE(guion.textos(), QStringList{QStringLiteral("Los datos de la unidad no existen")});
        QCOMPARE(v.conteo(4), QStringLiteral("4"));

        guardaFilaDePrueba(v);
        QVERIFY(elige(v.CmbCLUES, QStringLiteral("GRSSA000120")));
        // The stored value of this row is 4, so 44 tells the typed count from a loaded one.
        v.fijaConteo(4, QStringLiteral("44"));
        guion.limpia();
        // Cancel at the first question ends the load there: the question about discarding the 44
        // is not reached, as the single text below shows.
        guion.responde(MensajesGuion::Boton::Cancelar);
        v.ImageBuscaUMClick();
        QCOMPARE(guion.textos(), QStringList{QStringLiteral(
                                     "El registro existe, desea realizar alguna modificación?")});
        QCOMPARE(v.conteo(4), QStringLiteral("44"));
        QCOMPARE(v.modo(), QStringLiteral("Nuevo"));
        QVERIFY(v.BtnModificar->isHidden());
        QVERIFY(v.CbBnumJuris->isEnabled());
        QCOMPARE(guion.verifica(), QString());
    }

    // A second load answered with Cancel leaves the buttons and disabled
    // selectors; Modificar refuses until Cancelar resets the window.
    void segundaCargaCancelada_modificarRehusaHastaCancelar()
    {
        BaseDePrueba base;
        MensajesGuion guion;
        TFrmCapturaBiologico v(base.almacen(), base.catalogosSesion());
        eligeUnidad(v);
        const QStringList conteos = guardaFilaDePrueba(v);
        cargaParaCorregir(v, guion);
        // Nothing has been typed since the first load, so this second one asks only its own
        // question and a single answer is enough.
        guion.responde(MensajesGuion::Boton::Cancelar);
        v.ImageBuscaUMClick();
        // Mode and buttons disagree on purpose in this state: the mode is back to Nuevo while
        // Modificar is still shown. The command therefore has to go by the mode, not by the button
        // being there.
        QCOMPARE(v.modo(), QStringLiteral("Nuevo"));
        QVERIFY(!v.BtnModificar->isHidden());
        QVERIFY(!v.CbBnumJuris->isEnabled());
        guion.limpia();
        v.BtnModificarClick();
        QCOMPARE(guion.textos(),
                 QStringList{QStringLiteral("Debe elegir una unida a modificar...")});
        // The counts start at field 6 of the stored row, after the key, the CLUES and four more
        // fields, and run for 229 fields.
        QCOMPARE(filaGuardada(base, kTabla, kId).mid(6, 229), conteos);

        v.BtnCancelarClick();
        QVERIFY(v.BtnModificar->isHidden());
        QVERIFY(!v.BtnGuardar->isHidden());
        QVERIFY(v.CbBnumJuris->isEnabled());
        QCOMPARE(v.CbBnumJuris->currentIndex(), -1);
        QCOMPARE(v.CmbCLUES->currentIndex(), -1);
        QCOMPARE(pantalla(v), QStringList(229, QString()));
        QCOMPARE(guion.verifica(), QString());
    }

    // The row went away (or the write failed) while it was being corrected:
    // no success, and the counts stay to be saved again.
    void modificar_sinFilaOConError_data() { filasEntretanto(kTabla, QStringLiteral("VBC01")); }
    void modificar_sinFilaOConError()
    {
        // An SQL statement run between the load and the correction, standing in for another
        // program that changes the table meanwhile.
        QFETCH(QString, entretanto);
        BaseDePrueba base;
        MensajesGuion guion;
        TFrmCapturaBiologico v(base.almacen(), base.catalogosSesion());
        eligeUnidad(v);
        guardaFilaDePrueba(v);
        cargaParaCorregir(v, guion);
        base.ejecuta(entretanto);
        // Read after that statement, so it is the state the failed correction must leave, and it
        // is empty if the row was deleted.
        const QStringList antes = filaGuardada(base, kTabla, kId);
        guion.limpia();
        // VBC01 is row 1, and 13 is the value that rechazaTrece forbids in
        // guardar_errorDeLaBaseConservaLoTecleado.
        v.fijaConteo(1, QStringLiteral("13"));
        v.BtnModificarClick();
        QCOMPARE(guion.textos(), QStringList{QStringLiteral("Error al grabar...intente otra vez")});
        QCOMPARE(filaGuardada(base, kTabla, kId), antes);
        QCOMPARE(v.conteo(1), QStringLiteral("13"));
        QCOMPARE(v.CmbCLUES->currentText(), QStringLiteral("GRSSA000120"));
        // The window stays in correction with its row still chosen, so pressing Modificar again is
        // all a new attempt takes.
        QCOMPARE(v.modo(), QStringLiteral("Modificar"));
        QVERIFY(!v.BtnModificar->isHidden());
        QCOMPARE(guion.verifica(), QString());
    }

    void cluesQueDesaparecioDelCatalogo()
    {
        BaseDePrueba base;
        MensajesGuion guion;
        TFrmCapturaBiologico v(base.almacen(), base.catalogosSesion());
        // The jurisdiction comes first so that the list is filled while the CLUES still exists;
        // the delete then leaves the window with a list older than the catalogue.
        QVERIFY(elige(v.CbBnumJuris, QStringLiteral("TIERRA CALIENTE")));
        base.ejecuta(QStringLiteral("DELETE FROM CATCLUES WHERE CLUES = 'GRSSA000120'"));
        QVERIFY(elige(v.CmbCLUES, QStringLiteral("GRSSA000120")));
        QCOMPARE(guion.textos(),
                 QStringList{QStringLiteral("La CLUES ya no existe en el catálogo, elija otra")});
        QCOMPARE(v.CmbCLUES->currentIndex(), -1);
        // Here the labels fall back to the bare words, while a window reset after a correction
        // leaves them empty.
        QCOMPARE(v.LblNomUnidad->text(), QStringLiteral("Unidad"));
        QCOMPARE(v.LblMunicipio->text(), QStringLiteral("Municipio"));
        // With month, year and a count in place, the undone CLUES is the only thing that can stop
        // the save.
        QVERIFY(elige(v.CbBmeses, QStringLiteral("MAYO")));
        QVERIFY(elige(v.CbBanniocaptura, QStringLiteral("2024")));
        v.fijaConteo(1, QStringLiteral("3"));
        v.BtnGuardarClick();
        QCOMPARE(guion.ultimo(), QStringLiteral("Debe seleccionar una CLUES"));
        QCOMPARE(guion.textos().size(), 2);
        QCOMPARE(v.conteo(1), QStringLiteral("3"));
        QCOMPARE(cuenta(base, kTabla), 0);
    }


    // Typed counts are never left behind without a word: every way out of
    // the unit-month asks, with No the default. No leaves everything as it
    // was, and a save then stores the counts under the unit they were typed
    // for; Sí goes on with the counts cleared. Nothing typed, nothing asked.
    void sinGuardar_preguntaAlSalir_data()
    {
        QTest::addColumn<QString>("salida");
        QTest::addColumn<QString>("respuesta"); // "No", "Sí", or "" for nothing typed
        // Ten ways out times three answers make thirty rows. The text of each is also what the
        // test branches on, by whole name, beginning or ending, so a renamed one must be changed
        // there too.
        for (const char *s : {"cerrar", "Escape", "Salir", "cerrar sin unidad elegida",
                              "jurisdicción", "CLUES", "mes", "año", "cargar", "cargada y cerrar"})
            for (const char *r : {"No", "Sí", ""})
                QTest::addRow("%s, %s", s, *r ? r : "nada tecleado") << QString(s) << QString(r);
    }
    void sinGuardar_preguntaAlSalir()
    {
        QFETCH(QString, salida);
        QFETCH(QString, respuesta);
        BaseDePrueba base(kDosAnios);
        MensajesGuion guion;
        TFrmCapturaBiologico v(base.almacen(), base.catalogosSesion());
        muestraActiva(v);
        // True for "cargar" and "cargada y cerrar", the two cases that need a stored row before
        // they start.
        const bool carga = salida.startsWith(QStringLiteral("carga"));
        QStringList guardados;
        if (carga) {
            eligeUnidad(v);
            guardados = guardaFilaDePrueba(v);
            QVERIFY(elige(v.CmbCLUES, QStringLiteral("GRSSA000120")));
        } else if (salida != QStringLiteral("cerrar sin unidad elegida")) {
            eligeUnidad(v);
        }
        if (salida == QStringLiteral("cargada y cerrar")) {
            guion.responde(MensajesGuion::Boton::Ok);
            v.ImageBuscaUMClick();
            guardados[2] = QStringLiteral("33");
        }
        // The save and the load of the preparation left messages; they must not count among the
        // ones expected for the way out.
        guion.limpia();
        if (!respuesta.isEmpty())
            v.fijaConteo(3, QStringLiteral("33"));
        // A row just loaded is not unsaved work: the window reports unsaved counts only once
        // something was typed after the load.
        QCOMPARE(v.sinGuardar(), !respuesta.isEmpty());
        // What the screen shows just before leaving; after a No, all of it must be found again
        // unchanged.
        const QStringList antes = pantalla(v);
        const QStringList eleccion = seleccion(v);
        const QString modo = v.modo();

        QStringList formas;
        // The load first asks whether to correct the row and only then about the typed counts, so
        // its answer and its expected form go in first.
        if (salida == QStringLiteral("cargar")) {
            guion.responde(MensajesGuion::Boton::Ok);
            formas << "confirma||información|Aceptar/Cancelar|El registro existe, desea realizar "
                      "alguna modificación?";
        }
        if (!respuesta.isEmpty()) {
            guion.responde(respuesta == QStringLiteral("No") ? MensajesGuion::Boton::No
                                                             : MensajesGuion::Boton::Si);
            // The question names the unit-month the counts belong to, and leaves the name out when
            // no unit is chosen.
            formas << "pregunta||pregunta|Sí/No (No por omisión)|" +
                          (salida == QStringLiteral("cerrar sin unidad elegida")
                               ? QStringLiteral("Hay conteos sin guardar. ¿Desea descartarlos?")
                               : QStringLiteral("Hay conteos sin guardar de GRSSA000120-05-2024. "
                                                "¿Desea descartarlos?"));
        }
        // Set only when the way out is a change of selector; the last check uses them to see that
        // the new choice was kept.
        QComboBox *cambiado = nullptr;
        QString nuevo;
        if (salida == QStringLiteral("Escape"))
            QTest::keyClick(v.sgBiologicos, Qt::Key_Escape);
        else if (salida == QStringLiteral("Salir"))
            QTest::mouseClick(v.BtnSalir, Qt::LeftButton);
        else if (salida.startsWith(QStringLiteral("cerrar")) || salida.endsWith(QStringLiteral("cerrar")))
            v.close();
        else if (salida == QStringLiteral("cargar"))
            v.ImageBuscaUMClick();
        else {
            // Each replacement exists in its list, so the pick itself succeeds: GRSSA000110
            // belongs to the same jurisdiction, and 2025 comes from kDosAnios.
            const QMap<QString, QPair<QComboBox *, QString>> otra = {
                {"jurisdicción", {v.CbBnumJuris, "NORTE"}},
                {"CLUES", {v.CmbCLUES, "GRSSA000110"}},
                {"mes", {v.CbBmeses, "JUNIO"}},
                {"año", {v.CbBanniocaptura, "2025"}}};
            std::tie(cambiado, nuevo) = otra.value(salida);
            QVERIFY(elige(cambiado, nuevo));
        }
        // With nothing typed, the list holds at most the load's own question, which proves that no
        // needless question is asked.
        QCOMPARE(guion.formas(), formas);
        QCOMPARE(guion.verifica(), QString());

        const bool cierra = salida.contains(QStringLiteral("cerrar")) ||
                            salida == QStringLiteral("Escape") || salida == QStringLiteral("Salir");
        if (respuesta == QStringLiteral("No")) {
            QVERIFY(v.isVisible());
            QCOMPARE(pantalla(v), antes);
            QCOMPARE(seleccion(v), eleccion);
            QCOMPARE(v.modo(), modo);
            QVERIFY(v.sinGuardar());
            // Left out for a loaded unit-month, which is already stored, and for a window with no
            // unit chosen; neither can be saved as a new row.
            if (!carga && salida != QStringLiteral("cerrar sin unidad elegida")) {
                v.BtnGuardarClick();
                QCOMPARE(guion.ultimo(), QStringLiteral("Se ha guardado los Datos...."));
                QCOMPARE(cuenta(base, kTabla), 1);
                // The counts start at field 6 and row 3 is the third of them, so its value is in
                // field 8.
                QCOMPARE(filaGuardada(base, kTabla, kId).value(6 + 2), QStringLiteral("33"));
            }
            return;
        }
        // Only a window that stays open must have dropped its typed counts; one that closes is not
        // asked to clear them.
        QVERIFY(!v.sinGuardar() || cierra);
        QCOMPARE(v.isVisible(), !cierra);
        if (cierra)
            return;
        // Only "cargar" gets here, since "cargada y cerrar" has returned above. The typed 33 must
        // be gone and the stored 3 shown in its place.
        if (carga) {
            QCOMPARE(pantalla(v), guardados);
            QCOMPARE(v.modo(), QStringLiteral("Modificar"));
        } else {
            QCOMPARE(pantalla(v), QStringList(229, QString()));
            QCOMPARE(cambiado->currentText(), nuevo);
        }
    }

    // Enter goes from control to control in tab order and presses no button
    // on its way; Space presses the focused one.

    // A CLUES typed that names no listed unit shows no unit beside it; typed
    // back to the one chosen, it shows that one again.
    void cluesEscrita_vaciaLaUnidad()
    {
        BaseDePrueba base;
        MensajesGuion guion;
        TFrmCapturaBiologico v(base.almacen(), base.catalogosSesion());
        muestraActiva(v);
        eligeUnidad(v);
        const QString unidad = v.LblNomUnidad->text();
        // Makes sure the label had a unit to begin with; otherwise the comparison at the end could
        // pass on two empty texts.
        QVERIFY(unidad.startsWith(QStringLiteral("Unidad: ")));
        QLineEdit *texto = v.CmbCLUES->lineEdit();
        // With the whole text selected, the first key replaces it instead of adding to the CLUES
        // already there.
        texto->selectAll();
        QTest::keyClicks(texto, "GRXXX000000");
        QCOMPARE(v.LblNomUnidad->text(), QString());
        QCOMPARE(v.LblMunicipio->text(), QString());
        texto->selectAll();
        QTest::keyClicks(texto, "GRSSA000120");
        QCOMPARE(v.LblNomUnidad->text(), unidad);
        QCOMPARE(guion.verifica(), QString());
    }


    // Only a count typed or loaded is judged for the out-of-range tint: an
    // empty cell the clerk has not reached is no 0 after months of counts.
    void habitual_soloConteosTecleadosOCargados_data()
    {
        // The tint follows whether a cell was touched or loaded, not its text: the first, third
        // and fourth cases all end with an empty cell, yet only the untouched one stays plain.
        QTest::addColumn<QString>("accion");
        QTest::addColumn<bool>("tenida");
        QTest::newRow("vacía sin tocar") << "nada" << false;
        QTest::newRow("0 tecleado") << "cero" << true;
        QTest::newRow("tecleada y vaciada") << "vaciada" << true;
        QTest::newRow("cargada vacía") << "cargada" << true;
    }
    void habitual_soloConteosTecleadosOCargados()
    {
        QFETCH(QString, accion);
        QFETCH(bool, tenida);
        BaseDePrueba base;
        // VBC01 and VBC02 counted in each of the six months before May.
        for (const auto &[mes, anio] : QList<QPair<QString, QString>>{
                 {"11", "2023"}, {"12", "2023"}, {"01", "2024"}, {"02", "2024"}, {"03", "2024"},
                 {"04", "2024"}})
            insertaFila(base, kTabla, "GRSSA000120", "01", mes, anio, "VBC01, VBC02", "'8', '8'");
        // The row of May itself gives VBC01 only, so VBC02 comes back empty from the load.
        if (accion == "cargada")
            insertaFila(base, kTabla, "GRSSA000120", "01", "05", "2024", "VBC01", "'8'");
        MensajesGuion guion;
        TFrmCapturaBiologico v(base.almacen(), base.catalogosSesion());
        eligeUnidad(v);
        if (accion == "cargada") {
            guion.responde(MensajesGuion::Boton::Ok);
            v.ImageBuscaUMClick();
        } else {
            // Equal to the 8 of the earlier months, so VBC01 is within its usual range and the
            // notice can only name VBC02.
            v.fijaConteo(1, QStringLiteral("8"));
        }
        if (accion == "cero")
            v.fijaConteo(2, QStringLiteral("0"));
        if (accion == "vaciada") {
            // Typing and emptying leaves the same text as never having typed; only the fact that
            // the cell was touched tells them apart.
            v.fijaConteo(2, QStringLiteral("5"));
            v.fijaConteo(2, QString());
        }
        // A default brush means no tint. Row 2 is VBC02.
        QCOMPARE(v.celda(2)->background() != QBrush(), tenida);
        QCOMPARE(v.LblFueraDeLoHabitual->text(),
                 tenida ? QStringLiteral("1 valor fuera de lo habitual: VBC02") : QString());
        // VBC03's row was neither touched nor counted in the earlier months inserted here, so it
        // must stay plain in every case.
        QCOMPARE(v.celda(3)->background(), QBrush());
        QCOMPARE(guion.verifica(), QString());
    }

    // After a refused count the focus is on its cell: the digits typed next
    // go there, not to the button pressed.
    void conteoRechazado_elFocoVaALaCelda()
    {
        BaseDePrueba base;
        MensajesGuion guion;
        TFrmCapturaBiologico v(base.almacen(), base.catalogosSesion());
        muestraActiva(v);
        eligeUnidad(v);
        v.fijaConteo(5, QStringLiteral("99999999999"));
        // A real click and not a call of the handler, so that the button can take the focus which
        // the refusal then has to move to the grid.
        QTest::mouseClick(v.BtnGuardar, Qt::LeftButton);
        QCOMPARE(guion.textos().size(), 1);
        QCOMPARE(QApplication::focusWidget(), v.sgBiologicos);
        QCOMPARE(v.sgBiologicos->currentRow(), 4);
        // Sent to whatever has the focus, as a keyboard would; it opens the editor only if the
        // grid really holds it.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_7);
        QVERIFY(editorAbierto(v.sgBiologicos));
        QTest::keyClick(editorAbierto(v.sgBiologicos), Qt::Key_Return);
        // The digit replaces the refused text; it is not added to its end.
        QCOMPARE(v.conteo(5), QStringLiteral("7"));
    }

    // Hiding the history keeps the grid's column widths and the check box
    // where it was.
    void historiaOculta_rejillaYCasillaEnSuLugar()
    {
        BaseDePrueba base;
        MensajesGuion guion;
        TFrmCapturaBiologico v(base.almacen(), base.catalogosSesion());
        muestraActiva(v);
        QVERIFY(v.Historia->ChkHistoria->isChecked());
        // A function, so that the same three widths are measured before and after the change.
        const auto anchos = [&v] {
            QList<int> r;
            for (int c = 0; c < 3; ++c)
                r << v.sgBiologicos->columnWidth(c);
            return r;
        };
        const QList<int> antes = anchos();
        // Taken in the window's coordinates, so a move of any panel around the box shows as well
        // as a move of the box itself.
        const QPoint casilla = v.Historia->ChkHistoria->mapTo(&v, QPoint());
        v.Historia->ChkHistoria->setChecked(false);
        // Lets the pending layout run; without it the old positions would be compared with
        // themselves.
        QApplication::processEvents();
        QCOMPARE(anchos(), antes);
        QCOMPARE(v.Historia->ChkHistoria->mapTo(&v, QPoint()), casilla);
        guardaCaptura(&v, QStringLiteral("biologicos-sin-historia"));
    }

    void teclado_enterNoPulsaBotones_data()
    {
        QTest::addColumn<QString>("boton");
        QTest::addColumn<int>("tecla");
        QTest::addColumn<bool>("pulsa");
        // Three buttons with three keys each. Return and the keypad's Enter are different keys for
        // Qt, so both are tried.
        for (const char *b : {"ImageBuscaUM", "BtnGuardar", "BtnCancelar"}) {
            QTest::addRow("%s, Intro", b) << QString(b) << int(Qt::Key_Return) << false;
            QTest::addRow("%s, Intro numérico", b) << QString(b) << int(Qt::Key_Enter) << false;
            QTest::addRow("%s, espacio", b) << QString(b) << int(Qt::Key_Space) << true;
        }
    }
    void teclado_enterNoPulsaBotones()
    {
        QFETCH(QString, boton);
        QFETCH(int, tecla);
        QFETCH(bool, pulsa);
        BaseDePrueba base;
        MensajesGuion guion;
        TFrmCapturaBiologico v(base.almacen(), base.catalogosSesion());
        muestraActiva(v);
        eligeUnidad(v);
        v.CbBnumJuris->setFocus();
        QStringList visitados{QApplication::focusWidget()->objectName()};
        // Seven presses from the jurisdiction reach the grid, giving the eight names below. The
        // key goes to the control focused at that moment, so a step that does not move the focus
        // shows as a repeated name.
        for (int i = 0; i < 7; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            visitados << QApplication::focusWidget()->objectName();
        }
        QCOMPARE(visitados,
                 (QStringList{"CbBnumJuris", "CmbCLUES", "CbBmeses", "CbBanniocaptura",
                              "ImageBuscaUM", "BtnGuardar", "BtnCancelar", "sgBiologicos"}));
        // The walk passed over three buttons without a message; a load run on the way would have
        // answered that the unit has no data.
        QCOMPARE(guion.registro().size(), 0);
        // A CLUES typed in its box: the first Enter takes it from the open
        // completion list, the next one moves on.
        v.CmbCLUES->setCurrentIndex(-1);
        v.CmbCLUES->setFocus();
        // Typed in small letters: the completion must still find the CLUES and put it in the box
        // in its listed form.
        QTest::keyClicks(v.CmbCLUES, "grssa000110");
        QVERIFY(QApplication::activePopupWidget());
        intro();
        QCOMPARE(QApplication::focusWidget(), v.CmbCLUES);
        intro();
        QCOMPARE(QApplication::focusWidget(), v.CbBmeses);
        QCOMPARE(v.CmbCLUES->currentText(), QStringLiteral("GRSSA000110"));
        QCOMPARE(v.LblNomUnidad->text().left(8), QStringLiteral("Unidad: "));
        // Typed now: typed before, they would be asked about when the CLUES changed.
        v.fijaConteo(1, QStringLiteral("5"));

        auto *b = v.findChild<QPushButton *>(boton);
        // Counts the presses themselves, so a button that was pressed but did nothing visible is
        // still noticed.
        QSignalSpy pulsado(b, &QPushButton::clicked);
        b->setFocus();
        // The keypad's Enter arrives with its modifier, as from a real keyboard.
        QTest::keyClick(b, Qt::Key(tecla),
                        tecla == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
        QCOMPARE(pulsado.size(), pulsa ? 1 : 0);
        // Enter on the button only passes the focus on: no press, no message, and the typed count
        // still there.
        if (!pulsa) {
            QVERIFY(QApplication::focusWidget() != b);
            QCOMPARE(guion.registro().size(), 0);
            QCOMPARE(v.conteo(1), QStringLiteral("5"));
        }
        QCOMPARE(cuenta(base, kTabla), pulsa && boton == "BtnGuardar" ? 1 : 0);
        // The key has GRSSA000110, the CLUES taken from the completion above, and field 6 is the
        // first count.
        if (pulsa && boton == "BtnGuardar")
            QCOMPARE(filaGuardada(base, kTabla, "GRSSA000110-05-2024").value(6), "5");
        // No row is stored, so the load stops at its notice and does not ask about the typed 5.
        if (pulsa && boton == "ImageBuscaUM")
            QCOMPARE(guion.textos(), QStringList{"Los datos de la unidad no existen"});
        if (pulsa && boton == "BtnCancelar")
            QCOMPARE(v.conteo(1), QString());
        QCOMPARE(guion.verifica(), QString());
    }

    // Delete empties the counts of the chosen rows, Backspace the current
    // one; emptied counts are stored as "0".
    void teclado_suprimeVaciaConteos_data()
    {
        // The rows in vaciadas count from 1, as conteo() does. Starting on row 3, an extension of
        // 2 selects rows 3 to 5 and leaves 5 as the current one, which is why Backspace empties 5
        // alone.
        QTest::addColumn<int>("tecla");
        QTest::addColumn<int>("extension"); // rows added with Shift+Down
        QTest::addColumn<QList<int>>("vaciadas");
        QTest::newRow("Supr, una fila") << int(Qt::Key_Delete) << 0 << QList<int>{3};
        QTest::newRow("Retroceso, una fila") << int(Qt::Key_Backspace) << 0 << QList<int>{3};
        QTest::newRow("Supr, tres filas") << int(Qt::Key_Delete) << 2 << QList<int>{3, 4, 5};
        QTest::newRow("Retroceso, tres filas: la actual")
            << int(Qt::Key_Backspace) << 2 << QList<int>{5};
    }
    void teclado_suprimeVaciaConteos()
    {
        QFETCH(int, tecla);
        QFETCH(int, extension);
        QFETCH(QList<int>, vaciadas);
        BaseDePrueba base;
        MensajesGuion guion;
        TFrmCapturaBiologico v(base.almacen(), base.catalogosSesion());
        muestraActiva(v);
        eligeUnidad(v);
        QStringList esperados = ceros();
        // Eight filled rows, 11 to 18, give the emptied ones filled neighbours above and below, so
        // a key that clears too much is seen.
        for (int r = 1; r <= 8; ++r) {
            v.fijaConteo(r, QString::number(10 + r));
            esperados[r - 1] = QString::number(10 + r);
        }
        QTableWidget *g = v.sgBiologicos;
        g->setFocus();
        // Grid index 2 is row 3.
        g->setCurrentCell(2, TFrmCapturaBiologico::kColumnaConteo);
        for (int i = 0; i < extension; ++i)
            QTest::keyClick(g, Qt::Key_Down, Qt::ShiftModifier);
        if (extension)
            guardaCaptura(&v, QStringLiteral("biologicos-filas-elegidas"));
        QTest::keyClick(g, Qt::Key(tecla));
        // Both keys act on the grid directly; an open editor would mean that the key began an edit
        // instead.
        QVERIFY(!editorAbierto(g));
        for (int r = 1; r <= 8; ++r)
            QCOMPARE(v.conteo(r), vaciadas.contains(r) ? QString() : QString::number(10 + r));
        // A blank on screen is saved as "0", so the emptied rows differ from the typed ones in the
        // table too.
        for (int r : vaciadas)
            esperados[r - 1] = QStringLiteral("0");
        v.BtnGuardarClick();
        QCOMPARE(guion.textos(), QStringList{QStringLiteral("Se ha guardado los Datos....")});
        QCOMPARE(filaGuardada(base, kTabla, kId).mid(6, 229), esperados);
    }

    // Lists that cannot be read: the error is told, and no command touches a
    // cell that is not there, even with no grid rows at all.
    void creacionFallida_losComandosNoTocanCeldasInexistentes_data()
    {
        QTest::addColumn<bool>("sinFilas");
        QTest::newRow("rejilla completa") << false;
        QTest::newRow("rejilla sin filas") << true;
    }
    void creacionFallida_losComandosNoTocanCeldasInexistentes()
    {
        QFETCH(bool, sinFilas);
        BaseDePrueba base;
        // Done before the window is built, because the lists are read while it is being created;
        // the renamed column makes that query fail.
        base.ejecuta("ALTER TABLE CATJUR ALTER COLUMN JURISDICCION TO JURIS_ROTA");
        MensajesGuion guion;
        TFrmCapturaBiologico v(base.almacen(), base.catalogosSesion());
        QCOMPARE(guion.registro().size(), 1);
        QCOMPARE(guion.registro().first().tipo, MensajesGuion::Tipo::Error);
        QCOMPARE(v.modo(), QStringLiteral("Nuevo"));
        // The grid does not depend on the lists that failed: it has all its rows, and so the
        // second case has to remove them by hand.
        QCOMPARE(v.sgBiologicos->rowCount(), 229);
        if (sinFilas)
            v.sgBiologicos->setRowCount(0);
        guion.limpia();
        v.BtnModificarClick();
        v.BtnGuardarClick();
        v.ImageBuscaUMClick();
        v.BtnCancelarClick();
        // With no rows there is no cell to write: the call must do nothing, and conteo() then
        // gives an empty text.
        v.fijaConteo(1, QStringLiteral("3"));
        QCOMPARE(v.conteo(1), sinFilas ? QString() : QStringLiteral("3"));
        muestraActiva(v);
        v.sgBiologicos->setFocus();
        for (const auto tecla : {Qt::Key_Return, Qt::Key_Delete, Qt::Key_Backspace, Qt::Key_5})
            QTest::keyClick(v.sgBiologicos, tecla);
        // Three texts for three commands: correcting, saving and loading are each refused, while
        // Cancelar and the four keys say nothing.
        QCOMPARE(guion.textos(), (QStringList{"Debe elegir una unida a modificar...",
                                              "Debe seleccionar una Jurisdicción",
                                              "Debe seleccionar una Jurisdicción"}));
        QCOMPARE(cuenta(base, kTabla), 0);
    }

    // Keyboard alone: a digit starts editing, only digits enter, Enter
    // commits and moves down the column, and stays on the last row.
    void teclado_soloDigitosYEnterBaja()
    {
        BaseDePrueba base;
        MensajesGuion guion;
        TFrmCapturaBiologico v(base.almacen(), base.catalogosSesion());
        v.show();
        QTableWidget *g = v.sgBiologicos;
        g->setFocus();
        // Asks for the description column on purpose: the grid must move the current cell to the
        // count, the only column to type in.
        g->setCurrentCell(0, 0);
        QCOMPARE(g->currentColumn(), TFrmCapturaBiologico::kColumnaConteo);

        QTest::keyClick(g, Qt::Key_A); // not editing: refused, nothing opens
        QCOMPARE(guion.textos(), QStringList{QStringLiteral("Solo se permiten números")});
        QCOMPARE(v.conteo(1), QString());

        QTest::keyClick(g, Qt::Key_5, Qt::NoModifier);
        QLineEdit *editor = editorAbierto(g);
        QVERIFY(editor);
        QCOMPARE(editor->text(), QStringLiteral("5"));
        // Each of these six keys is refused by the open editor and gives its own message.
        for (const char c : {'a', '-', '+', '.', ' ', 'e'})
            QTest::keyClick(editor, c);
        QCOMPARE(editor->text(), QStringLiteral("5"));
        // A paste is taken whole or not at all: "1x2" must not go in as "12".
        QGuiApplication::clipboard()->setText(QStringLiteral("1x2"));
        QTest::keyClick(editor, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(editor->text(), QStringLiteral("5"));
        // Eight in all: one letter on the grid, six keys in the editor and one paste.
        QCOMPARE(guion.textos(), QStringList(8, QStringLiteral("Solo se permiten números")));
        // Digits only, so this paste is accepted at the cursor after the 5, which makes 534.
        QGuiApplication::clipboard()->setText(QStringLiteral("34"));
        QTest::keyClick(editor, Qt::Key_V, Qt::ControlModifier);
        QTest::keyClick(editor, Qt::Key_Return);
        QCOMPARE(v.conteo(1), QStringLiteral("534"));
        QCOMPARE(g->currentRow(), 1);
        QCOMPARE(g->currentColumn(), TFrmCapturaBiologico::kColumnaConteo);

        QTest::keyClick(g, Qt::Key_Return); // not editing: moves down too
        QCOMPARE(g->currentRow(), 2);

        // The last row: Enter has nowhere further down to go, whether it ends an edit or is
        // pressed on the grid, so the current row must stay at index 228.
        g->setCurrentCell(228, TFrmCapturaBiologico::kColumnaConteo);
        QTest::keyClick(g, Qt::Key_7);
        QVERIFY(editorAbierto(g));
        QTest::keyClick(editorAbierto(g), Qt::Key_Return);
        QCOMPARE(v.conteo(229), QStringLiteral("7"));
        QCOMPARE(g->currentRow(), 228);
        QTest::keyClick(g, Qt::Key_Return);
        QCOMPARE(g->currentRow(), 228);
        // Still the eight from before: none of the accepted keys since then raised a message.
        QCOMPARE(guion.textos().size(), 8);
        QVERIFY(v.isVisible()); // Enter never closes the window, Escape asks first
        // The 534 and the 7 have not been saved, so Escape asks before closing; No keeps the
        // window open.
        guion.responde(MensajesGuion::Boton::No);
        QTest::keyClick(g, Qt::Key_Escape);
        QVERIFY(v.isVisible());
    }
};

// Supplies main() with the application object the widgets need. The .moc include after it is
// required because the class with Q_OBJECT is defined in this source and not in a header.
QTEST_MAIN(TstCapturaBiologico)
#include "tst_capturabiologico.moc"
