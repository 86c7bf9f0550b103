// Transfer files without a window: a month sent by one installation and
// incorporated by another arrives whole (every count, MODIFICADO and FECMOD
// to the tenth of a millisecond); the file is only ever seen whole; a file
// of the older layout keeps the receiving rows' extra counts.

#include "apoyotransferencia.h"
#include "basedeprueba.h"
#include "disenotransferencia.h"
#include "core/interchange/incorpora.h"
#include "core/interchange/transferencia.h"
#include "core/platform/configuracion.h"
#include "core/reports/avance.h"
#include "core/reports/sinba.h"

#include <QCryptographicHash>
#include <QDir>
#include <QProcess>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

namespace
{

using Transferencia::Envio;

// The values are jurisdiction, month key, year and label, in that order. The label becomes part of
// the file name, so a default send gives Biologico-DS01-MAR2024.FDB.
Envio marzo(const QString &js = QStringLiteral("01"))
{
    return {js, QStringLiteral("03"), QStringLiteral("2024"), QStringLiteral("MAR2024")};
}

// Rows of jurisdiction 01, March 2024 (three routine, two influenza), and
// rows that the send must leave out.
void cargaMes(const BaseDePrueba &base)
{
    // A QSqlDatabase copy shares the connection of the original, so these inserts go to the
    // database of `base`.
    const QSqlDatabase db = base.db();
    const QString mar = QStringLiteral("03"), anio = QStringLiteral("2024");
    insertaCompleta(db, Tabla::biologicos(), "GRSSA000110", "01", mar, anio, 1, "A");
    // The last tenth of a millisecond of the month. Firebird keeps four decimals of a second,
    // while a value passed through whole milliseconds would end in .999 and no longer match.
    insertaCompleta(db, Tabla::biologicos(), "GRSSA000120", "01", mar, anio, 2, "S",
                    "2024-03-31 23:59:59.9999");
    // The smallest fraction that can be stored, on the first day of the year; cut to milliseconds
    // it would become .000.
    insertaCompleta(db, Tabla::biologicos(), "GRSSA000140", "01", mar, anio, 3, "I",
                    "2024-01-01 00:00:00.0001");
    insertaCompleta(db, Tabla::influenza(), "GRSSA000110", "01", mar, anio, 4, "N");
    insertaCompleta(db, Tabla::influenza(), "GRSSA000120", "01", mar, anio, 5, "S");
    // Another jurisdiction, another month, another year, a month "3".
    insertaCompleta(db, Tabla::biologicos(), "GRSSA000220", "02", mar, anio, 6);
    // The CLUES also has a March row, so only the month can keep this row out of the send.
    insertaCompleta(db, Tabla::biologicos(), "GRSSA000110", "01", "04", anio, 7);
    insertaCompleta(db, Tabla::biologicos(), "GRSSA000130", "01", mar, "2023", 8);
    insertaCompleta(db, Tabla::influenza(), "GRSSA000190", "01", "3", anio, 9);
}

// Picks the rows that a send of marzo() must carry. The cargaMes rows of another jurisdiction,
// month or year fall outside it, so a snapshot taken with it can be compared with what a receiver
// holds.
const QString kDelMes = QStringLiteral("WHERE JS = '01' AND MES = '03' AND ANNIO = '2024'");

// SHA-256 of the whole file, used to tell whether a send touched it. A file that can't be opened
// gives an empty array, which no real 32-byte digest equals.
QByteArray huella(const QString &ruta)
{
    QFile f(ruta);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

// Files of the folder, hidden ones (temporaries) included.
QStringList archivosDe(const QString &carpeta)
{
    // Sorted by name so that the result can be compared with a fixed list. Without QDir::Hidden a
    // leftover temporary with a leading dot would go unnoticed.
    return QDir(carpeta).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

} // namespace

// Sends months from one test database and incorporates the files in the same or another one, then
// compares rows, counts, progress steps and messages. Several tests alter a good file by SQL
// first, to see what the receiving side refuses.
class TstTransferencia : public QObject
{
    Q_OBJECT
private slots:
    void nombres()
    {
        // The label is the first three letters of the month's name followed by the year: MARZO and
        // 2024 give MAR2024.
        QCOMPARE(Transferencia::etiquetaMes("MARZO", "2024"), QStringLiteral("MAR2024"));
        QCOMPARE(Transferencia::etiquetaMes("SEPTIEMBRE", "2024"), QStringLiteral("SEP2024"));
        QCOMPARE(Transferencia::etiquetaMes("DICIEMBRE", "2024"), QStringLiteral("DIC2024"));
        // The month must come in capitals as the catalogue writes it; other spellings are not
        // adapted and give an empty label.
        QCOMPARE(Transferencia::etiquetaMes("Marzo", "2024"), QString());
        QCOMPARE(Transferencia::nombreArchivo("05", "MAR2024"),
                 QStringLiteral("Biologico-DS05-MAR2024.FDB"));
        // Both sides of the length limit: 39 characters are too few and 40 are enough. The path
        // need not exist for this check.
        QVERIFY(!Incorpora::rutaAceptable(QString(39, 'a')));
        QVERIFY(Incorpora::rutaAceptable(QString(40, 'a')));
    }

    // Sent by one installation, incorporated by a fresh one: the same rows,
    // column by column.
    void enviaEIncorpora_filasIdenticas()
    {
        QTemporaryDir fuera;
        // The copy lives outside the sender's scope, because `origen` is destroyed before the file
        // is incorporated.
        const QString copia = fuera.filePath("Biologico-DS01-MAR2024.FDB");
        QStringList bio, inf;
        {
            BaseDePrueba origen;
            cargaMes(origen);
            QVERIFY(!QFileInfo::exists(Rutas::envios())); // made by the send
            QList<Transferencia::Paso> pasos;
            const Transferencia::Resultado r =
                Transferencia::envia(origen.db(), marzo(), [&](const Transferencia::Marcha &a) {
                    // Equal steps in a row are kept once, so the three routine rows give a single
                    // Fila. The expected list then shows the order of the stages and does not
                    // depend on the number of rows.
                    if (pasos.isEmpty() || pasos.last() != a.paso)
                        pasos << a.paso;
                });
            QCOMPARE(r.biologicos, 3);
            QCOMPARE(r.influenza, 2);
            QCOMPARE(r.ruta, Rutas::envios() + "Biologico-DS01-MAR2024.FDB");
            using P = Transferencia::Paso;
            // The two tables go one after the other and the disconnection comes last. The extra
            // parentheses keep the commas inside the braces from splitting the macro's arguments.
            QCOMPARE(pasos, (QList<P>{P::CreandoBase, P::Conectada, P::CreandoTablas,
                                      P::IniciaEnvio, P::IniciaTabla, P::Fila, P::TablaCopiada,
                                      P::IniciaTabla, P::Fila, P::TablaCopiada, P::Desconectada}));
            // Only the file, under its name; no temporary left beside it.
            QCOMPARE(archivosDe(Rutas::envios()), QStringList{"Biologico-DS01-MAR2024.FDB"});
            // The source also holds rows that must not travel, so its snapshot is limited to the
            // month sent.
            bio = instantanea(origen.db(), Tabla::biologicos(), kDelMes);
            inf = instantanea(origen.db(), Tabla::influenza(), kDelMes);
            QVERIFY(copiaArchivo(r.ruta, copia));
        }
        QCOMPARE(bio.size(), 3);
        // Makes sure the snapshot text itself shows the fine fraction of FECMOD. If the snapshot
        // dropped it, both sides would match below even after a loss.
        QVERIFY(bio.first().contains(fecmodFino()));

        // Created after the sender is gone, so the copied file is all that links the two
        // installations.
        BaseDePrueba destino;
        Incorpora::ArchivoEnvio archivo(copia);
        QCOMPARE(archivo.cuenta(Tabla::biologicosTmp()), 3);
        QCOMPARE(archivo.cuenta(Tabla::influenzaTmp()), 2);
        const Incorpora::Resultado r = Incorpora::incorpora(destino.almacen(), archivo.db());
        QCOMPARE(r.biologicos.filas, 3);
        // The receiver starts without rows, so nothing can be replaced and the three rows are all
        // insertions.
        QCOMPARE(r.biologicos.reemplazadas, 0);
        QCOMPARE(r.influenza.filas, 2);
        // No filter on this side: the whole table must equal the month that was sent, so a stray
        // row would also fail the comparison.
        QCOMPARE(instantanea(destino.db(), Tabla::biologicos()), bio);
        QCOMPARE(instantanea(destino.db(), Tabla::influenza()), inf);
    }

    // A process killed while it incorporated leaves its private copy in the
    // temporary folder; the next copy removes the copies of processes that
    // are gone and leaves those of live ones (and anything else) alone.
    void copiaPrivada_retiraLasDeProcesosTerminados()
    {
        QTemporaryDir fuera;
        const QString ruta = fuera.filePath("Biologico-DS01-MAR2024.FDB");
        {
            BaseDePrueba origen;
            cargaMes(origen);
            QVERIFY(copiaArchivo(Transferencia::envia(origen.db(), marzo(), {}).ruta, ruta));
        }
        QTemporaryDir temporal;
        // A process that runs and ends at once, to have the id of one that is gone. Waiting for it
        // matters: until it is reaped its id still exists.
        QProcess terminado;
        terminado.start(QStringLiteral("true"), {});
        QVERIFY(terminado.waitForFinished());
        // QProcess gives 0 as the id of a process that is no longer running; the name then uses
        // 999999 in its place.
        const QString muerto = QString::number(terminado.processId() ? terminado.processId() : 999999);
        QDir t(temporal.path());
        // Only the first name may go: it has the copy prefix and the id of a finished process. The
        // second names process 1, which is alive, the third has no process id, and the fourth has
        // another prefix in spite of the dead id.
        const QStringList antes{"virko-envio-" + muerto + "-aaaaaa", "virko-envio-1-bbbbbb",
                                "virko-envio-cccccc", "otra-cosa-" + muerto + "-d"};
        // The inner folder makes each of them non-empty, so a removal that only handles empty
        // folders would leave the first one behind.
        for (const QString &c : antes)
            QVERIFY(t.mkpath(c + "/sub"));
        // Kept to restore the environment at the end; a null result means that the variable was
        // not set at all.
        const QByteArray previo = qgetenv("TMPDIR");
        // On Unix Qt takes the temporary folder from this variable, so the private copy and the
        // cleaning happen in the test's folder and not in the system's. It must be set before the
        // file is opened.
        qputenv("TMPDIR", temporal.path().toLocal8Bit());
        {
            Incorpora::ArchivoEnvio archivo(ruta);
            QCOMPARE(archivo.cuenta(Tabla::biologicosTmp()), 3);
            const QStringList quedan = t.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
            QVERIFY(!quedan.contains(antes[0]));
            for (int i = 1; i < antes.size(); ++i)
                QVERIFY2(quedan.contains(antes[i]), qPrintable(antes[i]));
            // The private copy carries the id of the process that made it, so this process must
            // have exactly one there while `archivo` is alive.
            const QString propia = "virko-envio-" + QString::number(QCoreApplication::applicationPid()) + "-";
            QCOMPARE(quedan.filter(propia).size(), 1);
        }
        // An unset variable is removed again rather than set to an empty text, so the tests that
        // follow see the same environment as before.
        if (previo.isNull())
            qunsetenv("TMPDIR");
        else
            qputenv("TMPDIR", previo);
        // Of the four prepared folders the dead process's one is gone, and the private copy went
        // with its object: three remain.
        QCOMPARE(t.entryList(QDir::Dirs | QDir::NoDotAndDotDot).size(), 3);
    }

    // The file holds the two tables in the transfer order, with no key and
    // no index; a month without rows leaves them empty.
    void mesSinFilas_ambasTablasVacias()
    {
        BaseDePrueba base;
        cargaMes(base);
        // No row of cargaMes belongs to jurisdiction 03, so the send has nothing to carry but must
        // still produce a complete file.
        const Transferencia::Resultado r =
            Transferencia::envia(base.db(), {"03", "03", "2024", "MAR2024"});
        QCOMPARE(r.biologicos, 0);
        QCOMPARE(r.influenza, 0);
        Incorpora::ArchivoEnvio archivo(r.ruta);
        QCOMPARE(archivo.cuenta(Tabla::biologicosTmp()), 0);
        QCOMPARE(archivo.cuenta(Tabla::influenzaTmp()), 0);
        QSqlQuery q(archivo.db());
        // Reads the names from Firebird's system tables in column order. The names are stored
        // padded with blanks, so without TRIM no comparison with the lists would match.
        const auto columnas = [&](const QString &tabla) {
            Sql::ejecuta(q, "SELECT TRIM(RDB$FIELD_NAME) FROM RDB$RELATION_FIELDS WHERE "
                            "RDB$RELATION_NAME = '" +
                                tabla + "' ORDER BY RDB$FIELD_POSITION");
            QStringList r;
            while (q.next())
                r << q.value(0).toString();
            return r;
        };
        const QStringList bio = columnas("TBL_BIOLOGICOSTMP");
        // 6 key columns, 230 counts and 2 columns of modification make 238; the 23 added counts
        // bring the total to 261.
        QCOMPARE(bio.size(), 261);
        QCOMPARE(bio.mid(0, 238), Diccionario::columnasTransferencia());
        // The layout other installations read, against the list written by hand.
        QCOMPARE(bio.mid(0, 6), (QStringList{"ID_UNIDAD", "CLUES", "JS", "MPO", "MES", "ANNIO"}));
        QCOMPARE(bio.mid(6, 230), codigosTransferencia());
        QCOMPARE(bio.mid(236, 2), (QStringList{"MODIFICADO", "FECMOD"}));
        QCOMPARE(bio.at(237), QStringLiteral("FECMOD"));
        // The added counts come after FECMOD, so the first 238 columns keep the positions they
        // have in the older layout.
        QCOMPARE(bio.mid(238), conteosAgregados());
        QCOMPARE(conteosAgregados().size(), 23);
        QCOMPARE(columnas("TBL_INFLUENZATMP"), Diccionario::columnasInfluenza());
        // Firebird backs primary and unique keys with an index, so finding no index also shows
        // that the tables have no such key.
        Sql::ejecuta(q, "SELECT COUNT(*) FROM RDB$INDICES WHERE RDB$RELATION_NAME "
                        "IN ('TBL_BIOLOGICOSTMP', 'TBL_INFLUENZATMP')");
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toInt(), 0);
        // User tables have 0 or NULL in the system flag, hence the COALESCE. The count of 2 shows
        // that the file holds nothing besides the two transfer tables.
        Sql::ejecuta(q,
                     "SELECT COUNT(*) FROM RDB$RELATIONS WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0");
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toInt(), 2);
    }

