// The influenza capture window, driven headless through its handlers, its
// corner popup and the messages seam on a fresh database.

#include "apoyocaptura.h"
#include "basedeprueba.h"
#include "ui/capture/uinfluenza.h"
#include "mensajesguion.h"
#include "ui/kit/ucontroles.h"
#include "ui/kit/upopup.h"
#include "core/model/diccionario.h"
#include "core/platform/reloj.h"
#include "vistas.h"

#include <QApplication>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>
#include <QtTest>

#include <tuple>

using namespace Apoyo;

namespace
{
const QString kTabla = QStringLiteral("TBL_INFLUENZA");
// The key under which the unit-month is stored: CLUES, month number and year joined by "-".
// October is one of the accepted months, so a save with this choice is not refused for its season.
const QString kId = QStringLiteral("GRSSA000230-10-2024");
// Jurisdiction, CLUES, month and year of the unit-month kId.
const QStringList kUnidad = {QStringLiteral("NORTE"), QStringLiteral("GRSSA000230"),
                             QStringLiteral("OCTUBRE"), QStringLiteral("2024")};

// Makes the four choices in the order of kUnidad. A save clears the selectors, so tests call this
// again before they load or save the same unit-month a second time.
void eligeUnidad(TFrmInfluenza &v)
{
    eligeEnOrden(v, kUnidad);
}

// The corner notice shown last, or "" when none is visible.
QString aviso(TFrmInfluenza &v)
{
    // A hidden popup counts as no notice, whatever text it still holds. That is why several tests
    // hide it just before the step whose notice they check: an older one would otherwise be taken
    // for the new one.
    return v.PopupNotifier1->isVisible() ? v.PopupNotifier1->texto() : QString();
}

// The text of the fields in the order of campos(), which is the order of the dictionary and of the
// stored counts, not the reading order of kLectura. Entry 0 is BIE01.
QStringList pantalla(const TFrmInfluenza &v)
{
    QStringList r;
    for (TTxt *t : v.campos())
        r << t->text();
    return r;
}

// Dictionary positions start at 1 and list indexes at 0, hence the subtraction: BIE01 has position
// 1 and index 0.
int indice(const QString &codigo)
{
    return Diccionario::posicion(Diccionario::Conjunto::Influenza, codigo) - 1;
}

// Saves a row with the values "1".."46" and returns them.
QStringList guardaFilaDePrueba(TFrmInfluenza &v)
{
    // The unit-month must be chosen beforehand, or the save is refused and the returned values
    // match no row. Every field gets a different number, so a count stored or loaded in the wrong
    // column shows up in a comparison.
    QStringList valores;
    for (int i = 0; i < v.campos().size(); ++i) {
        valores << QString::number(i + 1);
        v.campos().at(i)->setText(valores.last());
    }
    // A successful save empties the fields and clears jurisdiction, CLUES and month, so the
    // returned list is what callers have left to compare with.
    v.BCButtonGrabarClick();
    return valores;
}

// The fields as the pages read, line by line and left to right.
const QStringList kLectura = {
    // Población blanco
    "BIE01", "BIE28", "BIE29", "BIE30", "BIE31", // primera dosis
    "BIE32", "BIE34", "BIE35", "BIE04", "BIE33", // segunda dosis
    "BIE37", "BIE38", "BIE39", "BIE36", "BIE40", // revacunación
    // Población de riesgo
    "BIO96", "BIO97", "BIE09", "BIE10", "BIE41", "BIE12", "BIE13", "BIE42", "BIE15", "BIE16",
    "BIE43", "BIE18", "BIE19", "BIE44", "BIE48", "BIE49", "BIE50", "BIE24", "BIE25", "BIE46",
    "BIE51", "BIE52", "BIE53", "BIE54", "BIE55", "BIE56", "BIE57", "BIE58", "BIE59", "BIE60",
    "BIE61"};

// The code of the focused field and whether its page is the one shown.
QString enfocado(TFrmInfluenza &v)
{
    // Anything focused that is not a count field is reported by its object name, and no focus at
    // all as "ninguno", so a failed comparison of the visited fields tells where the focus went.
    auto *t = qobject_cast<TTxt *>(QApplication::focusWidget());
    if (!t)
        return QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : "ninguno";
    // Fields are named "txt" plus their code: "txtBIE01" gives "BIE01".
    const QString codigo = t->objectName().mid(3);
    // A field that has the focus while its page is not the one shown gets a suffix, so it can't
    // equal the bare code the tests expect.
    return t->isVisible() &&
                   v.PageControl->currentIndex() == Diccionario::buscaInfluenza(codigo)->pagina
               ? codigo
               : codigo + " (en la página oculta)";
}

// Key and focus tests need this first: QApplication::focusWidget() is null until a window of the
// program is active.
void muestraActiva(TFrmInfluenza &v)
{
    v.show();
    QApplication::setActiveWindow(&v);
    QVERIFY(QTest::qWaitForWindowActive(&v));
}

// Loads the stored row of kId again, answering yes to correcting it.
void cargaParaCorregir(TFrmInfluenza &v, MensajesGuion &guion)
{
    // Needs a row already stored for kId. The answer is queued before the load because the
    // question is asked inside it; afterwards the window is in the mode "Modificar" with the
    // selectors locked.
    eligeUnidad(v);
    guion.responde(MensajesGuion::Boton::Ok);
    v.ImageBuscarUnidad();
}

// What the selectors and unit labels show, and how many CLUES are listed.
QStringList seleccion(const TFrmInfluenza &v)
{
    // Taken before and after a refused exit and compared whole. The number of CLUES is included
    // because a jurisdiction put back by name alone could still leave the list of another one
    // behind.
    return {v.CbBnumJuris->currentText(), v.CmbCLUES->currentText(), v.CbBmeses->currentText(),
            v.CbBanniocaptura->currentText(), v.LblNomUnidad->text(), v.LblMunicipio->text(),
            QString::number(v.CmbCLUES->count())};
}

// Two years on offer, so that the exit "año" has another year to change to.
const QString kDosAnios = QStringLiteral("[INSTALACION]\nAnios = 2025, 2024\n");
} // namespace

// Each test builds its own database, message script and window, so no stored row passes from one
// to the next. The script is created before the window because the constructor itself can raise a
// message, as creacionFallida_losComandosNoFallan shows.
class TstInfluenza : public QObject
{
    Q_OBJECT
private slots:
    // Runs before every test and every data row. With the clock held at ahora(), the moment stored
    // with a row is known and filaEsperada can be compared with it exactly.
    void init()
    {
        Reloj::fija([] { return ahora(); });
    }
    // Qt Test runs this after a failed test too, so a clock moved by one test, as cargarYModificar
    // does, never reaches the next.
    void cleanup() { Reloj::fija({}); }

