// The SINBA window, driven headless: its checks and notices in order, the
// unit restriction, the progress bar and text, one generation at a time and
// the error report.

#include "archivosprueba.h"
#include "basedeprueba.h"
#include "core/platform/configuracion.h"
#include "core/reports/sinba.h"
#include "eleccion.h"
#include "mensajesguion.h"
#include "modulosprueba.h"
#include "muestra.h"
#include "ui/kit/ucontroles.h"
#include "ui/kit/upopup.h"
#include "ui/reports/ucomunreportes.h"
#include "ui/reports/ucsv.h"

#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

namespace
{

// Expected bytes of a generated file. The stored copy has the same name as the output, so the
// tests pass one name to both sides, and the comparison is byte for byte: encoding and line ends
// count too.
QByteArray referencia(const QString &archivo)
{
    return lee(QStringLiteral(VIRKO_DIR_PRUEBAS "/core/reports/sinba/") + archivo);
}

// Notice shown by the window's "Aceptar" ("" when none).
QString aviso(TFrmCSV &v)
{
    // Hidden first, so that a notice left by an earlier call is not taken for the answer to this
    // click.
    v.PopupNotifier1->hide();
    v.BCButtonAceptar->click();
    return v.PopupNotifier1->isVisible() ? v.PopupNotifier1->texto() : QString();
}

// The line that ends the progress text once the file is written: its whole
// path, for the clerk to find what to upload.
QString escrito(const QString &archivo)
{
    // The label holds zero-width spaces inside the path; callers strip them before comparing with
    // this plain text.
    return QStringLiteral("\r\n  Archivo: ") +
           QDir::toNativeSeparators(QFileInfo(Rutas::envios() + archivo).absoluteFilePath());
}

// Makes the four choices the window insists on and leaves CLUES alone, so the file covers the
// whole jurisdiction. Type 0 gives the "Biologico" files and 1 the "Influenza" ones.
void eligeTodo(TFrmCSV &v, const QString &mes, int tipo)
{
    elige(v.CbBJuris, QStringLiteral("TIERRA CALIENTE"));
    elige(v.CbBAnio, QStringLiteral("2024"));
    elige(v.CmbMes, mes);
    v.RadioGroupVacuna->boton(tipo)->click();
}

} // namespace

// Each test builds its own database, message script and window, so none depends on what another
// left behind. The window is declared last and therefore destroyed first, while the script and the
// database still exist.
class TstUcsv : public QObject
{
    Q_OBJECT
private slots:
    void inicio_listasYAspecto()
    {
        BaseDePrueba base;
        MensajesGuion guion;
        TFrmCSV v(modulosDePrueba());
        QCOMPARE(v.windowTitle(), QStringLiteral("Genera CSV"));
        QCOMPARE(v.size(), QSize(750, 239));
        QCOMPARE(v.PnlTitulo->text(), QStringLiteral("Genera archivo SINBA"));
        QCOMPARE(v.CbBJuris->count(), 3); // the installation's state only
        QCOMPARE(v.CmbMes->count(), 12);
        QCOMPARE(v.CbBAnio->count(), 1);
        for (QComboBox *c :
             {(QComboBox *)v.CbBJuris, (QComboBox *)v.CbBAnio, (QComboBox *)v.CmbMes})
            QCOMPARE(c->currentIndex(), -1);
        // -1 is "nothing chosen", for the type as for the lists: the clerk has to pick every
        // value, since none is preset.
        QCOMPARE(v.RadioGroupVacuna->itemIndex(), -1);
        QVERIFY(v.ProgressBar->isHidden());
        QVERIFY(!v.PickIni->isEnabled() && v.PickIni->isHidden());
        QCOMPARE(recortadosAlMostrar(&v, QStringLiteral("sinba")), QString());
        QCOMPARE(guion.verifica(), QString());
    }

