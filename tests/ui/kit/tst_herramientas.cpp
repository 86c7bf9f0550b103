// The shared toolkit: operations, input controls, the countdown notice, the
// corner popup and the digits-only key filter.

#include "basedeprueba.h"
#include "mensajesguion.h"
#include "core/model/operaciones.h"
#include "ui/kit/ucontroles.h"
#include "ui/kit/ufiltros.h"
#include "ui/kit/uoperaciones.h"
#include "ui/kit/upopup.h"
#include "ui/kit/utipsdlg.h"
#include "core/model/catalogos.h"
#include "core/model/modulotablas.h"

#include <QClipboard>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QtTest>

// Calls the helpers directly and drives real Qt controls, then compares what a user would see:
// texts, selections, colours, positions and counts. The week and key filter checks run once per
// row of their _data slot, while the other slots build their own case inline. Controls live inside
// their slot, so no widget state passes from one test to the next; the countdown number is static
// to its dialog class, and the clipboard belongs to the whole system. Where time matters, a test
// either calls the tick method by hand or shortens the interval, so that it needs no long wait.
class TstHerramientas : public QObject
{
    Q_OBJECT
private slots:
    void semanaDelAnio_data()
    {
        QTest::addColumn<QDate>("fecha");
        QTest::addColumn<int>("semana");
        // Weeks turn on Saturday, and the days before the year's first Saturday are week 0. In
        // 2024 that Saturday is 6 January, so the 1st and the 5th give 0 and the 6th gives 1.
        QTest::newRow("lunes 1 ene 2024") << QDate(2024, 1, 1) << 0;
        QTest::newRow("viernes 5 ene 2024") << QDate(2024, 1, 5) << 0;
        QTest::newRow("sábado 6 ene 2024") << QDate(2024, 1, 6) << 1;
        QTest::newRow("domingo 7 ene 2024") << QDate(2024, 1, 7) << 1;
        // Day 366 of the year, 360 days after Saturday 6 January: 360 / 7 is 51 whole weeks, plus
        // the first, gives 52.
        QTest::newRow("martes 31 dic 2024") << QDate(2024, 12, 31) << 52;
        QTest::newRow("sábado 1 ene 2022") << QDate(2022, 1, 1) << 1;
        // The highest number a year can reach here: 2022 opens on a Saturday, so its last day is
        // 364 days, exactly 52 weeks, after week 1 began, which gives 53.
        QTest::newRow("sábado 31 dic 2022") << QDate(2022, 12, 31) << 53;
        QTest::newRow("domingo 1 ene 2023") << QDate(2023, 1, 1) << 0;
        QTest::newRow("primer sábado 2023") << QDate(2023, 1, 7) << 1;
    }
    void semanaDelAnio()
    {
        QFETCH(QDate, fecha);
        QFETCH(int, semana);
        QCOMPARE(int(SemanaDelAnio(fecha)), semana);
    }

    void textoOCero()
    {
        TTxt vacio, espacio, numero;
        espacio.setText(QStringLiteral(" "));
        numero.setText(QStringLiteral("15"));
        QCOMPARE(TextoOCero(&vacio), QStringLiteral("0"));
        // Only a text with no characters turns into 0; a lone space is returned as it is,
        // untrimmed.
        QCOMPARE(TextoOCero(&espacio), QStringLiteral(" "));
        QCOMPARE(TextoOCero(&numero), QStringLiteral("15"));
    }

    void llenaCombo_agregaSinSeleccionar_yLimpiaControlesConservaElementos()
    {
        BaseDePrueba base;
        QWidget ventana;
        auto *combo = new TCbB(&ventana);
        auto *editable = new TCbB(&ventana);
        editable->setEditable(true);
        auto *texto = new TTxt(&ventana);
        LlenaCombo(MDcat->meses(), combo);
        QCOMPARE(combo->count(), 12);
        // Filling must leave nothing chosen, although Qt by itself selects the first item added to
        // an empty combo.
        QCOMPARE(combo->currentIndex(), -1);
        LlenaCombo(MDcat->meses(), combo); // not emptied first: twice each
        QCOMPARE(combo->count(), 24);
        // Index 12 is the first item of the second filling, since the first one took 0 to 11.
        QCOMPARE(combo->itemText(12), QStringLiteral("ENERO"));
        LlenaCombo(MDcat->jurisdicciones(), editable);
        // Selections and text are set on purpose, both for the key checks below and to give
        // LimpiaControles something to clear.
        combo->setCurrentIndex(3);
        editable->setCurrentIndex(1);
        texto->setText(QStringLiteral("ALGO"));
        // Each item keeps its key: nothing chosen is looked up again.
        QCOMPARE(claveElegida(combo), QStringLiteral("04"));
        QCOMPARE(claveElegida(editable), QStringLiteral("02"));
        // A typed name is the item of that name; a text no item has, none.
        editable->setEditText(QStringLiteral("CENTRO"));
        QCOMPARE(claveElegida(editable), QStringLiteral("03"));
        editable->setEditText(QStringLiteral("CENTR"));
        // One letter short of CENTRO: a partial match must not pick an item, so the key is empty.
        QCOMPARE(claveElegida(editable), QString());
        // Chooses an item again, because the typed text above would otherwise hide whether
        // clearing resets the index.
        editable->setCurrentIndex(1);
        // A plain list keeps each text as its key.
        auto *clues = new TCbB(&ventana);
        LlenaCombo(QStringList{QStringLiteral("GRSSA000110")}, clues);
        clues->setCurrentIndex(0);
        QCOMPARE(claveElegida(clues), QStringLiteral("GRSSA000110"));

        // Gets only the parent window and must reach the controls inside it. It drops choices and
        // text but keeps the items: 24 in the doubled combo, 3 in the editable one.
        LimpiaControles(&ventana);
        QCOMPARE(combo->currentIndex(), -1);
        QCOMPARE(combo->count(), 24);
        QCOMPARE(editable->currentIndex(), -1);
        QCOMPARE(editable->currentText(), QString());
        QCOMPARE(editable->count(), 3);
        QCOMPARE(texto->text(), QString());
    }

