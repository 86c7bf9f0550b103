// The transfer export window, driven headless: its checks in order, the
// month tag, the two steps, the reset after a send and a failed copy that
// writes nothing.

#include "apoyotransferencia.h"
#include "archivosprueba.h"
#include "basedeprueba.h"
#include "core/interchange/incorpora.h"
#include "core/platform/configuracion.h"
#include "eleccion.h"
#include "mensajesguion.h"
#include "modulosprueba.h"
#include "ui/interchange/uexportadatos.h"
#include "ui/kit/ucontroles.h"

#include <QDateEdit>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QtTest>

namespace
{

// Three routine rows and one influenza row belong to jurisdiction 01. The last influenza row
// belongs to 02, so a count that ignored the jurisdiction would show 2 for influenza instead of
// the 1 expected below. The same row is what a send for NORTE finds.
void cargaMarzo(const BaseDePrueba &base)
{
    insertaCompleta(base.db(), Tabla::biologicos(), "GRSSA000110", "01", "03", "2024", 1);
    insertaCompleta(base.db(), Tabla::biologicos(), "GRSSA000120", "01", "03", "2024", 2);
    insertaCompleta(base.db(), Tabla::biologicos(), "GRSSA000140", "01", "03", "2024", 3);
    insertaCompleta(base.db(), Tabla::influenza(), "GRSSA000110", "01", "03", "2024", 4);
    insertaCompleta(base.db(), Tabla::influenza(), "GRSSA000220", "02", "03", "2024", 5);
}

// The month goes last on purpose: chosen before the year it would leave the month tag empty, as
// mes_etiquetaYDias checks. TIERRA CALIENTE is the jurisdiction whose file name carries DS01.
void eligeMarzo(TFrmExportaDatos &v)
{
    elige(v.CmbJuris, "TIERRA CALIENTE");
    elige(v.CmbAnio, "2024");
    elige(v.CmbMes, "MARZO");
}

} // namespace

class TstUexportadatos : public QObject
{
    Q_OBJECT
private slots:
    void inicio_aspectoYListas()
    {
        BaseDePrueba base;
        MensajesGuion guion;
        TFrmExportaDatos v(modulosDePrueba());
        QCOMPARE(v.windowTitle(), QStringLiteral("Exporta Datos"));
        QCOMPARE(v.size(), QSize(740, 185));
        QCOMPARE(v.PnlTitulo->text(),
                 QStringLiteral("Envio de información para su incorporación a SINBA"));
        QCOMPARE(v.CmbJuris->count(), 3); // the installation's state only
        QCOMPARE(v.CmbAnio->count(), 1);
        QCOMPARE(v.CmbAnio->itemText(0), QStringLiteral("2024"));
        QCOMPARE(v.CmbMes->count(), 12);
        QCOMPARE(v.CmbMes->itemText(8), QStringLiteral("SEPTIEMBRE"));
        for (QComboBox *c :
             {(QComboBox *)v.CmbJuris, (QComboBox *)v.CmbAnio, (QComboBox *)v.CmbMes})
            QCOMPARE(c->currentIndex(), -1);
        QVERIFY(!v.PickIni->isEnabled() && !v.PickFin->isEnabled());
        QCOMPARE(v.PickIni->text(), QStringLiteral("NULL"));
        QVERIFY(!v.BtnImportar->isEnabled());
        QCOMPARE(v.BtnImportar->text(), QStringLiteral("Generar Envío"));
        QCOMPARE(v.Panel[4]->text(), QStringLiteral("BD de Envío: Desconectada"));
        QCOMPARE(v.preparado(), QString());
        QCOMPARE(recortadosAlMostrar(&v, QStringLiteral("exportadatos")), QString());
        QCOMPARE(guion.verifica(), QString());
    }

    void aceptar_comprobacionesEnOrden()
    {
        BaseDePrueba base;
        MensajesGuion guion;
        TFrmExportaDatos v(modulosDePrueba());
        v.BtnImportar->setEnabled(true); // pressed before "Aceptar", as a click would
        v.BtnImportar->click();
        v.BtnAceptar->click();
        elige(v.CmbJuris, "NORTE");
        v.BtnAceptar->click();
        elige(v.CmbAnio, "2024");
        v.BtnAceptar->click();
        QCOMPARE(guion.formas(), (QStringList{"aviso||1000|Debe preparar los datos a enviar",
                                              "aviso||1000|Debe seleccionar Jurisdiccion",
                                              "aviso||1000|Debe seleccionar Año",
                                              "aviso||1000|Debe seleccionar Mes"}));
        QVERIFY(!QFileInfo::exists(Rutas::envios()));
        QCOMPARE(guion.verifica(), QString());
    }

