// The deletion window: the filtered list and F3 with its confirmation,
// driven headless through the messages seam on a fresh database.

#include "apoyocaptura.h"
#include "basedeprueba.h"
#include "ui/capture/uborraum.h"
#include "mensajesguion.h"
#include "ui/kit/upopup.h"
#include "core/firebird/conexion.h"
#include "escribefilas.h"
#include "core/model/filas.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>
#include <QSqlQueryModel>
#include <QSqlRecord>
#include <QTableView>
#include <QtTest>

using namespace Apoyo;

namespace
{
// Table names for the raw SQL checks. In the window, type 0 lists the first and type 1 the second,
// so a test that passes a type to filtra must look at the matching table.
const QString kBio = QStringLiteral("TBL_BIOLOGICOS");
const QString kInf = QStringLiteral("TBL_INFLUENZA");
// The confirmation names the unit-month between its two lines.
QString pregunta(const QString &unidad)
{
    // Compared as a whole string with what the window shows, so the line breaks and the blank
    // after "Verifique!!" count. Changing the wording in the window means changing it here.
    return QStringLiteral("¿Esta seguro de borrar los datos de la Unidad?\n") + unidad +
           QStringLiteral("\nVerifique!! ");
}
// For a unit in the catalogue the middle line is the row's ID_UNIDAD, a dash and the unit's name;
// the name comes from the catalogue, not from the rows inserted here.
const QString kPregunta =
    pregunta(QStringLiteral("GRSSA000120-05-2024 - CENTRO DE SALUD URBANO CIUDAD ALTAMIRANO"));
// Leading part of an entry in guion.formas(); the message text follows the last bar. Tests append
// the expected question, so kind, title, buttons and default button are checked together with the
// text.
const QString kSiNoEnterNo = QStringLiteral("pregunta|VIRKO|pregunta|Sí/No (No por omisión)|");

// Inserts one row for 2024. The key is built from unit, month and year, so GRSSA000120 with month
// 05 becomes GRSSA000120-05-2024, the form the tests search for. A second call with the same
// table, unit and month would repeat that key.
void pon(const Tabla &tabla, const QString &clues, const QString &js, const QString &mes)
{
    // Positional initialisation: the values must stay in the order in which Filas::Fila declares
    // its fields. The counts list takes its length from the table, so the same helper serves both
    // tables.
    Filas::Fila f{Filas::idUnidad(clues, mes, QStringLiteral("2024")),
                  clues,
                  js,
                  QStringLiteral("050"),
                  mes,
                  QStringLiteral("2024"),
                  QStringList(tabla.conteos().size(), QStringLiteral("1")),
                  QStringLiteral("A"),
                  ahora()};
    // Writes through the global connection and not through a parameter, so the tests create their
    // BaseDePrueba before calling this.
    EscribeFilas(DMcx->Zcx(), tabla).inserta(f);
}

// Two routine-vaccine rows of TIERRA CALIENTE in May, one of another month,
// one of NORTE, and the influenza row of one of the same unit-months.
void ponFilas()
{
    // Totals to remember when reading the tests: four rows in TBL_BIOLOGICOS and one in
    // TBL_INFLUENZA. The choices made by filtra match two of the four and the single influenza
    // row.
    pon(Tabla::biologicos(), QStringLiteral("GRSSA000110"), QStringLiteral("01"),
        QStringLiteral("05"));
    pon(Tabla::biologicos(), QStringLiteral("GRSSA000120"), QStringLiteral("01"),
        QStringLiteral("05"));
    pon(Tabla::biologicos(), QStringLiteral("GRSSA000120"), QStringLiteral("01"),
        QStringLiteral("06"));
    pon(Tabla::biologicos(), QStringLiteral("GRSSA000220"), QStringLiteral("02"),
        QStringLiteral("05"));
    pon(Tabla::influenza(), QStringLiteral("GRSSA000120"), QStringLiteral("01"),
        QStringLiteral("05"));
}

// Makes a complete choice and runs the filter. A failed QVERIFY in here returns only from this
// helper: the test is marked as failed, but its own body carries on with whatever state the window
// has.
void filtra(TFrmBorraUM &v, int tipo)
{
    QVERIFY(elige(v.CbNumJuris, QStringLiteral("TIERRA CALIENTE")));
    QVERIFY(elige(v.CbMes, QStringLiteral("MAYO")));
    QVERIFY(elige(v.CbAnio, QStringLiteral("2024")));
    v.setItemIndex(tipo);
    v.BCButtonFiltrarClick();
}

// Puts the cursor on the listed row of a unit-month.
bool selecciona(TFrmBorraUM &v, const QString &id)
{
    // Reads the key by column name, so the order of the columns does not matter. F3 acts on the
    // grid's current row, which is why the cursor has to be moved and not just the row found.
    for (int f = 0; f < v.DS->rowCount(); ++f)
        if (v.DS->record(f).value(QStringLiteral("ID_UNIDAD")).toString() == id) {
            v.DBGrid1->setCurrentIndex(v.DS->index(f, 0));
            return true;
        }
    // The cursor stays where it was. One test relies on this result to show that a row is not
    // listed.
    return false;
}

QStringList ids(const BaseDePrueba &base, const QString &tabla)
{
    // The query has no ORDER BY, so the keys are sorted here; expected lists must be written in
    // ascending order.
    QStringList r = base.filas(QStringLiteral("SELECT ID_UNIDAD FROM ") + tabla);
    r.sort();
    return r;
}

// State expected after F3, whatever the answer was. A newly built window does not meet it, because
// its label starts as a single dot and not empty.
bool eleccionVacia(const TFrmBorraUM &v)
{
    return v.CbNumJuris->currentIndex() < 0 && v.CbMes->currentIndex() < 0 &&
           v.CbAnio->currentIndex() < 0 && v.itemIndex() < 0 && v.lblReg->text().isEmpty();
}
} // namespace

