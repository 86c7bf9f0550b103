// The boxes the application really shows through the messages seam: each
// kind of message with its title, icon and buttons, and the answer given by
// the button pressed. The test double records the same looks (Cajas).

#include "ui/kit/uidioma.h"
#include "ui/kit/umensajes.h"
#include "ui/kit/utipsdlg.h"
#include "vistas.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeView>
#include <QtTest>

#include <functional>

namespace
{

// What a modal box showed, read while it is open.
struct Visto {
    // Class name from the meta-object, which tells a message box from the countdown notice. It
    // stays empty if no modal window was found, so the class checks of the tests fail.
    QString clase;
    QString titulo;
    QString texto;
    // No QMessageBox icon has the value -1, so an icon never read differs from NoIcon, which is 0.
    int icono = -1;
    // The standard buttons joined as flags, for example Ok | Cancel, so one comparison covers the
    // whole set.
    int botones = 0;
    int porOmision = 0; // the button Enter presses
};

// Runs the call; when its box opens, reads it and presses the given button
// (NoButton: the Enter key).
Visto mira(const std::function<void()> &llamada, QMessageBox::StandardButton pulsar)
{
    Visto v;
    // The call about to be made blocks inside its box, so the reading is queued first and runs in
    // the box's own event loop. It writes to v by reference, which relies on the call not
    // returning before the box closes.
    QTimer::singleShot(0, [&v, pulsar] {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal)
            return;
        v.clase = QString::fromLatin1(modal->metaObject()->className());
        v.titulo = modal->windowTitle();
        if (auto *caja = qobject_cast<QMessageBox *>(modal)) {
            v.texto = caja->text();
            v.icono = caja->icon();
            v.botones = int(caja->standardButtons());
            v.porOmision = int(caja->standardButton(caja->defaultButton()));
            // Enter goes to the box itself, not to a button, so the answer comes from whichever
            // button is the default.
            if (pulsar == QMessageBox::NoButton)
                QTest::keyClick(caja, Qt::Key_Return);
            else
                caja->button(pulsar)->click();
        } else if (auto *aviso = qobject_cast<TFrmTipsDlg *>(modal)) {
            // The notice has no standard icon or buttons to read, so those fields keep their
            // initial values, and pulsar is ignored because OK is pressed in any case.
            v.texto = aviso->LblText->text();
            aviso->BtnOk->click();
        } else {
            // An unexpected modal window is closed too; otherwise the call would go on waiting and
            // the test would hang.
            modal->close();
        }
    });
    llamada();
    return v;
}

} // namespace

// Opens the real dialogs of MensajesQt and answers them from a queued timer, since each call
// blocks until its dialog closes. The box and notice tests share mira() for this, the file dialog
// has its own reader, and the layout test shows the notice without blocking.
class TstMensajes : public QObject
{
    Q_OBJECT
private slots:
    // Set before any test runs, because boxes given no title are expected to show the
    // application's name.
    void initTestCase() { QApplication::setApplicationName(QStringLiteral("VIRKOVac")); }