    // A month chosen before the year leaves the tag empty; chosen with the
    // year it gives the tag and the two days.
    void mes_etiquetaYDias()
    {
        BaseDePrueba base;
        MensajesGuion guion;
        TFrmExportaDatos v(modulosDePrueba());
        elige(v.CmbMes, "FEBRERO");
        QCOMPARE(v.etiquetaMes(), QString());
        QCOMPARE(v.PickIni->text(), QStringLiteral("NULL"));
        elige(v.CmbAnio, "2024");
        QCOMPARE(v.etiquetaMes(), QString());
        elige(v.CmbMes, "FEBRERO");
        QCOMPARE(v.etiquetaMes(), QStringLiteral("FEB2024"));
        QCOMPARE(v.PickIni->date(), QDate(2024, 2, 1));
        QCOMPARE(v.PickFin->date(), QDate(2024, 2, 29));
        QCOMPARE(guion.verifica(), QString());
    }

    // "Aceptar" counts, "Generar Envío" writes the file and resets the
    // window; the counts stay.
    void generar_archivoYReinicio()
    {
        BaseDePrueba base;
        cargaMarzo(base);
        MensajesGuion guion;
        TFrmExportaDatos v(modulosDePrueba());
        eligeMarzo(v);
        v.BtnAceptar->click();
        QCOMPARE(v.Panel[0]->text(), QStringLiteral("Biologicos: 3"));
        QCOMPARE(v.Panel[1]->text(), QStringLiteral("Antiinfluenza: 1"));
        QVERIFY(v.BtnImportar->isEnabled());
        QCOMPARE(v.preparado(), QStringLiteral("SI"));
        QList<int> posiciones;
        connect(v.ProgressBar, &QProgressBar::valueChanged, this, [&](int p) { posiciones << p; });
        v.BtnImportar->click();
        QCOMPARE(guion.textos(), QStringList());
        QCOMPARE(v.archivo(), QStringLiteral("Biologico-DS01-MAR2024.FDB"));
        guardaCaptura(&v, "exportadatos-enviado");
        const QString ruta = Rutas::envios() + v.archivo();
        QCOMPARE(Incorpora::ArchivoEnvio(ruta).cuenta(Tabla::biologicosTmp()), 3);
        QCOMPARE(Incorpora::ArchivoEnvio(ruta).cuenta(Tabla::influenzaTmp()), 1);
        QCOMPARE(posiciones, (QList<int>{1, 2, 3, 0, 1, 0}));
        QCOMPARE(v.preparado(), QStringLiteral("NO"));
        for (QComboBox *c :
             {(QComboBox *)v.CmbJuris, (QComboBox *)v.CmbAnio, (QComboBox *)v.CmbMes})
            QCOMPARE(c->currentIndex(), -1);
        QCOMPARE(v.PickIni->text(), QStringLiteral("NULL"));
        QCOMPARE(v.PickFin->text(), QStringLiteral("NULL"));
        QVERIFY(!v.BtnImportar->isEnabled());
        QCOMPARE(v.LblProcesos->text(), QString());
        QCOMPARE(v.Panel[4]->text(), QStringLiteral("BD de Envío: Desconectada"));
        QCOMPARE(v.Panel[0]->text(), QStringLiteral("Biologicos: 3"));
        QCOMPARE(v.etiquetaMes(), QStringLiteral("MAR2024"));

        // With the year chosen after the month the file is still named for
        // the month and year that it holds, not "Biologico-DS02-.FDB".
        TFrmExportaDatos otra(modulosDePrueba());
        elige(otra.CmbJuris, "NORTE");
        elige(otra.CmbMes, "ABRIL");
        elige(otra.CmbAnio, "2024");
        otra.BtnAceptar->click();
        otra.BtnImportar->click();
        QCOMPARE(otra.archivo(), QStringLiteral("Biologico-DS02-ABR2024.FDB"));
        QVERIFY(QFileInfo::exists(Rutas::envios() + otra.archivo()));
        QCOMPARE(guion.verifica(), QString());
    }