// Each test builds its own database, script and window, so no rows or answers pass from one to the
// next. The window is declared last and therefore destroyed first, while the database and
// catalogues it was given still exist. Rows go in before the filter runs, and answers are queued
// before the key press that needs them.
class TstBorraUM : public QObject
{
    Q_OBJECT
private slots:
    void filtrar_revisaLasElecciones_data()
    {
        // How many of the three lists are chosen, counted from the first. The type is never
        // chosen, so the row with 3 gets past the lists and stops at the type.
        QTest::addColumn<int>("elegidos");
        QTest::addColumn<QString>("mensaje");
        QTest::newRow("nada") << 0 << "Debe seleccionar una Jurisdicción";
        QTest::newRow("sin mes") << 1 << "Debe seleccionar un mes";
        QTest::newRow("sin año") << 2 << "Debe seleccionar un año";
        QTest::newRow("sin tipo") << 3 << "No ha seleccionado el tipo de Vacuna";
    }
    void filtrar_revisaLasElecciones()
    {
        QFETCH(int, elegidos);
        QFETCH(QString, mensaje);
        BaseDePrueba base;
        MensajesGuion guion;
        TFrmBorraUM v(base.almacen(), base.catalogosSesion());
        QCOMPARE(v.windowTitle(), QStringLiteral("Borra UM"));
        QCOMPARE(v.lblReg->text(), QStringLiteral("."));
        // Same order as the window's checks. With elegidos at 2, jurisdiction and month are set
        // and the year is the first thing missing, which gives "Debe seleccionar un año".
        const QList<QPair<QComboBox *, QString>> orden = {
            {v.CbNumJuris, QStringLiteral("TIERRA CALIENTE")},
            {v.CbMes, QStringLiteral("MAYO")},
            {v.CbAnio, QStringLiteral("2024")}};
        for (int i = 0; i < elegidos; ++i)
            QVERIFY(elige(orden.at(i).first, orden.at(i).second));
        v.BCButtonFiltrarClick();
        QCOMPARE(v.PopupNotifier1->texto(), mensaje);
        QCOMPARE(v.PopupNotifier1->titulo(), QStringLiteral("Atención..."));
        QVERIFY(v.PopupNotifier1->isVisible());
        QCOMPARE(guion.registro().size(), 0); // a corner notice, not a box
        QCOMPARE(v.DS->rowCount(), 0);
        QCOMPARE(guion.verifica(), QString());
    }