    // Every field where its row and column labels cross, on its page.
    void campos_enSuPaginaRenglonYColumna()
    {
        BaseDePrueba base;
        MensajesGuion guion;
        TFrmInfluenza v(base.almacen(), base.catalogosSesion());
        QCOMPARE(v.PageControl->count(), 2);
        QCOMPARE(v.PageControl->tabText(0), QStringLiteral("Población Blanco"));
        QCOMPARE(v.PageControl->tabText(1), QStringLiteral("Población de Riesgo"));
        QCOMPARE(v.campos().size(), 46);
        for (const auto &var : Diccionario::influenza()) {
            // The same field must be reached in three ways: by object name, by code through
            // campo(), and by dictionary position in campos(). The save and load comparisons in
            // this file rely on the last one.
            TTxt *t = v.findChild<TTxt *>(QStringLiteral("txt") + var.codigo);
            QVERIFY2(t, qPrintable(var.codigo));
            QCOMPARE(v.campo(var.codigo), t);
            QCOMPARE(v.campos().at(var.posicion - 1), t);
            QCOMPARE(t->toolTip(), var.codigo);
            QCOMPARE(t->maxLength(), 10); // BIE51..BIE61 included
            QCOMPARE(t->size(), QSize(80, 23));
            QWidget *hoja = v.PageControl->widget(var.pagina);
            QVERIFY(hoja->isAncestorOf(t));
            // The grid gives the row and column of the field; the row's label is then read from
            // column 0 and the column's heading from row 0. The two spans are asked for only
            // because getItemPosition needs somewhere to put them.
            auto *rejilla = hoja->findChild<QGridLayout *>();
            int fila, columna, f2, c2;
            rejilla->getItemPosition(rejilla->indexOf(t), &fila, &columna, &f2, &c2);
            auto texto = [&](int f, int c) {
                // Valid only for cells that hold a label. An empty cell has no item, and a cell
                // with another widget would make the cast null.
                return qobject_cast<QLabel *>(rejilla->itemAtPosition(f, c)->widget())->text();
            };
            QCOMPARE(texto(fila, 0), var.renglon);
            QCOMPARE(texto(0, columna), var.columna);
        }
        QCOMPARE(v.PageControl->currentIndex(), 0);
        QCOMPARE(v.windowTitle(), QStringLiteral("VIRKO"));
        QCOMPARE(v.modo(), QStringLiteral("Nuevo"));
        QCOMPARE(v.panelEstado[0]->text(), QStringLiteral("Nuevo"));
        // isHidden() and not isVisible(): the window is not shown in this test, so isVisible()
        // would be false for every button and tell nothing.
        QVERIFY(v.BCButtonModificar->isHidden() && v.BCButtonCancelar->isHidden());
        QVERIFY(!v.BCButtonGrabar->isHidden());
        QCOMPARE(v.CbBnumJuris->count(), 3); // only the installation's state
        QCOMPARE(v.CbBmeses->count(), 12);
        // The casts give the four selectors one common pointer type, which the braced list needs
        // to be looped over. Index -1 means nothing is chosen.
        for (QComboBox *c :
             {static_cast<QComboBox *>(v.CbBnumJuris), static_cast<QComboBox *>(v.CmbCLUES),
              static_cast<QComboBox *>(v.CbBmeses), static_cast<QComboBox *>(v.CbBanniocaptura)})
            QCOMPARE(c->currentIndex(), -1);
        QCOMPARE(guion.verifica(), QString());
    }

    // Notices go to the corner popup titled "Atención..."; two plain
    // message boxes and one question (OK and Cancel, information icon) go
    // through boxes.
    void mensajes_avisosCajasYUnaConfirmacion()
    {
        BaseDePrueba base;
        MensajesGuion guion;
        TFrmInfluenza v(base.almacen(), base.catalogosSesion());
        // With nothing chosen, the save stops at the first selector and says so in the corner.
        v.BCButtonGrabarClick();
        QCOMPARE(aviso(v), QStringLiteral("Debe seleccionar una Jurisdicción"));
        QCOMPARE(v.PopupNotifier1->titulo(), QStringLiteral("Atención..."));
        eligeUnidad(v);
        guardaFilaDePrueba(v);
        QCOMPARE(aviso(v), QStringLiteral("Se ha guardado la Consulta...."));
        // Corner notices don't pass through the message script, so a refused save and a good one
        // have left no entry in it.
        QCOMPARE(guion.registro().size(), 0);
        eligeUnidad(v);
        // The row exists by now, so this save raises the first box; the load that follows asks the
        // question, and F3 gives the last box. formas() lists them in the order they were raised.
        v.BCButtonGrabarClick();
        cargaParaCorregir(v, guion);
        QTest::keyClick(&v, Qt::Key_F3);
        QCOMPARE(guion.formas(),
                 (QStringList{"informa||información|Aceptar|Existe datos en la unidad....Si desea "
                              "modificar, cargue los datos",
                              "confirma||información|Aceptar/Cancelar|El registro existe, desea "
                              "realizar alguna modificación?",
                              "informa||información|Aceptar|Borra"}));
        QCOMPARE(guion.verifica(), QString());
    }

    void mesDeTemporada_data()
    {
        QTest::addColumn<QString>("mes");
        QTest::addColumn<bool>("aceptado");
        // The fourth to ninth entries of the list are refused: its edges.
        QTest::newRow("tercero") << "MARZO" << true;
        QTest::newRow("cuarto") << "ABRIL" << false;
        QTest::newRow("noveno") << "SEPTIEMBRE" << false;
        QTest::newRow("décimo") << "OCTUBRE" << true;
    }
    // The month is the first thing chosen, so the refusal can't depend on a unit or a year. A
    // refused month is also taken out of the selector: after "ABRIL" its text is empty, while
    // "MARZO" stays.
    void mesDeTemporada()
    {
        QFETCH(QString, mes);
        QFETCH(bool, aceptado);
        BaseDePrueba base;
        MensajesGuion guion;
        TFrmInfluenza v(base.almacen(), base.catalogosSesion());
        QVERIFY(elige(v.CbBmeses, mes));
        QCOMPARE(v.CbBmeses->currentText(), aceptado ? mes : QString());
        QCOMPARE(aviso(v), aceptado ? QString()
                                    : QStringLiteral("Mes no permitido.... para vacuna influenza"));
    }

    // Eight rows: the load and the save, each with the first 0, 1, 2 or 3 selectors chosen. The
    // message at index i names the first one still missing; with 3 chosen, jurisdiction, CLUES and
    // month are set and the year is asked for.
    void revisaSeleccion_data()
    {
        QTest::addColumn<int>("elegidos");
        QTest::addColumn<bool>("carga");
        QTest::addColumn<QString>("mensaje");
        const char *textos[] = {"Debe seleccionar una Jurisdicción", "Debe seleccionar una CLUES",
                                "Debe seleccionar un mes", "Debe seleccionar un año"};
        for (int i = 0; i < 4; ++i)
            QTest::addRow("carga, %d elegidos", i) << i << true << QString::fromUtf8(textos[i]);
        for (int i = 0; i < 4; ++i)
            QTest::addRow("grabado, %d elegidos", i) << i << false << QString::fromUtf8(textos[i]);
    }
    void revisaSeleccion()
    {
        QFETCH(int, elegidos);
        QFETCH(bool, carga);
        QFETCH(QString, mensaje);
        BaseDePrueba base;
        MensajesGuion guion;
        TFrmInfluenza v(base.almacen(), base.catalogosSesion());
        // Stops after the first "elegidos" entries of kUnidad, so the missing selectors are always
        // the last ones.
        eligeEnOrden(v, kUnidad, elegidos);
        // A count typed beforehand shows that the refused command clears nothing; the empty table
        // shows that it writes nothing.
        v.campo(QStringLiteral("BIE01"))->setText(QStringLiteral("5"));
        carga ? v.ImageBuscarUnidad() : v.BCButtonGrabarClick();
        QCOMPARE(aviso(v), mensaje);
        QCOMPARE(guion.textos(), QStringList()); // a notice, no box
        QCOMPARE(v.campo(QStringLiteral("BIE01"))->text(), QStringLiteral("5"));
        QCOMPARE(cuenta(base, kTabla), 0);
        QCOMPARE(guion.verifica(), QString());
    }