    // The month is found through the tables' index, and a send still carries
    // only the rows whose MES and ANNIO are the keys as written: "3" or " 3"
    // beside "03" stays home, whatever it reads as.
    void mesEscritoDeOtraForma_soloLasClaves_data()
    {
        QTest::addColumn<QString>("mes");
        QTest::addColumn<QString>("anio");
        QTest::addColumn<bool>("viaja");
        // The case that must travel; it shows that the others stay home because of how their month
        // or year is written and not because of the unit.
        QTest::newRow("03") << "03" << "2024" << true;
        QTest::newRow("3") << "3" << "2024" << false;
        QTest::newRow("' 3'") << " 3" << "2024" << false;
        QTest::newRow("03 de 2023") << "03" << "2023" << false;
        QTest::newRow("04") << "04" << "2024" << false;
    }
    // Puts one row that always travels and one with the month and year of the case in both tables.
    // The count made beforehand, the result of the send and the rows in the file must then agree.
    void mesEscritoDeOtraForma_soloLasClaves()
    {
        QFETCH(QString, mes);
        QFETCH(QString, anio);
        QFETCH(bool, viaja);
        BaseDePrueba base;
        const QSqlDatabase db = base.db();
        insertaCompleta(db, Tabla::biologicos(), "GRSSA000110", "01", "03", "2024", 1);
        insertaCompleta(db, Tabla::influenza(), "GRSSA000110", "01", "03", "2024", 2);
        insertaCompleta(db, Tabla::biologicos(), "GRSSA000120", "01", mes, anio, 3);
        insertaCompleta(db, Tabla::influenza(), "GRSSA000120", "01", mes, anio, 4);
        // The fixed row counts in each case: 2 per table when the second one travels too,
        // otherwise 1.
        const int esperadas = viaja ? 2 : 1;
        const Transferencia::Conteo n = Transferencia::cuenta(db, marzo());
        QCOMPARE(n.biologicos, esperadas);
        QCOMPARE(n.influenza, esperadas);
        const Transferencia::Resultado r = Transferencia::envia(db, marzo());
        QCOMPARE(r.biologicos, esperadas);
        Incorpora::ArchivoEnvio archivo(r.ruta);
        for (const Tabla *t : {&Tabla::biologicosTmp(), &Tabla::influenzaTmp()}) {
            QSqlQuery q(archivo.db());
            // The rows are read back as text, for example GRSSA000110|03|2024, so a key rewritten
            // on the way would show as well as a row too many.
            Sql::ejecuta(q, "SELECT CLUES, MES, ANNIO FROM " + t->nombre() + " ORDER BY CLUES");
            QStringList filas;
            while (q.next())
                filas << QStringList{q.value(0).toString(), q.value(1).toString(),
                                     q.value(2).toString()}
                             .join('|');
            QStringList esperado{"GRSSA000110|03|2024"};
            if (viaja)
                esperado << "GRSSA000120|03|2024";
            QCOMPARE(filas, esperado);
        }
    }