    void filtrar_sinFilas()
    {
        BaseDePrueba base;
        MensajesGuion guion;
        TFrmBorraUM v(base.almacen(), base.catalogosSesion());
        // The choices are complete but the tables have no rows, so this gets past the checks on
        // the choices and reaches the message for an empty result.
        filtra(v, 1);
        QCOMPARE(guion.textos(), QStringList{QStringLiteral("No hay registros que cargar")});
        QCOMPARE(guion.formas(), QStringList{QStringLiteral(
                                     "informa||información|Aceptar|No hay registros que cargar")});
        // The initial dot is gone too: an empty result clears the label instead of showing a count
        // of zero.
        QCOMPARE(v.lblReg->text(), QString());
    }

    // The list of the chosen type, then F3 and Yes: exactly that row goes.
    void filtrarYBorrar()
    {
        BaseDePrueba base;
        ponFilas();
        MensajesGuion guion;
        TFrmBorraUM v(base.almacen(), base.catalogosSesion());
        filtra(v, 0);
        // Of the four rows, the June one and the NORTE one are left out by month and jurisdiction.
        QCOMPARE(v.DS->rowCount(), 2);
        QCOMPARE(v.DS->columnCount(), 261); // every column of the table
        QCOMPARE(v.lblReg->text(), QStringLiteral("Unidades Capturadas 2"));
        QVERIFY(selecciona(v, QStringLiteral("GRSSA000120-05-2024")));
        // Queued beforehand because keyClick returns only after the key has been handled, question
        // included; there is no moment in between to answer.
        guion.responde(MensajesGuion::Boton::Si);
        QTest::keyClick(v.DBGrid1, Qt::Key_F3);
        QCOMPARE(
            guion.textos(),
            (QStringList{kPregunta, QStringLiteral("Se ha borrado los datos de la Unidad .....\n"
                                                   "GRSSA000120-05-2024")}));
        // A question titled VIRKO with Yes and No, No by default, then a plain
        // message box.
        QCOMPARE(guion.formas(),
                 (QStringList{kSiNoEnterNo + kPregunta,
                              QStringLiteral("informa||información|Aceptar|Se ha borrado los datos "
                                             "de la Unidad .....\nGRSSA000120-05-2024")}));
        // The June row of the same unit stays, so the delete goes by the full key and not by the
        // unit alone.
        QCOMPARE(ids(base, kBio), (QStringList{QStringLiteral("GRSSA000110-05-2024"),
                                               QStringLiteral("GRSSA000120-06-2024"),
                                               QStringLiteral("GRSSA000220-05-2024")}));
        // This row has the same key as the deleted one, so its presence shows that only the listed
        // table was touched.
        QCOMPARE(ids(base, kInf), QStringList{QStringLiteral("GRSSA000120-05-2024")});
        QCOMPARE(v.DS->rowCount(), 0);
        QVERIFY(eleccionVacia(v));
        QCOMPARE(guion.verifica(), QString());

        // The influenza row of the same unit-month goes from its own list.
        guion.limpia();
        // Deleting emptied both the list and the choices, so everything has to be chosen again. No
        // row is selected this time: with a single row listed, F3 works without the test moving
        // the cursor.
        filtra(v, 1);
        QCOMPARE(v.lblReg->text(), QStringLiteral("Unidades Capturadas 1"));
        guion.responde(MensajesGuion::Boton::Si);
        QTest::keyClick(v.DBGrid1, Qt::Key_F3);
        QCOMPARE(guion.ultimo(), QStringLiteral("Se ha borrado los datos de la Unidad .....\n"
                                                "GRSSA000120-05-2024"));
        QCOMPARE(cuenta(base, kInf), 0);
        QCOMPARE(cuenta(base, kBio), 3);
    }