    // Values are stored as typed, an empty field as "0"; the window then
    // clears and offers the year again.
    void grabar_guardaTalCualYLimpia()
    {
        BaseDePrueba base;
        MensajesGuion guion;
        TFrmInfluenza v(base.almacen(), base.catalogosSesion());
        eligeUnidad(v);
        QCOMPARE(v.LblNomUnidad->text(), QStringLiteral("Unidad: CENTRO DE SALUD O'HIGGINS"));
        // The leading zeros must come back from the table: a count turned into a number on its way
        // would be stored as 7.
        v.campo(QStringLiteral("BIE01"))->setText(QStringLiteral("007"));
        v.campo(QStringLiteral("BIE28"))->setText(QStringLiteral("1.5"));
        v.campo(QStringLiteral("BIE56"))->setText(QStringLiteral("3"));
        v.campo(QStringLiteral("BIE61"))->setText(QStringLiteral("12.25"));
        v.BCButtonGrabarClick();
        QCOMPARE(aviso(v), QStringLiteral("Se ha guardado la Consulta...."));
        QCOMPARE(guion.textos(), QStringList());
        // Starts from the 46 zeros that stand for empty fields and replaces the four typed ones at
        // their dictionary index.
        QStringList conteos(46, QStringLiteral("0"));
        conteos[indice(QStringLiteral("BIE01"))] = QStringLiteral("007");
        conteos[indice(QStringLiteral("BIE28"))] = QStringLiteral("1.5");
        conteos[indice(QStringLiteral("BIE56"))] = QStringLiteral("3");
        conteos[indice(QStringLiteral("BIE61"))] = QStringLiteral("12.25");
        // The final "N" belongs to a row that has been added and not corrected; cargarYModificar
        // expects "S" in the same place after a correction.
        QCOMPARE(filaGuardada(base, kTabla, kId),
                 filaEsperada(kId, QStringLiteral("GRSSA000230"), QStringLiteral("02"),
                              QStringLiteral("035"), QStringLiteral("10"), QStringLiteral("2024"),
                              conteos, QStringLiteral("N")));
        // A successful save empties all the fields and clears the choice of unit and month, but
        // the year is chosen again, so the next unit-month needs only the other three selectors.
        QCOMPARE(pantalla(v), QStringList(46, QString()));
        QCOMPARE(v.CbBnumJuris->currentIndex(), -1);
        QCOMPARE(v.CmbCLUES->currentIndex(), -1);
        QCOMPARE(v.CmbCLUES->count(), 3); // the list keeps its items
        QCOMPARE(v.CbBmeses->currentIndex(), -1);
        QCOMPARE(v.CbBanniocaptura->currentText(), QStringLiteral("2024"));
        QCOMPARE(v.LblNomUnidad->text(), QStringLiteral("."));
        QCOMPARE(v.LblMunicipio->text(), QStringLiteral("."));
        QCOMPARE(v.modo(), QStringLiteral("Nuevo"));
        QCOMPARE(guion.verifica(), QString());
    }

    // Unlike routine vaccines, a month with every field empty is stored, as
    // 46 zeros.
    void grabar_sinDatosSeGuarda()
    {
        BaseDePrueba base;
        MensajesGuion guion;
        TFrmInfluenza v(base.almacen(), base.catalogosSesion());
        eligeUnidad(v);
        // The four selectors are all a save requires; no check asks for at least one count.
        v.BCButtonGrabarClick();
        QCOMPARE(aviso(v), QStringLiteral("Se ha guardado la Consulta...."));
        QCOMPARE(guion.textos(), QStringList());
        QCOMPARE(filaGuardada(base, kTabla, kId),
                 filaEsperada(kId, QStringLiteral("GRSSA000230"), QStringLiteral("02"),
                              QStringLiteral("035"), QStringLiteral("10"), QStringLiteral("2024"),
                              QStringList(46, QStringLiteral("0")), QStringLiteral("N")));
        QCOMPARE(guion.verifica(), QString());
    }

    // A count that can't be stored (the core's rule: digits with at most one
    // "." between them) is refused naming its field, on Grabar and on
    // Modificar, and nothing is written; the page of the field is shown.
    // What the key filter lets through but is unfinished ("1.") is refused too.
    void conteo_formaValida_data()
    {
        QTest::addColumn<QString>("codigo");
        QTest::addColumn<QString>("texto");
        QTest::addColumn<bool>("valido");
        QTest::addColumn<bool>("modifica"); // on a loaded row, else a new one
        QTest::addColumn<QString>("esperado"); // the notice
        // %1 takes the code and %2 the row label and column heading, so the notice names the field
        // as the page shows it.
        const QString noValida("La cantidad de %1 (%2) no es válida: escriba solo dígitos, con un "
                               "punto entre ellos si lleva decimales (por ejemplo 12 o 1.5)");
        QTest::newRow("decimal") << "BIE28"
                                 << "1.5" << true << false << "Se ha guardado la Consulta....";
        // "1234567.89" is exactly ten characters with its point, the longest text a field accepts.
        QTest::newRow("diez caracteres")
            << "BIE61"
            << "1234567.89" << true << true << "Se ha guardado los cambios....";
        QTest::newRow("punto al final")
            << "BIE01"
            << "1." << false << false << noValida.arg("BIE01", "Primera dosis, 6 a 11 meses");
        // A single space is not an empty field: it is refused and not stored as "0".
        QTest::newRow("espacio") << "BIE61"
                                 << " " << false << false
                                 << noValida.arg("BIE61", "Otro grupo, 20 a 59 años");
        QTest::newRow("dos puntos al modificar")
            << "BIE40"
            << "1.2.3" << false << true << noValida.arg("BIE40", "Revacunación, 60 años y más");
        // The line's label on one line and without its final point.
        QTest::newRow("punto al final al modificar")
            << "BIE51"
            << "3." << false << true
            << noValida.arg("BIE51", "Enfermedades cardiacas o pulmonares congénitas u otros "
                                     "padecimientos crónicos que requieran consumo prolongado de "
                                     "salicilatos, 5 a 9 años");
    }
    // Each row runs the same path on a new or a loaded unit-month: type a good count and the one
    // under test, save, then check the notice and the stored row. The accepted rows end early;
    // what follows them concerns refusals only.
    void conteo_formaValida()
    {
        QFETCH(QString, codigo);
        QFETCH(QString, texto);
        QFETCH(bool, valido);
        QFETCH(bool, modifica);
        QFETCH(QString, esperado);
        BaseDePrueba base;
        MensajesGuion guion;
        TFrmInfluenza v(base.almacen(), base.catalogosSesion());
        eligeUnidad(v);
        QStringList antes;
        if (modifica) {
            guardaFilaDePrueba(v);
            cargaParaCorregir(v, guion);
            // Stays an empty list when no row was stored first, which is also what reading a
            // missing row is expected to give after the refused save.
            antes = filaGuardada(base, kTabla, kId);
        }
        // Pages are 0 and 1, so 1 minus the field's page opens the other one. A refused count then
        // has to turn the page itself: for BIE61 on page 1 the test starts on page 0.
        v.PageControl->setCurrentIndex(1 - Diccionario::buscaInfluenza(codigo)->pagina);
        // A second, valid count. It must be stored together with an accepted one, and must stay on
        // screen and out of the table when the other is refused, so a save is all or nothing.
        v.campo("BIE04")->setText("8");
        v.campo(codigo)->setText(texto);
        // The notice of the earlier save may still be up in the rows that modify; hidden, it can't
        // pass for the result of this step.
        v.PopupNotifier1->hide();
        modifica ? v.BCButtonModificarClick() : v.BCButtonGrabarClick();
        const QStringList guardada = filaGuardada(base, kTabla, kId);
        QCOMPARE(aviso(v), esperado);
        if (valido) {
            // Six columns come before the counts in a stored row, so BIE01, with index 0, is at
            // position 6. value() gives an empty string when the row is missing, so the comparison
            // fails without an out-of-range access.
            QCOMPARE(guardada.value(6 + indice(codigo)), texto);
            QCOMPARE(guardada.value(6 + indice("BIE04")), "8");
            return;
        }
        const auto *var = Diccionario::buscaInfluenza(codigo);
        QCOMPARE(textosRecortados(v.PopupNotifier1), QStringList());
        guardaCaptura(v.PopupNotifier1, "influenza-conteo-no-valido");
        // Covers both cases: a new unit-month still has no row, and a loaded one keeps "1" to "46"
        // although two fields differ on screen.
        QCOMPARE(guardada, antes); // no row, or the loaded one unchanged
        QCOMPARE(v.campo(codigo)->text(), texto);
        QCOMPARE(v.campo("BIE04")->text(), "8");
        QCOMPARE(v.PageControl->currentIndex(), var->pagina);
        // The refusal leaves the mode and the chosen unit alone, so the clerk can correct the
        // field and press the same button again.
        QCOMPARE(v.modo(), modifica ? QStringLiteral("Modificar") : QStringLiteral("Nuevo"));
        QCOMPARE(v.CmbCLUES->currentText(), QStringLiteral("GRSSA000230"));
        QCOMPARE(guion.verifica(), QString());
    }