    void controles_mayusculasAlTeclearYColorConElFoco()
    {
        QWidget ventana;
        auto *texto = new TTxt(&ventana);
        auto *otro = new TTxt(&ventana);
        auto *combo = new TCbB(&ventana);
        combo->setEditable(true);
        combo->addItem(QStringLiteral("Texto del programa"));
        ventana.show();
        QVERIFY(QTest::qWaitForWindowExposed(&ventana));
        texto->setText(QStringLiteral("abc")); // the program's text keeps its case
        QCOMPARE(texto->text(), QStringLiteral("abc"));
        texto->clear();
        for (const QChar c : QStringLiteral("ñandú 1")) { // typed, non-ASCII included
            // Built by hand with key code 0 and the character as its text, because
            // QTest::keyClicks maps characters to key codes and does not cover ñ or ú.
            QKeyEvent tecla(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
            QApplication::sendEvent(texto, &tecla);
        }
        QCOMPARE(texto->text(), QStringLiteral("ÑANDÚ 1"));
        QTest::keyClicks(combo->lineEdit(), QStringLiteral("x"));
        // Only the end is compared, as the editor may already hold the first item's text before
        // the x is typed.
        QVERIFY(combo->currentText().endsWith(QLatin1Char('X')));
        // Upper case applies to what is typed in the editor; the item stored in the list keeps its
        // own case.
        QCOMPARE(combo->itemText(0), QStringLiteral("Texto del programa"));

        texto->setFocus();
        // Focus may arrive later than the setFocus call, once the window is active, hence the
        // retrying comparison.
        QTRY_COMPARE(texto->palette().color(QPalette::Base), QColor(141, 180, 250));
        otro->setFocus();
        QTRY_COMPARE(texto->palette().color(QPalette::Base), texto->ColorExit);
        QCOMPARE(otro->palette().color(QPalette::Base), QColor(141, 180, 250));
    }

    void avisoConCuentaRegresiva()
    {
        TFrmTipsDlg dlg;
        dlg.preparaAviso(QStringLiteral("Solo se permiten números"), QString(), 1000);
        QCOMPARE(dlg.windowTitle(), QCoreApplication::applicationName());
        QCOMPARE(dlg.LblText->text(), QStringLiteral("Solo se permiten números"));
        QCOMPARE(dlg.BtnOk->text(), QStringLiteral("OK (10)"));
        // No event loop runs in this test, so the count moves only through the TimerTimer calls
        // made here. Three ticks take 10 to 7.
        dlg.FormActivate();
        for (int i = 0; i < 3; ++i)
            dlg.TimerTimer();
        QCOMPARE(dlg.BtnOk->text(), QStringLiteral("OK (7)"));
        dlg.FormActivate(); // coming back to the notice restarts the count
        dlg.TimerTimer();
        QCOMPARE(dlg.BtnOk->text(), QStringLiteral("OK (9)"));
        // The count stood at 9, so eight ticks leave it at 1, the last value at which the notice
        // is still open.
        for (int i = 0; i < 8; ++i)
            dlg.TimerTimer();
        // Rejected is also the result a QDialog starts with, so here it means that nothing has
        // accepted the notice yet.
        QCOMPARE(dlg.result(), int(QDialog::Rejected));
        dlg.TimerTimer();
        QCOMPARE(dlg.BtnOk->text(), QStringLiteral("OK (0)"));
        QCOMPARE(dlg.result(), int(QDialog::Accepted));
    }

    void avisoConCuentaRegresiva_cierraSoloYConOk()
    {
        {
            TFrmTipsDlg dlg;
            dlg.preparaAviso(QStringLiteral("x"), QStringLiteral("Título"), 2);
            QElapsedTimer reloj;
            reloj.start();
            QCOMPARE(dlg.exec(), int(QDialog::Accepted));
            QCOMPARE(dlg.windowTitle(), QStringLiteral("Título"));
            // The count is static, so it can still be read after exec() returns; 0 shows that the
            // dialog closed by running out, not by a click.
            QCOMPARE(TFrmTipsDlg::cuentaRegresiva, 0);
        }
        TFrmTipsDlg dlg;
        dlg.preparaAviso(QStringLiteral("x"), QString(), 1000);
        // Queued before exec() and delivered by the loop that exec() starts; a direct click here
        // would come before the dialog runs.
        QTimer::singleShot(0, dlg.BtnOk, &QPushButton::click);
        QCOMPARE(dlg.exec(), int(QDialog::Accepted));
        QVERIFY(TFrmTipsDlg::cuentaRegresiva > 0); // closed before the count ended
    }

    void popupEnLaEsquina_yTimerQueLoOculta()
    {
        QWidget ventana;
        auto *popup = new TPopupNotifier(&ventana);
        QCOMPARE(popup->objectName(), QStringLiteral("PopupNotifier1"));
        QTimer *timer = creaTimerPopup(&ventana, popup);
        QCOMPARE(timer->interval(), 5000);
        QVERIFY(timer->isActive());
        Tips(popup, QStringLiteral("Debe seleccionar un mes"));
        QVERIFY(popup->isVisible());
        QCOMPARE(popup->titulo(), QStringLiteral("Atención..."));
        QCOMPARE(popup->texto(), QStringLiteral("Debe seleccionar un mes"));
        const QRect pantalla = QGuiApplication::primaryScreen()->geometry();
        // QRect::right() is left + width - 1, so 1 is added on both sides to compare true edges.
        // On a screen 1920 wide starting at 0, the popup must end at 1905, 15 pixels in.
        QCOMPARE(popup->frameGeometry().right() + 1, pantalla.right() + 1 - 15);
        QCOMPARE(popup->frameGeometry().bottom() + 1, pantalla.bottom() + 1 - 70);
        // A second notice reuses the same popup and replaces its text.
        Tips(popup, QStringLiteral("Otro"));
        QCOMPARE(popup->texto(), QStringLiteral("Otro"));
        // Changing the interval of an active timer restarts it, so the popup hides almost at once
        // instead of after 5 seconds.
        timer->setInterval(1); // the next tick hides it
        QTRY_VERIFY(!popup->isVisible());
    }

    void filtroDeNumeros_data()
    {
        QTest::addColumn<bool>("punto");
        QTest::addColumn<QString>("teclas");
        QTest::addColumn<QString>("queda");
        QTest::addColumn<int>("rechazos");
        QTest::newRow("dígitos") << false << "0123"
                                 << "0123" << 0;
        // The letter and the minus sign are refused one by one while the digits around them stay:
        // 12 remains, with 2 refusals.
        QTest::newRow("letra y signo") << false << "1a-2"
                                       << "12" << 2;
        QTest::newRow("punto no permitido") << false << "1.5"
                                            << "15" << 1;
        QTest::newRow("punto permitido") << true << "1.5"
                                         << "1.5" << 0;
        // Allowing the point does not let a space through.
        QTest::newRow("espacio") << true << "1 "
                                 << "1" << 1;
    }
    void filtroDeNumeros()
    {
        QFETCH(bool, punto);
        QFETCH(QString, teclas);
        QFETCH(QString, queda);
        QFETCH(int, rechazos);
        int rechazados = 0;
        QLineEdit editor;
        FiltroNumeros filtro(
            punto, [&] { ++rechazados; }, &editor);
        filtro.instala(&editor);
        QTest::keyClicks(&editor, teclas);
        // Backspace and Return are not digits but must pass the filter without counting as
        // refusals. Backspace removes the last character, so the row with 0123 ends as 012, which
        // is why the expected text is chopped by one.
        QTest::keyClick(&editor, Qt::Key_Backspace);
        QTest::keyClick(&editor, Qt::Key_Return);
        QCOMPARE(editor.text(), queda.chopped(1));
        QCOMPARE(rechazados, rechazos);
    }

    void filtroDeNumeros_pegado()
    {
        int rechazados = 0;
        QLineEdit editor;
        editor.show();
        FiltroNumeros filtro(
            false, [&] { ++rechazados; }, &editor);
        filtro.instala(&editor);
        // This is the system clipboard, shared with other programs, and the test leaves its own
        // text there.
        QGuiApplication::clipboard()->setText(QStringLiteral("12abc"));
        QTest::keySequence(&editor, QKeySequence::Paste);
        // A paste is taken or refused as a whole: the leading 12 is not kept, and the callback
        // runs once, not once per letter.
        QCOMPARE(editor.text(), QString());
        QCOMPARE(rechazados, 1);
        QGuiApplication::clipboard()->setText(QStringLiteral("340"));
        QTest::keySequence(&editor, QKeySequence::Paste);
        QCOMPARE(editor.text(), QStringLiteral("340"));
        QCOMPARE(rechazados, 1);
        editor.insert(QStringLiteral("x9")); // no key press: the validator refuses it
        QCOMPARE(editor.text(), QStringLiteral("340"));
    }
};

QTEST_MAIN(TstHerramientas)
#include "tst_herramientas.moc"
