// The backups window, the status bar panel of the main window with the
// start-of-day backup, the backup before an import, and the window that
// shows while the first attach of a start waits: driven headless through
// the messages seam.

#include "apoyoimporta.h"
#include "apoyorespaldos.h"
#include "core/platform/reloj.h"
#include "core/respaldos/respaldos.h"
#include "core/respaldos/restauracion.h"
#include "mensajesguion.h"
#include "modulosprueba.h"
#include "muestra.h"
#include "ui/app/uarranque.h"
#include "ui/app/uespera.h"
#include "ui/app/uprincipal.h"
#include "ui/interchange/uimportar.h"
#include "ui/respaldos/urespaldodiario.h"
#include "ui/respaldos/urespaldos.h"
#include "vistas.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

#include <atomic>
#include <thread>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace
{

// Returns the texts of row f in column order. Every cell of the row must already hold an item,
// because the pointer from item() is used without a null test.
QStringList fila(const QTableWidget *t, int f)
{
    QStringList r;
    for (int c = 0; c < t->columnCount(); ++c)
        r << t->item(f, c)->text();
    return r;
}

// A server that accepts connections and never says a word.
class Mudo
{
public:
    // Once the constructor returns, puerto() can be written into a settings file: the socket is
    // already bound and listening. The thread starts last, when all the members it uses have been
    // initialised.
    Mudo()
    {
        m_escucha = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        // Loopback only, and sin_port stays 0 from the {} initialiser, so the system picks a free
        // port and no fixed number can clash with another process.
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(m_escucha, reinterpret_cast<sockaddr *>(&a), sizeof a);
        // In and out argument: getsockname needs the size of the buffer and fills the address with
        // the port that bind really got.
        socklen_t largo = sizeof a;
        ::getsockname(m_escucha, reinterpret_cast<sockaddr *>(&a), &largo);
        m_puerto = ntohs(a.sin_port);
        ::listen(m_escucha, 8);
        // Takes each connection and keeps it open without reading or writing, so a client connects
        // at once and then waits for a reply. The loop ends when accept fails, which calla()
        // brings about by shutting the listener down.
        m_hilo = std::thread([this] {
            for (;;) {
                const int s = ::accept(m_escucha, nullptr, nullptr);
                if (s < 0)
                    return;
                m_aceptados.push_back(s);
            }
        });
    }
    // A std::thread destroyed while still joinable ends the process, so the destructor also goes
    // through calla(), which joins it.
    ~Mudo() { calla(); }
    int puerto() const { return m_puerto; }
    // Stops listening and drops every connection: clients get an error.
    void calla()
    {
        // Makes a second call do nothing. The startup test calls it from a repeating timer, and
        // the destructor calls it once more.
        if (m_escucha < 0)
            return;
        ::shutdown(m_escucha, SHUT_RDWR);
        ::close(m_escucha);
        m_escucha = -1;
        // The join must come before the loop below: the thread appends to m_aceptados, and only
        // after it has ended can the list be walked without a lock.
        m_hilo.join();
        for (const int s : m_aceptados)
            ::close(s);
    }

private:
    // Listening descriptor; -1 means closed, and calla() relies on that to know it has already
    // run.
    int m_escucha = -1;
    int m_puerto = 0;
    std::thread m_hilo;
    // Owned descriptors: filled by the thread, closed by calla() after the join.
    std::vector<int> m_aceptados;
};

} // namespace

