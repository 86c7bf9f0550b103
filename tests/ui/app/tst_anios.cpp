// The years the windows offer come from INSTALACION/Anios: without the key
// every year selector holds "2024" alone; with "2025,2024" a 2025 unit-month
// is captured, corrected, written to SINBA and sent under its own year.

#include "apoyocaptura.h"
#include "basedeprueba.h"
#include "core/platform/reloj.h"
#include "core/reports/sinba.h"
#include "eleccion.h"
#include "mensajesguion.h"
#include "modulosprueba.h"
#include "ui/capture/uborraum.h"
#include "ui/capture/ucapturabiologico.h"
#include "ui/capture/uinfluenza.h"
#include "ui/interchange/uexportadatos.h"
#include "ui/kit/ucontroles.h"
#include "ui/reports/uavance.h"
#include "ui/reports/ucsv.h"
#include "ui/reports/uexportaxls.h"

#include <QDateEdit>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QtTest>

using namespace Apoyo;

namespace
{
// The blank after the comma is deliberate test input: the selectors must still hold "2025" and
// "2024" without it, in the order written.
const QString kDosAnios = QStringLiteral("[INSTALACION]\nAnios = 2025, 2024\n");

QStringList items(const QComboBox *c)
{
    QStringList r;
    for (int i = 0; i < c->count(); ++i)
        r << c->itemText(i);
    return r;
}

// The year selector of every window that has one, each freshly built.
QList<QStringList> listasDeAnios(const BaseDePrueba &base)
{
    // The last three windows take the session's modules through global pointers that
    // modulosDePrueba() dereferences, so the BaseDePrueba must be open before this runs and
    // outlive the windows. The item texts are copied into the lists before the windows are
    // destroyed.
    TFrmCapturaBiologico captura(base.almacen(), base.catalogosSesion());
    TFrmInfluenza influenza(base.almacen(), base.catalogosSesion());
    TFrmBorraUM borra(base.almacen(), base.catalogosSesion());
    TFrmCSV csv(modulosDePrueba());
    TFrmExportaXls xls(modulosDePrueba());
    TFrmExportaDatos envio(modulosDePrueba());
    return {items(captura.CbBanniocaptura),
            items(influenza.CbBanniocaptura),
            items(borra.CbAnio),
            items(csv.CbBAnio),
            items(xls.CbBAnio),
            items(envio.CmbAnio)};
}
} // namespace

// Each test opens its own BaseDePrueba with the settings text it needs, then creates a
// MensajesGuion so that dialogs are recorded instead of shown, and only then builds windows. It
// ends by asking for an empty verifica(), which also catches a question nobody expected.
class TstAnios : public QObject
{
    Q_OBJECT
private slots:
    void init()
    {
        Reloj::fija([] { return ahora(); });
    }
    // An empty function takes the fixed clock away after each test, so it does not carry over to
    // the next one.
    void cleanup() { Reloj::fija({}); }

    void selectores_listaDeLaInstalacion_data()
    {
        QTest::addColumn<QString>("ini");
        QTest::addColumn<QStringList>("anios");
        QTest::newRow("sin la clave") << QString() << QStringList{"2024"};
        QTest::newRow("2025,2024") << kDosAnios << QStringList{"2025", "2024"};
    }
    void selectores_listaDeLaInstalacion()
    {
        QFETCH(QString, ini);
        QFETCH(QStringList, anios);
        BaseDePrueba base(ini);
        MensajesGuion guion;
        // Compares whole lists, so an extra year, a missing one or another order fails in
        // whichever of the six windows has it.
        for (const QStringList &lista : listasDeAnios(base))
            QCOMPARE(lista, anios);
        // "Avance de Captura" opens on the first year of the list.
        TFrmAvanceCaptura avance(modulosDePrueba());
        QCOMPARE(items(avance.CbBAnio), anios);
        QCOMPARE(avance.CbBAnio->currentText(), anios.first());
        QCOMPARE(guion.verifica(), QString());
    }