    // A row whose MES or ANNIO is not a number (typed into the database by
    // hand, or loaded from elsewhere) does not stop the list for everyone.
    void filtrar_mesOAnioNoNumericoNoImpideLaLista_data()
    {
        QTest::addColumn<int>("tipo");
        QTest::addColumn<QString>("mes");
        QTest::addColumn<QString>("anio");
        QTest::addColumn<bool>("listada");
        for (int tipo : {0, 1}) {
            const char *t = tipo == 0 ? "biológicos" : "influenza";
            QTest::addRow("%s, MES vacío", t) << tipo << ""
                                              << "2024" << false;
            QTest::addRow("%s, MES XX", t) << tipo << "XX"
                                           << "2024" << false;
            QTest::addRow("%s, ANNIO abcd", t) << tipo << "05"
                                               << "abcd" << false;
            // A leading blank and a missing zero still count as May, so this row is listed, unlike
            // the other three cases.
            QTest::addRow("%s, MES con espacio", t) << tipo << " 5"
                                                    << "2024" << true;
        }
    }
    void filtrar_mesOAnioNoNumericoNoImpideLaLista()
    {
        QFETCH(int, tipo);
        QFETCH(QString, mes);
        QFETCH(QString, anio);
        QFETCH(bool, listada);
        BaseDePrueba base;
        // First, so that it is read first.
        base.ejecuta(QStringLiteral("INSERT INTO %1 (ID_UNIDAD, CLUES, JS, MPO, MES, ANNIO) VALUES "
                                    "('GRSSA000140-RARA', 'GRSSA000140', '01', '050', '%2', '%3')")
                         .arg(tipo == 0 ? kBio : kInf, mes, anio));
        ponFilas();
        MensajesGuion guion;
        TFrmBorraUM v(base.almacen(), base.catalogosSesion());
        filtra(v, tipo);
        // For type 0 with MES " 5" the list has 2 + 1 = 3 rows and the label reads "Unidades
        // Capturadas 3"; with "XX" it stays at 2.
        const int buenas = tipo == 0 ? 2 : 1;
        QCOMPARE(guion.textos(), QStringList());
        QCOMPARE(v.DS->rowCount(), buenas + (listada ? 1 : 0));
        QCOMPARE(v.lblReg->text(), QStringLiteral("Unidades Capturadas %1").arg(v.DS->rowCount()));
        QCOMPARE(selecciona(v, QStringLiteral("GRSSA000140-RARA")), listada);
        QCOMPARE(guion.verifica(), QString());
    }

    // A unit the catalogue lacks is named by its key alone.
    void borrar_respuestaNoConservaLaLista()
    {
        BaseDePrueba base;
        ponFilas();
        // Fifth row of the table and, being of jurisdiction 01 in May, the third one listed.
        pon(Tabla::biologicos(), QStringLiteral("GRXXX999999"), QStringLiteral("01"),
            QStringLiteral("05"));
        MensajesGuion guion;
        TFrmBorraUM v(base.almacen(), base.catalogosSesion());
        filtra(v, 0);
        QVERIFY(selecciona(v, QStringLiteral("GRXXX999999-05-2024")));
        guion.responde(MensajesGuion::Boton::No);
        QTest::keyClick(v.DBGrid1, Qt::Key_F3);
        const QString texto = pregunta(QStringLiteral("GRXXX999999-05-2024"));
        QCOMPARE(guion.textos(), QStringList{texto});
        QCOMPARE(guion.registro().first().tipo, MensajesGuion::Tipo::Pregunta);
        QCOMPARE(guion.registro().first().titulo, QStringLiteral("VIRKO"));
        QCOMPARE(guion.formas(), QStringList{kSiNoEnterNo + texto});
        QCOMPARE(cuenta(base, kBio), 5);
        // After No the rows stay on screen, whereas after Yes the list is emptied; the choices are
        // cleared in both cases.
        QCOMPARE(v.DS->rowCount(), 3);
        QVERIFY(eleccionVacia(v));
        QCOMPARE(guion.verifica(), QString());
    }