    // A NULL count travels as an empty text; a NULL FECMOD stays NULL.
    void nulos()
    {
        BaseDePrueba base;
        insertaCompleta(base.db(), Tabla::biologicos(), "GRSSA000110", "01", "03", "2024", 1);
        // The update has no condition because the table holds a single row.
        base.ejecuta("UPDATE TBL_BIOLOGICOS SET VBC02 = NULL, VCV22 = NULL, FECMOD = NULL");
        const QString ruta = Transferencia::envia(base.db(), marzo()).ruta;
        Incorpora::ArchivoEnvio archivo(ruta);
        QSqlQuery q(archivo.db());
        Sql::ejecuta(q, "SELECT VBC02, VCV22, FECMOD FROM TBL_BIOLOGICOSTMP");
        QVERIFY(q.next());
        // Both checks are needed: a NULL also reads as an empty QString, so only isNull tells an
        // empty text from a NULL.
        QCOMPARE(q.value(0).isNull(), false);
        QCOMPARE(q.value(0).toString(), QString());
        QCOMPARE(q.value(1).toString(), QString());
        QVERIFY(q.value(2).isNull());
    }

    // A second send replaces the file; one that fails leaves the earlier
    // file as it was and no temporary behind.
    void envioFallido_conservaElArchivoAnterior()
    {
        BaseDePrueba base;
        cargaMes(base);
        const QString ruta = Transferencia::envia(base.db(), marzo()).ruta;
        const QByteArray antes = huella(ruta);
        // One more row for the month, so a send that did finish would leave a different file and
        // the comparison of digests would notice it.
        insertaCompleta(base.db(), Tabla::biologicos(), "GRSSA000190", "01", "03", "2024", 10);
        bool interrumpido = false;
        try {
            // The progress callback breaks the send at the first influenza row, when the routine
            // table has already been copied. It throws something other than a Fallo, so the
            // cleaning up can't depend on the kind of exception.
            Transferencia::envia(base.db(), marzo(), [](const Transferencia::Marcha &a) {
                // The tables are compared by address, which works because Tabla::influenza()
                // returns a reference to the same object each time.
                if (a.paso == Transferencia::Paso::Fila && a.tabla == &Tabla::influenza())
                    throw std::runtime_error("corte");
            });
        } catch (const std::runtime_error &) {
            interrumpido = true;
        }
        QVERIFY(interrumpido);
        QCOMPARE(huella(ruta), antes);
        QCOMPARE(archivosDe(Rutas::envios()), QStringList{"Biologico-DS01-MAR2024.FDB"});

        // The failed attempt must not hinder the next one, which carries the three rows of
        // cargaMes and the one added here.
        QCOMPARE(Transferencia::envia(base.db(), marzo()).biologicos, 4);
        QVERIFY(huella(ruta) != antes);
        QCOMPARE(Incorpora::ArchivoEnvio(ruta).cuenta(Tabla::biologicosTmp()), 4);
        QCOMPARE(archivosDe(Rutas::envios()), QStringList{"Biologico-DS01-MAR2024.FDB"});
    }

