// The main window, the about window and the connection settings window,
// driven headless through the messages seam.

#include "basedeprueba.h"
#include "core/model/esquema.h"
#include "core/platform/configuracion.h"
#include "core/platform/reloj.h"
#include "mensajesguion.h"
#include "modulosprueba.h"
#include "ui/app/uacerca.h"
#include "ui/app/uarranque.h"
#include "ui/app/uconexion.h"
#include "ui/app/uprincipal.h"
#include "ui/capture/uborraum.h"
#include "ui/capture/ucapturabiologico.h"
#include "ui/capture/uinfluenza.h"
#include "ui/kit/ucontroles.h"
#include "ui/kit/upopup.h"
#include "ui/kit/utipsdlg.h"
#include "ui/reports/ucsv.h"
#include "vistas.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSettings>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

// Each test builds its own BaseDePrueba where it needs data, puts a MensajesGuion in place where
// messages may appear, and drives the real windows by clicks. Messages are recorded instead of
// shown, and the closing verifica() checks compare its report with an empty text. Modal windows
// block the click that opens them, so timers set beforehand inspect and close them. focoVisible
// must stay last, because the style it installs remains for the rest of the process.
class TstVentanas : public QObject
{
    Q_OBJECT
private slots:
    // Runs after each test and each data row, failed ones too, so that a clock fixed by one
    // doesn't reach the next.
    void cleanup() { Reloj::fija({}); }

    // The constructor sets a short caption; FormActivate replaces it with the long one that has
    // version and build.
    void principal_titulo()
    {
        BaseDePrueba base;
        TFrmPrincipal v;
        QCOMPARE(v.windowTitle(), QStringLiteral("VIRKO Vacunación"));
        v.FormActivate();
        const QString t = v.windowTitle();
        // Exactly 50 spaces separate the version from the bracket; the check for 51 below rules
        // out a longer run anywhere in the caption.
        QVERIFY2(t.startsWith(QStringLiteral("VIRKO vacunación V.2.4.8.12") + QString(50, ' ') +
                              QStringLiteral("[Compilación: ")),
                 qPrintable(t));
        QVERIFY(!t.contains(QString(51, ' ')));
        QVERIFY(t.endsWith(QStringLiteral(" ] - CATCLUES Jun24 incluye OPD")));
    }

    // The three week numbers agree with counting the Saturdays up to the day: none by Sunday 1
    // January 2023, one on 7 January 2023, and 52 by the end of 2024.
    void principal_fechaSemanaYEstado_data()
    {
        QTest::addColumn<QDateTime>("ahora");
        QTest::addColumn<QString>("dia");
        QTest::addColumn<QString>("semana");
        QTest::newRow("1 ene de año que empieza en domingo")
            << QDateTime(QDate(2023, 1, 1), QTime(9, 0)) << "domingo, 01 de enero de 2023"
            << "Semana: 0";
        QTest::newRow("primer sábado")
            << QDateTime(QDate(2023, 1, 7), QTime(9, 0)) << "sábado, 07 de enero de 2023"
            << "Semana: 1";
        QTest::newRow("fin de 2024")
            << QDateTime(QDate(2024, 12, 31), QTime(23, 59)) << "martes, 31 de diciembre de 2024"
            << "Semana: 52";
    }
    void principal_fechaSemanaYEstado()
    {
        QFETCH(QDateTime, ahora);
        QFETCH(QString, dia);
        QFETCH(QString, semana);
        // The expected day and month names are Spanish, so the result must not hang on the locale
        // of the machine.
        QLocale::setDefault(QLocale(QLocale::Spanish, QLocale::Mexico));
        BaseDePrueba base;
        // Captured by value: the function stays installed until cleanup(), which runs after this
        // method's variables are gone.
        Reloj::fija([ahora] { return ahora; });
        TFrmPrincipal v;
        v.FormActivate();
        QCOMPARE(v.PnlDia->text(), dia);
        QCOMPARE(v.PnlSemana->text(), semana);
        QCOMPARE(v.panelEstado[0]->text(), QStringLiteral("Tipo de conexión: PC LOCAL"));
        // The panel shows the path with the system's separators, while carpeta() is compared with
        // forward slashes.
        QCOMPARE(QDir::fromNativeSeparators(v.panelEstado[3]->text()), base.carpeta());
        // Panel 1 says when the last verified backup was made: none yet.
        QCOMPARE(v.panelEstado[1]->text(), QStringLiteral("Sin respaldo verificado"));
        QVERIFY(v.panelEstado[2]->text().isEmpty());
        // A day later (returning from a window after midnight) the panels follow.
        Reloj::fija([ahora] { return ahora.addDays(1); });
        v.FormActivate();
        QVERIFY(v.PnlDia->text() != dia);
    }