    // Grabar only adds rows. For a unit-month already stored it raises a box and stops, leaving
    // the old row in the table and the typed "99" and the chosen unit on screen.
    void grabar_filaExistenteNoSeTocaYSeConserva()
    {
        BaseDePrueba base;
        MensajesGuion guion;
        TFrmInfluenza v(base.almacen(), base.catalogosSesion());
        eligeUnidad(v);
        guardaFilaDePrueba(v);
        const QStringList antes = filaGuardada(base, kTabla, kId);
        eligeUnidad(v);
        v.campo(QStringLiteral("BIE04"))->setText(QStringLiteral("99"));
        v.BCButtonGrabarClick();
        QCOMPARE(guion.textos(),
                 QStringList{QStringLiteral(
                     "Existe datos en la unidad....Si desea modificar, cargue los datos")});
        QCOMPARE(filaGuardada(base, kTabla, kId), antes);
        QCOMPARE(v.campo(QStringLiteral("BIE04"))->text(), QStringLiteral("99"));
        QCOMPARE(v.CmbCLUES->currentText(), QStringLiteral("GRSSA000230"));
    }

    void grabar_errorDeLaBaseConservaLoTecleado()
    {
        BaseDePrueba base;
        // The table is made to refuse 13 in BIE01. The count has a valid form, so it passes the
        // window's own checks and fails only when written.
        base.ejecuta(rechazaTrece(kTabla, QStringLiteral("BIE01")));
        MensajesGuion guion;
        TFrmInfluenza v(base.almacen(), base.catalogosSesion());
        eligeUnidad(v);
        v.campo(QStringLiteral("BIE01"))->setText(QStringLiteral("13"));
        v.BCButtonGrabarClick();
        // The failure is told in the corner and not in a box, and the window is not cleared:
        // count, CLUES and month are still there for another try.
        QCOMPARE(aviso(v), QStringLiteral("Error al grabar...intente otra vez"));
        QCOMPARE(guion.textos(), QStringList());
        QCOMPARE(cuenta(base, kTabla), 0);
        QCOMPARE(v.campo(QStringLiteral("BIE01"))->text(), QStringLiteral("13"));
        QCOMPARE(v.CmbCLUES->currentText(), QStringLiteral("GRSSA000230"));
        QCOMPARE(v.CbBmeses->currentText(), QStringLiteral("OCTUBRE"));
        QCOMPARE(guion.verifica(), QString());
    }

    void cargarYModificar()
    {
        BaseDePrueba base;
        MensajesGuion guion;
        TFrmInfluenza v(base.almacen(), base.catalogosSesion());
        eligeUnidad(v);
        QStringList valores = guardaFilaDePrueba(v);
        eligeUnidad(v);
        // Opened on the second page so that the return to the first, checked below, can only come
        // from the load.
        v.PageControl->setCurrentIndex(1);
        guion.responde(MensajesGuion::Boton::Ok);
        v.ImageBuscarUnidad();
        QCOMPARE(guion.textos(), QStringList{QStringLiteral(
                                     "El registro existe, desea realizar alguna modificación?")});
        QCOMPARE(v.PageControl->currentIndex(), 0);
        // Each field shows the number saved for it, so the load puts every column back in its own
        // field.
        QCOMPARE(pantalla(v), valores);
        QCOMPARE(v.modo(), QStringLiteral("Modificar"));
        QCOMPARE(v.panelEstado[0]->text(), QStringLiteral("Modificar"));
        QVERIFY(!v.BCButtonModificar->isHidden() && !v.BCButtonCancelar->isHidden());
        QVERIFY(v.BCButtonGrabar->isHidden());
        // The unit-month can't be changed during a correction: the selectors stay locked until the
        // changes are saved.
        QVERIFY(!v.CbBnumJuris->isEnabled() && !v.CmbCLUES->isEnabled() &&
                !v.CbBmeses->isEnabled() && !v.CbBanniocaptura->isEnabled());

        const QDateTime despues = ahora().addDays(2);
        // The clock moves two days on between the save and the correction, so the date expected
        // below can only have been written by the correction. The lambda copies the value because
        // the clock keeps it until cleanup(), after this variable is gone.
        Reloj::fija([despues] { return despues; });
        v.campo(QStringLiteral("BIE56"))->setText(QStringLiteral("2.5"));
        // A field emptied during a correction is stored as "0", just as on a first save.
        v.campo(QStringLiteral("BIE01"))->clear();
        v.BCButtonModificarClick();
        QCOMPARE(aviso(v), QStringLiteral("Se ha guardado los cambios...."));
        valores[indice(QStringLiteral("BIE56"))] = QStringLiteral("2.5");
        valores[indice(QStringLiteral("BIE01"))] = QStringLiteral("0");
        // The whole row is compared: the two edited counts, the other 44 as they were, "S" for a
        // corrected row and the later date.
        QCOMPARE(filaGuardada(base, kTabla, kId),
                 filaEsperada(kId, QStringLiteral("GRSSA000230"), QStringLiteral("02"),
                              QStringLiteral("035"), QStringLiteral("10"), QStringLiteral("2024"),
                              valores, QStringLiteral("S"), despues));
        // A saved correction brings back the window for new rows: mode, buttons and selectors
        // unlocked, fields empty and the year chosen again.
        QCOMPARE(v.modo(), QStringLiteral("Nuevo"));
        QCOMPARE(v.panelEstado[0]->text(), QStringLiteral("Nuevo"));
        QVERIFY(v.BCButtonModificar->isHidden() && v.BCButtonCancelar->isHidden());
        QVERIFY(!v.BCButtonGrabar->isHidden());
        QVERIFY(v.CbBnumJuris->isEnabled() && v.CmbCLUES->isEnabled() && v.CbBmeses->isEnabled() &&
                v.CbBanniocaptura->isEnabled());
        QCOMPARE(v.CbBnumJuris->currentIndex(), -1);
        QCOMPARE(v.CmbCLUES->currentIndex(), -1);
        QCOMPARE(v.CbBmeses->currentIndex(), -1);
        QCOMPARE(v.CbBanniocaptura->currentText(), QStringLiteral("2024"));
        QCOMPARE(v.LblNomUnidad->text(), QStringLiteral("."));
        QCOMPARE(v.LblMunicipio->text(), QStringLiteral("."));
        QCOMPARE(pantalla(v), QStringList(46, QString()));
        QCOMPARE(guion.verifica(), QString());
    }

