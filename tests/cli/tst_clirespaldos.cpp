// virko-cli respalda, restaura and revisa, and the backup that importa
// makes first, run as a user would: exit codes, what they print, the files
// they leave. And the lock folder a process of the application cleans when
// it starts.

#include "apoyoimporta.h"
#include "apoyorespaldos.h"
#include "servidorprueba.h"
#include "core/firebird/carpetabloqueos.h"
#include "core/respaldos/respaldos.h"
#include "core/respaldos/restauracion.h"
#include "core/respaldos/validacion.h"
#include "core/interchange/transferencia.h"
#include "apoyotransferencia.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

namespace
{

// The -1 stands for a process that did not end by itself; the expected codes are 0, 2 and 3, so a
// crash fails the comparison.
struct Corrida {
    int codigo = -1;
    QString salida;
    QString errores;
};

// Without an environment the console inherits that of the test. One that is given replaces it
// whole, so the caller has to start from the system's and add to it, as the test of the lock
// folder does.
Corrida corre(const QStringList &args, const QProcessEnvironment &ambiente = {})
{
    QProcess p;
    if (!ambiente.isEmpty())
        p.setProcessEnvironment(ambiente);
    p.start(QStringLiteral(VIRKO_DIR_BIN "/virko-cli"), args);
    if (!p.waitForFinished(120000))
        qWarning("virko-cli no terminó");
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
            QString::fromUtf8(p.readAllStandardOutput()),
            QString::fromUtf8(p.readAllStandardError())};
}

// It returns what follows "clave: " on the first line that starts so: for "Biologicos: 30 filas",
// "30 filas". The colon is part of the search, so "Respaldo" does not pick up "Respaldo previo: ".
// If no line has the key the result is a null string, which equals QString(); a test uses that to
// check that no backup was announced.
QString valorDe(const QString &salida, const QString &clave)
{
    for (const QString &l : salida.split(QLatin1Char('\n')))
        if (l.startsWith(clave + QStringLiteral(": ")))
            return l.mid(clave.size() + 2);
    return {};
}

} // namespace

// Each test builds its own database and closes it before it runs the console, because a restore
// refuses a database that another process has open; restaura_danadoOEnUso leaves it open on
// purpose to see that. The content is compared through ambas, taken before and after, and the file
// itself through huellaArchivo when not even a byte may change.
class TstCliRespaldos : public QObject
{
    Q_OBJECT
private slots:
    void respaldaYRestaura()
    {
        BaseDePrueba base;
        llenaBase(base, 30);
        // What both tables hold at the moment of the backup. The restore at the end must give
        // exactly this back.
        const QStringList respaldadas = ambas(base.db());
        const QString carpeta = base.carpeta();
        base.cierra();

        Corrida c = corre({"respalda", "--carpeta", carpeta});
        QCOMPARE(c.errores, QString());
        QCOMPARE(c.codigo, 0);
        // The path is taken from what the console printed, as a user would do, and goes to
        // restaura below.
        const QString respaldo = valorDe(c.salida, "Respaldo");
        QCOMPARE(QFileInfo(respaldo).absolutePath(), carpeta + "Respaldos");
        QCOMPARE(valorDe(c.salida, "Biologicos"), QStringLiteral("30 filas"));
        QCOMPARE(valorDe(c.salida, "Influenza"), QStringLiteral("30 filas"));
        QCOMPARE(valorDe(c.salida, "Bytes").toLongLong(), QFileInfo(respaldo).size());

        base.abre();
        // The row is deleted from one table alone, so the report has to tell them apart: one
        // unit-month would come back in Biologicos and none in Influenza.
        const QString borrada = Filas::idUnidad(cluesDe(3), "04", "2024");
        base.ejecuta("DELETE FROM TBL_BIOLOGICOS WHERE ID_UNIDAD = '" + borrada + "'");
        const QStringList cambiadas = ambas(base.db());
        base.cierra();

        c = corre({"restaura", respaldo, "--simulacro", "--carpeta", carpeta});
        QCOMPARE(c.errores, QString());
        QCOMPARE(c.codigo, 0);
        // The whole output is compared, to the last line. The time of the verification can't be
        // known here, so it is taken from the output itself and just its place is checked.
        QCOMPARE(c.salida, "Respaldo: " + respaldo +
                               "\nVerificado: " + valorDe(c.salida, "Verificado") +
                               "\nBiologicos: 30 filas en el respaldo; unidades-mes que volverían: "
                               "1, que se perderían: 0, que cambiarían: 0\n  vuelven: " +
                               borrada +
                               "\nInfluenza: 30 filas en el respaldo; unidades-mes que volverían: "
                               "0, que se perderían: 0, que cambiarían: 0\nSimulacro: la base de "
                               "datos no se modificó.\n");
        // After the simulation the row must still be missing: the rows are those of the deletion,
        // not those of the backup.
        base.abre();
        QCOMPARE(ambas(base.db()), cambiadas);
        base.cierra();

        c = corre({"restaura", respaldo, "--carpeta", carpeta});
        QCOMPARE(c.errores, QString());
        QCOMPARE(c.codigo, 0);
        QCOMPARE(valorDe(c.salida, "Restaurada"), carpeta + "Datos/VIRKO24.FDB");
        // A restore does not throw away the database it replaces: it says where it left it, and
        // the file must be there.
        QVERIFY(QFileInfo::exists(valorDe(c.salida, "La base de datos anterior quedó en")));
        base.abre();
        QCOMPARE(ambas(base.db()), respaldadas);
        base.cierra();

        c = corre({"revisa", "--carpeta", carpeta});
        QCOMPARE(c.errores, QString());
        QCOMPARE(c.codigo, 0);
        QCOMPARE(c.salida, "La base de datos " + carpeta +
                               "Datos/VIRKO24.FDB está bien: la validación completa de Firebird "
                               "no encontró errores.\n");
    }