    // The status bar's panels show their whole text in the main window's
    // designed width, the longest texts they take included.
    void principal_panelesCabenSuTexto_data()
    {
        // The texts are put straight into the panels, so long ones can be tried without a server
        // or a backup behind them.
        QTest::addColumn<QString>("conexion");
        QTest::addColumn<QString>("respaldo");
        QTest::newRow("local") << "Tipo de conexión: PC LOCAL"
                               << "Respaldo: 31/12/2024 23:59";
        QTest::newRow("red") << "Tipo de conexión: RED 127.0.0.1"
                             << "Respaldando la base de datos…";
        QTest::newRow("servidor con nombre") << "Tipo de conexión: RED SERVIDOR-JURIS-01"
                                             << "Sin respaldo verificado";
    }
    void principal_panelesCabenSuTexto()
    {
        QFETCH(QString, conexion);
        QFETCH(QString, respaldo);
        BaseDePrueba base;
        TFrmPrincipal v;
        v.show();
        // Sizes are final only once the window is on screen; measured earlier, a cut text could be
        // missed.
        QVERIFY(QTest::qWaitForWindowExposed(&v));
        v.panelEstado[0]->setText(conexion);
        v.panelEstado[1]->setText(respaldo);
        v.panelEstado[3]->setText(QStringLiteral("C:\\VIRKO\\"));
        // Proves that the window wasn't widened by the long texts, which would make the next check
        // pass for the wrong reason.
        QCOMPARE(v.width(), 1000);
        QCOMPARE(textosRecortados(&v), QStringList());
        guardaCaptura(&v, QStringLiteral("principal-estado"));
    }

    void principal_cinta()
    {
        BaseDePrueba base;
        TFrmPrincipal v;
        v.show();
        v.FormActivate();
        QCOMPARE(v.SpkMenu->tabText(0), QStringLiteral("Captura"));
        QCOMPARE(v.SpkMenu->tabText(1), QStringLiteral("Herramientas"));
        QCOMPARE(v.SpkMenu->height(), 112);
        QStringList visibles;
        // isHidden() and not isVisible(): the buttons of the tab that isn't showing are invisible
        // too, but haven't been hidden themselves. Of the eleven buttons, eight remain;
        // Spk_ExportarDatos, Spk_ImportarDatos and Spk_TDinamica are the hidden ones.
        for (QToolButton *b : {v.SpkBiologico, v.SpkInfluenza, v.SpkSalir, v.SPK_BorraUM,
                               v.SPK_ExportarXls, v.SPK_CSV, v.SPK_Importar, v.Spk_ExportarDatos,
                               v.Spk_ImportarDatos, v.Spk_TDinamica, v.BtnConecionWeb})
            if (!b->isHidden())
                visibles << b->text();
        QCOMPARE(visibles,
                 (QStringList{"Biológicos", "Anti Influenza", "Salir", "Borrar UM", "Exportar XLS",
                              "CSV para SINBA", "Importar Datos CVS", "Conexión"}));
        // The connection settings are a tool, beside the others.
        QVERIFY(v.SpkMenu->widget(1)->isAncestorOf(v.BtnConecionWeb));
        QCOMPARE(v.LblVIRKOVac->text(), QStringLiteral("VIRKO Vacunación"));
        QVERIFY(v.LblVIRKO->text().endsWith(QStringLiteral(" - Vacunación")));
        QCOMPARE(textosRecortados(&v).join('\n'), QString());
        guardaCaptura(&v, QStringLiteral("principal"));
        // The second tab is brought forward for its own picture; the check for cut texts above ran
        // with the first one showing.
        v.SpkMenu->setCurrentIndex(1);
        guardaCaptura(&v, QStringLiteral("principal-herramientas"));
    }