    void aceptar_comprobacionesEnOrdenConAvisoEnLaEsquina()
    {
        BaseDePrueba base;
        cargaMuestra(base);
        MensajesGuion guion;
        TFrmCSV v(modulosDePrueba());
        // Each step below satisfies one check and expects the notice of the next, which pins the
        // order: jurisdiction, year, month, type. Swapping two checks in the window breaks this
        // test.
        QCOMPARE(aviso(v), QStringLiteral("Debe seleccionar una Jurisdicción"));
        QCOMPARE(v.PopupNotifier1->titulo(), QStringLiteral("Atención..."));
        elige(v.CbBJuris, QStringLiteral("TIERRA CALIENTE"));
        QCOMPARE(aviso(v), QStringLiteral("Debe seleccionar un año"));
        v.CbBAnio->setEditText(QStringLiteral("2023")); // typed, not in the list
        QCOMPARE(aviso(v), QStringLiteral("Debe seleccionar un año"));
        elige(v.CbBAnio, QStringLiteral("2024"));
        QCOMPARE(aviso(v), QStringLiteral("Debe seleccionar un mes"));
        elige(v.CmbMes, QStringLiteral("MARZO"));
        QCOMPARE(aviso(v), QStringLiteral("No ha seleccionado el tipo de Vacuna"));
        v.RadioGroupVacuna->boton(0)->click();
        emit v.RadioGroupVacuna->dobleClic(); // a double-click clears the type
        QCOMPARE(aviso(v), QStringLiteral("No ha seleccionado el tipo de Vacuna"));
        // A refused click must stop before the output folder is created, not just before the file
        // is written.
        QVERIFY(!QFileInfo::exists(Rutas::envios()));
        // The notices belong to the popup; nothing may go through the scripted message boxes.
        QCOMPARE(guion.textos(), QStringList());
        QCOMPARE(guion.verifica(), QString());
    }

    void jurisdiccion_barraHastaElNumeroDeFilasYTextoDeAvance()
    {
        BaseDePrueba base;
        cargaMuestra(base);
        MensajesGuion guion;
        TFrmCSV v(modulosDePrueba());
        QList<int> posiciones;
        // valueChanged fires only when the value really changes, so the list records the distinct
        // steps of the bar in order.
        connect(v.ProgressBar, &QProgressBar::valueChanged, this, [&](int p) { posiciones << p; });
        eligeTodo(v, QStringLiteral("MARZO"), 0);
        QCOMPARE(aviso(v), QString());
        const QString archivo = QStringLiteral("JS-Biologico-TIERRA CALIENTE-MARZO-2024.csv");
        QCOMPARE(lee(Rutas::envios() + archivo), referencia(archivo));
        // The bar's maximum is the number of rows, for routine vaccines too.
        QCOMPARE(v.ProgressBar->maximum(), 3);
        // 0 at the start and then one step for each of the 3 rows. A second run, or a visible
        // return to 0 at the end, would add entries here.
        QCOMPARE(posiciones, (QList<int>{0, 1, 2, 3}));
        QVERIFY(v.ProgressBar->isHidden());
        // text() returns a copy, so removing the zero-width spaces here does not alter the label,
        // whose wrapping is measured below.
        QCOMPARE(v.Lblregaextra->text().remove(QChar(0x200B)),
                 QStringLiteral("CLUES actual -> GRSSA00019\r\n  Unidades Exportadas -> 3") +
                     escrito(archivo));
        // The whole path shows, wrapped within the window.
        v.show();
        // Clipped text can only be measured once the window is on screen and its layout has run.
        QVERIFY(QTest::qWaitForWindowExposed(&v));
        QCOMPARE(textosRecortados(&v), QStringList());
        guardaCaptura(&v, QStringLiteral("sinba-archivo"));
        // No completion message; the choices stay for the next file.
        QCOMPARE(guion.textos(), QStringList());
        QCOMPARE(v.CmbMes->currentText(), QStringLiteral("MARZO"));
        QCOMPARE(v.RadioGroupVacuna->itemIndex(), 0);
        QCOMPARE(guion.verifica(), QString());
    }

