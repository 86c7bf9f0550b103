// "Historial" of a loaded unit-month in the capture windows, headless: the
// button comes with a load, the window lists the count's changes newest
// first and every change of the unit-month, and marks what another clerk
// changed after the load.

#include "basedeprueba.h"
#include "apoyocaptura.h"
#include "eleccion.h"
#include "mensajesguion.h"
#include "vistas.h"

#include "core/model/almacenunidades.h"
#include "core/model/historial.h"
#include "ui/capture/ucapturabiologico.h"
#include "ui/capture/uhistorialunidad.h"
#include "ui/capture/uinfluenza.h"
#include "ui/kit/ucontroles.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QtTest>

namespace
{
// CLUES, two-digit month and year joined by "-": the unit and MAYO 2024 chosen below give this
// key.
const QString kId = QStringLiteral("GRSSA000120-05-2024");

// Joins each row's cells with "|" and leaves out columns 1 and 2, so a whole table compares as
// plain text. Every other cell must hold an item, since its text is read without a null check.
QStringList renglones(const QTableWidget *t)
{
    QStringList r;
    for (int f = 0; f < t->rowCount(); ++f) {
        QStringList c;
        for (int k = 0; k < t->columnCount(); ++k)
            if (k != 1 && k != 2) // the date and the account
                c << t->item(f, k)->text();
        r << c.join(u'|');
    }
    return r;
}
} // namespace

class TstHistorialUnidad : public QObject
{
    Q_OBJECT

private slots:
    void biologicos()
    {
        BaseDePrueba base;
        MensajesGuion guion;
        TFrmCapturaBiologico v(base.almacen(), base.catalogosSesion());
        QVERIFY(!v.BtnHistorial->isEnabled());
        Apoyo::eligeEnOrden(v, {"TIERRA CALIENTE", "GRSSA000120", "MAYO", "2024"});
        // Each count stores its own number, so count 1 holds "1" and its later change reads "1 →
        // 9".
        for (int r = 1; r <= 229; ++r)
            v.fijaConteo(r, QString::number(r));
        v.BtnGuardarClick();
        QVERIFY(!v.BtnHistorial->isEnabled());
        QVERIFY(elige(v.CmbCLUES, QStringLiteral("GRSSA000120")));
        guion.responde(MensajesGuion::Boton::Ok);
        v.ImageBuscaUMClick();
        QVERIFY(v.BtnHistorial->isEnabled());
        // The clerk corrects count 2; meanwhile another changes count 1.
        v.fijaConteo(2, QStringLiteral("20"));
        const QString c1 = Tabla::biologicos().conteos().at(0), c2 = Tabla::biologicos().conteos().at(1);
        // Written straight to the table, around the window, so the change is listed as "sin
        // origen" while the saved row's creation says "captura". There is no WHERE because only
        // one row is stored.
        base.ejecuta(QStringLiteral("UPDATE TBL_BIOLOGICOS SET %1 = '9'").arg(c1));

        QStringList conteo, unidad;
        QString titulo;
        // Queued before the click because the click does not return until the history window
        // closes; the timer then fires while that window is open, copies its tables and accepts
        // it. If no window is found, the list for the unit-month stays empty and the comparison
        // below fails.
        QTimer::singleShot(0, this, [&] {
            auto *h = v.findChild<TFrmHistorialUnidad *>();
            if (!h)
                return;
            conteo = renglones(h->TblConteo);
            unidad = renglones(h->TblUnidad);
            titulo = h->LblConteo->text();
            h->accept();
        });
        v.BtnHistorial->click();
        QVERIFY(conteo.isEmpty());
        // Only stored changes are listed: the "20" typed for count 2 is not saved and does not
        // appear.
        QCOMPARE(unidad, (QStringList{"●|" + c1 + "|1 → 9|sin origen", "|(unidad-mes)|alta|captura"}));
        // From the count's menu: its changes, and the unit-month's creation.
        const auto lee = [&] {
            // Reads one opening only, so lee() has to be called again before each muestra().
            QTimer::singleShot(0, this, [&] {
                auto *h = v.findChild<TFrmHistorialUnidad *>();
                if (!h)
                    return;
                conteo = renglones(h->TblConteo);
                titulo = h->LblConteo->text();
                guardaCaptura(h, QStringLiteral("historial-unidad"));
                h->accept();
            });
        };
        auto *historial = v.findChild<HistorialCaptura *>();
        QVERIFY(historial);
        lee();
        historial->muestra(c1);
        QCOMPARE(conteo, (QStringList{"●|1 → 9|sin origen", "|alta|captura"}));
        QVERIFY2(titulo.contains("cambió después"), qPrintable(titulo));
        lee();
        historial->muestra(c2);
        // Count 2 was not changed in the database, so neither a mark nor the notice in the title
        // may appear.
        QCOMPARE(conteo, QStringList{"|alta|captura"});
        QVERIFY(!titulo.contains("cambió después"));
        Q_UNUSED(guion.verifica());
    }

    void influenza()
    {
        BaseDePrueba base;
        MensajesGuion guion;
        TFrmInfluenza v(base.almacen(), base.catalogosSesion());
        QVERIFY(v.BtnHistorial);
        QVERIFY(!v.BtnHistorial->isEnabled());
        Q_UNUSED(guion.verifica());
    }
};

// Supplies main() with a QApplication; the moc file is included below because the Q_OBJECT class
// is declared in this source file.
QTEST_MAIN(TstHistorialUnidad)
#include "tst_historialunidad.moc"