    // Each row pairs the object name of a button with the class name of the window expected from
    // it. Image1 is the exception: it is opened through its handler, not found as a tool button.
    void principal_cadaComandoAbreSuVentana_data()
    {
        QTest::addColumn<QString>("boton");
        QTest::addColumn<QString>("clase");
        QTest::newRow("Biológicos") << "SpkBiologico"
                                    << "TFrmCapturaBiologico";
        QTest::newRow("Anti Influenza") << "SpkInfluenza"
                                        << "TFrmInfluenza";
        QTest::newRow("Borrar UM") << "SPK_BorraUM"
                                   << "TFrmBorraUM";
        QTest::newRow("Exportar XLS") << "SPK_ExportarXls"
                                      << "TFrmExportaXls";
        QTest::newRow("CSV para SINBA") << "SPK_CSV"
                                        << "TFrmCSV";
        // Hidden buttons: the command still opens its window.
        QTest::newRow("Envio Datos FDB") << "Spk_ExportarDatos"
                                         << "TFrmExportaDatos";
        QTest::newRow("Importar Datos FDB") << "Spk_ImportarDatos"
                                            << "TFrmImportaDatos";
        QTest::newRow("Conexión") << "BtnConecionWeb"
                                  << "TFrmConexion";
        QTest::newRow("Acerca") << "Image1"
                                << "TFrmAcerca";
    }
    // The click doesn't return until the modal window closes, so the check is scheduled first and
    // runs inside that window's event loop.
    void principal_cadaComandoAbreSuVentana()
    {
        QFETCH(QString, boton);
        QFETCH(QString, clase);
        BaseDePrueba base;
        MensajesGuion guion;
        TFrmPrincipal v;
        // A marker that the main window has to overwrite when the modal one closes; otherwise the
        // caption check at the end would prove nothing.
        v.setWindowTitle(QStringLiteral("antes"));
        QString abierta;
        // The references are good because the timer fires during the click below, while this
        // method is still running.
        QTimer::singleShot(0, [&] {
            if (QWidget *modal = QApplication::activeModalWidget()) {
                abierta = QString::fromLatin1(modal->metaObject()->className());
                guardaCaptura(modal, clase);
                modal->close();
            }
        });
        if (boton == QStringLiteral("Image1"))
            v.Image1Click();
        else
            v.findChild<QToolButton *>(boton)->click();
        QCOMPARE(abierta, clase);
        // Back from the window, the main window refreshed its caption.
        QVERIFY(v.windowTitle().startsWith(QStringLiteral("VIRKO vacunación V.")));
        QCOMPARE(guion.verifica(), QString());
    }

    // A window whose lists cannot be read says why (the general error
    // handling) and does not open; a sound catalogue opens each window.
    void principal_ventanaQueNoSeConstruye_noAbre_data()
    {
        QTest::addColumn<QString>("comando"); // ribbon button
        QTest::addColumn<QString>("ventana");
        QTest::addColumn<QString>("rotura"); // "" leaves the catalogue sound
        const QList<QPair<QString, QString>> comandos = {{"SpkBiologico", "FrmCapturaBiologico"},
                                                         {"SpkInfluenza", "FrmInfluenza"},
                                                         {"SPK_BorraUM", "FrmBorraUM"},
                                                         {"SPK_CSV", "FrmCSV"},
                                                         {"SPK_ExportarXls", "FrmExportaXls"}};
        // Renaming a column makes the statements that read it fail, while the table and its rows
        // stay. Five commands by three states give 15 rows.
        const QList<QPair<QString, QString>> roturas = {
            {"sana", QString()},
            {"jurisdicciones", "ALTER TABLE CATJUR ALTER COLUMN JURISDICCION TO JURIS_ROTA"},
            {"meses", "ALTER TABLE CATMESES ALTER COLUMN DESCRIPCIONMES TO MES_ROTO"}};
        for (const auto &c : comandos)
            for (const auto &r : roturas)
                QTest::addRow("%s, %s", qPrintable(c.first), qPrintable(r.first))
                    << c.first << c.second << r.second;
    }
    void principal_ventanaQueNoSeConstruye_noAbre()
    {
        QFETCH(QString, comando);
        QFETCH(QString, ventana);
        QFETCH(QString, rotura);
        // The catalogue is broken before the button is pressed, so the window meets the damage
        // while it is being built.
        BaseDePrueba base;
        if (!rotura.isEmpty())
            base.ejecuta(rotura);
        MensajesGuion guion;
        TFrmPrincipal v;
        // Closes whatever window opens modally, and remembers it.
        QStringList abiertas;
        // A repeating timer, unlike a single shot, also catches a window that opens late or a
        // second one after the first; without it an unexpected window would block the click for
        // good.
        QTimer vigia;
        vigia.setInterval(20);
        connect(&vigia, &QTimer::timeout, [&abiertas] {
            if (QWidget *m = QApplication::activeModalWidget()) {
                abiertas << m->objectName();
                m->close();
            }
        });
        vigia.start();
        auto *boton = v.findChild<QToolButton *>(comando);
        // A wrong button name in the data ends the test here instead of crashing on the click.
        QVERIFY(boton);
        boton->click();
        vigia.stop();
        if (rotura.isEmpty()) {
            // The sound catalogue is the control case: the window opens once and no message
            // appears, so the errors in the other rows come from the renamed column.
            QCOMPARE(abiertas, QStringList{ventana});
            QCOMPARE(guion.registro().size(), 0);
        } else {
            QCOMPARE(abiertas, QStringList());
            QCOMPARE(guion.registro().size(), 1);
            QCOMPARE(guion.registro().first().tipo, MensajesGuion::Tipo::Error);
            // The message has to name the column that can no longer be found, by its old name;
            // case is ignored.
            QVERIFY2(guion.ultimo().contains(rotura.contains("CATJUR") ? "JURISDICCION"
                                                                       : "DESCRIPCIONMES",
                                             Qt::CaseInsensitive),
                     qPrintable(guion.ultimo()));
        }
        QCOMPARE(guion.verifica(), QString());
    }

