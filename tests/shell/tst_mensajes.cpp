// The boxes the application really shows through the messages seam: each
// kind of message with its title, icon and buttons, and the answer given by
// the button pressed. The test double records the same looks (Cajas).

#include "shell/umensajes.h"
#include "shell/utipsdlg.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include <functional>

namespace
{

// What a modal box showed, read while it is open.
struct Visto {
    // The class name tells a message box from the countdown notice, which are read in different
    // ways.
    QString clase;
    QString titulo;
    QString texto;
    // -1 is no QMessageBox icon (NoIcon is 0), so a box that was never read cannot pass for one
    // without an icon.
    int icono = -1;
    // The standard buttons combined as flags, so one number tells the whole set.
    int botones = 0;
    int defecto = 0; // the default button, when one was set (Enter presses it)
};

// Runs the call; when its box opens, reads it and presses the given button.
Visto mira(const std::function<void()> &llamada, QMessageBox::StandardButton pulsar)
{
    Visto v;
    // The call does not return until its box closes, so the reader has to be queued beforehand;
    // the zero timer fires inside the box's own event loop. Capturing v by reference works because
    // mira is still waiting in llamada at that moment.
    QTimer::singleShot(0, [&v, pulsar] {
        // With no modal window open v keeps its initial values, and the comparisons in the test
        // then fail.
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal)
            return;
        v.clase = QString::fromLatin1(modal->metaObject()->className());
        v.titulo = modal->windowTitle();
        if (auto *caja = qobject_cast<QMessageBox *>(modal)) {
            v.texto = caja->text();
            v.icono = caja->icon();
            v.botones = int(caja->standardButtons());
            // With no default button set this gives NoButton, which is 0. Everything is read
            // before the click, because the click closes the box.
            v.defecto = int(caja->standardButton(caja->defaultButton()));
            caja->button(pulsar)->click();
        } else if (auto *aviso = qobject_cast<TFrmTipsDlg *>(modal)) {
            // The notice has a single button, so the one asked for in pulsar plays no part here.
            v.texto = aviso->LblText->text();
            aviso->BtnOk->click();
        } else {
            // An unexpected window is closed so that the call can return; the class name already
            // stored makes the test fail instead of hanging.
            modal->close();
        }
    });
    llamada();
    return v;
}

} // namespace

class TstMensajes : public QObject
{
    Q_OBJECT
private slots:
    // Rows with an empty title expect this name on the box, so it must be set before the first
    // message is shown.
    void initTestCase() { QApplication::setApplicationName(QStringLiteral("VIRKOVac")); }