    void cajas_data()
    {
        QTest::addColumn<QString>("clase");
        QTest::addColumn<QString>("titulo");      // given to the call
        QTest::addColumn<QString>("tituloVisto"); // on the box
        QTest::addColumn<int>("icono");
        QTest::addColumn<int>("botones");
        QTest::addColumn<int>("porOmision");
        QTest::addColumn<int>("pulsar"); // NoButton: Enter
        QTest::addColumn<bool>("respuesta");
        const int okCancel = QMessageBox::Ok | QMessageBox::Cancel;
        const int siNo = QMessageBox::Yes | QMessageBox::No;
        // Kept as plain int because the values streamed into a row must have the exact type of
        // their column, and the columns are int, not the Qt enums.
        const int ok = QMessageBox::Ok, cancelar = QMessageBox::Cancel, si = QMessageBox::Yes,
                  no = QMessageBox::No, enter = QMessageBox::NoButton;
        const int info = QMessageBox::Information, pregunta = QMessageBox::Question;
        QTest::newRow("informa") << "informa"
                                 << ""
                                 << "VIRKOVac" << info << ok << ok << ok << true;
        QTest::newRow("error") << "error"
                               << ""
                               << "VIRKOVac" << int(QMessageBox::Critical) << ok << ok << ok
                               << true;
        // A confirmation carries the information icon and has OK as default, unlike a question,
        // which shows Yes and No under the question icon.
        QTest::newRow("confirma, Aceptar") << "confirma"
                                           << ""
                                           << "VIRKOVac" << info << okCancel << ok << ok << true;
        QTest::newRow("confirma, Cancelar")
            << "confirma"
            << ""
            << "VIRKOVac" << info << okCancel << ok << cancelar << false;
        QTest::newRow("pregunta con título, Sí") << "pregunta"
                                                 << "VIRKO"
                                                 << "VIRKO" << pregunta << siNo << si << si << true;
        QTest::newRow("pregunta con título, No")
            << "pregunta"
            << "VIRKO"
            << "VIRKO" << pregunta << siNo << si << no << false;
        // A question whose Yes deletes or replaces: Enter answers No.
        QTest::newRow("pregunta que borra, Intro")
            << "preguntaQueBorra"
            << "VIRKO"
            << "VIRKO" << pregunta << siNo << no << enter << false;
        // Only the default changes in this kind of question: pressing Yes on purpose still answers
        // true.
        QTest::newRow("pregunta que borra, Sí")
            << "preguntaQueBorra"
            << ""
            << "VIRKOVac" << pregunta << siNo << no << si << true;
    }
    void cajas()
    {
        QFETCH(QString, clase);
        QFETCH(QString, titulo);
        QFETCH(QString, tituloVisto);
        QFETCH(int, icono);
        QFETCH(int, botones);
        QFETCH(int, porOmision);
        QFETCH(int, pulsar);
        QFETCH(bool, respuesta);
        MensajesQt m;
        // The line break and the trailing space are part of the check, as the box must show the
        // text exactly as given.
        const QString texto =
            QStringLiteral("¿Esta seguro de borrar los datos de la Unidad?\nVerifique!! ");
        // informa and error return no answer, so r keeps this true, which is what their rows
        // expect.
        bool r = true;
        const Visto v = mira(
            [&] {
                if (clase == "informa")
                    m.informa(texto);
                else if (clase == "error")
                    m.error(texto);
                else if (clase == "confirma")
                    r = m.confirma(texto, titulo);
                else if (clase == "pregunta")
                    r = m.pregunta(texto, titulo);
                else
                    r = m.preguntaQueBorra(texto, titulo);
            },
            QMessageBox::StandardButton(pulsar));
        QCOMPARE(v.clase, QStringLiteral("QMessageBox"));
        QCOMPARE(v.titulo, tituloVisto);
        QCOMPARE(v.texto, texto);
        QCOMPARE(v.icono, icono);
        QCOMPARE(v.botones, botones);
        QCOMPARE(v.porOmision, porOmision);
        QCOMPARE(r, respuesta);
    }