    // The timer notes how many messages were recorded at the moment the window was already open;
    // that number shows the order of the two events, which the final list of messages can't.
    void principal_importarAvisaAntes()
    {
        BaseDePrueba base;
        MensajesGuion guion;
        TFrmPrincipal v;
        QString abierta;
        // Stays at -1 if no window opens, which can't be confused with a window that opened
        // without a warning (0).
        int avisosAlAbrir = -1;
        QTimer::singleShot(0, [&] {
            if (QWidget *modal = QApplication::activeModalWidget()) {
                abierta = QString::fromLatin1(modal->metaObject()->className());
                avisosAlAbrir = guion.registro().size();
                modal->close();
            }
        });
        v.SPK_Importar->click();
        QCOMPARE(guion.textos(),
                 QStringList{"Si importa datos y la unidad existe estos seran reemplazados"});
        // The warning comes first, then the import window opens.
        QCOMPARE(abierta, QStringLiteral("TFrmImportar"));
        QCOMPARE(avisosAlAbrir, 1);
        QCOMPARE(guion.verifica(), QString());
    }

    // The data folder is taken when the window is built, so two windows are made under two paths:
    // v with a short one and conLarga with one that can't fit its line.
    void acerca()
    {
        MensajesGuion guion;
        // The window says which folder holds this installation's data.
        const QString antes = RutaAplicacion();
        QTemporaryDir dir;
        fijaRutaAplicacion(dir.path() + "/.local/share/virko");
        TFrmAcerca v;
        // Segments of 30 and 60 letters: the label must keep the start of the path and the last
        // letters, and put an ellipsis (U+2026) between them.
        const QString larga = dir.path() + "/" + QString(30, 'x') + "/" + QString(60, 'y');
        fijaRutaAplicacion(larga);
        TFrmAcerca conLarga;
        // Put back before the first check, since a failed check leaves the method and would leave
        // the changed path to the following tests.
        fijaRutaAplicacion(antes);
        // The label ends in a slash although the path was set without one.
        QCOMPARE(v.LblCarpeta->text(), "Carpeta de datos: " + dir.path() + "/.local/share/virko/");
        // A folder too long for its line loses its middle; the tooltip has it whole.
        QCOMPARE(conLarga.LblCarpeta->toolTip(), "Carpeta de datos: " + larga + "/");
        QVERIFY(conLarga.LblCarpeta->text().startsWith("Carpeta de datos: /"));
        QVERIFY(conLarga.LblCarpeta->text().endsWith("yyy/"));
        QVERIFY(conLarga.LblCarpeta->text().contains(QChar(0x2026)));
        conLarga.show();
        QCOMPARE(textosRecortados(&conLarga).join('\n'), QString());
        QCOMPARE(v.windowTitle(), QStringLiteral("Acerca "));
        QCOMPARE(v.size(), QSize(648, 472));
        QVERIFY(v.PanelTit->text().endsWith(QStringLiteral(" - Vacunación")));
        const QStringList lineas = v.Memo1->toPlainText().split('\n');
        QCOMPARE(lineas.at(0), QStringLiteral("Notas de Versiones"));
        QCOMPARE(lineas.at(1), QString());
        QCOMPARE(lineas.at(2), QStringLiteral("2.4.8.7"));
        QVERIFY(v.Memo1->toPlainText().contains(QStringLiteral("\n2.1.0.0\n")));
        v.BtnBD->click();
        // Five lines are expected: three of data, an empty one at position 3 and the version of
        // the database last.
        const QStringList bd = guion.ultimo().split('\n');
        QCOMPARE(bd.size(), 5);
        QCOMPARE(bd.at(3), QString());
        QCOMPARE(bd.at(4), QStringLiteral("Versión de BD: 12 agosto de 2024"));
        v.show();
        QCOMPARE(textosRecortados(&v).join('\n'), QString());
        guardaCaptura(&v, QStringLiteral("acerca"));
        v.BCBtnSalir->click();
        QVERIFY(!v.isVisible());
    }