    // Incorporated twice: every row replaced the second time. A trial run
    // counts the same and leaves nothing.
    void incorporaDosVeces_todasReemplazadas()
    {
        BaseDePrueba base;
        cargaMes(base);
        const QString ruta = Transferencia::envia(base.db(), marzo()).ruta;
        // Leaves the receiver with two of the file's three routine rows, so the incorporation has
        // two to replace and one to insert.
        base.ejecuta("DELETE FROM TBL_BIOLOGICOS WHERE ID_UNIDAD = 'GRSSA000140-03-2024'");
        // Makes the stored rows differ from the file, so that a replacement that changed nothing
        // could not pass.
        base.ejecuta("UPDATE TBL_BIOLOGICOS SET VBC01 = '0', MODIFICADO = 'S'");
        Incorpora::ArchivoEnvio archivo(ruta);

        const QStringList antes = instantanea(base.db(), Tabla::biologicos());
        Incorpora::Opciones prueba;
        // A trial run must give the counts of a real one; the snapshot taken just before shows
        // that it stored nothing.
        prueba.simulacro = true;
        Incorpora::Resultado r = Incorpora::incorpora(base.almacen(), archivo.db(), prueba);
        QCOMPARE(r.biologicos.filas, 3);
        QCOMPARE(r.biologicos.reemplazadas, 2);
        QCOMPARE(r.biologicos.insertadas(), 1);
        QCOMPARE(instantanea(base.db(), Tabla::biologicos()), antes);

        QList<int> cuenta;
        // Collects the running count of replacements at each report. It starts again with each
        // table: 1, 2 for the routine rows and 1, 2 for influenza.
        r = Incorpora::incorpora(base.almacen(), archivo.db(), {}, [&](const Incorpora::Marcha &a) {
            if (a.paso == Incorpora::Paso::Reemplazada)
                cuenta << a.reemplazadas;
        });
        QCOMPARE(r.biologicos.reemplazadas, 2);
        QCOMPARE(r.influenza.reemplazadas, 2);
        QCOMPARE(cuenta, (QList<int>{1, 2, 1, 2}));
        // Limited to the month because the table also holds rows that the file does not touch.
        const QStringList una = instantanea(base.db(), Tabla::biologicos(), kDelMes);
        // The row inserted the first time now exists too, so 3 of 3 are replaced and the stored
        // data stays the same.
        r = Incorpora::incorpora(base.almacen(), archivo.db());
        QCOMPARE(r.biologicos.reemplazadas, r.biologicos.filas);
        QCOMPARE(r.biologicos.filas, 3);
        QCOMPARE(r.influenza.reemplazadas, 2);
        QCOMPARE(instantanea(base.db(), Tabla::biologicos(), kDelMes), una);
        QVERIFY(!una.join("").contains("|S|")); // MODIFICADO from the file again
    }