    // A unit-month of 2025: saved, loaded and corrected in the capture
    // window, written to SINBA under its year and sent tagged "MAY2025".
    void unidadMes2025_capturaSinbaYEnvio()
    {
        BaseDePrueba base(kDosAnios);
        MensajesGuion guion;
        // The key of the stored row joins the CLUES, the month in two digits and the year, so the
        // same unit and month of 2024 would be a different row.
        const QString id = QStringLiteral("GRSSA000120-05-2025");
        const QStringList unidad = {QStringLiteral("TIERRA CALIENTE"),
                                    QStringLiteral("GRSSA000120"), QStringLiteral("MAYO"),
                                    QStringLiteral("2025")};
        {
            // The block destroys the capture window before the stored row is read, so the checks
            // below rest on the database alone.
            TFrmCapturaBiologico v(base.almacen(), base.catalogosSesion());
            eligeEnOrden(v, unidad);
            v.fijaConteo(1, QStringLiteral("7"));
            v.BtnGuardarClick();
            QCOMPARE(guion.textos(), QStringList{QStringLiteral("Se ha guardado los Datos....")});
            QCOMPARE(v.CbBanniocaptura->currentText(), QStringLiteral("2025"));
            QVERIFY(elige(v.CmbCLUES, QStringLiteral("GRSSA000120")));
            // Queued before the search because the dialog is answered inside that call; queued
            // later, the search would find no answer and verifica() would report it.
            guion.responde(MensajesGuion::Boton::Ok);
            v.ImageBuscaUMClick();
            QCOMPARE(v.conteo(1), QStringLiteral("7"));
            // The search must have switched the window to correcting the stored unit-month, which
            // is what BtnModificarClick() below relies on.
            QCOMPARE(v.modo(), QStringLiteral("Modificar"));
            v.fijaConteo(2, QStringLiteral("42"));
            v.BtnModificarClick();
            QCOMPARE(guion.ultimo(), QStringLiteral("Se ha guardado lo cambios...."));
        }
        // The window numbers its counts from 1 and this list from 0: count 1 with "7" is
        // conteos[0], count 2 with "42" is conteos[1], and the other 227 stay "0".
        QStringList conteos(229, QStringLiteral("0"));
        conteos[0] = QStringLiteral("7");
        conteos[1] = QStringLiteral("42");
        QCOMPARE(filaGuardada(base, QStringLiteral("TBL_BIOLOGICOS"), id),
                 filaEsperada(id, QStringLiteral("GRSSA000120"), QStringLiteral("01"),
                              QStringLiteral("050"), QStringLiteral("05"), QStringLiteral("2025"),
                              conteos, QStringLiteral("S")));
        // The 2024 unit-month is another one: nothing was stored under it.
        QCOMPARE(base.valor("SELECT COUNT(*) FROM TBL_BIOLOGICOS WHERE ANNIO = '2024'").toInt(), 0);

        Sinba::Opciones o;
        o.claveJurisdiccion = QStringLiteral("01");
        o.jurisdiccion = QStringLiteral("TIERRA CALIENTE");
        o.claveMes = QStringLiteral("05");
        o.mes = QStringLiteral("MAYO");
        o.anio = QStringLiteral("2025");
        const Sinba::Resultado r = Sinba::genera(base.db(), o);
        QCOMPARE(r.unidades, 1);
        QVERIFY2(r.ruta.endsWith(QStringLiteral("-MAYO-2025.csv")), qPrintable(r.ruta));
        QFile f(r.ruta);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QList<QByteArray> lineas = f.readAll().split('\n');
        QCOMPARE(lineas.size(), 230); // 229 lines and the empty text after the last end
        QCOMPARE(lineas.at(0).left(12), QByteArray("GRSSA000120,"));
        // Splitting at "\n" leaves the "\r" of each line end in place, so it is part of what is
        // compared. The loop stops at 229 to leave out the empty last piece.
        for (int i = 0; i < 229; ++i)
            QVERIFY2(lineas.at(i).endsWith(",2025\r"), lineas.at(i).constData());
        QVERIFY(lineas.at(0).contains(",7,"));

        TFrmExportaDatos envio(modulosDePrueba());
        QVERIFY(elige(envio.CmbJuris, QStringLiteral("TIERRA CALIENTE")));
        QVERIFY(elige(envio.CmbAnio, QStringLiteral("2025")));
        QVERIFY(elige(envio.CmbMes, QStringLiteral("MAYO")));
        // The tag is the first three letters of the month and the year, MAYO and 2025 giving
        // "MAY2025", and the two dates span the whole month.
        QCOMPARE(envio.etiquetaMes(), QStringLiteral("MAY2025"));
        QCOMPARE(envio.PickIni->date(), QDate(2025, 5, 1));
        QCOMPARE(envio.PickFin->date(), QDate(2025, 5, 31));
        // A year changed after the month moves the tag and the days with it.
        QVERIFY(elige(envio.CmbAnio, QStringLiteral("2024")));
        QCOMPARE(envio.etiquetaMes(), QStringLiteral("MAY2024"));
        // Goes back to 2025 before counting: the unit-month was saved under that year, and with
        // 2024 still chosen the count below would not be 1.
        QVERIFY(elige(envio.CmbAnio, QStringLiteral("2025")));
        envio.BtnAceptar->click();
        QCOMPARE(envio.Panel[0]->text(), QStringLiteral("Biologicos: 1"));
        // click() does nothing on a disabled button, so the file name checked next also shows that
        // this button was usable after the count.
        envio.BtnImportar->click();
        QCOMPARE(envio.archivo(), QStringLiteral("Biologico-DS01-MAY2025.FDB"));
        QCOMPARE(guion.verifica(), QString());
    }