    // Walks through the three types by button number: 0 local, 1 network, 2 web. The host box
    // holds the file path for the local type and the server for the network one.
    void conexion_tiposDeConexion()
    {
        BaseDePrueba base;
        TFrmConexion v;
        QCOMPARE(v.windowTitle(), QStringLiteral("BD VIRKO Vacunación"));
        // No type is chosen when the window opens, although the label already reads as for the
        // local one.
        QCOMPARE(v.itemIndex(), -1);
        QCOMPARE(v.Lblhost->text(), QStringLiteral("LocalHost (PC) "));
        const QStringList items = {" Local (Una Pc)", " Red (Lan)", " Web (Internet)"};
        for (int i = 0; i < 3; ++i)
            QCOMPARE(v.grupoConexion->button(i)->text(), items.at(i));
        // Typed text is replaced as soon as a type is chosen, as the check of txthost below shows.
        v.txthost->setText(QStringLiteral("escrito"));
        v.grupoConexion->button(0)->click();
        QCOMPARE(v.Lblhost->text(), QStringLiteral("LocalHost (PC) "));
        // An empty server is what marks the local type; only the path counts there.
        QCOMPARE(v.servidor(), QString());
        QCOMPARE(QDir::fromNativeSeparators(v.rutaBD()),
                 base.carpeta() + QStringLiteral("Datos/VIRKOVac.FDB"));
        QCOMPARE(v.txthost->text(), v.rutaBD()); // the whole path, however long
        v.grupoConexion->button(1)->click();
        QCOMPARE(v.Lblhost->text(), QStringLiteral("IP de la Pc Servidor "));
        QCOMPARE(v.servidor(), Configuracion::hostRed());
        // The alias scripts/servidor serves.
        QCOMPARE(v.rutaBD(), QStringLiteral("virko"));
        QCOMPARE(v.txthost->text(), v.servidor());
        v.grupoConexion->button(2)->click();
        QCOMPARE(v.Lblhost->text(), QStringLiteral("Host del Servidor WEB"));
        QCOMPARE(v.rutaBD(), QStringLiteral("C:\\Norvela\\ORBEL.FDB"));
        v.show();
        QCOMPARE(textosRecortados(&v).join('\n'), QString());
        guardaCaptura(&v, QStringLiteral("conexion"));
    }

    void conexion_prueba()
    {
        BaseDePrueba base;
        // The local type points to this path, so a real database has to be there for the test of
        // the connection to succeed.
        Esquema::construye(base.carpeta() + QStringLiteral("Datos/VIRKOVac.FDB"),
                           BaseDePrueba::catalogos());
        MensajesGuion guion;
        TFrmConexion v;
        v.ChkPruebaCx->click(); // no type chosen: an empty path
        QCOMPARE(guion.ultimo(), QStringLiteral("Error al conectar a la BD"));
        QVERIFY(!v.ChkPruebaCx->isChecked());
        v.grupoConexion->button(0)->click();
        v.ChkPruebaCx->click();
        QCOMPARE(guion.ultimo(), QStringLiteral("Conexión exitosa a la BD"));
        QVERIFY(v.ChkPruebaCx->isChecked());
        QVERIFY(v.conexionAbierta());
        v.ChkPruebaCx->click(); // clearing the box leaves the connection as it is
        QVERIFY(v.conexionAbierta());
        // One failure and one success: unticking the box added no message.
        QCOMPARE(guion.registro().size(), 2);
        // An open connection belongs to the type it was tested with, so it doesn't outlive a
        // change of type.
        v.grupoConexion->button(1)->click(); // another type closes it
        QVERIFY(!v.conexionAbierta());
        QCOMPARE(guion.verifica(), QString());
    }