    // Two rows of the file with one key: the later stays, and counts as a
    // replacement of the one before it.
    // A unit-month twice in one file: which of the two is meant can't be
    // told, so the file is refused, naming both rows.
    void claveRepetidaEnElArchivo_rechaza()
    {
        BaseDePrueba base;
        cargaMes(base);
        const QString ruta = Transferencia::envia(base.db(), marzo()).ruta;
        // The column list with VBC01 exchanged for a literal. Used in INSERT ... SELECT, it
        // repeats the row with its key but with '99' as the count, so the two rows contradict each
        // other.
        const QString otra =
            Tabla::biologicosTmp().columnas().join(", ").replace("VBC01, ", "'99', ");
        // The transfer table has no key, so the engine accepts the repeated row and it is the
        // incorporation that must find it.
        alteraArchivo(ruta, {"INSERT INTO TBL_BIOLOGICOSTMP SELECT " + otra +
                             " FROM TBL_BIOLOGICOSTMP WHERE CLUES = 'GRSSA000110'"});
        // With the table empty, the repetition can only come from the file itself, and the count
        // of 0 at the end shows that no row was written before the refusal.
        base.ejecuta("DELETE FROM TBL_BIOLOGICOS");
        Incorpora::ArchivoEnvio archivo(ruta);
        try {
            Incorpora::incorpora(base.almacen(), archivo.db());
            // QFAIL records the failure and returns; it throws nothing, so the catch below does
            // not take it for the expected refusal.
            QFAIL("el archivo se incorporó");
        } catch (const Fallo &e) {
            QCOMPARE(e.clase(), Fallo::Clase::Formato);
            QVERIFY2(e.mensaje().contains("una unidad-mes que ya viene en la fila"),
                     qPrintable(e.mensaje()));
            QVERIFY2(e.mensaje().contains("GRSSA000110-03-2024"), qPrintable(e.mensaje()));
        }
        QCOMPARE(base.filas("SELECT COUNT(*) FROM TBL_BIOLOGICOS"), QStringList{"0"});
    }