    void rechazos_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("ini");
        QTest::addColumn<int>("codigo");
        QTest::addColumn<QString>("inicio");
        QTest::newRow("restaura sin archivo")
            << QStringList{"restaura"} << "" << 2 << "Falta el respaldo que se restaura.";
        QTest::newRow("restaura un archivo que no existe")
            << QStringList{"restaura", "/no/existe.fbk"} << "" << 2
            << "No existe el respaldo \"/no/existe.fbk\".";
        QTest::newRow("respalda en red")
            << QStringList{"respalda"} << "[TIPOCONEXION]\nServidor=127.0.0.1\n"
            << 2 << "Esta instalación trabaja con un servidor en red";
        // The file x.fbk does not exist either, but the message is the one about the network: that
        // is checked before the backup is looked for.
        QTest::newRow("restaura en red")
            << QStringList{"restaura", "x.fbk"} << "[TIPOCONEXION]\nServidor=127.0.0.1\n"
            << 2 << "Esta instalación trabaja con un servidor en red";
        // virko.ini is a file, so no folder can be used under that name. This gets 3, as a failure
        // of the work, while the lines that are wrong in themselves get 2.
        QTest::newRow("carpeta que es un archivo")
            << QStringList{"respalda", "--destino", "virko.ini"} << "" << 3
            << "La carpeta de respaldos \"";
        QTest::newRow("respalda con otra opción")
            << QStringList{"respalda", "--simulacro"} << "" << 2
            << "El trabajo respalda no acepta la opción "
               "--simulacro.";
    }
    void rechazos()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, ini);
        QFETCH(int, codigo);
        QFETCH(QString, inicio);
        BaseDePrueba base(QStringLiteral("; nada\n"));
        const QString carpeta = base.carpeta();
        base.cierra();
        // The row's section is appended, after whatever the file already has.
        QFile archivo(Rutas::configuracion());
        QVERIFY(archivo.open(QIODevice::Append));
        archivo.write(ini.toUtf8());
        archivo.close();
        // The working folder and --carpeta are the same, so the relative name "virko.ini" leads to
        // that file whichever of them it is taken from.
        QDir::setCurrent(carpeta);
        const Corrida c = corre(args + QStringList{"--carpeta", carpeta});
        QCOMPARE(c.codigo, codigo);
        QVERIFY2(c.errores.startsWith(inicio), qPrintable(c.errores));
        QCOMPARE(c.salida, QString());
        // A refused job must leave no trace, not even an empty folder for the backups.
        QVERIFY(!QFileInfo::exists(carpeta + "Respaldos"));
    }

    void restaura_danadoOEnUso()
    {
        BaseDePrueba base;
        llenaBase(base, 5);
        const QString carpeta = base.carpeta();
        // The backup is made from inside this process, with the database open. The restore that
        // follows finds it in use for that reason.
        const QString respaldo =
            Respaldos::respalda(Respaldos::origenLocal(), Respaldos::ajustes()).respaldo.ruta;

        // While this process has the database open.
        Corrida c = corre({"restaura", respaldo, "--carpeta", carpeta});
        QCOMPARE(c.codigo, 3);
        QCOMPARE(c.errores,
                 QStringLiteral("La base de datos \"%1\" está en uso por otro programa o "
                                "por otra copia de VIRKO. Ciérrelo y vuelva a "
                                "intentarlo.\n")
                     .arg(Rutas::baseDatos()));
        base.cierra();

        // Cut in half, the backup no longer matches its record. The record is a separate file and
        // stays whole, which is why the message can still give the date of the verification, read
        // below with leeVerificacion.
        QVERIFY(QFile::resize(respaldo, QFileInfo(respaldo).size() / 2));
        c = corre({"restaura", respaldo, "--carpeta", carpeta});
        QCOMPARE(c.codigo, 2);
        QCOMPARE(c.errores, QStringLiteral("El respaldo \"%1\" está dañado: su contenido cambió "
                                           "desde que se verificó el %2. No se restaura; la base "
                                           "de datos no se modificó.\n")
                                .arg(respaldo, Respaldos::leeVerificacion(respaldo)->fecha.toString(
                                                   "dd/MM/yyyy HH:mm")));
        QCOMPARE(c.salida, QString());
    }

    // Backups that would fool a restore or the rotation.
    void respaldosEnganosos_data()
    {
        QTest::addColumn<QString>("engano");
        QTest::addColumn<int>("codigo");     // of virko-cli restaura (respalda for the folder)
        QTest::addColumn<QString>("mensaje"); // in its error output, or its output
        QTest::newRow("sin registro") << "sinRegistro" << 2
                                      << "no tiene su registro de verificación";
        // A record whose summary can't be read counts as no record at all, with the same message
        // as when the file is missing.
        QTest::newRow("Sha256 basura") << "shaBasura" << 2 << "no tiene su registro de verificación";
        QTest::newRow("conteo cambiado dentro") << "cambiado" << 2 << "su contenido cambió";
        // A backup from another database is not refused: the code is 0 and the simulation gives
        // notice of where it came from.
        QTest::newRow("de otra base de datos")
            << "otraBase" << 0 << "El respaldo es de otra base de datos: /otra/Datos/VIRKO24.FDB";
        QTest::newRow("disco desconectado")
            << "desconectado" << 3
            << "El disco o la carpeta de respaldos no está: conéctelo o cambie RESPALDOS/Carpeta";
    }
    void respaldosEnganosos()
    {
        QFETCH(QString, engano);
        QFETCH(int, codigo);
        QFETCH(QString, mensaje);
        BaseDePrueba base;
        llenaBase(base, 5);
        const QString carpeta = base.carpeta();
        base.cierra();
        // With the database readable by its owner alone, the comparison of permissions further
        // down has something to show: files made with the usual defaults would normally be open to
        // others too.
        QVERIFY(QFile::setPermissions(Rutas::baseDatos(), QFile::ReadOwner | QFile::WriteOwner));
        // This case ends early, as there is no backup to tamper with. The folder configured is on
        // a path whose first part does not exist, and the console must say so and not create it,
        // or a disconnected disk would go unnoticed.
        if (engano == "desconectado") {
            QFile ini(Rutas::configuracion());
            QVERIFY(ini.open(QIODevice::Append));
            ini.write("\n[RESPALDOS]\nCarpeta=/virko-sin-disco-29/respaldos\n");
            ini.close();
            const Corrida c = corre({"respalda", "--carpeta", carpeta});
            QCOMPARE(c.codigo, codigo);
            QVERIFY2(c.errores.startsWith(mensaje), qPrintable(c.errores));
            QVERIFY(!QFileInfo::exists("/virko-sin-disco-29"));
            return;
        }
        Corrida c = corre({"respalda", "--carpeta", carpeta});
        QCOMPARE(c.codigo, 0);
        const QString respaldo = valorDe(c.salida, "Respaldo");
        // Every file the backup wrote has the database's permissions.
        for (const QFileInfo &f :
             QDir(carpeta + "Respaldos").entryInfoList(QDir::Files | QDir::Hidden))
            QVERIFY2(f.permissions() == QFile::permissions(Rutas::baseDatos()),
                     qPrintable(f.fileName()));
        const QString registro = Respaldos::rutaVerificacion(respaldo);
        QFile r(registro);
        QVERIFY(r.open(QIODevice::ReadOnly));
        QByteArray texto = r.readAll();
        r.close();
        if (engano == "sinRegistro") {
            QVERIFY(QFile::remove(registro));
        } else if (engano == "shaBasura") {
            // The value is replaced from "Sha256=" up to the end of its line, and the rest of the
            // record stays as it was: a record that is whole but for its summary.
            const qsizetype i = texto.indexOf("Sha256=");
            texto = texto.left(i) + "Sha256=zz-no-es-un-resumen" + texto.mid(texto.indexOf('\n', i));
            QVERIFY(r.open(QIODevice::WriteOnly));
            r.write(texto);
            r.close();
        } else if (engano == "cambiado") {
            // A byte is overwritten in the middle and the length stays the same, so a comparison
            // of sizes would see nothing; the content has to be summed again.
            QFile f(respaldo);
            QVERIFY(f.open(QIODevice::ReadWrite));
            f.seek(f.size() / 2);
            f.write("\x07");
        } else if (engano == "otraBase") {
            texto.replace(QByteArray("Base=" + Rutas::baseDatos().toUtf8()),
                          QByteArray("Base=/otra/Datos/VIRKO24.FDB"));
            // A replacement that finds nothing gives no error, and the test would then go on with
            // an untouched record.
            QVERIFY(texto.contains("Base=/otra/"));
            QVERIFY(r.open(QIODevice::WriteOnly));
            r.write(texto);
            r.close();
        }
        const QByteArray antes = huellaArchivo(Rutas::baseDatos());
        c = corre({"restaura", respaldo, "--simulacro", "--carpeta", carpeta});
        QCOMPARE(c.codigo, codigo);
        const QString dicho = c.salida + c.errores;
        QVERIFY2(dicho.contains(mensaje), qPrintable(dicho));
        // The row with code 0 goes further and compares the backup with the database, so its file
        // is not required to stay identical.
        if (codigo != 0) // a refusal does not even open the database
            QCOMPARE(huellaArchivo(Rutas::baseDatos()), antes);
        if (engano == "cambiado") {
            // Marked in its record and list: no longer today's verified backup.
            const QList<Respaldos::Respaldo> l = Respaldos::lista(carpeta + "Respaldos");
            // The restaura above was a simulation and was refused, yet it left the backup marked
            // as damaged. ultimoVerificado then finds none, so this one can't be taken as the good
            // copy of the day.
            QCOMPARE(l.size(), 1);
            QCOMPARE(l.first().estado, Respaldos::Respaldo::Estado::Danado);
            QVERIFY(!Respaldos::ultimoVerificado(carpeta + "Respaldos"));
        }
        // This leaves the two rows with an unusable record, where the backup itself is intact.
        // With --sin-verificar it is restored, and the output must state that nothing was
        // verified.
        if (codigo == 2 && engano != "cambiado") {
            // The one way to restore it, and it says so.
            c = corre({"restaura", respaldo, "--sin-verificar", "--carpeta", carpeta});
            QCOMPARE(c.codigo, 0);
            QVERIFY2(c.salida.contains("Sin verificar (--sin-verificar)"), qPrintable(c.salida));
        }
    }

    // The report of a validation: warnings (a killed process's leftovers)
    // are no damage; errors are.
    void revisa_avisosYErrores_data()
    {
        QTest::addColumn<QStringList>("informe");
        QTest::addColumn<int>("estado");
        QTest::addColumn<int>("errores");
        QTest::addColumn<int>("avisos");
        QTest::newRow("limpia") << QStringList{} << int(Validacion::Estado::Limpia) << 0 << 0;
        // Firebird may give its summary in a single line separated by tabs. The counts of the same
        // kind are added up: 18 + 24 = 42 warnings.
        QTest::newRow("solo avisos, en una línea")
            << QStringList{"Summary of validation errors \tNumber of index page warnings\t: 18 "
                           "\tNumber of database page warnings\t: 24"}
            << int(Validacion::Estado::Avisos) << 0 << 42;
        QTest::newRow("solo avisos, en líneas")
            << QStringList{"Summary of validation errors", "-\tNumber of pointer page warnings\t: 5"}
            << int(Validacion::Estado::Avisos) << 0 << 5;
        // One error is enough for the state to be Errores, however many warnings come with it; the
        // two sums are kept apart.
        QTest::newRow("errores y avisos")
            << QStringList{"Summary of validation errors \tNumber of pointer page errors\t: 238 "
                           "\tNumber of database page warnings\t: 387"}
            << int(Validacion::Estado::Errores) << 238 << 387;
        // A line that is not a count is taken as an error although both sums stay at 0. Whoever
        // uses the result must look at the state and not infer it from the sums.
        QTest::newRow("una línea que no es un conteo")
            << QStringList{"Page 2047 wrong type (expected pointer encountered index B-tree)"}
            << int(Validacion::Estado::Errores) << 0 << 0;
    }
    void revisa_avisosYErrores()
    {
        QFETCH(QStringList, informe);
        QFETCH(int, estado);
        QFETCH(int, errores);
        QFETCH(int, avisos);
        qint64 e = 0, a = 0;
        // The two totals come back through the pointers and the state as the result.
        QCOMPARE(int(Validacion::clasifica(informe, &e, &a)), estado);
        QCOMPARE(int(e), errores);
        QCOMPARE(int(a), avisos);
    }

    void revisa_sinCambiarElArchivo()
    {
        BaseDePrueba base;
        llenaBase(base, 30);
        const QString carpeta = base.carpeta();
        base.cierra();
        // The fingerprint is taken with the database closed, so that nothing but revisa can change
        // the file between the two.
        const QByteArray antes = huellaArchivo(Rutas::baseDatos());
        const Corrida c = corre({"revisa", "--carpeta", carpeta});
        QCOMPARE(c.codigo, 0);
        QVERIFY2(c.salida.contains("está bien: la validación completa de Firebird no encontró "
                                   "errores"),
                 qPrintable(c.salida));
        QCOMPARE(huellaArchivo(Rutas::baseDatos()), antes);
        // The data folder must hold the database and nothing else, hidden files included: no
        // copies or other leftovers of the validation.
        QVERIFY(QDir(Rutas::datos()).entryList(QDir::Files | QDir::Hidden) ==
                QStringList{"VIRKO24.FDB"});
    }

    void revisa_baseDanada_data()
    {
        QTest::addColumn<QString>("dano");
        QTest::addColumn<QString>("inicio");
        QTest::newRow("cortada") << "corta"
                                 << "No se pudo leer la base de datos completa (el archivo está "
                                    "incompleto o dañado): ";
        // The damage may be reported in more than one way, so no beginning is fixed. Any text
        // starts with the empty one, and it is the last check of the test that decides.
        QTest::newRow("páginas en ceros") << "ceros"
                                          << "";
        QTest::newRow("no es una base") << "basura"
                                        << "El archivo no es una base de datos de "
                                           "Firebird o está dañado: ";
    }
    void revisa_baseDanada()
    {
        QFETCH(QString, dano);
        QFETCH(QString, inicio);
        BaseDePrueba base;
        llenaBase(base, 150);
        const QString carpeta = base.carpeta();
        base.cierra();
        const QString fdb = Rutas::baseDatos();
        if (dano == "corta") {
            // The file loses its last quarter, so pages that the database refers to are no longer
            // there.
            QVERIFY(QFile::resize(fdb, QFileInfo(fdb).size() * 3 / 4));
        } else if (dano == "basura") {
            QFile f(fdb);
            QVERIFY(f.open(QIODevice::WriteOnly));
            // Opened for writing only, the file is emptied first, so what remains is 64 KiB of the
            // same letter and nothing of the database.
            f.write(QByteArray(64 * 1024, 'z'));
        } else {
            QFile f(fdb);
            QVERIFY(f.open(QIODevice::ReadWrite));
            // It damages every third block of 8192 bytes, from number 40 on. Block 40 starts at
            // 327680 and the zeros go from 329680 to 332680, before its end at 335872. The start
            // of each block stays as it was and the file keeps its length, so the damage is inside
            // and not visible from the size.
            for (qint64 pagina = 40; pagina * 8192 < f.size(); pagina += 3) {
                f.seek(pagina * 8192 + 2000);
                f.write(QByteArray(3000, '\0'));
            }
        }
        const Corrida c = corre({"revisa", "--carpeta", carpeta});
        QCOMPARE(c.codigo, 3);
        QVERIFY2(c.errores.startsWith(inicio), qPrintable(c.errores));
        // Spanish first, Firebird's words after.
        QVERIFY2(c.errores.startsWith("No se pudo leer") || c.errores.startsWith("Firebird ") ||
                     c.errores.startsWith("El archivo no es") ||
                     c.errores.startsWith("La validación de Firebird encontró errores: "),
                 qPrintable(c.errores));
    }

    // On the server PC: scripts/servidor respalda backs up through the
    // running server, while it serves the database.
    void servidor_respaldaMientrasSirve()
    {
        BaseDePrueba base;
        llenaBase(base, 20);
        const QStringList respaldadas = ambas(base.db());
        const QString carpeta = base.carpeta();
        base.cierra();
        // respalda is given just the folder; the link puts virko-cli in it without a copy.
        QVERIFY(QFile::link(VIRKO_DIR_BIN "/virko-cli", carpeta + "virko-cli"));
        QString respaldo;
        {
            // The server lives in this block alone. It has to be gone before the database is
            // opened directly again below.
            ServidorPrueba servidor(Rutas::baseDatos());
            QString salida;
            QCOMPARE(servidor.respalda(carpeta, &salida), 0);
            respaldo = valorDe(salida, "Respaldo");
            QCOMPARE(QFileInfo(respaldo).absolutePath(), carpeta + "Respaldos");
            QCOMPARE(valorDe(salida, "Biologicos"), QStringLiteral("20 filas"));
        }
        // What it holds restores here, embedded.
        base.abre();
        // Emptying a whole table makes sure that the final comparison depends on the restore.
        base.ejecuta("DELETE FROM TBL_BIOLOGICOS");
        base.cierra();
        // The restore is done here with the class and not through the console. The database is
        // closed before aplica, which replaces its file, and opened again to compare.
        Respaldos::Restauracion r(respaldo);
        QVERIFY(r.verificado());
        r.aplica(Rutas::baseDatos());
        base.abre();
        QCOMPARE(ambas(base.db()), respaldadas);
    }

    // A file that will not be written costs no backup: it is read and
    // checked first.
    void sinRespaldoSiNoSeEscribe_data()
    {
        QTest::addColumn<QString>("trabajo");
        QTest::addColumn<QByteArray>("contenido"); // "" : no file
        QTest::addColumn<int>("codigo");
        // An empty content means that the file is not written at all, hence the 3 of a file that
        // can't be read; the next two exist but are not acceptable as they are, and get 2.
        QTest::newRow("importa: no existe") << "importa" << QByteArray() << 3;
        QTest::newRow("importa: no es de vacunación") << "importa" << QByteArray("CLUES,CLAVE,VALOR,MES,AÑO\r\n") << 2;
        // The first 200 bytes of a good block: the file is of the right kind but ends before its
        // unit is complete.
        QTest::newRow("importa: le faltan líneas")
            << "importa" << bloque(Tabla::influenza(), "GRNUE000009", "03", "2024", 1).left(200) << 2;
        // The file is good and the run succeeds, but as a simulation writes nothing, it needs no
        // backup either.
        QTest::newRow("importa: simulacro") << "simulacro"
                                            << bloque(Tabla::influenza(), "GRNUE000009", "03", "2024", 1)
                                            << 0;
        QTest::newRow("incorpora: una fila de otro mes") << "incorpora" << QByteArray() << 3;
    }
    void sinRespaldoSiNoSeEscribe()
    {
        QFETCH(QString, trabajo);
        QFETCH(QByteArray, contenido);
        QFETCH(int, codigo);
        BaseDePrueba base;
        llenaBase(base, 3);
        const QString carpeta = base.carpeta();
        QString archivo = carpeta + "carga.csv";
        if (trabajo == "incorpora") {
            // The transfer file is taken from the database, so it must be made before the database
            // is closed.
            archivo = Transferencia::envia(base.db(), {"01", "01", "2024", "ENE2024"}).ruta;
            base.cierra();
            // One unit-month of the file is moved to month 13 while the others keep theirs.
            // incorpora has to notice it on reading, before it makes the backup.
            alteraArchivo(archivo, {"UPDATE TBL_BIOLOGICOSTMP SET MES = '13' WHERE ID_UNIDAD = "
                                    "(SELECT MIN(ID_UNIDAD) FROM TBL_BIOLOGICOSTMP)"});
        } else {
            base.cierra();
            if (!contenido.isEmpty()) {
                QFile f(archivo);
                QVERIFY(f.open(QIODevice::WriteOnly));
                f.write(contenido);
            }
        }
        // "simulacro" is a name of this table and not a job of the console: it becomes importa
        // with --simulacro added below.
        QStringList args{trabajo == "simulacro" ? "importa" : trabajo, archivo, "--carpeta", carpeta};
        if (trabajo == "simulacro")
            args << "--simulacro";
        const Corrida c = corre(args);
        QCOMPARE(c.codigo, codigo);
        // The folder is created with the first backup, so its absence shows that none was begun.
        QVERIFY2(!QFileInfo::exists(carpeta + "Respaldos"), qPrintable(c.errores));
    }

    void importa_respaldaAntes()
    {
        BaseDePrueba base;
        llenaBase(base, 3);
        const QString carpeta = base.carpeta();
        base.cierra();
        const QString csv = carpeta + "carga.csv";
        {
            QFile f(csv);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(bloque(Tabla::influenza(), "GRNUE000009", "03", "2024", 1));
        }
        Corrida c = corre({"importa", csv, "--carpeta", carpeta});
        QCOMPARE(c.codigo, 0);
        const QString respaldo = valorDe(c.salida, "Respaldo previo");
        // The line about the backup is the last one of the output.
        QVERIFY2(c.salida.endsWith("Respaldo previo: " + respaldo + "\n"), qPrintable(c.salida));
        // The backup holds the 3 rows that llenaBase put there, without the one being imported: it
        // was made before the writing.
        QCOMPARE(Respaldos::leeVerificacion(respaldo)->influenza.filas, 3);

        // With --sin-respaldo the import goes ahead, the output has no line about a backup, and
        // the folder still has the single one from before.
        c = corre({"importa", csv, "--sin-respaldo", "--carpeta", carpeta});
        QCOMPARE(c.codigo, 0);
        QCOMPARE(valorDe(c.salida, "Respaldo previo"), QString());
        QCOMPARE(Respaldos::lista(carpeta + "Respaldos").size(), 1);

        // A backup that can't be made stops the import.
        {
            QFile ini(carpeta + "virko.ini");
            QVERIFY(ini.open(QIODevice::Append));
            // The folder for the backups is given as virko.ini, which is a file, so the backup
            // must fail.
            ini.write("[RESPALDOS]\nCarpeta=virko.ini\n");
        }
        base.abre();
        // The table is emptied so that the count at the end is conclusive: a single row in it
        // could come from nowhere but the import that had to stop.
        base.ejecuta("DELETE FROM TBL_INFLUENZA");
        base.cierra();
        c = corre({"importa", csv, "--carpeta", carpeta});
        QCOMPARE(c.codigo, 3);
        QVERIFY2(c.errores.startsWith("No se pudo respaldar la base de datos antes de importar; no "
                                      "se importó nada.\nLa carpeta de respaldos"),
                 qPrintable(c.errores));
        base.abre();
        QCOMPARE(base.valor("SELECT COUNT(*) FROM TBL_INFLUENZA").toInt(), 0);
    }

    // A process of the application clears what dead processes left in the
    // lock folder, and nothing while a live process uses it.
    void carpetaDeBloqueos_limpiaSoloLoDeProcesosMuertos()
    {
        BaseDePrueba base;
        const QString carpeta = base.carpeta();
        base.cierra();
        // A lock folder of its own, passed in FIREBIRD_LOCK, keeps the test away from the one that
        // other Firebird programs on the machine may be using.
        QTemporaryDir bloqueos;
        const QString dir = bloqueos.path();
        QProcessEnvironment ambiente = QProcessEnvironment::systemEnvironment();
        ambiente.insert("FIREBIRD_LOCK", dir);
        // Names such as the engine leaves in its lock folder. The files are empty and nobody holds
        // them, unless the test locks one.
        const QStringList restos = {"fb_lock_00fe000000000000dead", "fb12_monitor_00fe0000dead",
                                    "fb_trace_AbC123", "fb_user_mapping"};
        const auto siembra = [&] {
            for (const QString &n : restos)
                QVERIFY(QFile(dir + "/" + n).open(QIODevice::WriteOnly));
        };
        // It looks just at the files that CarpetaBloqueos takes as the engine's, so anything else
        // in the folder does not enter the comparison.
        const auto quedan = [&] {
            QStringList r;
            for (const QString &n : QDir(dir).entryList(QDir::Files))
                if (CarpetaBloqueos::delMotor(n))
                    r << n;
            return r;
        };
        // Any job would do: what matters is that a process of the application starts and goes
        // through the cleaning.
        const QStringList avance = {"avance", "--jurisdiccion", "TIERRA CALIENTE", "--mes", "MARZO",
                                    "--anio", "2024",           "--carpeta",       carpeta};

        // A live process of the application (its shared lock on the marker).
        siembra();
        QProcess vivo;
        // With -o the command does not inherit the lock: flock alone holds it. Killing flock thus
        // frees it at once; otherwise the sleep left behind would keep it for up to 30 seconds and
        // spoil the next part.
        vivo.start("flock", {"-o", "-s", dir + "/" + CarpetaBloqueos::marca(), "sleep", "30"});
        QVERIFY(vivo.waitForStarted());
        // waitForStarted says that flock is running, not that it has the lock yet.
        QTest::qWait(300);
        QCOMPARE(corre(avance, ambiente).codigo, 0);
        for (const QString &n : restos)
            QVERIFY2(quedan().contains(n), qPrintable(n));
        // The marker is free from here on, so in the next part just the lock on the first leftover
        // can hold back the cleaning.
        vivo.kill();
        vivo.waitForFinished();

        // A live engine of another program holding one of them.
        QProcess motor;
        // One file is locked, yet all four must remain: a single one in use means that an engine
        // is alive, and the rest may be its own.
        motor.start("flock", {"-o", "-s", dir + "/" + restos[0], "sleep", "30"});
        QVERIFY(motor.waitForStarted());
        QTest::qWait(300);
        QCOMPARE(corre(avance, ambiente).codigo, 0);
        for (const QString &n : restos)
            QVERIFY2(quedan().contains(n), qPrintable(n));
        motor.kill();
        motor.waitForFinished();

        // Nobody: they go, and the process leaves none of its own behind.
        QCOMPARE(corre(avance, ambiente).codigo, 0);
        // The four planted files must be gone, and fb_init is the one name allowed to remain. The
        // names are joined so that a failure shows which others stayed.
        QCOMPARE(quedan().join(' '), QStringLiteral("fb_init"));
    }
};

QTEST_GUILESS_MAIN(TstCliRespaldos)
#include "tst_clirespaldos.moc"