    // Saves twice over a file that already has other sections: first with no type, then with the
    // web one. Both times the keys this window doesn't own must stay as they were.
    void conexion_grabarConservaLasDemasClaves()
    {
        BaseDePrueba base(
            QStringLiteral("[BASEDATOS]\nUsuario=SYSDBA\n[INSTALACION]\nClaveEntidad=12\n"));
        MensajesGuion guion;
        {
            TFrmConexion v;
            v.ButtonGrabaCfg->click(); // no type chosen: an empty value
            // The end of the application is read as a request on the window, so the test process
            // goes on running.
            QVERIFY(v.terminacionSolicitada());
            QCOMPARE(guion.ultimo(),
                     QStringLiteral("Se cerrara la aplicación para tomar la nueva configuración"));
        }
        QSettings ini(Rutas::configuracion(), QSettings::IniFormat);
        // Checked apart from the value: an absent key would also read as an empty string.
        QVERIFY(ini.contains(QStringLiteral("TIPOCONEXION/Servidor")));
        QCOMPARE(ini.value(QStringLiteral("TIPOCONEXION/Servidor")).toString(), QString());
        QCOMPARE(ini.value(QStringLiteral("INSTALACION/ClaveEntidad")).toString(),
                 QStringLiteral("12"));
        TFrmConexion v;
        v.grupoConexion->button(2)->click();
        v.ButtonGrabaCfg->click();
        // ini has already read the file; sync() brings in what the window wrote afterwards.
        ini.sync();
        QCOMPARE(ini.value(QStringLiteral("TIPOCONEXION/Servidor")).toString(),
                 Configuracion::hostWeb());
        QCOMPARE(ini.value(QStringLiteral("BASEDATOS/Usuario")).toString(),
                 QStringLiteral("SYSDBA"));
    }

    // Saving ends the application: Enter in the host box must not do it.
    void conexion_introNoGraba()
    {
        BaseDePrueba base;
        MensajesGuion guion;
        TFrmConexion v;
        v.grupoConexion->button(1)->click();
        v.show();
        QApplication::setActiveWindow(&v);
        // The host box can take the keyboard focus only in an active window.
        QVERIFY(QTest::qWaitForWindowActive(&v));
        v.txthost->setFocus();
        QTest::keyClick(v.txthost, Qt::Key_Return);
        QVERIFY(!v.terminacionSolicitada());
        QCOMPARE(guion.registro().size(), 0);
        // Two states count as not saved: there is no file at all, or there is one without the
        // server key.
        QVERIFY(!QFileInfo::exists(Rutas::configuracion()) ||
                !QSettings(Rutas::configuracion(), QSettings::IniFormat)
                     .contains(QStringLiteral("TIPOCONEXION/Servidor")));
    }

    void conexion_configuracionNoEscribible_noTermina()
    {
        BaseDePrueba base;
        // A folder can't be opened for writing whoever runs the test, whereas file permissions
        // wouldn't stop an administrator.
        QVERIFY(QDir().mkpath(Rutas::configuracion())); // a folder where the file should be
        MensajesGuion guion;
        TFrmConexion v;
        v.grupoConexion->button(1)->click();
        v.ButtonGrabaCfg->click();
        // The application must go on when the save fails, since a restart would come up with the
        // old settings.
        QVERIFY(!v.terminacionSolicitada());
        QCOMPARE(guion.registro().size(), 1);
        QCOMPARE(guion.registro().first().tipo, MensajesGuion::Tipo::Error);
        QVERIFY(guion.ultimo().startsWith(
            QStringLiteral("No se pudo escribir el archivo de configuración")));
    }