    // A row that names no unit-month of its own, or of a month or year no
    // list offers, or a count that is no count (also in columns of character
    // set OCTETS or NONE holding bytes that are not UTF-8, which the driver
    // reads as U+FFFD): the file is
    // refused, naming the table, the row or column and the value, and
    // nothing is written. A count column of NONE with digits is taken.
    void filasQueNoSonDeUnaUnidadMes_data()
    {
        QTest::addColumn<QStringList>("cambios");
        QTest::addColumn<QString>("mensaje"); // "" when the file is taken
        // `bio` and `fila2` are the two ends of an UPDATE on the second unit's row, which is the
        // row the messages call "fila 2".
        const QString bio = "UPDATE TBL_BIOLOGICOSTMP SET ";
        const QString fila2 = " WHERE CLUES = 'GRSSA000120'";
        const QString nada = " No se incorporó ningún registro.";
        // The %1 is filled with the value in quotes, as the user would read it. The message is
        // compared whole, so a change of wording in the program has to be made here too.
        const QString conteo = "La tabla TBL_BIOLOGICOSTMP del archivo de envío tiene en la "
                               "columna VBC01 de la unidad \"GRSSA000120-03-2024\" el valor %1, "
                               "que no es un conteo; se esperaba un número entero de hasta 10 "
                               "dígitos, o vacío." +
                               nada;
        // Texts that a lenient conversion might take for numbers: a sign, an exponent, blanks
        // around the digit, a decimal point. The last one is written with Arabic-Indic digits,
        // which Unicode classes as digits although they are not 0 to 9.
        for (const char *malo : {"abc", "-5", "1e3", " 7", "7 ", "1.5", "٥٥"})
            QTest::addRow("conteo \"%s\"", malo)
                << QStringList{bio + "VBC01 = '" + QString::fromUtf8(malo) + "'" + fila2}
                << conteo.arg("\"" + QString::fromUtf8(malo) + "\"");
        // A tab after the digit would be invisible in the message, so it is shown as \t.
        QTest::newRow("conteo con tabulador")
            << QStringList{bio + "VBC01 = '7' || ASCII_CHAR(9)" + fila2} << conteo.arg("\"7\\t\"");
        // Influenza counts follow another rule: one point between digits is allowed there, so it
        // takes two points to be refused.
        QTest::newRow("conteo de influenza con dos puntos")
            << QStringList{"UPDATE TBL_INFLUENZATMP SET BIE28 = '1.2.3' WHERE CLUES = "
                           "'GRSSA000120'"}
            << "La tabla TBL_INFLUENZATMP del archivo de envío tiene en la columna BIE28 de la "
               "unidad \"GRSSA000120-03-2024\" el valor \"1.2.3\", que no es un conteo; se "
               "esperaba un número de hasta 10 caracteres, con un punto entre dígitos si lleva "
               "decimales, o vacío." +
                   nada;
        // Changes the character set by dropping the column and adding it again, which puts it at
        // the end of the table. The UPDATE has no condition, so all the rows get the value and the
        // message names the first unit, GRSSA000110.
        const auto redeclara = [&](const QString &juego, const QString &valor) {
            return QStringList{
                "ALTER TABLE TBL_BIOLOGICOSTMP DROP VBC02",
                "ALTER TABLE TBL_BIOLOGICOSTMP ADD VBC02 VARCHAR(10) CHARACTER SET " + juego,
                bio + "VBC02 = " + valor};
        };
        const QString vbc02 = "La tabla TBL_BIOLOGICOSTMP del archivo de envío tiene en la "
                              "columna VBC02 de la unidad \"GRSSA000110-03-2024\" el valor %1, "
                              "que no es un conteo; se esperaba un número entero de hasta 10 "
                              "dígitos, o vacío." +
                              nada;
        // Byte 35 is the digit 5 and FF can't occur in UTF-8, so the value reads as 5 followed by
        // U+FFFD. It must be refused and not taken as a 5.
        QTest::newRow("OCTETS que no son UTF-8")
            << redeclara("OCTETS", "x'35FF'") << vbc02.arg("\"5\uFFFD\"");
        // A hexadecimal literal is of OCTETS in Firebird; the CAST gives the same bytes as text of
        // set NONE.
        QTest::newRow("NONE que no es UTF-8")
            << redeclara("NONE", "CAST(x'35FF' AS VARCHAR(2) CHARACTER SET NONE)")
            << vbc02.arg("\"5\uFFFD\"");
        QTest::newRow("OCTETS sin un byte de UTF-8")
            << redeclara("OCTETS", "x'FFFE'") << vbc02.arg("\"\uFFFD\uFFFD\"");
        // CHAR fills up to its length, and in OCTETS it does so with zero bytes: FF is stored as
        // FF 00 00 00, and the message shows the three zeros as \0.
        QTest::newRow("CHAR OCTETS")
            << QStringList{"ALTER TABLE TBL_BIOLOGICOSTMP DROP VBC02",
                           "ALTER TABLE TBL_BIOLOGICOSTMP ADD VBC02 CHAR(4) CHARACTER SET OCTETS",
                           bio + "VBC02 = x'FF'"}
            << vbc02.arg("\"\uFFFD\\0\\0\\0\"");
        // The case that is taken: the set NONE is no reason to refuse a column whose bytes are
        // plain digits.
        QTest::newRow("NONE con dígitos") << redeclara("NONE", "'35'") << QString();

        const QString fila = "La tabla TBL_BIOLOGICOSTMP del archivo de envío tiene en la fila 2";
        QTest::newRow("ID_UNIDAD vacío")
            << QStringList{bio + "ID_UNIDAD = ''" + fila2}
            << fila +
                   " (CLUES \"GRSSA000120\", MES \"03\", ANNIO \"2024\") un ID_UNIDAD "
                   "vacío: no nombra ninguna unidad-mes." +
                   nada;
        // The column does not admit NULL until its restriction is dropped. The message is the same
        // as for an empty text.
        QTest::newRow("ID_UNIDAD NULL")
            << QStringList{"ALTER TABLE TBL_BIOLOGICOSTMP ALTER ID_UNIDAD DROP NOT NULL",
                           bio + "ID_UNIDAD = NULL" + fila2}
            << fila +
                   " (CLUES \"GRSSA000120\", MES \"03\", ANNIO \"2024\") un ID_UNIDAD "
                   "vacío: no nombra ninguna unidad-mes." +
                   nada;
        // The row takes the key of the first unit while its own columns still say GRSSA000120. The
        // expected message is about that disagreement, not about a repeated key.
        QTest::newRow("ID_UNIDAD de otra unidad-mes")
            << QStringList{bio + "ID_UNIDAD = 'GRSSA000110-03-2024'" + fila2}
            << fila +
                   " el ID_UNIDAD \"GRSSA000110-03-2024\", que no es CLUES-MES-ANNIO de "
                   "sus columnas (\"GRSSA000120-03-2024\")." +
                   nada;
        // The bytes E2 80 AE are U+202E, which reverses the direction of the text after it. The
        // message spells it out as U+202E so that it can't rearrange what the user reads.
        // ID_UNIDAD is changed to match, so the complaint is about the CLUES.
        QTest::newRow("CLUES con control de dirección")
            << QStringList{bio +
                           "CLUES = 'GRSSA' || _UTF8 x'E280AE' || '0001', ID_UNIDAD = "
                           "'GRSSA' || _UTF8 x'E280AE' || '0001-03-2024'" +
                           fila2}
            << fila +
                   " (ID_UNIDAD \"GRSSAU+202E0001-03-2024\") la CLUES "
                   "\"GRSSAU+202E0001\"; se esperaba una CLUES de 11 letras y dígitos." +
                   nada;
        // The month and ID_UNIDAD change together; otherwise the row would be refused because they
        // disagree and the catalogue would not be tested.
        QTest::newRow("mes fuera del catálogo")
            << QStringList{bio + "MES = '13', ID_UNIDAD = 'GRSSA000120-13-2024'" + fila2}
            << fila +
                   " (ID_UNIDAD \"GRSSA000120-13-2024\") el mes \"13\"; se esperaba una "
                   "clave de mes del catálogo." +
                   nada;
        // A well-formed year with a matching key, refused only because the installation's list has
        // just 2024. The message tells the user where to add it.
        QTest::newRow("año fuera de INSTALACION/Anios")
            << QStringList{bio + "ANNIO = '2031', ID_UNIDAD = 'GRSSA000120-03-2031'" + fila2}
            << fila +
                   " (ID_UNIDAD \"GRSSA000120-03-2031\") el año \"2031\", que no es de la "
                   "instalación (INSTALACION/Anios: 2024); para incorporar datos de ese "
                   "año, agregue primero el año a Anios en virko.ini." +
                   nada;
    }
    void filasQueNoSonDeUnaUnidadMes()
    {
        QFETCH(QStringList, cambios);
        QFETCH(QString, mensaje);
        BaseDePrueba base;
        cargaMes(base);
        const QString ruta = Transferencia::envia(base.db(), marzo()).ruta;
        alteraArchivo(ruta, cambios);
        // Both tables are in the snapshot because a fault in one must also keep the rows of the
        // other from being written.
        const QStringList antes = instantanea(base.db(), Tabla::biologicos()) +
                                  instantanea(base.db(), Tabla::influenza());
        Incorpora::ArchivoEnvio archivo(ruta);
        // Stays empty when nothing is thrown, so a single comparison serves for the refused files
        // and for the one that is taken.
        QString error;
        try {
            Incorpora::incorpora(base.almacen(), archivo.db());
        } catch (const Fallo &e) {
            QCOMPARE(e.clase(), Fallo::Clase::Formato);
            error = e.mensaje();
        }
        QCOMPARE(error, mensaje);
        if (mensaje.isEmpty())
            QCOMPARE(base.valor("SELECT VBC02 FROM TBL_BIOLOGICOS WHERE CLUES = 'GRSSA000110' "
                                "AND MES = '03'")
                         .toString(),
                     "35");
        else
            QCOMPARE(instantanea(base.db(), Tabla::biologicos()) +
                         instantanea(base.db(), Tabla::influenza()),
                     antes);
    }