    // F3 without a list, or with another type chosen than the one listed,
    // asks nothing and deletes nothing; it only clears the choices.
    void borrar_sinListaOConOtroTipo_data()
    {
        QTest::addColumn<int>("listado"); // -1: no Filtrar
        // Type set after listing and just before F3; -1 leaves none chosen.
        QTest::addColumn<int>("elegido");
        QTest::newRow("sin filtrar") << -1 << 0;
        QTest::newRow("otro tipo") << 0 << 1;
        QTest::newRow("tipo quitado") << 0 << -1;
    }
    void borrar_sinListaOConOtroTipo()
    {
        QFETCH(int, listado);
        QFETCH(int, elegido);
        BaseDePrueba base;
        ponFilas();
        MensajesGuion guion;
        TFrmBorraUM v(base.almacen(), base.catalogosSesion());
        // Without a list, one choice is still made so that the final check has something to see
        // cleared.
        if (listado >= 0)
            filtra(v, listado);
        else
            QVERIFY(elige(v.CbNumJuris, QStringLiteral("TIERRA CALIENTE")));
        v.setItemIndex(elegido);
        QTest::keyClick(v.DBGrid1, Qt::Key_F3);
        // No answer is queued in this test, and no text at all may appear: neither the question
        // nor a notice.
        QCOMPARE(guion.textos(), QStringList());
        QCOMPARE(cuenta(base, kBio), 4);
        QCOMPARE(cuenta(base, kInf), 1);
        QVERIFY(eleccionVacia(v));
    }

    void borrar_filaYaBorradaNoSeDaPorBorrada()
    {
        BaseDePrueba base;
        ponFilas();
        MensajesGuion guion;
        TFrmBorraUM v(base.almacen(), base.catalogosSesion());
        filtra(v, 0);
        QVERIFY(selecciona(v, QStringLiteral("GRSSA000110-05-2024")));
        // Removes the row behind the window's back. The list was loaded earlier and still shows
        // it, so F3 asks as usual and the delete then finds nothing.
        base.ejecuta(
            QStringLiteral("DELETE FROM TBL_BIOLOGICOS WHERE ID_UNIDAD = 'GRSSA000110-05-2024'"));
        guion.responde(MensajesGuion::Boton::Si);
        QTest::keyClick(v.DBGrid1, Qt::Key_F3);
        // The question and one closing message, which must name the key without claiming that the
        // row was deleted.
        QCOMPARE(guion.textos().size(), 2);
        QVERIFY(!guion.ultimo().startsWith(QStringLiteral("Se ha borrado")));
        QVERIFY(guion.ultimo().endsWith(QStringLiteral("GRSSA000110-05-2024")));
        // Four rows less the one removed by the statement above; F3 took no other row in its
        // place.
        QCOMPARE(cuenta(base, kBio), 3);
        QCOMPARE(guion.verifica(), QString());
    }

    void dobleClicQuitaElTipo()
    {
        BaseDePrueba base;
        MensajesGuion guion;
        TFrmBorraUM v(base.almacen(), base.catalogosSesion());
        v.setItemIndex(1);
        // In an exclusive group a plain click cannot uncheck the chosen button, so the double
        // click is the way back to no type, reported as -1.
        QTest::mouseDClick(v.grupoVacuna->button(1), Qt::LeftButton);
        QCOMPARE(v.itemIndex(), -1);
        QVERIFY(elige(v.CbNumJuris, QStringLiteral("NORTE")));
        QVERIFY(elige(v.CbMes, QStringLiteral("MAYO")));
        QVERIFY(elige(v.CbAnio, QStringLiteral("2024")));
        // With the three lists chosen, only the type is missing, so the notice shows that the
        // filter also sees it as unset and not just the button.
        v.BCButtonFiltrarClick();
        QCOMPARE(v.PopupNotifier1->texto(), QStringLiteral("No ha seleccionado el tipo de Vacuna"));
    }
};

// The test class is declared in this .cpp, so the moc output has to be included below for Q_OBJECT
// and the private slots to work.
QTEST_MAIN(TstBorraUM)
#include "tst_borraum.moc"