    // The windows without a border move by their title band, as by a title
    // bar; a click on the band alone leaves them where they are.
    void bandaMueveLaVentana_data()
    {
        QTest::addColumn<QString>("ventana");
        QTest::newRow("CSV para SINBA") << "TFrmCSV";
        QTest::newRow("Anti Influenza") << "TFrmInfluenza";
        QTest::newRow("Conexión") << "TFrmConexion";
        QTest::newRow("Acerca") << "TFrmAcerca";
    }
    // The band has a different member name in some classes, so each window is built through its
    // own type, and the rest of the test uses just the QWidget and its band.
    void bandaMueveLaVentana()
    {
        QFETCH(QString, ventana);
        BaseDePrueba base;
        MensajesGuion guion;
        // Declared after base, so the window is destroyed before the database it works on. banda
        // belongs to the window and isn't deleted here.
        std::unique_ptr<QWidget> v;
        QLabel *banda = nullptr;
        if (ventana == "TFrmCSV") {
            auto *w = new TFrmCSV(modulosDePrueba());
            banda = w->PnlTitulo;
            v.reset(w);
        } else if (ventana == "TFrmInfluenza") {
            auto *w = new TFrmInfluenza(base.almacen(), base.catalogosSesion());
            banda = w->Pnltitutlo;
            v.reset(w);
        } else if (ventana == "TFrmConexion") {
            auto *w = new TFrmConexion;
            banda = w->PnlTitulo;
            v.reset(w);
        } else {
            auto *w = new TFrmAcerca;
            banda = w->PanelTit;
            v.reset(w);
        }
        QVERIFY(v->windowFlags() & Qt::FramelessWindowHint);
        // A fixed place well inside the screen, leaving room for the move that follows.
        v->move(200, 150);
        v->show();
        QVERIFY(QTest::qWaitForWindowExposed(v.get()));
        const QPoint antes = v->pos();
        // Press and release on the same point, so there is no distance to move by.
        QTest::mouseClick(banda, Qt::LeftButton, {}, QPoint(40, 10));
        QCOMPARE(v->pos(), antes);
        QTest::mousePress(banda, Qt::LeftButton, {}, QPoint(40, 10));
        // From (40, 10) to (140, 50) is 100 to the right and 40 down, the distance expected of the
        // window. The points are relative to the band, which moves along with it, so the release
        // must not add a second step.
        QTest::mouseMove(banda, QPoint(140, 50));
        QTest::mouseRelease(banda, Qt::LeftButton, {}, QPoint(140, 50));
        QCOMPARE(v->pos(), antes + QPoint(100, 40));
        // The drag ended with the button: moving the mouse moves nothing.
        QTest::mouseMove(banda, QPoint(10, 10));
        QCOMPARE(v->pos(), antes + QPoint(100, 40));
        QCOMPARE(guion.verifica(), QString());
    }

    // A window opens with the focus on its first selector, never on the
    // band's close button: the first keys typed are the clerk's choice.
    void abreConFocoEnPrimerSelector_data()
    {
        QTest::addColumn<QString>("ventana");
        QTest::addColumn<QString>("selector");
        QTest::newRow("CSV para SINBA") << "TFrmCSV"
                                        << "CbBJuris";
        QTest::newRow("Borrar Unidad-Mes") << "TFrmBorraUM"
                                           << "CbNumJuris";
    }
    // Compares by object name, so the selector named in the data must be the widget that really
    // holds the focus, not a part inside it.
    void abreConFocoEnPrimerSelector()
    {
        QFETCH(QString, ventana);
        QFETCH(QString, selector);
        BaseDePrueba base;
        MensajesGuion guion;
        std::unique_ptr<QWidget> v;
        if (ventana == "TFrmCSV")
            v = std::make_unique<TFrmCSV>(modulosDePrueba());
        else
            v = std::make_unique<TFrmBorraUM>(base.almacen(), base.catalogosSesion());
        v->show();
        QApplication::setActiveWindow(v.get());
        // Without an active window the application has no focus widget, and the check below would
        // fail for that reason alone.
        QVERIFY(QTest::qWaitForWindowActive(v.get()));
        QWidget *foco = QApplication::focusWidget();
        QVERIFY(foco);
        QCOMPARE(foco->objectName(), selector);
        QCOMPARE(guion.verifica(), QString());
    }