    // Influenza of months outside the season is incorporated and named,
    // once per unit-month, with the names of the months.
    void influenzaFueraDeTemporada_seIncorporaYSeNombra()
    {
        BaseDePrueba base;
        cargaMes(base);
        const QString ruta = Transferencia::envia(base.db(), marzo()).ruta;
        // Moves one of the two influenza rows to May and rebuilds its key from the CLUES, since a
        // key that disagrees with its columns would be refused.
        alteraArchivo(ruta, {"UPDATE TBL_INFLUENZATMP SET MES = '05', ID_UNIDAD = CLUES || "
                             "'-05-2024' WHERE CLUES = 'GRSSA000120'"});
        Incorpora::ArchivoEnvio archivo(ruta);
        const Incorpora::Resultado r = Incorpora::incorpora(base.almacen(), archivo.db());
        // Only the May row is named; the March one belongs to the season. The months come as names
        // and not as keys.
        QCOMPARE(r.fueraDeTemporada.claves, QStringList{"GRSSA000120-05-2024"});
        QCOMPARE(r.fueraDeTemporada.meses, QStringList{"MAYO"});
        // Being out of season is reported but does not hold the row back: both are incorporated.
        QCOMPARE(r.influenza.filas, 2);
        QCOMPARE(base.valor("SELECT COUNT(*) FROM TBL_INFLUENZA WHERE ID_UNIDAD = "
                            "'GRSSA000120-05-2024'")
                     .toInt(),
                 1);
    }

    // A unit of another state whose jurisdiction key is this one's (the test
    // catalogue's CUERNAVACA, state 17, is "01" as TIERRA CALIENTE): its rows
    // stay out of the jurisdiction's SINBA file, transfer file and progress.
    void salidas_sinUnidadesDeOtraEntidad_data()
    {
        QTest::addColumn<QString>("salida");
        QTest::newRow("archivo SINBA de biológicos") << "sinba";
        QTest::newRow("archivo SINBA de influenza") << "sinba influenza";
        QTest::newRow("archivo de envío") << "envio";
        QTest::newRow("avance de captura") << "avance";
    }
    // Each branch produces one output and gathers in `hay` the CLUES found in it; the checks at
    // the end are common to all.
    void salidas_sinUnidadesDeOtraEntidad()
    {
        QFETCH(QString, salida);
        BaseDePrueba base;
        cargaMes(base);
        const QSqlDatabase db = base.db();
        // These units are stored with jurisdiction "01" like the local ones, so an output that
        // filtered by JS alone would include them.
        for (const char *ajena : {"MSSSA000410", "MSSSA000420"}) {
            insertaCompleta(db, Tabla::biologicos(), ajena, "01", "03", "2024", 11);
            insertaCompleta(db, Tabla::influenza(), ajena, "01", "03", "2024", 12);
        }
        QStringList hay; // the CLUES the output holds
        if (salida.startsWith("sinba")) {
            Sinba::Opciones o;
            o.tabla = salida.endsWith("influenza") ? &Tabla::influenza() : &Tabla::biologicos();
            o.claveJurisdiccion = "01";
            o.jurisdiccion = "TIERRA CALIENTE";
            o.claveMes = "03";
            o.mes = "MARZO";
            o.anio = "2024";
            const Sinba::Resultado r = Sinba::genera(db, o);
            QFile f(r.ruta);
            QVERIFY(f.open(QIODevice::ReadOnly));
            // The CLUES is the first field of a line. The newline at the end of the file gives an
            // empty last piece, which is skipped, and a unit with several lines is noted once.
            for (const QByteArray &l : f.readAll().split('\n'))
                if (!l.isEmpty() && !hay.contains(QString::fromUtf8(l.split(',').first())))
                    hay << QString::fromUtf8(l.split(',').first());
            // The result must report the number of distinct units in the file, not its number of
            // lines.
            QCOMPARE(r.unidades, int(hay.size()));
        } else if (salida == "envio") {
            // The count offered before a send must leave out the same units as the send itself.
            const Transferencia::Conteo n = Transferencia::cuenta(db, marzo());
            const Transferencia::Resultado r = Transferencia::envia(db, marzo());
            QCOMPARE(r.biologicos, n.biologicos);
            QCOMPARE(r.influenza, n.influenza);
            Incorpora::ArchivoEnvio archivo(r.ruta);
            QSqlQuery q(archivo.db());
            QVERIFY(q.exec("SELECT CLUES FROM TBL_BIOLOGICOSTMP UNION SELECT CLUES FROM "
                           "TBL_INFLUENZATMP"));
            while (q.next())
                hay << q.value(0).toString();
        } else {
            const AvanceCaptura::Resultado r =
                AvanceCaptura::calcula(db, {"01", "03", "2024", true});
            // Goes through the open and the closed units alike. Being listed is not enough: a unit
            // counts when it shows captured data in at least one of the two tables.
            for (const QList<AvanceCaptura::Renglon> *l : {&r.unidades, &r.cerradas})
                for (const AvanceCaptura::Renglon &u : *l)
                    if (u.biologicos == AvanceCaptura::Estado::Capturado ||
                        u.influenza == AvanceCaptura::Estado::Capturado)
                        hay << u.clues;
        }
        hay.sort();
        QVERIFY2(!hay.contains("MSSSA000410") && !hay.contains("MSSSA000420"),
                 qPrintable(hay.join(", ")));
        // Without this check an empty output would pass the previous one.
        QVERIFY2(hay.contains("GRSSA000110") && hay.contains("GRSSA000120"),
                 qPrintable(hay.join(", ")));
    }