    // The row went away (or the write failed) while it was being corrected:
    // no success is reported and nothing on screen is lost.
    void modificar_sinFilaOConError_data() { filasEntretanto(kTabla, QStringLiteral("BIE01")); }
    void modificar_sinFilaOConError()
    {
        QFETCH(QString, entretanto);
        BaseDePrueba base;
        MensajesGuion guion;
        TFrmInfluenza v(base.almacen(), base.catalogosSesion());
        eligeUnidad(v);
        guardaFilaDePrueba(v);
        cargaParaCorregir(v, guion);
        base.ejecuta(entretanto);
        // Read after the statement has run, so the comparison below isolates what the failed save
        // did. If the row was deleted, both readings are empty, which also shows that the
        // correction does not add it again.
        const QStringList antes = filaGuardada(base, kTabla, kId);
        v.campo(QStringLiteral("BIE01"))->setText(QStringLiteral("13"));
        v.BCButtonModificarClick();
        QCOMPARE(aviso(v), QStringLiteral("Error al grabar...intente otra vez"));
        QCOMPARE(filaGuardada(base, kTabla, kId), antes);
        QCOMPARE(v.campo(QStringLiteral("BIE01"))->text(), QStringLiteral("13"));
        QCOMPARE(v.CmbCLUES->currentText(), QStringLiteral("GRSSA000230"));
        // The mode stays at "Modificar" with its button on screen, so the failed correction can be
        // tried again.
        QCOMPARE(v.modo(), QStringLiteral("Modificar"));
        QVERIFY(!v.BCButtonModificar->isHidden());
        QCOMPARE(guion.verifica(), QString());
    }

    // Three ways to end without a load: no row stored, Cancel answered to the question, and the
    // Cancelar button. The first two keep the typed count, the last empties the window.
    void cargar_noExisteCanceladaYCancelar()
    {
        BaseDePrueba base;
        MensajesGuion guion;
        TFrmInfluenza v(base.almacen(), base.catalogosSesion());
        eligeUnidad(v);
        v.campo(QStringLiteral("BIE09"))->setText(QStringLiteral("4"));
        v.ImageBuscarUnidad();
        QCOMPARE(aviso(v), QStringLiteral("Los datos de la unidad no existe"));
        QCOMPARE(guion.textos(), QStringList());
        QCOMPARE(v.campo(QStringLiteral("BIE09"))->text(), QStringLiteral("4"));

        // Fills all 46 fields anew, so the "4" typed before is replaced and the row now exists for
        // the next load.
        guardaFilaDePrueba(v);
        eligeUnidad(v);
        v.campo(QStringLiteral("BIE09"))->setText(QStringLiteral("9"));
        // Cancel ends the load at this question: the "9" just typed stays, and the question about
        // unsaved counts does not follow, as the single recorded text shows.
        guion.responde(MensajesGuion::Boton::Cancelar);
        v.ImageBuscarUnidad();
        QCOMPARE(guion.textos(), QStringList{QStringLiteral(
                                     "El registro existe, desea realizar alguna modificación?")});
        QCOMPARE(v.modo(), QStringLiteral("Nuevo"));
        QCOMPARE(v.campo(QStringLiteral("BIE09"))->text(), QStringLiteral("9"));
        QVERIFY(v.BCButtonModificar->isHidden());
        QVERIFY(v.CbBnumJuris->isEnabled());

        // Unlike a save, Cancelar does not choose the year again.
        v.BCButtonCancelarClick();
        QCOMPARE(pantalla(v), QStringList(46, QString()));
        QCOMPARE(v.CbBanniocaptura->currentIndex(), -1); // the year stays cleared
        QCOMPARE(v.LblNomUnidad->text(), QStringLiteral("."));
        QCOMPARE(v.modo(), QStringLiteral("Nuevo"));
        QCOMPARE(guion.verifica(), QString());
    }

    // A second load answered with Cancel leaves Modificar on screen in the
    // mode "Nuevo": it then writes nothing and keeps what is typed.
    void modificarFueraDeModo_noEscribeNiLimpia()
    {
        BaseDePrueba base;
        MensajesGuion guion;
        TFrmInfluenza v(base.almacen(), base.catalogosSesion());
        eligeUnidad(v);
        guardaFilaDePrueba(v);
        // The first load is accepted and brings out the Modificar button; the second one is
        // cancelled, which sets the mode back but leaves the button visible. Both loads are needed
        // to reach this state.
        cargaParaCorregir(v, guion);
        guion.responde(MensajesGuion::Boton::Cancelar);
        v.ImageBuscarUnidad();
        QCOMPARE(v.modo(), QStringLiteral("Nuevo"));
        QVERIFY(!v.BCButtonModificar->isHidden());
        const QStringList antes = filaGuardada(base, kTabla, kId);
        v.campo(QStringLiteral("BIE01"))->setText(QStringLiteral("77"));
        // Hidden so that the empty notice expected below shows that the button said nothing,
        // neither success nor error.
        v.PopupNotifier1->hide();
        v.BCButtonModificarClick();
        QCOMPARE(filaGuardada(base, kTabla, kId), antes);
        QCOMPARE(v.campo(QStringLiteral("BIE01"))->text(), QStringLiteral("77"));
        QCOMPARE(v.CmbCLUES->currentText(), QStringLiteral("GRSSA000230"));
        QCOMPARE(aviso(v), QString());
        QCOMPARE(guion.verifica(), QString());
    }