    // Qt's own file dialog speaks Spanish whatever the system's language: a
    // folder's type, a file's size and its date.
    void dialogoDeArchivosEnEspanol()
    {
        instalaEspanol(*qApp);
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("sub")));
        QFile f(dir.filePath(QStringLiteral("grande.bin")));
        // 5,000,000 bytes / 1,048,576 is about 4.77, which the dialog must show as 4.8 MB;
        // counting in thousands would give 5.0.
        QVERIFY(f.open(QIODevice::WriteOnly) && f.resize(5000000));
        f.close();
        // Read after closing, when the file no longer changes, so that it matches the date the
        // dialog will show.
        const QDateTime cuando = QFileInfo(f).lastModified();
        MensajesQt m;
        QMap<QString, QStringList> filas; // name: size, type, date
        // Runs inside the dialog's own event loop, while archivoParaAbrir is still waiting for an
        // answer.
        QTimer::singleShot(0, [&] {
            auto *dialogo = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
            if (!dialogo)
                return;
            // Looks up by object name the detail list inside Qt's own dialog. If it is not found,
            // modelo is null, both loops are skipped and the comparisons after the call fail on
            // empty values.
            const auto *vista = dialogo->findChild<QTreeView *>(QStringLiteral("treeView"));
            const QAbstractItemModel *modelo = vista ? vista->model() : nullptr;
            // The folder is read in the background.
            for (int i = 0; modelo && i < 200 && modelo->rowCount(vista->rootIndex()) < 2; ++i)
                QTest::qWait(25);
            // By now the two entries, sub and grande.bin, have had up to 200 waits of 25 ms, 5
            // seconds in all, to appear.
            for (int r = 0; modelo && r < modelo->rowCount(vista->rootIndex()); ++r) {
                const auto celda = [&](int c) {
                    return modelo->index(r, c, vista->rootIndex()).data().toString();
                };
                // Keyed by name, column 0, so the order of the rows does not matter. In the stored
                // list 0 is the size, 1 the type and 2 the date.
                filas.insert(celda(0), {celda(1), celda(2), celda(3)});
            }
            // Ends the wait without choosing a file, which the caller must receive as an empty
            // name.
            dialogo->reject();
        });
        QCOMPARE(m.archivoParaAbrir(QStringLiteral("Abrir"), dir.path(), {}), QString());
        QCOMPARE(filas.value(QStringLiteral("sub")).value(1), QStringLiteral("Carpeta"));
        QCOMPARE(filas.value(QStringLiteral("grande.bin")).value(0), QStringLiteral("4.8 MB"));
        // The expected date is built with the Spanish (Mexico) locale named outright, not the
        // default one, so the system's language cannot make both sides agree by chance.
        QCOMPARE(filas.value(QStringLiteral("grande.bin")).value(2),
                 QLocale(QLocale::Spanish, QLocale::Mexico).toString(cuando, QLocale::ShortFormat));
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
        const Visto v =
            mira([&] { m.aviso(QStringLiteral("Se ha guardado los Datos...."), titulo, 1000); },
                 QMessageBox::Ok);
        // Tells the countdown notice from an ordinary message box, which would also have a title
        // and a text.
        QCOMPARE(v.clase, QStringLiteral("TFrmTipsDlg"));
        QCOMPARE(v.titulo, tituloVisto);
        QCOMPARE(v.texto, QStringLiteral("Se ha guardado los Datos...."));
    }

    // The countdown notice shows its whole text, wrapped, within the screen;
    // a short one keeps the designed size.
    void avisoMuestraTodoSuTexto_data()
    {
        QTest::addColumn<QString>("texto");
        // True only where the dialog must keep its exact designed size; the other rows may grow.
        QTest::addColumn<bool>("disenado");
        QTest::newRow("corto") << "Se ha guardado los Datos...." << true;
        QTest::newRow("conteo no válido")
            << "La cantidad de VHX54 \"275 Hexavalente acelular-Migrantes-Refuerzo 18 a 23 "
               "meses\" no es válida: escriba un número entero de 0 a 2147483647"
            << false;
        QTest::newRow("conexión perdida")
            << "Se perdió la conexión con el servidor de la base de datos. Lo capturado sigue "
               "en pantalla; revise la red y vuelva a intentarlo (si se perdió al guardar, "
               "cargue los datos después para revisar si quedaron guardados)."
            << false;
        // The path has no spaces, so wrapping between words alone cannot make it fit.
        QTest::newRow("una palabra larga")
            << "No se pudo escribir C:\\VIRKO\\Envios\\JS-Biologico-TIERRA_CALIENTE_Y_"
               "OTRAS_MAS_LARGAS-MARZO-2024.csv"
            << false;
        // 27 characters repeated 80 times make 2160, enough to press against the screen limit as
        // well as the width of the notice.
        QTest::newRow("muy largo") << QString("Texto de prueba muy largo. ").repeated(80) << false;
    }
    void avisoMuestraTodoSuTexto()
    {
        QFETCH(QString, texto);
        QFETCH(bool, disenado);
        TFrmTipsDlg aviso;
        aviso.preparaAviso(texto, {}, 1000);
        // Shown with show() instead of exec(), so the test goes on and can measure the open
        // window.
        aviso.show();
        // Sizes and clipping are checked only once the window is really on screen.
        QVERIFY(QTest::qWaitForWindowExposed(&aviso));
        QCOMPARE(aviso.LblText->text(), texto);
        QCOMPARE(textosRecortados(&aviso), QStringList());
        if (disenado)
            QCOMPARE(aviso.size(), QSize(360, 112));
        // The available area leaves out system bars such as the taskbar, so it is a tighter limit
        // than the full screen.
        const QRect pantalla = aviso.screen()->availableGeometry();
        QVERIFY2(aviso.width() <= pantalla.width() && aviso.height() <= pantalla.height(),
                 qPrintable(QString("%1x%2").arg(aviso.width()).arg(aviso.height())));
        QVERIFY(aviso.BtnOk->isVisible());
        // The row's tag goes into the name to tell the captures apart. Being last, this runs only
        // for rows that passed the checks above, as a failed one leaves the function.
        guardaCaptura(&aviso, QStringLiteral("aviso-") + QTest::currentDataTag());
    }
};

QTEST_MAIN(TstMensajes)
#include "tst_mensajes.moc"