    // The button texts come from Qt's own translation, which preparaAplicacion has to install;
    // without it they would be in English.
    void botonesDeQtEnEspanol()
    {
        preparaAplicacion(*qApp);
        QCOMPARE(QApplication::applicationName(), QStringLiteral("VIRKOVac"));
        QMessageBox caja;
        caja.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel | QMessageBox::Yes |
                                QMessageBox::No);
        QStringList textos;
        for (auto b : {QMessageBox::Ok, QMessageBox::Cancel, QMessageBox::Yes, QMessageBox::No})
            textos << caja.button(b)->text().remove('&');
        QCOMPARE(textos, (QStringList{"Aceptar", "Cancelar", "Sí", "No"}));
    }

    void avisosVistos()
    {
        TFrmTipsDlg aviso;
        aviso.preparaAviso(QStringLiteral("Al parecer ya se capturo esta unidad, Verifique!! "), {},
                           1000);
        // show() returns at once, so the notice can be measured and pictured without blocking the
        // test.
        aviso.show();
        QCOMPARE(textosRecortados(&aviso), QStringList());
        guardaCaptura(&aviso, QStringLiteral("aviso"));
        QWidget ventana;
        // Declared after the widget it is given, so it is destroyed first.
        TPopupNotifier popup(&ventana);
        Tips(&popup, QStringLiteral("No ha seleccionado el tipo de Vacuna"));
        QCOMPARE(textosRecortados(&popup), QStringList());
        guardaCaptura(&popup, QStringLiteral("popup"));
    }

    // Every button that takes the focus shows it, however the focus came
    // (here by code, as Enter moves it): flat, plain, ribbon and band buttons.
    // Last: it installs the application's style.
    void focoVisible_data()
    {
        QTest::addColumn<QString>("ventana");
        QTest::addColumn<QString>("boton");
        QTest::newRow("lupa de Biológicos") << "TFrmCapturaBiologico"
                                            << "ImageBuscaUM";
        QTest::newRow("Guardar de Biológicos") << "TFrmCapturaBiologico"
                                               << "BtnGuardar";
        QTest::newRow("botón de la cinta") << "TFrmPrincipal"
                                           << "SpkBiologico";
        QTest::newRow("cerrar de Anti Influenza") << "TFrmInfluenza"
                                                  << "BCBtnSalir";
        QTest::newRow("cerrar de Acerca") << "TFrmAcerca"
                                          << "BCBtnSalir";
        QTest::newRow("Grabar Configuración") << "TFrmConexion"
                                              << "ButtonGrabaCfg";
    }
    // Takes one picture of the button without the focus and one with it, and asks only that they
    // differ; how the focus is drawn is left to the style.
    void focoVisible()
    {
        QFETCH(QString, ventana);
        QFETCH(QString, boton);
        // Before the window is built, so that it is created and drawn with the application's own
        // style.
        preparaAplicacion(*qApp);
        BaseDePrueba base;
        MensajesGuion guion;
        std::unique_ptr<QWidget> v;
        if (ventana == "TFrmCapturaBiologico")
            v = std::make_unique<TFrmCapturaBiologico>(base.almacen(), base.catalogosSesion());
        else if (ventana == "TFrmPrincipal")
            v = std::make_unique<TFrmPrincipal>();
        else if (ventana == "TFrmInfluenza")
            v = std::make_unique<TFrmInfluenza>(base.almacen(), base.catalogosSesion());
        else if (ventana == "TFrmAcerca")
            v = std::make_unique<TFrmAcerca>();
        else
            v = std::make_unique<TFrmConexion>();
        v->show();
        QApplication::setActiveWindow(v.get());
        QVERIFY(QTest::qWaitForWindowActive(v.get()));
        // Searched as QAbstractButton because the data mixes tool buttons with other kinds.
        auto *b = v->findChild<QAbstractButton *>(boton);
        // A button that is hidden or takes no focus would make the comparison below meaningless.
        QVERIFY(b && b->isVisible() && b->focusPolicy() != Qt::NoFocus);
        // The window may have opened with the focus already on this button, and then both pictures
        // would be the same.
        b->clearFocus();
        const QImage sinFoco = b->grab().toImage();
        b->setFocus();
        // Makes sure the focus arrived, so that equal pictures can only mean that it isn't drawn.
        QVERIFY(b->hasFocus());
        const QImage conFoco = b->grab().toImage();
        guardaCaptura(v.get(), QStringLiteral("foco-") + boton);
        QVERIFY2(conFoco != sinFoco, "el botón con el foco se ve igual que sin él");
        QCOMPARE(guion.verifica(), QString());
    }
};

QTEST_MAIN(TstVentanas)
#include "tst_ventanas.moc"