    void cluesQueDesaparecioDelCatalogo()
    {
        BaseDePrueba base;
        MensajesGuion guion;
        TFrmInfluenza v(base.almacen(), base.catalogosSesion());
        QVERIFY(elige(v.CbBnumJuris, QStringLiteral("NORTE")));
        // The unit is deleted after the jurisdiction has been chosen, so the selector still lists
        // it and the window learns that it is gone only when it is picked.
        base.ejecuta(QStringLiteral("DELETE FROM CATCLUES WHERE CLUES = 'GRSSA000230'"));
        QVERIFY(elige(v.CmbCLUES, QStringLiteral("GRSSA000230")));
        QCOMPARE(aviso(v), QStringLiteral("La CLUES ya no existe en el catálogo, elija otra"));
        // The choice is undone, not just reported: with no CLUES chosen, a later save can't write
        // a row for the missing unit.
        QCOMPARE(v.CmbCLUES->currentIndex(), -1);
        QCOMPARE(v.LblNomUnidad->text(), QStringLiteral("."));
        QCOMPARE(v.LblMunicipio->text(), QStringLiteral("."));
        // With month and year chosen, the CLUES is the only thing missing, so the notice of the
        // save can't be due to another selector.
        QVERIFY(elige(v.CbBmeses, QStringLiteral("OCTUBRE")));
        QVERIFY(elige(v.CbBanniocaptura, QStringLiteral("2024")));
        v.campo(QStringLiteral("BIE01"))->setText(QStringLiteral("3"));
        v.BCButtonGrabarClick();
        QCOMPARE(aviso(v), QStringLiteral("Debe seleccionar una CLUES"));
        QCOMPARE(guion.textos(), QStringList());
        QCOMPARE(v.campo(QStringLiteral("BIE01"))->text(), QStringLiteral("3"));
        QCOMPARE(cuenta(base, kTabla), 0);
    }

    // Tab, Enter and Shift+Tab visit the 46 fields as the pages read, from
    // one page on to the other.

    // Typed counts are never left behind without a word: every way out of
    // the unit-month asks, with No the default. No leaves everything as it
    // was, and a save then stores the counts under the unit they were typed
    // for; Sí goes on with the counts cleared. Nothing typed, nothing asked.
    void sinGuardar_preguntaAlSalir_data()
    {
        // Ten exits with three answers each, 30 rows. An empty answer means nothing is typed, so
        // no question about unsaved counts may appear.
        QTest::addColumn<QString>("salida");
        QTest::addColumn<QString>("respuesta"); // "No", "Sí", or "" for nothing typed
        for (const char *s : {"cerrar", "BCBtnSalir", "cerrar sin unidad elegida", "jurisdicción",
                              "CLUES", "mes", "mes fuera de temporada", "año", "cargar",
                              "cargada y cerrar"})
            for (const char *r : {"No", "Sí", ""})
                QTest::addRow("%s, %s", s, *r ? r : "nada tecleado") << QString(s) << QString(r);
    }
    // Prepares the exit, types a count or not, takes a picture of the window, leaves, and compares
    // the messages raised. "No" must find the window as it was; "Sí" and the empty answer must
    // both end in the same state.
    void sinGuardar_preguntaAlSalir()
    {
        QFETCH(QString, salida);
        QFETCH(QString, respuesta);
        BaseDePrueba base(kDosAnios);
        MensajesGuion guion;
        TFrmInfluenza v(base.almacen(), base.catalogosSesion());
        muestraActiva(v);
        // Matches "cargar" and "cargada y cerrar", the two exits that need a stored row to begin
        // with.
        const bool carga = salida.startsWith(QStringLiteral("carga"));
        QStringList guardados;
        if (carga) {
            eligeUnidad(v);
            guardados = guardaFilaDePrueba(v);
            // The save has just cleared the selectors, so the unit-month is chosen again for the
            // load.
            eligeUnidad(v);
        } else if (salida != QStringLiteral("cerrar sin unidad elegida")) {
            eligeUnidad(v);
        }
        if (salida == QStringLiteral("cargada y cerrar")) {
            guion.responde(MensajesGuion::Boton::Ok);
            v.ImageBuscarUnidad();
            guardados[0] = QStringLiteral("33");
        }
        // Drops the messages raised while preparing, so formas() holds only those of the exit
        // itself.
        guion.limpia();
        if (!respuesta.isEmpty())
            v.campo(QStringLiteral("BIE01"))->setText(QStringLiteral("33"));
        // Loaded or saved counts don't count as unsaved; only what has been typed since then does.
        QCOMPARE(v.sinGuardar(), !respuesta.isEmpty());
        const QStringList antes = pantalla(v);
        const QStringList eleccion = seleccion(v);
        const QString modo = v.modo();

        QStringList formas;
        if (salida == QStringLiteral("cargar")) {
            // The load asks about correcting first and about discarding second, so the answers are
            // queued and the expected forms listed in that order.
            guion.responde(MensajesGuion::Boton::Ok);
            formas << "confirma||información|Aceptar/Cancelar|El registro existe, desea realizar "
                      "alguna modificación?";
        }
        if (!respuesta.isEmpty()) {
            guion.responde(respuesta == QStringLiteral("No") ? MensajesGuion::Boton::No
                                                             : MensajesGuion::Boton::Si);
            // The question names the unit-month when one is chosen. With no unit chosen there is
            // no key to name, but the typed count still has to be asked about.
            formas << "pregunta||pregunta|Sí/No (No por omisión)|" +
                          (salida == QStringLiteral("cerrar sin unidad elegida")
                               ? QStringLiteral("Hay conteos sin guardar. ¿Desea descartarlos?")
                               : QStringLiteral("Hay conteos sin guardar de GRSSA000230-10-2024. "
                                                "¿Desea descartarlos?"));
        }
        QComboBox *cambiado = nullptr;
        QString nuevo;
        if (salida == QStringLiteral("BCBtnSalir"))
            QTest::mouseClick(v.BCBtnSalir, Qt::LeftButton);
        else if (salida.contains(QStringLiteral("cerrar")))
            v.close();
        else if (salida == QStringLiteral("cargar"))
            v.ImageBuscarUnidad();
        else {
            // Each selector gets a value other than the one in kUnidad, since choosing the same
            // one again would not be a way out. "MAYO" is also one of the refused months, which
            // puts the question and the refusal in the same step.
            const QMap<QString, QPair<QComboBox *, QString>> otra = {
                {"jurisdicción", {v.CbBnumJuris, "TIERRA CALIENTE"}},
                {"CLUES", {v.CmbCLUES, "GRSSA000220"}},
                {"mes", {v.CbBmeses, "NOVIEMBRE"}},
                {"mes fuera de temporada", {v.CbBmeses, "MAYO"}},
                {"año", {v.CbBanniocaptura, "2025"}}};
            std::tie(cambiado, nuevo) = otra.value(salida);
            QVERIFY(elige(cambiado, nuevo));
        }
        // Compares number, order and wording at once: with nothing typed the list must be empty,
        // save for the question that every load of an existing row asks.
        QCOMPARE(guion.formas(), formas);
        QCOMPARE(guion.verifica(), QString());

        const bool cierra =
            salida.contains(QStringLiteral("cerrar")) || salida == QStringLiteral("BCBtnSalir");
        if (respuesta == QStringLiteral("No")) {
            QVERIFY(v.isVisible());
            QCOMPARE(pantalla(v), antes);
            // A selector changes before the window can ask, so "No" has to put the old choice
            // back, together with its unit labels and list of CLUES.
            QCOMPARE(seleccion(v), eleccion);
            QCOMPARE(v.modo(), modo);
            QVERIFY(v.sinGuardar());
            // The save after "No" must store the 33 under the original kId and leave only one row:
            // the selector tried and rejected may not change where the counts go. The exits with a
            // stored row are left out because Grabar refuses an existing one, and the exit with no
            // unit has nowhere to save.
            if (!carga && salida != QStringLiteral("cerrar sin unidad elegida")) {
                v.BCButtonGrabarClick();
                QCOMPARE(aviso(v), QStringLiteral("Se ha guardado la Consulta...."));
                QCOMPARE(cuenta(base, kTabla), 1);
                QCOMPARE(filaGuardada(base, kTabla, kId).value(6 + indice("BIE01")),
                         QStringLiteral("33"));
            }
            return;
        }
        // Counts need to be gone only if the window stays open; a closed one may still hold them.
        QVERIFY(!v.sinGuardar() || cierra);
        QCOMPARE(v.isVisible(), !cierra);
        if (cierra)
            return;
        if (carga) {
            // The load replaces what was typed with the stored row, so BIE01 shows "1" again and
            // not "33".
            QCOMPARE(pantalla(v), guardados);
            QCOMPARE(v.modo(), QStringLiteral("Modificar"));
        } else {
            QCOMPARE(pantalla(v), QStringList(46, QString()));
            // A month out of season is refused whatever the answer.
            QCOMPARE(cambiado->currentText(),
                     salida == QStringLiteral("mes fuera de temporada") ? QString() : nuevo);
        }
    }