    // A long folder breaks inside its names, and the window grows until the
    // whole path shows.
    void rutaLarga_laVentanaCrece()
    {
        BaseDePrueba base;
        cargaMuestra(base);
        MensajesGuion guion;
        TFrmCSV v(modulosDePrueba());
        v.show();
        QVERIFY(QTest::qWaitForWindowExposed(&v));
        // Ends in a slash because folder and file names are appended to it directly.
        const QString larga = base.carpeta() +
                              QStringLiteral("InstalacionDeLaJurisdiccionSanitariaTierraCaliente/"
                                             "CarpetaDeTrabajoDeLaCapturistaDelTurnoMatutino/");
        QVERIFY(QDir().mkpath(larga));
        // The long folder gets its own copy of the configuration file before it becomes the
        // application's folder.
        QFile::copy(base.carpeta() + QStringLiteral("virko.ini"), larga + QStringLiteral("virko.ini"));
        fijaRutaAplicacion(larga);
        eligeTodo(v, QStringLiteral("MARZO"), 0);
        // The application's folder is put back before "Aceptar", yet the file is expected under
        // the long one: the destination is settled while the choices are made, not at the click.
        fijaRutaAplicacion(base.carpeta());
        QCOMPARE(aviso(v), QString());
        const QString archivo = QStringLiteral("JS-Biologico-TIERRA CALIENTE-MARZO-2024.csv");
        QVERIFY(QFileInfo::exists(larga + QStringLiteral("Envios/") + archivo));
        QVERIFY(v.Lblregaextra->text().remove(QChar(0x200B)).endsWith(
            QDir::toNativeSeparators(larga + QStringLiteral("Envios/") + archivo)));
        // Lets the pending layout and resize events run; before that the window may still have its
        // old height.
        QCoreApplication::processEvents();
        QCOMPARE(textosRecortados(&v), QStringList());
        // 239 is the height the window opens with, as checked in the first test. The growth must
        // still fit the usable area of the screen.
        QVERIFY(v.height() > 239);
        QVERIFY(v.height() <= v.screen()->availableGeometry().height());
        guardaCaptura(&v, QStringLiteral("sinba-ruta-larga"));
        QCOMPARE(guion.verifica(), QString());
    }

    void clues_restringeALaUnidadHastaOtraJurisdiccion()
    {
        BaseDePrueba base;
        cargaMuestra(base);
        MensajesGuion guion;
        TFrmCSV v(modulosDePrueba());
        eligeTodo(v, QStringLiteral("MARZO"), 1);
        // The list is wider than the data: the influenza file for the same jurisdiction and month,
        // further down, exports only 2 of these units.
        QCOMPARE(v.CbBCLUES->count(), 5); // every GR unit of the jurisdiction, the closed one too
        elige(v.CbBCLUES, QStringLiteral("GRSSA000120"));
        v.show();
        QCOMPARE(v.LblNomUnidad->text(),
                 QStringLiteral("Unidad: CENTRO DE SALUD URBANO CIUDAD ALTAMIRANO"));
        QCOMPARE(v.Lbljurisdiccion->text(),
                 QStringLiteral("Tipología: URBANO DE 04 NÚCLEOS BÁSICOS"));
        QCOMPARE(v.LblMunicipio->text(), QStringLiteral("Municipio: PUNGARABATO"));
        QCOMPARE(aviso(v), QString());
        // A unit's file starts with "UM" and carries the CLUES; a jurisdiction's starts with "JS"
        // and carries its name.
        const QString unidad = QStringLiteral("UM-Influenza-GRSSA000120-MARZO-2024.csv");
        QCOMPARE(lee(Rutas::envios() + unidad), referencia(unidad));
        QCOMPARE(v.Lblregaextra->text().remove(QChar(0x200B)),
                 QStringLiteral("CLUES Exportada -> GRSSA000120\r\n  Unidades Exportadas -> 1") +
                     escrito(unidad));
        guardaCaptura(&v, QStringLiteral("sinba-unidad"));

        // Choosing a jurisdiction empties the CLUES box even when it is the same one again, and
        // that lifts the restriction to the unit.
        elige(v.CbBJuris, QStringLiteral("TIERRA CALIENTE"));
        QCOMPARE(v.CbBCLUES->currentText(), QString());
        QCOMPARE(aviso(v), QString());
        const QString juris = QStringLiteral("JS-Influenza-TIERRA CALIENTE-MARZO-2024.csv");
        QCOMPARE(lee(Rutas::envios() + juris), referencia(juris));
        // The first line differs by scope: "CLUES Exportada" for a single unit, "CLUES actual" for
        // a jurisdiction.
        QCOMPARE(v.Lblregaextra->text().remove(QChar(0x200B)),
                 QStringLiteral("CLUES actual -> GRSSA000120\r\n  Unidades Exportadas -> 2") +
                     escrito(juris));
        QCOMPARE(guion.verifica(), QString());
    }