    // A choice changed after "Aceptar" takes the counts and the tag with it:
    // "Generar Envío" asks to prepare again and writes nothing. Choosing the
    // same item again changes nothing.
    void cambioTrasAceptar_pidePrepararDeNuevo_data()
    {
        QTest::addColumn<QString>("lista");
        QTest::addColumn<QString>("nueva");
        QTest::addColumn<QDate>("inicio"); // shown by PickIni after the change
        QTest::addColumn<QString>("archivo");
        QTest::addColumn<int>("biologicos");
        QTest::addColumn<int>("influenza");
        QTest::newRow("mes") << "CmbMes"
                             << "ABRIL" << QDate(2024, 4, 1) << "Biologico-DS01-ABR2024.FDB" << 0
                             << 0;
        QTest::newRow("año") << "CmbAnio"
                             << "2025" << QDate(2025, 3, 1) << "Biologico-DS01-MAR2025.FDB" << 0
                             << 0;
        QTest::newRow("jurisdicción")
            << "CmbJuris"
            << "NORTE" << QDate(2024, 3, 1) << "Biologico-DS02-MAR2024.FDB" << 0 << 1;
    }
    void cambioTrasAceptar_pidePrepararDeNuevo()
    {
        QFETCH(QString, lista);
        QFETCH(QString, nueva);
        QFETCH(QDate, inicio);
        QFETCH(QString, archivo);
        QFETCH(int, biologicos);
        QFETCH(int, influenza);
        BaseDePrueba base(QStringLiteral("[INSTALACION]\nAnios=2024,2025\n"));
        cargaMarzo(base);
        MensajesGuion guion;
        TFrmExportaDatos v(modulosDePrueba());
        eligeMarzo(v);
        v.BtnAceptar->click();
        auto *cambiada = v.findChild<QComboBox *>(lista);
        QVERIFY(elige(cambiada, cambiada->currentText()));
        QCOMPARE(v.preparado(), QStringLiteral("SI"));
        QCOMPARE(v.Panel[0]->text(), QStringLiteral("Biologicos: 3"));

        QVERIFY(elige(cambiada, nueva));
        QCOMPARE(v.preparado(), QStringLiteral("NO"));
        QCOMPARE(v.Panel[0]->text(), QString());
        QCOMPARE(v.Panel[1]->text(), QString());
        QCOMPARE(v.PickIni->date(), inicio);
        v.BtnImportar->click();
        QCOMPARE(guion.formas(), QStringList{"aviso||1000|Debe preparar los datos a enviar"});
        QVERIFY(!QFileInfo::exists(Rutas::envios()));

        // Prepared again, the file is named for what it holds.
        v.BtnAceptar->click();
        v.BtnImportar->click();
        QCOMPARE(v.archivo(), archivo);
        const QString ruta = Rutas::envios() + v.archivo();
        QCOMPARE(Incorpora::ArchivoEnvio(ruta).cuenta(Tabla::biologicosTmp()), biologicos);
        QCOMPARE(Incorpora::ArchivoEnvio(ruta).cuenta(Tabla::influenzaTmp()), influenza);
        QCOMPARE(QDir(Rutas::envios()).entryList(QDir::Files | QDir::Hidden), QStringList{archivo});
        QCOMPARE(guion.verifica(), QString());
    }

    // A copy that fails writes no file: the notice says so, the earlier
    // file stays, and the choices stay for another try.
    void copiaFallida_noEscribeNada()
    {
        BaseDePrueba base;
        cargaMarzo(base);
        const QString ruta = Transferencia::envia(base.db(), {"01", "03", "2024", "MAR2024"}).ruta;
        const QByteArray antes = lee(ruta);
        // A value wider than the transfer column.
        base.ejecuta("ALTER TABLE TBL_INFLUENZA ALTER BIE01 TYPE VARCHAR(20)");
        base.ejecuta("UPDATE TBL_INFLUENZA SET BIE01 = '123456789012345'");
        MensajesGuion guion;
        TFrmExportaDatos v(modulosDePrueba());
        eligeMarzo(v);
        v.BtnAceptar->click();
        v.BtnImportar->click();
        QCOMPARE(guion.registro().size(), 1);
        const QString aviso = guion.ultimo();
        QVERIFY2(aviso.startsWith("Error al enviar el registro\r"), qPrintable(aviso));
        QVERIFY2(aviso.endsWith("\r\rNo se generó el archivo de envío; uno anterior con el mismo "
                                "nombre queda como estaba."),
                 qPrintable(aviso));
        QCOMPARE(lee(ruta), antes);
        QCOMPARE(QDir(Rutas::envios()).entryList(QDir::Files | QDir::Hidden),
                 QStringList{"Biologico-DS01-MAR2024.FDB"});
        QCOMPARE(v.preparado(), QStringLiteral("SI"));
        QVERIFY(v.BtnImportar->isEnabled());
        QCOMPARE(v.CmbMes->currentText(), QStringLiteral("MARZO"));
        QCOMPARE(v.Panel[4]->text(), QStringLiteral("BD de Envío: Desconectada"));
        QCOMPARE(guion.verifica(), QString());
    }
};

// Provides main() with a QApplication, which the widgets need. As the Q_OBJECT class is defined in
// this source file, its moc output has to be included after it.
QTEST_MAIN(TstUexportadatos)
#include "tst_uexportadatos.moc"