    // The main Enter key and the one on the number pad are different keys in Qt, so each has its
    // own row. Shift+Tab is sent as Tab with the Shift modifier.
    void teclado_ordenDeLectura_data()
    {
        QTest::addColumn<int>("tecla");
        QTest::addColumn<int>("modificadores");
        QTest::addColumn<bool>("adelante");
        QTest::newRow("Tab") << int(Qt::Key_Tab) << int(Qt::NoModifier) << true;
        QTest::newRow("Intro") << int(Qt::Key_Return) << int(Qt::NoModifier) << true;
        QTest::newRow("Intro del teclado numérico")
            << int(Qt::Key_Enter) << int(Qt::KeypadModifier) << true;
        QTest::newRow("Mayús+Tab") << int(Qt::Key_Tab) << int(Qt::ShiftModifier) << false;
    }
    // Walks through all 46 fields with one key and records where the focus lands each time. The
    // backward run uses the same list reversed, from BIE61 to BIE01.
    void teclado_ordenDeLectura()
    {
        QFETCH(int, tecla);
        QFETCH(int, modificadores);
        QFETCH(bool, adelante);
        BaseDePrueba base;
        MensajesGuion guion;
        TFrmInfluenza v(base.almacen(), base.catalogosSesion());
        muestraActiva(v);
        QStringList esperado = kLectura;
        if (!adelante)
            std::reverse(esperado.begin(), esperado.end());
        TTxt *primero = v.campo(esperado.first());
        // A field on the page not shown can't take the focus, so the page of the first field is
        // opened before setFocus().
        v.PageControl->setCurrentIndex(Diccionario::buscaInfluenza(esperado.first())->pagina);
        primero->setFocus();
        QStringList visitados{enfocado(v)};
        // The first field is recorded before the loop, so 45 key presses visit the 46 fields. Each
        // key goes to whichever widget has the focus, so one wrong step shifts all the following
        // entries.
        for (int i = 1; i < esperado.size(); ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key(tecla),
                            Qt::KeyboardModifiers(modificadores));
            visitados << enfocado(v);
        }
        QCOMPARE(visitados, esperado);
        QStringList lectura;
        // The window's own list must match too. It is always in forward order, whichever way the
        // keys went.
        for (TTxt *t : v.ordenLectura())
            lectura << t->objectName().mid(3);
        QCOMPARE(lectura, kLectura);
        // The walk decides which page is left on screen: forward ends on BIE61 in the risk page,
        // backward on BIE01 in the target page.
        guardaCaptura(&v, adelante ? QStringLiteral("influenza-riesgo")
                                   : QStringLiteral("influenza-blanco"));
        QCOMPARE(guion.verifica(), QString());
    }

    // Enter past the last field goes on through the buttons without pressing
    // them: nothing is saved. Space presses the focused button.

    // A CLUES typed that names no listed unit shows no unit beside it; typed
    // back to the one chosen, it shows that one again.
    void cluesEscrita_vaciaLaUnidad()
    {
        BaseDePrueba base;
        MensajesGuion guion;
        TFrmInfluenza v(base.almacen(), base.catalogosSesion());
        muestraActiva(v);
        eligeUnidad(v);
        const QString unidad = v.LblNomUnidad->text();
        QVERIFY(unidad.startsWith(QStringLiteral("Unidad: ")));
        QLineEdit *texto = v.CmbCLUES->lineEdit();
        // With everything selected, the first key typed replaces the old text and does not add to
        // it.
        texto->selectAll();
        QTest::keyClicks(texto, "GRXXX000000");
        QCOMPARE(v.LblNomUnidad->text(), QStringLiteral("."));
        QCOMPARE(v.LblMunicipio->text(), QStringLiteral("."));
        texto->selectAll();
        QTest::keyClicks(texto, "GRSSA000230");
        // Retyping the code of the unit already chosen is enough to bring its label back; nothing
        // is picked from the list.
        QCOMPARE(v.LblNomUnidad->text(), unidad);
        QCOMPARE(guion.verifica(), QString());
    }


    // The window turns the page while the focus is in a field of the other
    // one (a load shows the first page, a refused count its own): the tab
    // bar and the page shown agree, before and after Grabar.
    void paginaQueCambiaLaVentana_pestanaYPaginaCoinciden_data()
    {
        QTest::addColumn<QString>("accion");
        QTest::newRow("cargar") << "cargar";
        QTest::newRow("conteo rechazado en la otra página") << "rechazado";
        QTest::newRow("grabar") << "grabar";
    }
    // The focus is put in BIE09, on the second page, and the action then runs by a direct call and
    // not by a click, so the focus is still there when the window turns the page.
    void paginaQueCambiaLaVentana_pestanaYPaginaCoinciden()
    {
        QFETCH(QString, accion);
        BaseDePrueba base;
        MensajesGuion guion;
        TFrmInfluenza v(base.almacen(), base.catalogosSesion());
        muestraActiva(v);
        eligeUnidad(v);
        // An invalid count on the first page, so that Grabar has to go back there to show it.
        if (accion == "rechazado")
            v.campo(QStringLiteral("BIE01"))->setText(QStringLiteral("1.2.3"));
        v.PageControl->setCurrentIndex(1);
        TTxt *t = v.campo(QStringLiteral("BIE09"));
        t->setFocus();
        QTest::keyClicks(t, "4");
        if (accion == "cargar")
            v.ImageBuscarUnidad();
        else
            v.BCButtonGrabarClick();
        // Lets pending events run before the check, so that a late focus or page change would be
        // seen.
        QApplication::processEvents();
        const int pagina = v.PageControl->currentIndex();
        // Only the good save stays on the second page; the load and the refused count both end on
        // the first.
        QCOMPARE(pagina, accion == "grabar" ? 1 : 0);
        QCOMPARE(v.PageControl->tabBar()->currentIndex(), pagina);
        QVERIFY(v.PageControl->widget(pagina)->isVisible());
        QVERIFY(!v.PageControl->widget(1 - pagina)->isVisible());
        QCOMPARE(guion.verifica(), QString());
    }


    // The window opens with the focus on its first selector, not on its
    // close button (Space would close it and the first keys be lost).
    void abre_conElFocoEnLaJurisdiccion()
    {
        BaseDePrueba base;
        MensajesGuion guion;
        TFrmInfluenza v(base.almacen(), base.catalogosSesion());
        muestraActiva(v);
        QCOMPARE(QApplication::focusWidget(), v.CbBnumJuris);
    }

    // Both Enter keys on three buttons, none of which may be pressed, and Space on two of them,
    // which must be. For Space, the check is the effect of the button as well as its click.
    void teclado_enterNoPulsaBotones_data()
    {
        QTest::addColumn<QString>("boton");
        QTest::addColumn<int>("tecla");
        QTest::addColumn<bool>("pulsa");
        for (const char *b : {"BCButtonGrabar", "Image1", "BCBtnSalir"}) {
            QTest::addRow("%s, Intro", b) << QString(b) << int(Qt::Key_Return) << false;
            QTest::addRow("%s, Intro numérico", b) << QString(b) << int(Qt::Key_Enter) << false;
        }
        QTest::newRow("BCButtonGrabar, espacio") << "BCButtonGrabar" << int(Qt::Key_Space) << true;
        QTest::newRow("Image1, espacio") << "Image1" << int(Qt::Key_Space) << true;
    }
    void teclado_enterNoPulsaBotones()
    {
        QFETCH(QString, boton);
        QFETCH(int, tecla);
        QFETCH(bool, pulsa);
        BaseDePrueba base;
        MensajesGuion guion;
        TFrmInfluenza v(base.almacen(), base.catalogosSesion());
        muestraActiva(v);
        eligeUnidad(v);
        // A valid count with the unit-month chosen: if any Enter below pressed Grabar, a row would
        // be stored and the count of rows would show it.
        v.campo("BIE01")->setText("4");
        // From the last field, Enter reaches the buttons and never saves.
        v.PageControl->setCurrentIndex(1);
        v.campo("BIE61")->setFocus();
        // Eight Enters starting from the last field carry the focus out of the pages. No row, no
        // notice and a window still open mean that neither the save, the load nor the exit button
        // was set off on the way.
        for (int i = 0; i < 8; ++i)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCOMPARE(cuenta(base, kTabla), 0);
        QCOMPARE(aviso(v), QString());
        QVERIFY(v.isVisible());

        // Looked up through the common base class because only clicked() and the focus are needed,
        // whatever kind of button each one is.
        auto *b = v.findChild<QAbstractButton *>(boton);
        QVERIFY(b);
        QSignalSpy pulsado(b, &QAbstractButton::clicked);
        b->setFocus();
        QCOMPARE(QApplication::focusWidget(), b);
        // The number pad's Enter is sent with its keypad modifier, as a real keyboard does.
        QTest::keyClick(b, Qt::Key(tecla),
                        tecla == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
        QCOMPARE(pulsado.size(), pulsa ? 1 : 0);
        if (!pulsa)
            QVERIFY(QApplication::focusWidget() != b); // Enter moves on
        QCOMPARE(v.isVisible(), boton != "BCBtnSalir" || !pulsa);
        if (boton == "BCButtonGrabar")
            QCOMPARE(cuenta(base, kTabla), pulsa ? 1 : 0);
        // Image1 runs the load. Nothing is stored yet, so its notice about missing data proves
        // that Space pressed it; with Enter there must be no notice.
        if (boton == "Image1")
            QCOMPARE(aviso(v),
                     pulsa ? QStringLiteral("Los datos de la unidad no existe") : QString());
        QCOMPARE(guion.verifica(), QString());
    }

    // Lists that cannot be read: the error is told and the commands still
    // act on a whole window.
    void creacionFallida_losComandosNoFallan()
    {
        BaseDePrueba base;
        // Renames a column of the month catalogue before the window is built, so reading that list
        // fails inside the constructor.
        base.ejecuta("ALTER TABLE CATMESES ALTER COLUMN DESCRIPCIONMES TO MES_ROTO");
        MensajesGuion guion;
        TFrmInfluenza v(base.almacen(), base.catalogosSesion());
        QCOMPARE(guion.registro().size(), 1);
        QCOMPARE(guion.registro().first().tipo, MensajesGuion::Tipo::Error);
        QCOMPARE(v.modo(), QStringLiteral("Nuevo"));
        QVERIFY(v.BCButtonModificar->isHidden() && v.BCButtonCancelar->isHidden());
        // In the mode "Nuevo" this command does nothing and says nothing, even though the window
        // was left without its lists.
        v.BCButtonModificarClick();
        QCOMPARE(aviso(v), QString());
        v.BCButtonGrabarClick();
        QCOMPARE(aviso(v), QStringLiteral("Debe seleccionar una Jurisdicción"));
        // The load is expected to give the same text as the save, so the old notice is hidden
        // first to prove that a new one appears.
        v.PopupNotifier1->hide();
        v.ImageBuscarUnidad();
        QCOMPARE(aviso(v), QStringLiteral("Debe seleccionar una Jurisdicción"));
        v.BCButtonCancelarClick();
        QCOMPARE(cuenta(base, kTabla), 0);
        // Still the single error from the constructor: none of the commands raised another box.
        QCOMPARE(guion.registro().size(), 1);
    }

    // Digits and "." enter every field (BIE56 too); Enter moves on without a
    // notice; Escape and F3 only speak.
    void teclado()
    {
        BaseDePrueba base;
        MensajesGuion guion;
        TFrmInfluenza v(base.almacen(), base.catalogosSesion());
        v.show();
        QApplication::setActiveWindow(&v);
        QVERIFY(QTest::qWaitForWindowActive(&v));
        // One field from each page, both held to the same key filter and length.
        for (const QString &codigo : {QStringLiteral("BIE01"), QStringLiteral("BIE56")}) {
            TTxt *t = v.campo(codigo);
            v.PageControl->setCurrentIndex(Diccionario::buscaInfluenza(codigo)->pagina);
            t->setFocus();
            v.PopupNotifier1->hide();
            QTest::keyClicks(t, QStringLiteral("1.5"));
            QCOMPARE(aviso(v), QString());
            // Each of these keys is refused with the same notice and leaves the text alone, the
            // comma and the minus sign included.
            for (const char c : {'a', '-', ' ', ','})
                QTest::keyClick(t, c);
            QCOMPARE(t->text(), QStringLiteral("1.5"));
            QCOMPARE(aviso(v), QStringLiteral("Solo se permiten números"));
            QTest::keyClicks(t, QStringLiteral("123456789"));
            // "1.5" takes three of the ten characters, so only "1234567" still fits and the 8 and
            // the 9 are dropped.
            QCOMPARE(t->text(), QStringLiteral("1.51234567")); // ten characters at most
            // Hides the notice left by the refused keys, so the check after Enter tells whether
            // Enter itself said anything.
            v.PopupNotifier1->hide();
            QTest::keyClick(t, Qt::Key_Return);
            // Enter goes to the next field in dictionary order, which at these two places is also
            // the next one read on the page.
            QCOMPARE(QApplication::focusWidget(), v.campos().at(indice(codigo) + 1));
            QCOMPARE(aviso(v), QString());
        }
        // Escape gives only a notice and must not close the window, though by default it does
        // close a dialog.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QCOMPARE(aviso(v), QStringLiteral("Escape"));
        QVERIFY(v.isVisible());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_F3);
        QCOMPARE(guion.textos(), QStringList{QStringLiteral("Borra")});
        QCOMPARE(guion.verifica(), QString());
    }
};

QTEST_MAIN(TstInfluenza)
#include "tst_influenza.moc"
