// Backups, their verification and rotation, and restores: what a restore
// puts back is the backup's rows, every column; writes made while a backup
// runs are not mistaken for a bad copy; a damaged backup is never restored;
// a folder that can't take a backup says why and older backups stay.

#include "apoyorespaldos.h"
#include "muestra.h"
#include "core/respaldos/huellas.h"
#include "core/platform/reloj.h"
#include "core/respaldos/respaldos.h"
#include "core/respaldos/restauracion.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

using Respaldos::Respaldo;

namespace
{

// Runs backups, restores and rotation against throwaway databases and checks what is left on disk:
// rows, records, messages and stray files. The usual path is to fill a fixture database, copy it
// with Respaldos::respalda into a folder under the fixture, and put it back through
// Respaldos::Restauracion with the connection closed. The rotation and comparison tables need no
// database, because they hand made-up records straight to the functions that decide. The clock and
// the paths of Rutas are shared by the whole process, so a fixed clock is undone after a test and
// fixtures live one at a time.
Respaldos::Ajustes enCarpeta(const QString &carpeta)
{
    Respaldos::Ajustes a;
    a.carpeta = carpeta;
    return a;
}

// Files of "Datos" besides the database: temporaries must not stay.
QStringList otrosEnDatos()
{
    // Hidden is needed so that dot files count too: a temporary left behind under such a name
    // would otherwise go unnoticed.
    QStringList r = QDir(Rutas::datos()).entryList(QDir::Files | QDir::Hidden);
    r.removeAll(QStringLiteral("VIRKO24.FDB"));
    return r;
}

// Runs f and gives the message of the Fallo it throws, or an empty string when it ends normally,
// so a test that expects a failure fails on its comparison. Exceptions of other types pass
// through.
QString mensajeDe(const std::function<void()> &f)
{
    try {
        f();
    } catch (const Fallo &e) {
        return e.mensaje();
    }
    return {};
}

// Builds a backup entry in memory, with no file behind it. Its path is just the name that
// Respaldos::nombre gives for the date, so the expected lists of the rotation table can be written
// from dates alone. The record's own verification date stays unset unless a row sets it.
Respaldo conFecha(const QString &fecha, Respaldo::Estado estado = Respaldo::Estado::Verificado)
{
    Respaldo r;
    r.fecha = QDateTime::fromString(fecha, QStringLiteral("yyyy-MM-dd HH:mm"));
    r.ruta = Respaldos::nombre(r.fecha);
    r.estado = estado;
    return r;
}

} // namespace