    // A month chosen before the year: the file is still named for what is
    // counted, never "Biologico-DS01-.FDB".
    void envio_mesAntesQueElAnio_nombreCompleto()
    {
        BaseDePrueba base(kDosAnios);
        MensajesGuion guion;
        TFrmExportaDatos envio(modulosDePrueba());
        QVERIFY(elige(envio.CmbJuris, QStringLiteral("TIERRA CALIENTE")));
        QVERIFY(elige(envio.CmbMes, QStringLiteral("MARZO")));
        QVERIFY(elige(envio.CmbAnio, QStringLiteral("2025")));
        envio.BtnAceptar->click();
        // Read after the count, once both choices are made: MARZO and then 2025 must give the same
        // full tag as the usual order would.
        QCOMPARE(envio.etiquetaMes(), QStringLiteral("MAR2025"));
        QCOMPARE(guion.verifica(), QString());
    }

    // After a save the influenza window selects the first year of the list.
    void influenza_trasGuardarElPrimerAnio()
    {
        // The unit-month is saved under 2025, the second year here, so finding 2026 selected
        // afterwards shows that the selector was reset and did not just keep the user's choice.
        BaseDePrueba base(QStringLiteral("[INSTALACION]\nAnios=2026,2025\n"));
        MensajesGuion guion;
        TFrmInfluenza v(base.almacen(), base.catalogosSesion());
        eligeEnOrden(v, {QStringLiteral("NORTE"), QStringLiteral("GRSSA000230"),
                         QStringLiteral("OCTUBRE"), QStringLiteral("2025")});
        v.campo(QStringLiteral("BIE01"))->setText(QStringLiteral("3"));
        v.BCButtonGrabarClick();
        QCOMPARE(base.valor("SELECT ANNIO FROM TBL_INFLUENZA").toString(), QStringLiteral("2025"));
        QCOMPARE(v.CbBanniocaptura->currentText(), QStringLiteral("2026"));
        QCOMPARE(guion.verifica(), QString());
    }
};

// The test class is declared in a .cpp, so the code moc generates for it has to be included below;
// without it the program does not link.
QTEST_MAIN(TstAnios)
#include "tst_anios.moc"