    // What is typed into the CLUES box: one of the list restricts the file to
    // that unit; anything else is said and writes nothing (it never becomes
    // the whole jurisdiction's file); nothing at all is the jurisdiction.
    void clues_escrita_data()
    {
        // Each row fills exactly one of the two expectations: a notice, and then no file, or a
        // file name, and then no notice.
        QTest::addColumn<QString>("escrita");
        QTest::addColumn<QString>("aviso");
        QTest::addColumn<QString>("archivo");
        const QString fuera = QStringLiteral(
            "La CLUES \"%1\" no está en la lista de la jurisdicción TIERRA CALIENTE.");
        QTest::newRow("inexistente") << "GRSSA999999" << fuera.arg("GRSSA999999") << "";
        // This unit exists in the sample, under jurisdiction 02, so being a known CLUES is not
        // enough: it must be in the list of the chosen jurisdiction.
        QTest::newRow("de otra jurisdicción") << "GRSSA000220" << fuera.arg("GRSSA000220") << "";
        // The beginning of several listed units. It must be neither completed nor matched to the
        // first of them.
        QTest::newRow("a medias") << "GRSSA0001" << fuera.arg("GRSSA0001") << "";
        QTest::newRow("de la lista, sin elegirla") << "GRSSA000120"
                                                   << ""
                                                   << "UM-Influenza-GRSSA000120-MARZO-2024.csv";
        // Spaces around the CLUES are dropped before the lookup and do not reach the file name.
        QTest::newRow("con espacios") << " GRSSA000120 "
                                      << ""
                                      << "UM-Influenza-GRSSA000120-MARZO-2024.csv";
        // Once trimmed nothing is left, which counts as an empty box: the file is the
        // jurisdiction's.
        QTest::newRow("solo espacios") << "   "
                                       << ""
                                       << "JS-Influenza-TIERRA CALIENTE-MARZO-2024.csv";
    }
    void clues_escrita()
    {
        QFETCH(QString, escrita);
        QFETCH(QString, aviso);
        QFETCH(QString, archivo);
        BaseDePrueba base;
        cargaMuestra(base);
        MensajesGuion guion;
        TFrmCSV v(modulosDePrueba());
        eligeTodo(v, QStringLiteral("MARZO"), 1);
        // Sets the text as if typed, without picking an item, so the window has to look the text
        // up by itself.
        v.CbBCLUES->setEditText(escrita);
        // The fetched variable hides the helper of the same name, hence the "::".
        QCOMPARE(::aviso(v), aviso);
        if (archivo.isEmpty()) {
            QVERIFY(!QFileInfo::exists(Rutas::envios()));
            QCOMPARE(v.Lblregaextra->text(), QStringLiteral("."));
        } else {
            // Lists hidden files as well: exactly one file may be in the folder, with no leftover
            // beside it.
            QCOMPARE(QDir(Rutas::envios()).entryList(QDir::Files | QDir::Hidden),
                     QStringList{archivo});
            QCOMPARE(lee(Rutas::envios() + archivo), referencia(archivo));
        }
        QCOMPARE(guion.textos(), QStringList());
        QCOMPARE(guion.verifica(), QString());
    }