class TstRespaldos : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test runs this after each test function and each data row, failed ones included. It
    // matters beyond tidiness: one test fixes a clock that reads a local variable by reference,
    // and that clock must not outlive the test.
    void cleanup() { Reloj::fija({}); }

    void respaldaCambiaYRestaura_vuelvenLasFilasDelRespaldo()
    {
        // The sample and the generated rows add up: 60 generated rows go into each table, and the
        // sample brings 7 more to one and 3 to the other, hence the 67 and 63 expected below.
        BaseDePrueba base;
        cargaMuestra(base);
        llenaBase(base, 60);
        // Both tables are read out before the backup; this list is what the restored database must
        // equal at the end.
        const QStringList respaldadas = ambas(base.db());
        const QString carpeta = base.carpeta() + QStringLiteral("Respaldos");
        const Respaldos::Resultado r =
            Respaldos::respalda(Respaldos::origenLocal(), enCarpeta(carpeta));
        QCOMPARE(r.respaldo.estado, Respaldo::Estado::Verificado);
        QCOMPARE(r.respaldo.biologicos, 67);
        QCOMPARE(r.respaldo.influenza, 63);
        QCOMPARE(r.respaldo.cambiadasDurante, 0);
        QVERIFY(QFileInfo(r.respaldo.ruta).fileName().startsWith(QStringLiteral("VIRKO24-")));
        // The record beside the backup is what later lets the file be told from a changed or
        // unverified one.
        QVERIFY(QFileInfo::exists(Respaldos::rutaVerificacion(r.respaldo.ruta)));
        QCOMPARE(otrosEnDatos(), QStringList());

        // Later work: a row changed, one deleted, one added, in each table.
        const QString cambiada =
            Filas::idUnidad(cluesDe(5), QStringLiteral("06"), QStringLiteral("2024"));
        // The generated rows used in these tests pair number i with month i + 1: 5 goes with 06, 6
        // with 07. A pair outside that pattern could match no row, and the UPDATE or DELETE would
        // then quietly do nothing.
        const QString borrada =
            Filas::idUnidad(cluesDe(6), QStringLiteral("07"), QStringLiteral("2024"));
        base.ejecuta(QStringLiteral("UPDATE TBL_BIOLOGICOS SET VBC01 = '1', MODIFICADO = 'S' "
                                    "WHERE ID_UNIDAD = '%1'")
                         .arg(cambiada));
        base.ejecuta(
            QStringLiteral("DELETE FROM TBL_BIOLOGICOS WHERE ID_UNIDAD = '%1'").arg(borrada));
        insertaFila(base, QStringLiteral("TBL_BIOLOGICOS"), QStringLiteral("GRNUE000001"),
                    QStringLiteral("01"), QStringLiteral("05"), QStringLiteral("2024"));
        base.ejecuta(QStringLiteral("UPDATE TBL_INFLUENZA SET BIE01 = NULL WHERE ID_UNIDAD = '%1'")
                         .arg(cambiada));
        // Guards the test itself: if the edits above had touched nothing, the final comparison
        // would pass without any restore.
        QVERIFY(ambas(base.db()) != respaldadas);

        Respaldos::Restauracion restauracion(r.respaldo.ruta);
        QVERIFY(restauracion.verificado());
        // Changes are told from the side of the restore, not of the later work. The row deleted
        // after the backup comes back, so it is in agregadas; the row inserted after it goes away,
        // so it is in quitadas.
        const Respaldos::Cambios c = restauracion.cambios(Respaldos::origenLocal());
        QCOMPARE(c.biologicos.cambiadas, QStringList{cambiada});
        QCOMPARE(c.biologicos.agregadas, QStringList{borrada});
        QCOMPARE(c.biologicos.quitadas, QStringList{QStringLiteral("GRNUE000001-05-2024")});
        QCOMPARE(c.influenza.cambiadas, QStringList{cambiada});
        QCOMPARE(c.influenza.total(), 1);

        // The database file must have no connection when it is replaced: aplica refuses one that
        // is open elsewhere. Closing first also keeps the bytes still, so that the digest taken
        // next can be compared later.
        base.cierra();
        const QByteArray actual = huellaArchivo(Rutas::baseDatos());
        // The returned path is where the replaced database was kept. Its digest must equal the one
        // taken just before, so the work done since the backup can still be recovered byte for
        // byte.
        const QString antes = restauracion.aplica(Rutas::baseDatos());
        // 27 is the length of the expected prefix, final hyphen included; what follows it in the
        // name is left unchecked.
        QCOMPARE(QFileInfo(antes).fileName().left(27),
                 QStringLiteral("VIRKO24-antes-de-restaurar-"));
        QCOMPARE(huellaArchivo(antes), actual);
        base.abre();
        QCOMPARE(ambas(base.db()), respaldadas);
        // The database works as before: writes, and the next backup.
        insertaFila(base, QStringLiteral("TBL_INFLUENZA"), QStringLiteral("GRNUE000002"),
                    QStringLiteral("01"), QStringLiteral("05"), QStringLiteral("2024"));
        // 63 restored rows plus the one just inserted make 64. The count also shows that the
        // backup reads the restored file and not the one set aside.
        QCOMPARE(
            Respaldos::respalda(Respaldos::origenLocal(), enCarpeta(carpeta)).respaldo.influenza,
            64);
    }

    // The backup is one transaction's snapshot: rows written while it runs
    // are not in it, and its verification must not take them for faults.
    void escriturasDuranteElRespaldo_quedanFueraYNoSonFalla()
    {
        BaseDePrueba base;
        llenaBase(base, 40);
        // A backup before: the progress of the next one has its rows to go by.
        Respaldos::respalda(Respaldos::origenLocal(),
                            enCarpeta(base.carpeta() + QStringLiteral("R")));
        // Read before the second backup starts, so it holds none of the rows that the callback
        // writes.
        const QStringList antes = ambas(base.db());
        const QString uno =
            Filas::idUnidad(cluesDe(1), QStringLiteral("02"), QStringLiteral("2024"));
        const QString dos =
            Filas::idUnidad(cluesDe(2), QStringLiteral("03"), QStringLiteral("2024"));
        // The progress callback runs many times, or may; this flag lets the three writes happen
        // once, and the check after the backup proves that they happened at all. Without that
        // check, a callback that never met its condition would let the test pass with nothing
        // written.
        bool escrito = false;
        const Respaldos::Resultado r = Respaldos::respalda(
            Respaldos::origenLocal(), enCarpeta(base.carpeta() + QStringLiteral("R")),
            [&](const Respaldos::Marcha &a) {
                // Rows written: the backup's transaction has begun.
                if (escrito || a.paso != Respaldos::Paso::Respaldando || a.filas == 0)
                    return;
                escrito = true;
                base.ejecuta(QStringLiteral("UPDATE TBL_BIOLOGICOS SET VBC01 = '77' WHERE "
                                            "ID_UNIDAD = '%1'")
                                 .arg(uno));
                base.ejecuta(
                    QStringLiteral("DELETE FROM TBL_INFLUENZA WHERE ID_UNIDAD = '%1'").arg(dos));
                insertaFila(base, QStringLiteral("TBL_BIOLOGICOS"), QStringLiteral("GRNUE000003"),
                            QStringLiteral("01"), QStringLiteral("05"), QStringLiteral("2024"));
            });
        QVERIFY(escrito);
        QCOMPARE(r.respaldo.estado, Respaldo::Estado::Verificado);
        // One update, one delete and one insert make 3 rows changed during the run. The counts
        // stay at 40 and 40 because the snapshot still has the deleted row and lacks the inserted
        // one.
        QCOMPARE(r.respaldo.cambiadasDurante, 3);
        QCOMPARE(r.respaldo.biologicos, 40);
        QCOMPARE(r.respaldo.influenza, 40);

        Respaldos::Restauracion restauracion(r.respaldo.ruta);
        base.cierra();
        restauracion.aplica(Rutas::baseDatos());
        base.abre();
        QCOMPARE(ambas(base.db()), antes);
    }

    // Each backup remembers the record version and digest of every row, and
    // the next reads again only the rows written since; a memory that went
    // wrong costs a whole read, never a good backup.
    void memoria_soloReleeLoEscritoYNuncaCondenaPorElla()
    {
        BaseDePrueba base;
        llenaBase(base, 50);
        const Respaldos::Ajustes a = enCarpeta(base.carpeta() + QStringLiteral("R"));
        // The memory is a hidden file in the backup folder, shared by the backups made there, so
        // each run in this test starts from what the one before it left.
        const QString ruta = a.carpeta + QStringLiteral("/.VIRKO24.huellas");
        Respaldos::respalda(Respaldos::origenLocal(), a);
        const std::optional<Huellas::Memoria> primera = Huellas::leeMemoria(ruta);
        QVERIFY(primera);
        // The memory names the database it was taken from, since versions and digests mean nothing
        // for the rows of another one.
        QCOMPARE(primera->base, Rutas::baseDatos());
        QCOMPARE(primera->biologicos.filas.size(), 50);

        const QByteArray cambiada =
            Filas::idUnidad(cluesDe(7), QStringLiteral("08"), QStringLiteral("2024")).toUtf8();
        // A single row is written between the two backups. Its version and its digest must both
        // move, while an untouched neighbour keeps the digest of the first run.
        base.ejecuta("UPDATE TBL_BIOLOGICOS SET VBC01 = '3' WHERE ID_UNIDAD = '" +
                     QString::fromUtf8(cambiada) + "'");
        Respaldos::respalda(Respaldos::origenLocal(), a);
        Huellas::Memoria segunda = *Huellas::leeMemoria(ruta);
        QVERIFY(segunda.biologicos.filas.value(cambiada) !=
                primera->biologicos.filas.value(cambiada));
        QVERIFY(segunda.biologicos.versiones.value(cambiada) !=
                primera->biologicos.versiones.value(cambiada));
        const QByteArray otra =
            Filas::idUnidad(cluesDe(8), QStringLiteral("09"), QStringLiteral("2024")).toUtf8();
        QCOMPARE(segunda.biologicos.filas.value(otra), primera->biologicos.filas.value(otra));

        // A digest gone wrong in the memory.
        const QByteArray buena = segunda.influenza.filas.value(otra);
        // 32 bytes have the length of a real SHA-256 digest, so the entry looks well formed and is
        // wrong in its value alone. The row's version is left as it was, so nothing in the memory
        // hints that it should be read again.
        segunda.influenza.filas[otra] = QByteArray(32, 'x');
        Huellas::guardaMemoria(ruta, segunda);
        // The copy holds the true row and disagrees with the false digest. The backup must still
        // come out verified, and the memory must be rewritten with the true value.
        const Respaldos::Resultado r = Respaldos::respalda(Respaldos::origenLocal(), a);
        QCOMPARE(r.respaldo.estado, Respaldo::Estado::Verificado);
        QCOMPARE(Huellas::leeMemoria(ruta)->influenza.filas.value(otra), buena);
        QCOMPARE(Respaldos::lista(a.carpeta).size(), 3);
    }

    // A row can be compared only if its version is the same before and after the backup. Here that
    // leaves A and C: B changed version, D went away and E appeared, so the copy may hold either
    // state of those three.
    void compara_filasTocadasDuranteElRespaldoNoSeComparan_data()
    {
        QTest::addColumn<QStringList>("copia");
        QTest::addColumn<int>("faltan");
        QTest::addColumn<int>("sobran");
        QTest::addColumn<int>("distintas");
        // Source before (read with digests): A, B, C, D at version 1. After
        // (versions only): A 1, B 2 (changed), C 1, E 3 (added), D deleted.
        // Rows of the copy as "key:digest".
        QTest::newRow("instantánea de antes")
            << QStringList{"A:a", "B:b", "C:c", "D:d"} << 0 << 0 << 0;
        QTest::newRow("instantánea de después")
            << QStringList{"A:a", "B:b2", "C:c", "E:e"} << 0 << 0 << 0;
        // A carries another digest though its version never moved, which counts as 1 different. D
        // is absent too, but it was deleted meanwhile and is not counted.
        QTest::newRow("fila sin tocar distinta") << QStringList{"A:x", "B:b", "C:c"} << 0 << 0 << 1;
        // C was there untouched before and after, so its absence counts as 1 missing; the absence
        // of D still counts as nothing.
        QTest::newRow("fila sin tocar falta") << QStringList{"A:a", "B:b"} << 1 << 0 << 0;
        // Z is in neither reading of the source, so no moment of the backup can explain it: 1
        // extra. B is absent as well, yet its version changed and it is passed over.
        QTest::newRow("fila que nunca existió") << QStringList{"A:a", "C:c", "Z:z"} << 0 << 1 << 0;
    }
    void compara_filasTocadasDuranteElRespaldoNoSeComparan()
    {
        QFETCH(QStringList, copia);
        Huellas::Tabla antes, despues, c;
        for (const char *k : {"A", "B", "C", "D"})
            antes.versiones.insert(k, 1);
        // Digests exist for the first reading alone; the second has versions, which are enough to
        // tell which rows were touched.
        antes.filas = {{"A", "a"}, {"B", "b"}, {"C", "c"}, {"D", "d"}};
        despues.versiones = {{"A", 1}, {"B", 2}, {"C", 1}, {"E", 3}};
        for (const QString &f : copia)
            c.filas.insert(f.section(':', 0, 0).toUtf8(), f.section(':', 1).toUtf8());
        const Huellas::Comparacion r = Huellas::compara(antes, despues, c);
        QFETCH(int, faltan);
        QFETCH(int, sobran);
        QFETCH(int, distintas);
        QCOMPARE(int(r.faltan), faltan);
        QCOMPARE(int(r.sobran), sobran);
        QCOMPARE(int(r.distintas), distintas);
        // The overall verdict must agree with the three counts in every row of the table: good
        // exactly when they add up to 0.
        QCOMPARE(r.bien(), faltan + sobran + distintas == 0);
    }

    // Each row gives backups from newest to oldest, the days and months to keep, and the names
    // that must go, in the order in which they are returned. The test takes 2024-03-16 09:00 as
    // the present.
    void rotacion_data()
    {
        QTest::addColumn<QList<Respaldo>>("respaldos");
        QTest::addColumn<int>("diarios");
        QTest::addColumn<int>("mensuales");
        QTest::addColumn<QStringList>("retirados");
        const auto r = [](const char *f, Respaldo::Estado e = Respaldo::Estado::Verificado) {
            return conFecha(QString::fromLatin1(f), e);
        };
        const auto n = [](const char *f) {
            return Respaldos::nombre(
                QDateTime::fromString(QString::fromLatin1(f), QStringLiteral("yyyy-MM-dd HH:mm")));
        };
        QTest::newRow("todo reciente")
            << QList<Respaldo>{r("2024-03-15 08:00"), r("2024-03-14 08:00")} << 14 << 12
            << QStringList{};
        // Days are counted by the backups found, not by the calendar. Nothing exists for the 16th,
        // so the two days are the 15th, with both its backups, and the 14th; the 13th goes.
        QTest::newRow("dos días, todos los de cada día")
            << QList<Respaldo>{r("2024-03-15 12:00"), r("2024-03-15 08:00"), r("2024-03-14 08:00"),
                               r("2024-03-13 08:00")}
            << 2 << 0 << QStringList{n("2024-03-13 08:00")};
        // The three months are March, February and January, the current one included. February
        // keeps the 20th; January keeps the 30th, since the newer backup of the 31st is
        // unverified; December is a fourth month and goes.
        QTest::newRow("el más nuevo verificado de cada mes")
            << QList<Respaldo>{r("2024-03-15 08:00"),
                               r("2024-02-20 08:00"),
                               r("2024-02-10 08:00"),
                               r("2024-01-31 09:00", Respaldo::Estado::SinVerificar),
                               r("2024-01-30 08:00"),
                               r("2023-12-01 08:00")}
            << 1 << 3
            << QStringList{n("2024-02-10 08:00"), n("2024-01-31 09:00"), n("2023-12-01 08:00")};
        // February has no verified backup, so the unverified one of the 10th stands in for the
        // month, while the damaged one of the 20th goes although it is newer.
        QTest::newRow("un mes sin verificados conserva su más nuevo no dañado")
            << QList<Respaldo>{r("2024-03-15 08:00"),
                               r("2024-02-20 08:00", Respaldo::Estado::Danado),
                               r("2024-02-10 08:00", Respaldo::Estado::SinVerificar)}
            << 1 << 2 << QStringList{n("2024-02-20 08:00")};
        // Names dated in the future: 14 files without a record (copied in),
        // and one whose record was verified in January.
        QList<Respaldo> futuros;
        for (int d = 1; d <= 14; ++d)
            futuros << conFecha(QStringLiteral("2099-01-%1 08:00").arg(d, 2, 10, QLatin1Char('0')),
                                Respaldo::Estado::SinVerificar);
        Respaldo renombrado = conFecha("2099-02-01 08:00");
        // The name says 2099 but the record says January 2024, and the record wins. The entry is
        // therefore the oldest in its row: it goes, and comes last in the expected list.
        renombrado.verificado = QDateTime(QDate(2024, 1, 5), QTime(8, 0));
        // If the 14 future files counted, they would use up the two days and push out the real
        // backups of the 15th and 14th. Having no record to give another date, they are neither
        // counted nor removed.
        QTest::newRow("fechados en el futuro: no cuentan ni se retiran; la fecha es la del registro")
            << futuros + QList<Respaldo>{renombrado, r("2024-03-15 08:00"), r("2024-03-14 08:00"),
                                         r("2024-03-13 08:00"), r("2024-02-10 08:00")}
            << 2 << 1
            << QStringList{n("2024-03-13 08:00"), n("2024-02-10 08:00"), n("2099-02-01 08:00")};
        Respaldo ajeno = conFecha("2024-01-02 08:00");
        // A backup that belongs to another database stays even though it is the oldest and no
        // month is kept. The one of the 14th goes by the ordinary rule of one day.
        ajeno.otraBase = "/otra/instalacion/Datos/VIRKO24.FDB";
        QTest::newRow("de otra base de datos: no cuenta ni se retira")
            << QList<Respaldo>{r("2024-03-15 08:00"), r("2024-03-14 08:00"), ajeno} << 1 << 0
            << QStringList{n("2024-03-14 08:00")};
    }
    void rotacion()
    {
        QFETCH(QList<Respaldo>, respaldos);
        QFETCH(int, diarios);
        QFETCH(int, mensuales);
        QFETCH(QStringList, retirados);
        Respaldos::Ajustes a;
        a.diarios = diarios;
        a.mensuales = mensuales;
        QCOMPARE(Respaldos::aRetirar(respaldos, a, QDateTime(QDate(2024, 3, 16), QTime(9, 0))),
                 retirados);
    }

    void rotacion_retiraLosViejosSoloTrasVerificarUnoNuevo()
    {
        BaseDePrueba base;
        const QString carpeta = base.carpeta() + QStringLiteral("Respaldos");
        Respaldos::Ajustes a = enCarpeta(carpeta);
        a.diarios = 2;
        a.mensuales = 1;
        QDateTime ahora(QDate(2024, 3, 10), QTime(8, 0));
        // The clock reads the variable by reference, so assigning to it moves time for the code
        // under test without fixing the clock again.
        Reloj::fija([&ahora] { return ahora; });
        QStringList hechos;
        for (int dia = 0; dia < 4; ++dia) {
            ahora = QDateTime(QDate(2024, 3, 10 + dia), QTime(8, 0));
            hechos << Respaldos::respalda(Respaldos::origenLocal(), a).respaldo.ruta;
        }
        // Two days kept; March's newest verified backup is among them.
        QStringList quedan;
        for (const Respaldo &r : Respaldos::lista(carpeta))
            quedan << r.ruta;
        // Days 10 to 13 are backed up and two are kept, so the 13th and the 12th remain, newest
        // first. The record of a removed backup has to go with it, as the next check shows for the
        // first one.
        QCOMPARE(quedan, (QStringList{hechos[3], hechos[2]}));
        QVERIFY(!QFileInfo::exists(Respaldos::rutaVerificacion(hechos[0])));

        // A backup that fails removes nothing.
        ahora = ahora.addDays(1);
        // The origin points to a database that does not exist, so the run fails before it has a
        // verified copy. By date alone a fifth day would push out the 12th; both backups must
        // still be there.
        Respaldos::Origen otra = Respaldos::origenLocal();
        otra.base += QStringLiteral(".no-existe");
        QVERIFY(!mensajeDe([&] { Respaldos::respalda(otra, a); }).isEmpty());
        QCOMPARE(Respaldos::lista(carpeta).size(), 2);
    }

    void lista_estadosYUltimoVerificado()
    {
        BaseDePrueba base;
        const QString carpeta = base.carpeta() + QStringLiteral("Respaldos");
        Reloj::fija([] { return QDateTime(QDate(2024, 3, 1), QTime(8, 0)); });
        const QString viejo =
            Respaldos::respalda(Respaldos::origenLocal(), enCarpeta(carpeta)).respaldo.ruta;
        Reloj::fija([] { return QDateTime(QDate(2024, 3, 5), QTime(8, 0)); });
        const QString nuevo =
            Respaldos::respalda(Respaldos::origenLocal(), enCarpeta(carpeta)).respaldo.ruta;
        // One copied in from elsewhere, one changed since its verification.
        const QString ajeno = QDir(carpeta).filePath(QStringLiteral("VIRKO24-20240306-080000.fbk"));
        // Only the backup is copied, not its record, so the copy can't count as verified even
        // though its bytes are the same as those of a verified file at this moment.
        QVERIFY(QFile::copy(nuevo, ajeno));
        QFile f(nuevo);
        QVERIFY(f.open(QIODevice::Append));
        // One byte more is enough: size and digest no longer match the record, and the list must
        // show the backup as damaged.
        f.write("x");
        f.close();
        // A file with an unrelated name must not appear in the list, which therefore has 3 entries
        // and not 4.
        QVERIFY(
            QFile(QDir(carpeta).filePath(QStringLiteral("notas.txt"))).open(QIODevice::WriteOnly));

        const QList<Respaldo> l = Respaldos::lista(carpeta);
        QCOMPARE(l.size(), 3);
        QCOMPARE(l[0].ruta, ajeno);
        QCOMPARE(l[0].estado, Respaldo::Estado::SinVerificar);
        QCOMPARE(l[1].estado, Respaldo::Estado::Danado);
        QCOMPARE(l[2].ruta, viejo);
        QCOMPARE(l[2].estado, Respaldo::Estado::Verificado);
        // The two newer files don't qualify, one being unverified and the other damaged, so the
        // last verified backup is the oldest of the three.
        QCOMPARE(Respaldos::ultimoVerificado(carpeta)->ruta, viejo);
        // The limit is seven days from the last verified backup, that of 1 March at 08:00: on 8
        // March, 07:59 is still up to date and 08:01 is not. A folder that doesn't exist is never
        // up to date.
        QVERIFY(Respaldos::alDia(carpeta, QDateTime(QDate(2024, 3, 8), QTime(7, 59))));
        QVERIFY(!Respaldos::alDia(carpeta, QDateTime(QDate(2024, 3, 8), QTime(8, 1))));
        QVERIFY(!Respaldos::alDia(base.carpeta() + QStringLiteral("NoExiste"),
                                  QDateTime(QDate(2024, 3, 1), QTime(8, 0))));
    }

    void ajustes_deVirkoIni()
    {
        {
            // With no settings given, the defaults apply. The inner blocks end each fixture before
            // the next is built, because Rutas answers for one installation at a time.
            BaseDePrueba base;
            const Respaldos::Ajustes a = Respaldos::ajustes();
            QCOMPARE(a.carpeta, base.carpeta() + QStringLiteral("Respaldos"));
            QCOMPARE(a.diarios, 14);
            QCOMPARE(a.mensuales, 12);
        }
        {
            BaseDePrueba base(QStringLiteral("[RESPALDOS]\nCarpeta=../otra/R\nDiarios=3\n"
                                             "Mensuales=0\n"));
            const Respaldos::Ajustes a = Respaldos::ajustes();
            // A relative folder is taken from the installation folder, not from the process's
            // working directory, and comes back with the \"..\" resolved.
            QCOMPARE(a.carpeta, QDir::cleanPath(base.carpeta() + QStringLiteral("../otra/R")));
            QCOMPARE(a.diarios, 3);
            // Zero months is a valid choice, unlike zero days: the message checked below gives 1
            // as the lowest number of days.
            QCOMPARE(a.mensuales, 0);
        }
        BaseDePrueba base(QStringLiteral("[RESPALDOS]\nDiarios=cero\n"));
        QVERIFY(mensajeDe([] { Respaldos::ajustes(); })
                    .startsWith(QStringLiteral("El valor de RESPALDOS/Diarios (\"cero\") no es "
                                               "válido: debe ser un número de 1 a 3650.")));
    }

    void carpetaQueNoSirve_mensajePropioYLosAnterioresQuedan()
    {
        BaseDePrueba base;
        const QString carpeta = base.carpeta() + QStringLiteral("Respaldos");
        const QString previo =
            Respaldos::respalda(Respaldos::origenLocal(), enCarpeta(carpeta)).respaldo.ruta;

        const QString archivo = base.carpeta() + QStringLiteral("un-archivo");
        // Opening for writing creates an empty file and the temporary closes it at once; a plain
        // file now stands where a folder is expected.
        QVERIFY(QFile(archivo).open(QIODevice::WriteOnly));
        QCOMPARE(
            mensajeDe([&] { Respaldos::respalda(Respaldos::origenLocal(), enCarpeta(archivo)); }),
            QStringLiteral("La carpeta de respaldos \"%1\" no es una carpeta: es un archivo. "
                           "Cambie RESPALDOS/Carpeta en %2 o quite ese archivo.")
                .arg(archivo, Rutas::configuracion()));

        // Root writes anywhere its permissions allow; /sys refuses even root.
        QString cerrada = base.carpeta() + QStringLiteral("cerrada");
        if (geteuid() == 0) {
            cerrada = QStringLiteral("/sys/kernel");
        } else {
            QDir().mkpath(cerrada);
            // Read and execute without write: the folder can be entered and listed, but nothing
            // can be created in it.
            QFile::setPermissions(cerrada, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        }
        QCOMPARE(
            mensajeDe([&] { Respaldos::respalda(Respaldos::origenLocal(), enCarpeta(cerrada)); }),
            QStringLiteral("No se puede escribir en la carpeta de respaldos \"%1\": Permiso "
                           "denegado. Los respaldos anteriores se conservan.")
                .arg(cerrada));
        // Neither refusal may touch the good folder or leave a temporary beside the database.
        QCOMPARE(Respaldos::lista(carpeta).size(), 1);
        QCOMPARE(Respaldos::lista(carpeta)[0].ruta, previo);
        QCOMPARE(otrosEnDatos(), QStringList());
    }

    void discoLleno_mensajePropioYNadaAMedias()
    {
        if (geteuid() != 0)
            QSKIP("montar un disco pequeño (tmpfs) requiere root");
        BaseDePrueba base;
        llenaBase(base, 30);
        const QString chico = base.carpeta() + QStringLiteral("chico");
        QDir().mkpath(chico);
        QProcess monta;
        monta.start(QStringLiteral("mount"),
                    {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                     QStringLiteral("size=400k"), QStringLiteral("tmpfs"), chico});
        if (!monta.waitForFinished(10000) || monta.exitCode() != 0)
            QSKIP("no se pudo montar un tmpfs aquí");
        // Declared after the fixture, so it runs before the fixture's destructor: the small disk
        // is unmounted before its parent folder is cleared. It also runs when a check returns
        // early.
        const auto desmonta =
            qScopeGuard([&chico] { QProcess::execute(QStringLiteral("umount"), {chico}); });
        const Respaldos::Ajustes a = enCarpeta(chico);
        // The first backup has to fit in the 400 KiB disk. It leaves a verified file, its record
        // and the memory, which must all survive the failed run.
        const QString previo = Respaldos::respalda(Respaldos::origenLocal(), a).respaldo.ruta;
        // The disk fills up, but for a little room.
        const QString relleno = QDir(chico).filePath(QStringLiteral("relleno"));
        {
            QFile f(relleno);
            QVERIFY(f.open(QIODevice::WriteOnly));
            const QByteArray bloque(4096, 'r');
            // The flush is part of the test for a full disk: QFile buffers writes, so a write that
            // reports its full size doesn't yet prove that the bytes found room.
            while (f.write(bloque) == bloque.size() && f.flush()) {
            }
        }
        // Gives back 16 KiB, so that the next backup can create its files and begin, and runs out
        // of room partway instead of being refused at the first byte.
        QVERIFY(QFile::resize(relleno, QFileInfo(relleno).size() - 16 * 1024));
        const QString mensaje =
            mensajeDe([&] { Respaldos::respalda(Respaldos::origenLocal(), a); });
        QVERIFY2(mensaje.startsWith(QStringLiteral("No hay espacio en el disco de la carpeta de "
                                                   "respaldos \"%1\" para el respaldo")
                                        .arg(chico)),
                 qPrintable(mensaje));
        QVERIFY(mensaje.endsWith(QStringLiteral("los respaldos anteriores se conservan.")));
        QStringList quedan = QDir(chico).entryList(QDir::Files | QDir::Hidden, QDir::Name);
        QStringList esperados{QFileInfo(previo).fileName(),
                              QFileInfo(Respaldos::rutaVerificacion(previo)).fileName(),
                              QStringLiteral(".VIRKO24.huellas"), QStringLiteral("relleno")};
        esperados.sort();
        // An exact list, hidden files included: any partial copy or temporary left by the failed
        // run would show up as an extra name.
        QCOMPARE(quedan, esperados);
    }

    // Each row names a way of spoiling the file, whether the verification record stays, and the
    // reason expected in the message. The last row leaves the reason empty, so just the fixed part
    // of the message is checked.
    void respaldoDanado_nuncaSeRestaura_data()
    {
        QTest::addColumn<QString>("dano");
        QTest::addColumn<bool>("conRegistro");
        QTest::addColumn<QString>("motivo");
        QTest::newRow("cortado, verificado") << "corta" << true
                                             << "su contenido cambió desde que "
                                                "se verificó";
        QTest::newRow("cortado, sin verificar")
            << "corta" << false << "está incompleto (termina antes de tiempo)";
        QTest::newRow("bytes cambiados, verificado")
            << "cambia" << true << "su contenido cambió desde que se verificó";
        QTest::newRow("filas cambiadas, verificado con otra copia")
            << "registro" << true << "sus filas no son las que tenía cuando se verificó";
        QTest::newRow("no es un respaldo") << "basura" << false << "";
    }
    void respaldoDanado_nuncaSeRestaura()
    {
        QFETCH(QString, dano);
        QFETCH(bool, conRegistro);
        QFETCH(QString, motivo);
        BaseDePrueba base;
        llenaBase(base, 80);
        const QString carpeta = base.carpeta() + QStringLiteral("Respaldos");
        const QString ruta =
            Respaldos::respalda(Respaldos::origenLocal(), enCarpeta(carpeta)).respaldo.ruta;
        if (dano == QStringLiteral("corta")) {
            QVERIFY(QFile::resize(ruta, QFileInfo(ruta).size() * 2 / 3));
        } else if (dano == QStringLiteral("cambia")) {
            // ReadWrite keeps the contents, and the four bytes overwrite the middle without
            // changing the size. The size can't give it away; the digest has to.
            QFile f(ruta);
            QVERIFY(f.open(QIODevice::ReadWrite));
            f.seek(f.size() / 2);
            f.write("\x01\x02\x03\x04");
        } else if (dano == QStringLiteral("registro")) {
            // The record of another backup, with this file's size and digest:
            // the rows it names are not those of the file.
            base.ejecuta(QStringLiteral("DELETE FROM TBL_INFLUENZA"));
            const QString otro =
                Respaldos::respalda(Respaldos::origenLocal(), enCarpeta(carpeta)).respaldo.ruta;
            Respaldos::Verificacion v = *Respaldos::leeVerificacion(otro);
            // With size and digest matching the file, the checks on its bytes pass, and what
            // remains is comparing the restored rows with the record. That record tells of an
            // empty influenza table, while the file holds 80 rows.
            v.bytes = QFileInfo(ruta).size();
            v.sha256 = Respaldos::sha256(ruta);
            Respaldos::escribeVerificacion(ruta, v);
        } else {
            QFile f(ruta);
            QVERIFY(f.open(QIODevice::WriteOnly));
            // WriteOnly empties the file first, so nothing of the real backup remains under the
            // garbage.
            f.write(QByteArray(300000, 'z'));
        }
        if (!conRegistro)
            QVERIFY(QFile::remove(Respaldos::rutaVerificacion(ruta)));
        base.cierra();
        const QByteArray antes = huellaArchivo(Rutas::baseDatos());
        // Starts with a class that the test doesn't expect, so a restore that throws nothing fails
        // the comparison below.
        Fallo::Clase clase = Fallo::Clase::BaseDeDatos;
        QString mensaje;
        // Opening and applying share the try because damage may be noticed at either step;
        // wherever it is, the class and the message must be the same.
        try {
            // Without its record only --sin-verificar gets as far as the restore.
            Respaldos::Restauracion r(ruta, {}, !conRegistro);
            r.aplica(Rutas::baseDatos());
        } catch (const Fallo &e) {
            mensaje = e.mensaje();
            clase = e.clase();
        }
        QCOMPARE(clase, Fallo::Clase::Formato);
        QVERIFY2(mensaje.startsWith(
                     QStringLiteral("El respaldo \"%1\" está dañado: %2").arg(ruta, motivo)),
                 qPrintable(mensaje));
        QVERIFY(
            mensaje.endsWith(QStringLiteral("No se restaura; la base de datos no se modificó.")));
        // The damage must be found before the database is replaced: the same bytes as before, and
        // no half-restored file beside it.
        QCOMPARE(huellaArchivo(Rutas::baseDatos()), antes);
        QCOMPARE(otrosEnDatos(), QStringList());
    }

    void restaurar_conLaBaseAbiertaPorOtroPrograma_noReemplazaNada()
    {
        BaseDePrueba base;
        llenaBase(base, 10);
        const QString ruta = Respaldos::respalda(Respaldos::origenLocal(),
                                                 enCarpeta(base.carpeta() + QStringLiteral("R")))
                                 .respaldo.ruta;
        base.cierra();
        // Opened while nobody uses the database, so the refusal under test has to come from
        // aplica, which must look again at the moment of replacing.
        Respaldos::Restauracion r(ruta);
        QProcess otro;
        otro.start(QStringLiteral("isql-fb"), {QStringLiteral("-q"), QStringLiteral("-u"),
                                               QStringLiteral("SYSDBA"), Rutas::baseDatos()});
        QVERIFY(otro.waitForStarted());
        otro.write("select count(*) from catmeses;\n");
        // A started process may not have opened the database yet. An answer to the query shows
        // that the connection is up, and with standard input left open it stays so during the
        // restore.
        QVERIFY(otro.waitForReadyRead(15000));
        // The inode tells a file that was replaced from one left alone, even when both have equal
        // contents or the same name. If stat fails, the zeroed structure gives 0.
        const auto inodo = [] {
            struct stat st {
            };
            ::stat(QFile::encodeName(Rutas::baseDatos()).constData(), &st);
            return st.st_ino;
        };
        const auto antes = inodo();
        Fallo::Tipo tipo = Fallo::Tipo::General;
        QString mensaje;
        try {
            r.aplica(Rutas::baseDatos());
        } catch (const Fallo &e) {
            tipo = e.tipo();
            mensaje = e.mensaje();
        }
        // Closing its input makes the other program end. This comes before the checks, since a
        // failed one returns at once and would leave it running against the fixture.
        otro.closeWriteChannel();
        QVERIFY(otro.waitForFinished(15000));
        QCOMPARE(tipo, Fallo::Tipo::EnUso);
        QCOMPARE(mensaje, QStringLiteral("La base de datos \"%1\" está abierta por otro programa o "
                                         "por otra copia de VIRKO: ciérrelos para restaurar. No se "
                                         "modificó nada.")
                              .arg(Rutas::baseDatos()));
        // The same file, and nothing else kept beside it.
        QCOMPARE(inodo(), antes);
        QCOMPARE(QDir(Rutas::datos()).entryList(QDir::Files).size(), 1);
    }
};

QTEST_GUILESS_MAIN(TstRespaldos)
#include "tst_respaldos.moc"