    // One row for each kind of message and each answer it can give. The columns icono, botones,
    // pulsar and defecto hold QMessageBox values as plain integers, so that they can be stored and
    // compared as such.
    void cajas_data()
    {
        QTest::addColumn<QString>("clase");
        QTest::addColumn<QString>("titulo");      // given to the call
        QTest::addColumn<QString>("tituloVisto"); // on the box
        QTest::addColumn<int>("icono");
        QTest::addColumn<int>("botones");
        QTest::addColumn<int>("pulsar");
        QTest::addColumn<bool>("respuesta");
        QTest::addColumn<int>("defecto");
        const int okCancel = QMessageBox::Ok | QMessageBox::Cancel;
        const int siNo = QMessageBox::Yes | QMessageBox::No;
        // informa and error return no answer; the true in their rows only matches the starting
        // value of r in cajas().
        QTest::newRow("informa") << "informa"
                                 << ""
                                 << "VIRKOVac" << int(QMessageBox::Information)
                                 << int(QMessageBox::Ok) << int(QMessageBox::Ok) << true << 0;
        QTest::newRow("error") << "error"
                               << ""
                               << "VIRKOVac" << int(QMessageBox::Critical) << int(QMessageBox::Ok)
                               << int(QMessageBox::Ok) << true << 0;
        // Enter accepts here: OK is the default button whichever one the test presses, so both
        // rows of confirma expect it.
        QTest::newRow("confirma, Aceptar")
            << "confirma"
            << ""
            << "VIRKOVac" << int(QMessageBox::Information) << okCancel << int(QMessageBox::Ok)
            << true << int(QMessageBox::Ok);
        QTest::newRow("confirma, Cancelar")
            << "confirma"
            << ""
            << "VIRKOVac" << int(QMessageBox::Information) << okCancel << int(QMessageBox::Cancel)
            << false << int(QMessageBox::Ok);
        // pregunta sets no default button, hence the 0, in contrast to preguntaPorNo, which has
        // the same icon and buttons but defaults to No.
        QTest::newRow("pregunta con título, Sí")
            << "pregunta"
            << "VIRKO"
            << "VIRKO" << int(QMessageBox::Question) << siNo << int(QMessageBox::Yes) << true << 0;
        QTest::newRow("pregunta con título, No")
            << "pregunta"
            << "VIRKO"
            << "VIRKO" << int(QMessageBox::Question) << siNo << int(QMessageBox::No) << false << 0;
        // Before writing something unusual: Enter answers No.
        QTest::newRow("preguntaPorNo, Sí") << "preguntaPorNo"
                                           << ""
                                           << "VIRKOVac" << int(QMessageBox::Question) << siNo
                                           << int(QMessageBox::Yes) << true << int(QMessageBox::No);
        QTest::newRow("preguntaPorNo, No") << "preguntaPorNo"
                                           << ""
                                           << "VIRKOVac" << int(QMessageBox::Question) << siNo
                                           << int(QMessageBox::No) << false << int(QMessageBox::No);
    }
    void cajas()
    {
        QFETCH(QString, clase);
        QFETCH(QString, titulo);
        QFETCH(QString, tituloVisto);
        QFETCH(int, icono);
        QFETCH(int, botones);
        QFETCH(int, pulsar);
        QFETCH(bool, respuesta);
        QFETCH(int, defecto);
        MensajesQt m;
        // The line break and the trailing space are part of the check: the box must hold the text
        // exactly as it was given.
        const QString texto =
            QStringLiteral("¿Esta seguro de borrar los datos de la Unidad?\nVerifique!! ");
        // Both rows that expect false must have it set by the call, since r starts as true.
        bool r = true;
        const Visto v = mira(
            [&] {
                // The last branch takes any other name as pregunta, so a new kind of message needs
                // its own branch here as well as its rows in cajas_data().
                if (clase == "informa")
                    m.informa(texto);
                else if (clase == "error")
                    m.error(texto);
                else if (clase == "confirma")
                    r = m.confirma(texto, titulo);
                else if (clase == "preguntaPorNo")
                    r = m.preguntaPorNo(texto, titulo);
                else
                    r = m.pregunta(texto, titulo);
            },
            QMessageBox::StandardButton(pulsar));
        QCOMPARE(v.clase, QStringLiteral("QMessageBox"));
        QCOMPARE(v.titulo, tituloVisto);
        QCOMPARE(v.texto, texto);
        QCOMPARE(v.icono, icono);
        QCOMPARE(v.botones, botones);
        QCOMPARE(v.defecto, defecto);
        QCOMPARE(r, respuesta);
    }

    // The countdown notice: the application's title when none is given.
    void aviso_data()
    {
        QTest::addColumn<QString>("titulo");
        QTest::addColumn<QString>("tituloVisto");
        QTest::newRow("sin título") << ""
                                    << "VIRKOVac";
        QTest::newRow("con título") << "Aviso"
                                    << "Aviso";
    }
    void aviso()
    {
        QFETCH(QString, titulo);
        QFETCH(QString, tituloVisto);
        MensajesQt m;
        // The notice is given 1000 as its time but is closed by its button as soon as it has been
        // read, so the test does not wait for the countdown.
        const Visto v =
            mira([&] { m.aviso(QStringLiteral("Se ha guardado los Datos...."), titulo, 1000); },
                 QMessageBox::Ok);
        QCOMPARE(v.clase, QStringLiteral("TFrmTipsDlg"));
        // An empty title falls back to the application name, just as in the message boxes; a title
        // that is given stays as it is.
        QCOMPARE(v.titulo, tituloVisto);
        QCOMPARE(v.texto, QStringLiteral("Se ha guardado los Datos...."));
    }
};

QTEST_MAIN(TstMensajes)
#include "tst_mensajes.moc"