    void sinRegistros_mensajeYTodoSinElegir()
    {
        BaseDePrueba base;
        cargaMuestra(base);
        MensajesGuion guion;
        TFrmCSV v(modulosDePrueba());
        eligeTodo(v, QStringLiteral("ABRIL"), 1);
        elige(v.CbBCLUES, QStringLiteral("GRSSA000140"));
        // An empty result is told in a message box, not in the corner popup, so the notice stays
        // empty and the text is in the script.
        QCOMPARE(aviso(v), QString());
        QCOMPARE(guion.textos(), QStringList{QStringLiteral("No hay registros que exportar")});
        // All four boxes lose both their index and their text; an editable box could otherwise
        // keep a text with no item chosen. The casts give the braced list a single element type.
        for (QComboBox *c : {(QComboBox *)v.CbBJuris, (QComboBox *)v.CbBCLUES,
                             (QComboBox *)v.CbBAnio, (QComboBox *)v.CmbMes}) {
            QCOMPARE(c->currentIndex(), -1);
            QCOMPARE(c->currentText(), QString());
        }
        QCOMPARE(v.CbBCLUES->count(), 5); // the list keeps its items
        QCOMPARE(v.RadioGroupVacuna->itemIndex(), -1);
        QVERIFY(!QFileInfo::exists(Rutas::envios()));
        QCOMPARE(guion.verifica(), QString());
    }

    void ocupado_otroAceptarOCerrarSeIgnoran()
    {
        BaseDePrueba base;
        cargaMuestra(base);
        MensajesGuion guion;
        TFrmCSV v(modulosDePrueba());
        // Shown from the start, so that being visible at the end proves the "Salir" click was
        // ignored.
        v.show();
        QList<int> posiciones;
        connect(v.ProgressBar, &QProgressBar::valueChanged, this, [&](int p) { posiciones << p; });
        eligeTodo(v, QStringLiteral("MARZO"), 0);
        bool estabaOcupado = false;
        bool eleccionesBloqueadas = false;
        // Runs while the rows are read (events are processed once per row).
        QTimer::singleShot(0, &v, [&] {
            // Runs nested inside the "Aceptar" click below, on the same thread, when the window
            // processes events between rows. Without that processing the flags would still be
            // false when the click returns.
            estabaOcupado = v.ocupado();
            eleccionesBloqueadas = !v.CbBJuris->isEnabled() && !v.RadioGroupVacuna->isEnabled();
            guardaCaptura(&v, QStringLiteral("sinba-generando"));
            v.BCButtonAceptar->click();
            v.BCBtnSalir->click();
        });
        // Returns only when the file is finished, with the nested clicks already handled, so
        // everything below sees the final state.
        v.BCButtonAceptar->click();
        QVERIFY(estabaOcupado);
        QVERIFY(eleccionesBloqueadas);
        QVERIFY(v.CbBJuris->isEnabled());
        // One single climb to 3: the nested "Aceptar" did not start a second generation.
        QCOMPARE(posiciones, (QList<int>{0, 1, 2, 3}));
        QVERIFY(v.isVisible());
        QVERIFY(!v.ocupado());
        QCOMPARE(guion.verifica(), QString());
    }

    void enviosEsUnArchivo_errorYVentanaUsable()
    {
        BaseDePrueba base;
        cargaMuestra(base);
        MensajesGuion guion;
        TFrmCSV v(modulosDePrueba());
        // A plain file with the folder's name makes creating the folder fail.
        const QString estorbo = RutaAplicacion() + QStringLiteral("Envios");
        QFile f(estorbo);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.close();
        eligeTodo(v, QStringLiteral("MARZO"), 0);
        v.BCButtonAceptar->click();
        QCOMPARE(guion.textos(), QStringList{QStringLiteral("No se pudo crear la carpeta \"%1\".")
                                                 .arg(QDir::toNativeSeparators(Rutas::envios()))});
        // The failure has to undo the busy state as a normal end does: bar hidden, window free for
        // another try.
        QVERIFY(v.ProgressBar->isHidden());
        QVERIFY(!v.ocupado());
        QVERIFY(QFile::remove(estorbo));
        // Nothing is chosen again: after an error the choices stay, unlike after a run without
        // records.
        v.BCButtonAceptar->click();
        QVERIFY(QFileInfo::exists(Rutas::envios() +
                                  QStringLiteral("JS-Biologico-TIERRA CALIENTE-MARZO-2024.csv")));
        // Still just the earlier error, because a successful run shows no message.
        QCOMPARE(guion.textos().size(), 1);
        QCOMPARE(guion.verifica(), QString());
    }
};

// Supplies main(), so this source is a test program of its own. The .moc include after it is
// needed because the Q_OBJECT class is declared in a .cpp.
QTEST_MAIN(TstUcsv)
#include "tst_ucsv.moc"