    // A CLUES stored before the imports checked its form never reaches a
    // CSV output as a formula: the SINBA file is refused naming it, and the
    // progress table keeps it as text.
    void formulaGuardada_noLlegaALasSalidas_data()
    {
        // The cases are the four characters with which a spreadsheet begins a formula: =, @, + and
        // -. In the progress table an apostrophe in front keeps the value as text, and the comma
        // in `enAvance` closes the field.
        QTest::addColumn<QString>("clues");
        QTest::addColumn<QString>("enAvance");
        QTest::newRow("=1+1") << "=1+1" << "'=1+1,";
        QTest::newRow("@SUM(A1)") << "@SUM(A1)" << "'@SUM(A1),";
        QTest::newRow("+1") << "+1" << "'+1,";
        QTest::newRow("-A1") << "-A1" << "'-A1,";
    }
    void formulaGuardada_noLlegaALasSalidas()
    {
        QFETCH(QString, clues);
        QFETCH(QString, enAvance);
        BaseDePrueba base;
        cargaMes(base);
        // Inserted straight into the table, past the checks that an import would make.
        insertaCompleta(base.db(), Tabla::biologicos(), clues, "01", "03", "2024", 13);
        Sinba::Opciones o;
        o.claveJurisdiccion = "01";
        o.jurisdiccion = "TIERRA CALIENTE";
        o.claveMes = "03";
        o.mes = "MARZO";
        o.anio = "2024";
        try {
            Sinba::genera(base.db(), o);
            QFAIL("se generó el archivo");
        } catch (const Fallo &e) {
            QCOMPARE(e.mensaje(),
                     QStringLiteral("No se generó el archivo: la unidad-mes de la CLUES \"%1\" no "
                                    "tiene la forma de una CLUES (11 letras y dígitos). Corrija o "
                                    "borre esa unidad-mes y vuelva a generar el archivo.")
                         .arg(clues));
        }
        // The refusal must not leave a file, not even a partial one, under the final name.
        QVERIFY(!QFileInfo::exists(Sinba::rutaArchivo(o)));
        const QString csv =
            AvanceCaptura::tablaTexto(AvanceCaptura::calcula(base.db(), {"01", "03", "2024", true}),
                                      AvanceCaptura::Tipo::Ambos, false, true);
        // The line break ties the search to the first field of a line, where the CLUES goes.
        QVERIFY2(csv.contains("\n" + enAvance), qPrintable(csv));
        QVERIFY(!csv.contains("\n" + clues));
    }

    // A file that declares a shadow, a secondary file or a difference file
    // is refused before the engine opens it: nothing is opened or created
    // at the paths it names.
    void archivosAdicionales_rechazoAntesDeAbrir_data()
    {
        QTest::addColumn<QString>("sentencia"); // %1: the path it names
        QTest::newRow("sombra") << "CREATE SHADOW 1 '%1'";
        QTest::newRow("sombra condicional") << "CREATE SHADOW 2 CONDITIONAL '%1'";
        QTest::newRow("archivo secundario") << "ALTER DATABASE ADD FILE '%1' STARTING AT 5000";
        QTest::newRow("archivo de diferencias") << "ALTER DATABASE ADD DIFFERENCE FILE '%1'";
    }
    void archivosAdicionales_rechazoAntesDeAbrir()
    {
        QFETCH(QString, sentencia);
        BaseDePrueba base;
        cargaMes(base);
        const QString ruta = Transferencia::envia(base.db(), marzo()).ruta;
        QTemporaryDir otra;
        // Lies in a folder of its own, away from the transfer file, so whatever appears there was
        // put there by the engine.
        const QString adicional = otra.filePath("adicional.fdb");
        alteraArchivo(ruta, {sentencia.arg(adicional)});
        // Running the statement may already have created the file. It is removed so that, if it
        // exists at the end, opening the transfer file must have made it.
        QFile::remove(adicional);
        Incorpora::ArchivoEnvio archivo(ruta);
        QString error;
        try {
            // If this call threw nothing, `error` would stay empty and the comparison below would
            // fail.
            archivo.abre();
        } catch (const Fallo &e) {
            error = e.mensaje();
        }
        QCOMPARE(error, "El archivo de envío declara archivos adicionales (una sombra, archivos "
                        "secundarios o de diferencias) que Firebird abriría o crearía en otras "
                        "carpetas; por seguridad no se abre: \"" +
                            ruta + "\".");
        // The refusal has to come before the connection: once the engine had attached, the file at
        // the named path could already exist.
        QVERIFY(!archivo.abierto());
        QVERIFY(!QFileInfo::exists(adicional));
    }

    // A file of the older layout (238 columns): the receiving rows keep
    // their own values of the 23 counts it lacks; the rest is the file's.
    void disenoViejo_conservaLosConteosAgregados()
    {
        BaseDePrueba base;
        cargaMes(base);
        const QString ruta = Transferencia::envia(base.db(), marzo()).ruta;
        // To the statements that bring the file to the older layout it adds one that sets VBC01 to
        // 77, a value that can only come from the file.
        alteraArchivo(ruta, aDisenoViejo() << "UPDATE TBL_BIOLOGICOSTMP SET VBC01 = '77'");
        const QStringList extra = conteosAgregados();
        // The join writes "= '5'" after each count but the last, which gets its own at the end.
        // With the added counts at 5 and VBC01 at 1, it can be told which columns the file
        // replaced.
        base.ejecuta("UPDATE TBL_BIOLOGICOS SET " + extra.join(" = '5', ") + " = '5', VBC01 = '1'");
        // A unit-month the receiver does not have yet gets the defaults.
        base.ejecuta("DELETE FROM TBL_BIOLOGICOS WHERE ID_UNIDAD = 'GRSSA000140-03-2024'");

        Incorpora::ArchivoEnvio archivo(ruta);
        const Incorpora::Resultado r = Incorpora::incorpora(base.almacen(), archivo.db());
        // Two of the three rows in the file exist in the receiver; the third was deleted above and
        // is inserted.
        QCOMPARE(r.biologicos.reemplazadas, 2);
        // The replaced rows show 77 from the file and keep their 23 fives. The inserted row had
        // nothing to keep, so its added counts are the default 0.
        QCOMPARE(base.filas("SELECT ID_UNIDAD, VBC01, " + extra.join(", ") +
                            " FROM TBL_BIOLOGICOS " + kDelMes + " ORDER BY ID_UNIDAD"),
                 (QStringList{"GRSSA000110-03-2024|77|" + QStringList(23, "5").join('|'),
                              "GRSSA000120-03-2024|77|" + QStringList(23, "5").join('|'),
                              "GRSSA000140-03-2024|77|" + QStringList(23, "0").join('|')}));
    }
};

// Runs the tests without a window system, under QCoreApplication, whose process id the test of the
// private copies uses.
QTEST_GUILESS_MAIN(TstTransferencia)
#include "tst_transferencia.moc"