class TstURespaldos : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test runs this after every test function and data row, even when a failed check returned
    // early. A clock fixed by one test therefore never reaches the next, which matters most for
    // the one whose lambda refers to a local variable.
    void cleanup() { Reloj::fija({}); }

    void ventana_respaldaAhoraYLista()
    {
        BaseDePrueba base;
        llenaBase(base, 12);
        MensajesGuion guion;
        TFrmRespaldos v(modulosDePrueba());
        QCOMPARE(v.windowTitle(), QStringLiteral("Respaldos"));
        QCOMPARE(v.PnlTitulo->text(), QStringLiteral("Respaldos de la Base de Datos"));
        QCOMPARE(v.LblCarpeta->text(),
                 QStringLiteral("Carpeta de respaldos: ") + base.carpeta() + "Respaldos");
        QCOMPARE(v.sgRespaldos->rowCount(), 0);
        QVERIFY(!v.BtnRespaldar->autoDefault() && !v.BtnRestaurar->autoDefault());

        // The window has to be shown for the later check on ProgressBar to mean anything:
        // isVisible() is false for every child of a window that was never shown.
        v.show();
        v.BtnRespaldar->click();
        QCOMPARE(v.sgRespaldos->rowCount(), 1);
        const Respaldos::Respaldo r = v.respaldos().at(0);
        // mid(2) skips the first two columns. What remains is the verification time and the two
        // row counts, 12 and 12, matching the llenaBase call above.
        QCOMPARE(fila(v.sgRespaldos, 0).mid(2),
                 (QStringList{"Sí, " + r.verificado.toString("dd/MM/yyyy HH:mm:ss"), "12", "12"}));
        QCOMPARE(v.LblProceso->text(),
                 QStringLiteral("Respaldo hecho y verificado: %1 (12 filas de biológicos, 12 de "
                                "influenza).")
                     .arg(QFileInfo(r.ruta).fileName()));
        QVERIFY(!v.ProgressBar->isVisible());
        QCOMPARE(textosRecortados(&v), QStringList());
        guardaCaptura(&v, "respaldos");
        QCOMPARE(guion.verifica(), QString());
    }

    // The question names the database a backup of another installation was
    // made of; a backup without its record is refused.
    void ventana_respaldoAjenoOSinRegistro_data()
    {
        QTest::addColumn<QString>("caso");
        // Only the beginning of the expected message: the check uses startsWith, so the second row
        // can stop just before the backup's path, which changes on each run.
        QTest::addColumn<QString>("forma");
        QTest::newRow("de otra base") << "ajeno"
                                      << "pregunta||pregunta|Sí/No (No por omisión)|Este respaldo "
                                         "es de otra base de datos (\"/otra/Datos/VIRKO24.FDB\"), no "
                                         "de la de esta instalación.";
        QTest::newRow("sin registro") << "sinRegistro" << "informa||información|Aceptar|El respaldo \"";
    }
    void ventana_respaldoAjenoOSinRegistro()
    {
        QFETCH(QString, caso);
        QFETCH(QString, forma);
        BaseDePrueba base;
        llenaBase(base, 4);
        const QString respaldo =
            Respaldos::respalda(Respaldos::origenLocal(), Respaldos::ajustes()).respaldo.ruta;
        const QString registro = Respaldos::rutaVerificacion(respaldo);
        if (caso == "ajeno") {
            // Only the recorded database path changes; the backup file itself is untouched, so the
            // window can tell that it is foreign from the record alone.
            Respaldos::Verificacion v = *Respaldos::leeVerificacion(respaldo);
            v.base = "/otra/Datos/VIRKO24.FDB";
            Respaldos::escribeVerificacion(respaldo, v);
        } else {
            QVERIFY(QFile::remove(registro));
        }
        // Taken after the backup and before the click, to prove that neither a declined question
        // nor a refusal alters the data.
        const QStringList antes = ambas(base.db());
        MensajesGuion guion;
        TFrmRespaldos v(modulosDePrueba());
        // The answer is queued before the click because the question is asked while click() is
        // still running. The case without a record only informs, so it gets no answer.
        if (caso == "ajeno")
            guion.responde(MensajesGuion::Boton::No);
        v.BtnRestaurar->click();
        // value(0) gives an empty string if no message appeared, so the check fails with a
        // readable text instead of going out of range.
        QVERIFY2(guion.formas().value(0).startsWith(forma), qPrintable(guion.formas().join("\n")));
        if (caso != "ajeno")
            QVERIFY(guion.textos().value(0).contains("no tiene su registro de verificación"));
        QCOMPARE(ambas(base.db()), antes);
        QCOMPARE(guion.verifica(), QString());
    }

    void ventana_restauraTrasPreguntar()
    {
        BaseDePrueba base;
        llenaBase(base, 12);
        const QStringList respaldadas = ambas(base.db());
        // Fixes the time of the backup so that the question can be compared whole: this instant
        // must appear in it as 15/03/2024 08:30:05.
        Reloj::fija([] { return QDateTime(QDate(2024, 3, 15), QTime(8, 30, 5)); });
        Respaldos::respalda(Respaldos::origenLocal(), Respaldos::ajustes());
        Reloj::fija({});
        // One change in each direction after the backup: a deleted row that restoring brings back,
        // and an added row that it removes. The question must list them apart, with a count of 1
        // each.
        const QString borrada = Filas::idUnidad(cluesDe(2), "03", "2024");
        base.ejecuta("DELETE FROM TBL_BIOLOGICOS WHERE ID_UNIDAD = '" + borrada + "'");
        insertaFila(base, "TBL_INFLUENZA", "GRNUE000001", "01", "05", "2024");
        const QStringList cambiadas = ambas(base.db());

        MensajesGuion guion;
        TFrmRespaldos v(modulosDePrueba());
        QCOMPARE(v.sgRespaldos->currentRow(), 0);
        const QString pregunta =
            "¿Restaurar el respaldo del 15/03/2024 08:30:05?\n\nSe pierde lo que cambió en la base "
            "de datos desde entonces:\n- Biológicos, unidades-mes: vuelven las borradas después: "
            "1 (" +
            borrada +
            ").\n- Influenza, unidades-mes: se quitan las capturadas o importadas después: 1 "
            "(GRNUE000001-05-2024).\n\nLa base de datos actual se guardará en la carpeta Datos "
            "como VIRKO24-antes-de-restaurar-AAAAMMDD-HHMMSS.FDB.";
        guion.responde(MensajesGuion::Boton::No);
        v.BtnRestaurar->click();
        QCOMPARE(guion.formas(), QStringList{"pregunta||pregunta|Sí/No (No por omisión)|" + pregunta});
        QCOMPARE(v.LblProceso->text(), QStringLiteral("No se restauró nada."));
        QCOMPARE(ambas(base.db()), cambiadas);

        // Starts the record of messages afresh, so the second round counts from zero: the question
        // at index 0 and the result at index 1.
        guion.limpia();
        guion.responde(MensajesGuion::Boton::Si);
        v.BtnRestaurar->click();
        QCOMPARE(guion.textos().size(), 2);
        // Compared only up to the file name's fixed part, since the rest is a date and time taken
        // when the restore runs.
        QVERIFY2(guion.textos().at(1).startsWith(
                     "Se restauró el respaldo del 15/03/2024 08:30:05. La base de datos anterior "
                     "quedó en \"" +
                     base.carpeta() + "Datos/VIRKO24-antes-de-restaurar-"),
                 qPrintable(guion.textos().at(1)));
        // The application's connection is open again, on the restored file.
        QCOMPARE(ambas(base.db()), respaldadas);
        QCOMPARE(guion.verifica(), QString());
    }

    void ventana_respaldoDanadoOSinElegir()
    {
        BaseDePrueba base;
        llenaBase(base, 5);
        MensajesGuion guion;
        TFrmRespaldos v(modulosDePrueba());
        // No backup exists yet, so the list is empty and the click can only ask for a selection.
        v.BtnRestaurar->click();
        QCOMPARE(guion.ultimo(), QStringLiteral("Seleccione el respaldo que quiere restaurar."));

        const QString ruta =
            Respaldos::respalda(Respaldos::origenLocal(), Respaldos::ajustes()).respaldo.ruta;
        QFile f(ruta);
        QVERIFY(f.open(QIODevice::ReadWrite));
        // ReadWrite does not truncate, so the write replaces a few bytes in the middle and leaves
        // the rest of the backup and its record as they were.
        f.seek(f.size() / 2);
        f.write("dañado");
        f.close();
        // The backup was made after the window was built; running FormCreate again makes the list
        // show it.
        v.FormCreate();
        // The list still reports the recorded verification, because the damage is only noticed
        // when a restore is tried.
        QCOMPARE(v.sgRespaldos->item(0, 2)->text(),
                 QStringLiteral("Sí, ") +
                     v.respaldos().at(0).verificado.toString("dd/MM/yyyy HH:mm:ss"));
        const QStringList antes = ambas(base.db());
        v.BtnRestaurar->click();
        QVERIFY2(guion.ultimo().startsWith("El respaldo \"" + ruta + "\" está dañado: "),
                 qPrintable(guion.ultimo()));
        QCOMPARE(v.LblProceso->text(), QStringLiteral("No se restauró nada."));
        QCOMPARE(ambas(base.db()), antes);
        QCOMPARE(guion.verifica(), QString());
    }

    void principal_panelDelUltimoRespaldo()
    {
        BaseDePrueba base;
        QDateTime ahora(QDate(2024, 3, 15), QTime(7, 45));
        // Captured by reference, so assigning to ahora later moves the application's clock without
        // fixing it again.
        Reloj::fija([&ahora] { return ahora; });
        TFrmPrincipal v;
        v.FormActivate();
        QLabel *panel = v.panelEstado[1];
        QCOMPARE(panel->text(), QStringLiteral("Sin respaldo verificado"));
        QVERIFY(panel->styleSheet().contains("color"));

        // The first start of the day backs up in a thread of its own.
        QVERIFY(v.respaldoDiario()->inicia());
        QCOMPARE(panel->text(), QStringLiteral("Respaldando la base de datos…"));
        // Keeps processing events while it waits, up to 60 seconds, so the backup thread's end can
        // reach the window and update the panel.
        QTRY_VERIFY_WITH_TIMEOUT(!v.respaldoDiario()->enCurso(), 60000);
        QCOMPARE(panel->text(), QStringLiteral("Respaldo: 15/03/2024 07:45"));
        QVERIFY(panel->styleSheet().isEmpty());
        v.SpkMenu->setCurrentIndex(1);
        // This window is never shown, so isVisible() would be false; isVisibleTo asks whether the
        // widget would appear if the window did.
        QVERIFY(v.SPK_Respaldos->isVisibleTo(&v));
        guardaCaptura(&v, "principal-respaldos");
        QVERIFY(panel->toolTip().endsWith("Carpeta de respaldos: " + base.carpeta() + "Respaldos"));
        // The next start of the day does not back up again.
        QVERIFY(!v.respaldoDiario()->inicia());

        // Eight days without a verified backup: red.
        ahora = ahora.addDays(8);
        // The date shown stays the same. Moving from the 15th to the 23rd makes 8 days, past the
        // limit of 7, so only the colour and the tooltip change.
        v.FormActivate();
        QCOMPARE(panel->text(), QStringLiteral("Respaldo: 15/03/2024 07:45"));
        QVERIFY(panel->styleSheet().contains("color"));
        QVERIFY(
            panel->toolTip().startsWith("No hay un respaldo verificado de los últimos 7 días."));
    }

    void importar_respaldaAntesOPregunta()
    {
        BaseDePrueba base;
        llenaBase(base, 4);
        const QString csv = base.carpeta() + "carga.csv";
        {
            // The inner scope closes the file, which flushes it to disk before the import window
            // reads it.
            QFile f(csv);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(bloque(Tabla::influenza(), "GRNUE000009", "03", "2024", 1));
        }
        MensajesGuion guion;
        {
            TFrmImportar v(modulosDePrueba());
            guion.respondeArchivo(csv);
            v.BCButtonCargarDatos->click();
            v.BCButtonProcesar->click();
        }
        QCOMPARE(base.valor("SELECT COUNT(*) FROM TBL_INFLUENZA").toInt(), 5);
        const QList<Respaldos::Respaldo> hechos = Respaldos::lista(base.carpeta() + "Respaldos");
        QCOMPARE(hechos.size(), 1);
        // 4 rows in the backup against 5 in the table now: the copy was taken before the import
        // wrote its row.
        QCOMPARE(hechos[0].influenza, 4);

        // A backup that fails asks; "No" imports nothing.
        {
            // Sets the backup folder to the name of a file, so that the next backup fails and the
            // import has to ask.
            QFile ini(Rutas::configuracion());
            QVERIFY(ini.open(QIODevice::Append));
            ini.write("[RESPALDOS]\nCarpeta=virko.ini\n");
        }
        // Takes out the row imported above, returning to 4, so that a final count of 4 shows that
        // nothing was imported the second time.
        base.ejecuta("DELETE FROM TBL_INFLUENZA WHERE CLUES = 'GRNUE000009'");
        guion.limpia();
        {
            TFrmImportar v(modulosDePrueba());
            // Both answers are queued in the order they are needed: the file first, then the "No"
            // to importing without a backup.
            guion.respondeArchivo(csv);
            guion.responde(MensajesGuion::Boton::No);
            v.BCButtonCargarDatos->click();
            v.BCButtonProcesar->click();
        }
        QCOMPARE(guion.formas().size(), 2);
        QVERIFY2(guion.formas().at(1).startsWith(
                     "pregunta||pregunta|Sí/No|No se pudo respaldar la base de datos antes de "
                     "importar:\n\nLa carpeta de respaldos \""),
                 qPrintable(guion.formas().at(1)));
        QVERIFY(guion.textos().at(1).endsWith("\n\n¿Importar de todos modos, sin respaldo?"));
        QCOMPARE(base.valor("SELECT COUNT(*) FROM TBL_INFLUENZA").toInt(), 4);
        QCOMPARE(guion.verifica(), QString());
    }

    // The first attach waits on a server that never answers: a window says
    // so after a few seconds, and goes when the wait ends.
    void arranque_esperaQueNoTermina_ventanaQueDiceQueSeEspera()
    {
        Mudo servidor;
        QTemporaryDir dir;
        {
            QFile f(dir.filePath("virko.ini"));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(QStringLiteral("[TIPOCONEXION]\nServidor=127.0.0.1\nPuerto=%1\nRutaBD=virko\n")
                        .arg(servidor.puerto())
                        .toUtf8());
        }
        MensajesGuion guion;
        QString texto;
        bool visible = false;
        QTimer revision;
        revision.setInterval(100);
        // iniciaModulos does not return while the server is silent, so the window can only be
        // examined from this timer, which fires as events are processed during the wait.
        connect(&revision, &QTimer::timeout, [&] {
            for (QWidget *w : QApplication::topLevelWidgets())
                if (auto *e = qobject_cast<TFrmEspera *>(w); e && e->isVisible()) {
                    visible = true;
                    texto = e->LblEspera->text();
                    guardaCaptura(e, "espera");
                    // Dropping the connection makes the attach fail, and that is what ends the
                    // wait. Were the window never to appear, the test would not release it.
                    servidor.calla();
                }
        });
        revision.start();
        QElapsedTimer reloj;
        reloj.start();
        QVERIFY(!iniciaModulos(dir.path()));
        revision.stop();
        QVERIFY(visible);
        // The server is only silenced once the window has been seen, so at least 3000 ms in total
        // shows that the window did not come up at once.
        QVERIFY(reloj.elapsed() >= 3000);
        QVERIFY2(
            texto.startsWith(QStringLiteral("Esperando a que el servidor 127.0.0.1 (puerto %1) "
                                            "conteste para abrir la base de datos \"virko\".")
                                 .arg(servidor.puerto())),
            qPrintable(texto));
        // topLevelWidgets also lists hidden windows, so this requires the waiting window to be
        // destroyed, not merely hidden.
        for (QWidget *w : QApplication::topLevelWidgets())
            QVERIFY(!qobject_cast<TFrmEspera *>(w));
        QVERIFY(guion.ultimo().startsWith("Error en la conexión a la Base de Datos"));
    }
};

QTEST_MAIN(TstURespaldos)
#include "tst_urespaldos.moc"
