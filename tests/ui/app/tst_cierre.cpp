// Every window the ribbon opens can be closed from the keyboard (Escape
// where it closes the window, Alt+F4 in all, which a window manager
// otherwise takes) and with the mouse (a close button of its own, or the
// window manager's close box), and closing a capture window over typed
// counts asks first.

#include "basedeprueba.h"
#include "mensajesguion.h"
#include "modulosprueba.h"
#include "ui/app/uacerca.h"
#include "ui/app/uarranque.h"
#include "ui/app/uconexion.h"
#include "ui/capture/uborraum.h"
#include "ui/capture/ucapturabiologico.h"
#include "ui/capture/uinfluenza.h"
#include "ui/interchange/uimportar.h"
#include "ui/kit/ucierre.h"
#include "ui/kit/ucontroles.h"
#include "ui/reports/uavance.h"
#include "ui/reports/ucsv.h"
#include "ui/reports/uexportaxls.h"
#include "ui/respaldos/urespaldos.h"

#include <QAbstractButton>
#include <QApplication>
#include <QtTest>

#include <functional>
#include <memory>

namespace
{
using Fabrica = std::function<std::unique_ptr<QDialog>(const BaseDePrueba &)>;

template <typename V> Fabrica fabrica()
{
    return [](const BaseDePrueba &) { return std::make_unique<V>(); };
}

// A capture window is handed the session's store and catalogue.
template <typename V> Fabrica fabricaCaptura()
{
    return [](const BaseDePrueba &base) {
        return std::make_unique<V>(base.almacen(), base.catalogosSesion());
    };
}

// A window that the main window hands the session's modules.
template <typename V> Fabrica fabricaDeSesion()
{
    return [](const BaseDePrueba &) { return std::make_unique<V>(modulosDePrueba()); };
}

// The control the key goes to: the one with the focus, or the window.
QWidget *destino(QWidget *v)
{
    QWidget *f = QApplication::focusWidget();
    return f && f->window() == v ? f : v;
}
} // namespace

class TstCierre : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { preparaAplicacion(*qApp); }

    void teclado_data()
    {
        QTest::addColumn<Fabrica>("crea");
        // Its own close button; "" where only the title bar has one.
        QTest::addColumn<QString>("boton");
        QTest::addColumn<bool>("escape"); // Escape closes it too
        QTest::newRow("Biológicos") << fabricaCaptura<TFrmCapturaBiologico>() << "BtnSalir" << true;
        // Escape there only says "Escape".
        QTest::newRow("Anti Influenza") << fabricaCaptura<TFrmInfluenza>() << "BCBtnSalir" << false;
        QTest::newRow("Avance de Captura")
            << fabricaDeSesion<TFrmAvanceCaptura>() << "BtnCerrar" << true;
        QTest::newRow("Borrar Unidad-Mes") << fabricaCaptura<TFrmBorraUM>() << "BCBtnSalir" << true;
        QTest::newRow("Exportar XLS") << fabricaDeSesion<TFrmExportaXls>() << "" << true;
        QTest::newRow("CSV para SINBA") << fabricaDeSesion<TFrmCSV>() << "BCBtnSalir" << true;
        QTest::newRow("Importar Datos CVS") << fabricaDeSesion<TFrmImportar>() << "" << true;
        QTest::newRow("Respaldos") << fabricaDeSesion<TFrmRespaldos>() << "btnCerrar" << true;
        QTest::newRow("Acerca") << fabrica<TFrmAcerca>() << "BCBtnSalir" << true;
        QTest::newRow("Conexión") << fabrica<TFrmConexion>() << "btnFileMenuClose" << true;
    }
    void teclado()
    {
        QFETCH(Fabrica, crea);
        QFETCH(QString, boton);
        QFETCH(bool, escape);
        BaseDePrueba base;
        MensajesGuion guion;
        for (const QString &forma :
             {QStringLiteral("Alt+F4"), QStringLiteral("Escape"), QStringLiteral("clic")}) {
            if ((forma == "Escape" && !escape) || (forma == "clic" && boton.isEmpty()))
                continue;
            std::unique_ptr<QDialog> v = crea(base);
            v->show();
            QApplication::setActiveWindow(v.get());
            QVERIFY(QTest::qWaitForWindowExposed(v.get()));
            if (forma == "Alt+F4") {
                QTest::keyClick(destino(v.get()), Qt::Key_F4, Qt::AltModifier);
            } else if (forma == "Escape") {
                QTest::keyClick(destino(v.get()), Qt::Key_Escape);
            } else {
                auto *b = v->findChild<QAbstractButton *>(boton);
                QVERIFY2(b && b->isVisibleTo(v.get()), qPrintable(boton));
                QTest::mouseClick(b, Qt::LeftButton);
            }
            QVERIFY2(!v->isVisible(), qPrintable(forma));
        }
        QCOMPARE(guion.verifica(), QString());
    }

    // Offscreen, as on Windows, there is taken to be a window manager: the
    // windows closed by the system's close box keep the band's hidden.
    void sinPantallaHayGestor()
    {
        QVERIFY(hayGestorDeVentanas());
        BaseDePrueba base;
        TFrmExportaXls xls(modulosDePrueba());
        QVERIFY(xls.BCBtnSalir->isHidden());
    }

    // Alt+F4 over typed counts asks, like any other way of closing.
    void altF4_conConteosPregunta()
    {
        BaseDePrueba base;
        MensajesGuion guion;
        TFrmCapturaBiologico v(base.almacen(), base.catalogosSesion());
        v.show();
        QVERIFY(QTest::qWaitForWindowExposed(&v));
        v.fijaConteo(1, QStringLiteral("5"));
        guion.responde(MensajesGuion::Boton::No);
        QTest::keyClick(v.sgBiologicos, Qt::Key_F4, Qt::AltModifier);
        QVERIFY(v.isVisible());
        QCOMPARE(guion.textos(),
                 QStringList{QStringLiteral("Hay conteos sin guardar. ¿Desea descartarlos?")});
        guion.responde(MensajesGuion::Boton::Si);
        QTest::keyClick(v.sgBiologicos, Qt::Key_F4, Qt::AltModifier);
        QVERIFY(!v.isVisible());
        QCOMPARE(guion.verifica(), QString());
    }

    // A count still in the cell's editor, not yet entered, is typed too.
    void altF4_conConteoEnElEditorPregunta()
    {
        BaseDePrueba base;
        MensajesGuion guion;
        TFrmCapturaBiologico v(base.almacen(), base.catalogosSesion());
        v.show();
        QApplication::setActiveWindow(&v);
        QVERIFY(QTest::qWaitForWindowActive(&v));
        v.sgBiologicos->setFocus();
        QTest::keyClick(v.sgBiologicos, Qt::Key_7);
        QWidget *editor = v.sgBiologicos->indexWidget(v.sgBiologicos->currentIndex());
        QVERIFY(editor);
        guion.responde(MensajesGuion::Boton::No);
        QTest::keyClick(editor, Qt::Key_F4, Qt::AltModifier);
        QVERIFY(v.isVisible());
        QCOMPARE(v.conteo(1), QStringLiteral("7"));
        QCOMPARE(guion.textos(),
                 QStringList{QStringLiteral("Hay conteos sin guardar. ¿Desea descartarlos?")});
        QCOMPARE(guion.verifica(), QString());
    }
};

QTEST_MAIN(TstCierre)
#include "tst_cierre.moc"
