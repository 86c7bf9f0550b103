// The change history on a fresh database: what every write path records
// (one entry per count that changed, one per unit-month created or deleted,
// the batch's source, account and PC), that it can't be edited, and undoing
// an import with and without counts changed since.

#include "apoyoimporta.h"
#include "basedeprueba.h"

#include "core/firebird/conexion.h"
#include "core/firebird/sql.h"
#include "core/platform/configuracion.h"
#include "core/interchange/importacsv.h"
#include "core/interchange/incorpora.h"
#include "core/interchange/transferencia.h"
#include "core/model/almacenunidades.h"
#include "core/model/capturaunidad.h"
#include "core/model/historial.h"
#include "core/model/historialconsultas.h"
#include "core/model/historialdeshace.h"
#include "core/platform/fallo.h"
#include "core/respaldos/respaldos.h"
#include "core/respaldos/restauracion.h"

#include <QFileInfo>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

using namespace apoyo;

namespace
{

const QString kId1 = QStringLiteral("GRSSA000110-03-2024");

qint64 ultimoLote(const BaseDePrueba &b);

// The entries written after batch `desde`, in order: "que|codigo|antes|despues|origen|detalle".
QStringList entradasDesde(const BaseDePrueba &b, qint64 desde)
{
    QStringList r;
    for (qint64 l = desde + 1; l <= ultimoLote(b); ++l)
        for (const Historial::Entrada &e : Historial::entradasDeLote(b.db(), l))
            r << QStringList{e.que, e.codigo, e.antes, e.despues, e.origen, e.detalle}.join(u'|');
    return r;
}

qint64 ultimoLote(const BaseDePrueba &b)
{
    return b.valor(QStringLiteral("SELECT COALESCE(MAX(LOTE), 0) FROM TBL_LOTES")).toLongLong();
}

// A unit-month of routine vaccines captured in the window: count k is k.
CapturaUnidad::Datos datosCaptura()
{
    CapturaUnidad::Datos d{QStringLiteral("GRSSA000110"), QStringLiteral("01"),
                           QStringLiteral("050"),        QStringLiteral("03"),
                           QStringLiteral("2024"),       {},
                           0};
    for (int k = 0; k < Tabla::biologicos().conteos().size(); ++k)
        d.conteos << QString::number(k);
    return d;
}

qint64 version(const BaseDePrueba &b, const QString &id)
{
    return b.valor(QStringLiteral("SELECT RDB$RECORD_VERSION FROM TBL_BIOLOGICOS WHERE "
                                  "ID_UNIDAD = '%1'")
                       .arg(id))
        .toLongLong();
}

QString rutaCsv(const QTemporaryDir &dir, const QString &nombre, const QByteArray &bytes)
{
    const QString ruta = dir.filePath(nombre);
    QFile f(ruta);
    f.open(QIODevice::WriteOnly);
    f.write(bytes);
    return ruta;
}

ImportaCsv::Resultado importa(const BaseDePrueba &b, const QString &ruta)
{
    return ImportaCsv::importa(b.almacen(), ImportaCsv::Archivo::lee(ruta), false, {},
                               QFileInfo(ruta).fileName());
}

// The row a block of bio(clues, "03", unidad) stores.
Filas::Fila filaBio(const QString &clues, int unidad)
{
    Filas::Fila f;
    f.clues = clues;
    f.js = QStringLiteral("01");
    f.mpo = clues == kClues1 ? QStringLiteral("050") : QStringLiteral("027");
    f.mes = QStringLiteral("03");
    f.annio = QStringLiteral("2024");
    f.idUnidad = Filas::idUnidad(f.clues, f.mes, f.annio);
    for (int k = 0; k < Tabla::biologicos().conteos().size(); ++k)
        f.conteos << valor(unidad, k, false);
    f.modificado = QStringLiteral("I");
    f.fecmod = QDateTime(QDate(2024, 4, 2), QTime(9, 0));
    return f;
}

// The writes of an import of those rows, as the import makes them: one
// batch of the store, each row replacing the stored one.
qint64 lote(BaseDePrueba &b, const QList<Filas::Fila> &filas,
            const QString &origen = Historial::kImportacion)
{
    AlmacenUnidades::Lote l(b.almacen(), {origen, QStringLiteral("carga.csv")});
    for (const Filas::Fila &f : filas)
        l.reemplaza(Tabla::biologicos(), f);
    l.confirma();
    return l.numero();
}

} // namespace

class TstHistorial : public QObject
{
    Q_OBJECT

private slots:
    void esquema();
    void actualizaBaseAnterior();
    void actualizaSinRespaldoNoAbre();
    void caminos_data();
    void caminos();
    void soloSeAgrega();
    void restauracion();
    void deshace();
    void deshaceConConflictos();
    void deshaceRechazos();
};

void TstHistorial::esquema()
{
    BaseDePrueba b;
    QVERIFY(Historial::tieneHistorial(b.db()));
    QCOMPARE(b.valor(QStringLiteral("SELECT MAX(VERSION) FROM TBL_VERSION")).toInt(),
             Historial::kVersionEsquema);
    QCOMPARE(Historial::desde(b.db()), QDate::currentDate());
    QVERIFY(Historial::textoDesde(b.db()).startsWith(QStringLiteral("historial desde ")));
}

// A database of the version before the history: on its first open it is
// backed up, then given the history, which starts that day.
void TstHistorial::actualizaBaseAnterior()
{
    BaseDePrueba b;
    Historial::quita(b.db());
    QVERIFY(!Historial::tieneHistorial(b.db()));
    b.ejecuta(QStringLiteral("INSERT INTO TBL_BIOLOGICOS (ID_UNIDAD, CLUES) VALUES ('%1', '%2')")
                  .arg(kId1, kClues1));
    b.cierra();
    b.abre();
    QVERIFY(Historial::tieneHistorial(b.db()));
    QCOMPARE(Historial::desde(b.db()), QDate::currentDate());
    const QList<Respaldos::Respaldo> hechos = Respaldos::lista(Respaldos::ajustes().carpeta);
    QCOMPARE(hechos.size(), 1);
    QCOMPARE(hechos.first().estado, Respaldos::Respaldo::Estado::Verificado);
    QCOMPARE(hechos.first().biologicos, 1);
    // Writes are recorded from then on; a second open changes nothing.
    QCOMPARE(b.almacen().borra(Tabla::biologicos(), kId1, version(b, kId1)),
             AlmacenUnidades::Resultado::Hecho);
    QCOMPARE(entradasDesde(b, 0), QStringList{"borrado||||captura|"});
    b.cierra();
    b.abre();
    QCOMPARE(Respaldos::lista(Respaldos::ajustes().carpeta).size(), 1);
    QCOMPARE(b.valor(QStringLiteral("SELECT COUNT(*) FROM TBL_VERSION")).toInt(), 1);
}

void TstHistorial::actualizaSinRespaldoNoAbre()
{
    BaseDePrueba b(QStringLiteral("[RESPALDOS]\nCarpeta=/no-existe-h32/respaldos\n"));
    Historial::quita(b.db());
    b.cierra();
    try {
        b.abre();
        QFAIL("abrió sin respaldo");
    } catch (const Fallo &e) {
        QVERIFY2(e.mensaje().contains(QStringLiteral("respaldo no se pudo hacer")),
                 qPrintable(e.mensaje()));
    }
    // The file is as it was: still without the history.
    {
        QString error;
        QSqlDatabase db = TDMcx::abreArchivo(QStringLiteral("sola"), Rutas::baseDatos(), &error);
        QVERIFY2(db.isOpen(), qPrintable(error));
        QVERIFY(!Historial::tieneHistorial(db));
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("sola"));
}

// Each path from a unit-month already stored by a capture (counts 0..228),
// except the first, which creates it.
void TstHistorial::caminos_data()
{
    QTest::addColumn<QString>("camino");
    QTest::addColumn<QStringList>("esperadas");
    const QString captura = QStringLiteral("|captura|");
    QTest::newRow("captura nueva") << "alta" << QStringList{"alta|||" + captura};
    QTest::newRow("captura modifica 3 de 229")
        << "modifica"
        << QStringList{"cambio|" + Tabla::biologicos().conteos().at(0) + "|0|7" + captura,
                       "cambio|" + Tabla::biologicos().conteos().at(5) + "|5|8" + captura,
                       "cambio|" + Tabla::biologicos().conteos().at(228) + "|228|0" + captura};
    QTest::newRow("captura guarda lo mismo") << "igual" << QStringList{};
    QTest::newRow("captura borra") << "borra" << QStringList{"borrado|||" + captura};
    // The unit-month stored by the capture: count k is k; a block of bio()
    // (unit 1) has other values, all but a few (k % 5 == 0 is "0").
    const QString csv = QStringLiteral("|importación CSV|marzo.csv");
    QTest::newRow("importación nueva") << "importa nueva"
                                       << QStringList{"alta|||" + csv};
    QTest::newRow("importación sin cambios") << "importa igual" << QStringList{};
    QTest::newRow("incorporación reemplaza 2")
        << "incorpora"
        << QStringList{"cambio|" + Tabla::biologicos().conteos().at(1) + "|77|1" +
                           "|incorporación|Biologico-DS01-MAR2024.FDB",
                       "cambio|" + Tabla::biologicos().conteos().at(2) + "|88|2" +
                           "|incorporación|Biologico-DS01-MAR2024.FDB"};
    QTest::newRow("incorporación nueva")
        << "incorpora nueva"
        << QStringList{"alta|||" "|incorporación|Biologico-DS01-MAR2024.FDB"};
}

void TstHistorial::caminos()
{
    QFETCH(QString, camino);
    QFETCH(QStringList, esperadas);
    BaseDePrueba b;
    const Tabla &t = Tabla::biologicos();
    CapturaUnidad captura(b.almacen(), t);
    CapturaUnidad::Datos d = datosCaptura();
    if (camino != QStringLiteral("alta")) {
        QCOMPARE(captura.guarda(d).resultado, CapturaUnidad::Resultado::Hecho);
        d.version = version(b, kId1);
    }
    const qint64 antes = ultimoLote(b);
    if (camino == QStringLiteral("alta")) {
        QCOMPARE(captura.guarda(d).resultado, CapturaUnidad::Resultado::Hecho);
    } else if (camino == QStringLiteral("modifica")) {
        d.conteos[0] = QStringLiteral("7");
        d.conteos[5] = QStringLiteral("8");
        d.conteos[228] = QString(); // an empty count is stored as "0"
        QCOMPARE(captura.modifica(d).resultado, CapturaUnidad::Resultado::Hecho);
    } else if (camino == QStringLiteral("igual")) {
        QCOMPARE(captura.modifica(d).resultado, CapturaUnidad::Resultado::Hecho);
    } else if (camino == QStringLiteral("borra")) {
        QCOMPARE(b.almacen().borra(t, kId1, d.version), AlmacenUnidades::Resultado::Hecho);
    } else if (camino.startsWith(QStringLiteral("importa"))) {
        QTemporaryDir dir;
        const QString ruta = rutaCsv(dir, QStringLiteral("marzo.csv"), bio(kClues2));
        if (camino == QStringLiteral("importa igual"))
            QCOMPARE(importa(b, ruta).lote > 0, true);
        const qint64 previo = ultimoLote(b);
        const ImportaCsv::Resultado r = importa(b, ruta);
        QVERIFY(r.revision.bien());
        QCOMPARE(ImportaCsv::textoHistorial(r),
                 camino == QStringLiteral("importa igual")
                     ? QStringLiteral("Historial: sin cambios")
                     : QStringLiteral("Historial: lote %1, 1 cambio (virko-cli deshace %1 lo "
                                      "deshace)")
                           .arg(r.lote));
        QCOMPARE(entradasDesde(b, previo), esperadas);
        return;
    } else if (camino.startsWith(QStringLiteral("incorpora"))) {
        // The month sent as it is; then changed here (or deleted), and the
        // file brings it back.
        const QString envio =
            Transferencia::envia(b.db(), {"01", "03", "2024", "MAR2024"}).ruta;
        const QStringList &c = t.conteos();
        if (camino == QStringLiteral("incorpora nueva"))
            b.ejecuta(QStringLiteral("DELETE FROM TBL_BIOLOGICOS"));
        else
            b.ejecuta(QStringLiteral("UPDATE TBL_BIOLOGICOS SET %1 = '77', %2 = '88'")
                          .arg(c.at(1), c.at(2)));
        const qint64 previo = ultimoLote(b);
        Incorpora::ArchivoEnvio archivo(envio);
        const Incorpora::Resultado r = Incorpora::incorpora(b.almacen(), archivo.db());
        QCOMPARE(r.lote, ultimoLote(b));
        QCOMPARE(entradasDesde(b, previo), esperadas);
        return;
    }
    QCOMPARE(entradasDesde(b, antes), esperadas);
    // One batch, with who and where.
    QCOMPARE(b.valor(QStringLiteral("SELECT COUNT(*) FROM TBL_LOTES WHERE LOTE > %1").arg(antes))
                 .toInt(),
             esperadas.isEmpty() ? 0 : 1);
    if (!esperadas.isEmpty()) {
        const Historial::LoteHistorial l = Historial::lote(b.db(), ultimoLote(b));
        QCOMPARE(l.usuario, Historial::usuarioDelSistema());
        QCOMPARE(l.equipo, Historial::equipo());
        QCOMPARE(l.entradas, esperadas.size());
        QVERIFY(qAbs(l.fecha.secsTo(QDateTime::currentDateTime())) < 60);
    }
}

void TstHistorial::soloSeAgrega()
{
    BaseDePrueba b;
    CapturaUnidad captura(b.almacen(), Tabla::biologicos());
    QCOMPARE(captura.guarda(datosCaptura()).resultado, CapturaUnidad::Resultado::Hecho);
    for (const QString &s : {QStringLiteral("UPDATE TBL_HISTORIAL SET CAMBIOS = '1'"),
                             QStringLiteral("DELETE FROM TBL_HISTORIAL"),
                             QStringLiteral("UPDATE TBL_LOTES SET USUARIO = 'OTRO'"),
                             QStringLiteral("DELETE FROM TBL_LOTES")}) {
        QVERIFY_THROWS_EXCEPTION(Fallo, b.ejecuta(s));
    }
    QCOMPARE(b.valor(QStringLiteral("SELECT COUNT(*) FROM TBL_HISTORIAL")).toInt(), 1);
    // A write made outside VIRKO is recorded all the same.
    b.ejecuta(QStringLiteral("UPDATE TBL_BIOLOGICOS SET %1 = '99'")
                  .arg(Tabla::biologicos().conteos().at(1)));
    QCOMPARE(entradasDesde(b, 1),
             QStringList{"cambio|" + Tabla::biologicos().conteos().at(1) + "|1|99|sin origen|"});
}

// A restore: the restored file keeps its own history, and gets a batch
// naming the backup with the unit-months it brought back, lost or changed.
void TstHistorial::restauracion()
{
    BaseDePrueba b;
    CapturaUnidad captura(b.almacen(), Tabla::biologicos());
    CapturaUnidad::Datos d = datosCaptura();
    QCOMPARE(captura.guarda(d).resultado, CapturaUnidad::Resultado::Hecho);
    const QString respaldo =
        Respaldos::respalda(Respaldos::origenLocal(), Respaldos::ajustes()).respaldo.ruta;
    const qint64 respaldado = ultimoLote(b);
    // After the backup: the unit-month changes and another is created.
    d.version = version(b, kId1);
    d.conteos[0] = QStringLiteral("50");
    QCOMPARE(captura.modifica(d).resultado, CapturaUnidad::Resultado::Hecho);
    CapturaUnidad::Datos otra = datosCaptura();
    otra.clues = QStringLiteral("GRSSA000120");
    QCOMPARE(captura.guarda(otra).resultado, CapturaUnidad::Resultado::Hecho);

    Respaldos::Restauracion r(respaldo);
    QCOMPARE(r.cambios(Respaldos::origenLocal()).total(), 2);
    b.cierra();
    r.aplica(Rutas::baseDatos());
    b.abre();
    // The batches of before the backup are there; those after it are not
    // (they live in the replaced file), and the restore's is the last.
    QCOMPARE(ultimoLote(b) > respaldado, true);
    QCOMPARE(b.valor(QStringLiteral("SELECT COUNT(*) FROM TBL_LOTES")).toInt(), 2);
    QCOMPARE(entradasDesde(b, respaldado),
             (QStringList{"borrado||||restauración|" + QFileInfo(respaldo).fileName(),
                          "cambio||||restauración|" + QFileInfo(respaldo).fileName()}));
}

void TstHistorial::deshace()
{
    BaseDePrueba b;
    EscribeFilas(b.db(), Tabla::biologicos()).inserta([] {
        Filas::Fila f;
        f.clues = kClues1;
        f.js = QStringLiteral("01");
        f.mpo = QStringLiteral("050");
        f.mes = QStringLiteral("03");
        f.annio = QStringLiteral("2024");
        f.idUnidad = kId1;
        f.conteos = QStringList(Tabla::biologicos().conteos().size(), QStringLiteral("4"));
        f.modificado = QStringLiteral("A");
        f.fecmod = QDateTime(QDate(2024, 4, 1), QTime(8, 0));
        return f;
    }());
    const QStringList antes = b.filas(QStringLiteral("SELECT * FROM TBL_BIOLOGICOS"));
    // The file replaces kClues1's month and creates kClues2's.
    const qint64 lote = ::lote(b, {filaBio(kClues1, 1), filaBio(kClues2, 1)});
    QCOMPARE(lote, ultimoLote(b));
    const Historial::LoteHistorial l = Historial::lote(b.db(), lote);
    QCOMPARE(l.unidades, 2);
    QVERIFY(l.deshacible());

    const Historial::Deshecho d = Historial::deshace(b.almacen(), lote);
    QVERIFY(d.conflictos.isEmpty());
    QCOMPARE(d.quitadas, 1);
    QCOMPARE(d.devueltos, l.entradas - 1);
    QVERIFY(d.lote > lote);
    // The counts are those of before; only the bookkeeping tells.
    QStringList despues = b.filas(QStringLiteral("SELECT * FROM TBL_BIOLOGICOS"));
    QCOMPARE(despues.size(), 1);
    const auto sinBitacora = [](const QString &fila) {
        QStringList c = fila.split(u'|');
        return c.mid(0, 6 + 229);
    };
    QCOMPARE(sinBitacora(despues.first()), sinBitacora(antes.first()));
    // The undo is a batch of its own, and the batch can't be undone twice.
    const Historial::LoteHistorial u = Historial::lote(b.db(), d.lote);
    QCOMPARE(u.origen, Historial::kDeshacer);
    QCOMPARE(u.deshace, lote);
    QCOMPARE(u.entradas, l.entradas);
    QCOMPARE(Historial::lote(b.db(), lote).deshechoPor, d.lote);
    QVERIFY_THROWS_EXCEPTION(Fallo, Historial::deshace(b.almacen(), lote));
}

void TstHistorial::deshaceConConflictos()
{
    BaseDePrueba b;
    const Tabla &t = Tabla::biologicos();
    ::lote(b, {filaBio(kClues1, 1)});
    const qint64 lote = ::lote(b, {filaBio(kClues1, 2), filaBio(kClues2, 1)});
    // Since then a clerk changed one count of each unit-month.
    const QString c1 = t.conteos().at(1), c2 = t.conteos().at(2);
    b.ejecuta(QStringLiteral("UPDATE TBL_BIOLOGICOS SET %1 = '555' WHERE CLUES = '%2'").arg(c1, kClues1));
    b.ejecuta(QStringLiteral("UPDATE TBL_BIOLOGICOS SET %1 = '666' WHERE CLUES = '%2'").arg(c2, kClues2));

    const Historial::Deshecho d = Historial::deshace(b.almacen(), lote);
    QCOMPARE(d.conflictos.size(), 2);
    QCOMPARE(Historial::textoConflicto(d.conflictos.at(0)),
             QStringLiteral("%1 TBL_BIOLOGICOS %2: del lote %3, hoy 555").arg(kId1, c1, valor(2, 1, false)));
    QCOMPARE(Historial::textoConflicto(d.conflictos.at(1)),
             QStringLiteral("GRIMB000130-03-2024 TBL_BIOLOGICOS %1: del lote %2, hoy 666").arg(c2, valor(1, 2, false)));
    // The unit-month created and changed since stays; the other gets back
    // every count but the one changed since.
    QCOMPARE(d.quitadas, 0);
    QCOMPARE(b.valor(QStringLiteral("SELECT COUNT(*) FROM TBL_BIOLOGICOS")).toInt(), 2);
    QCOMPARE(b.valor(QStringLiteral("SELECT %1 FROM TBL_BIOLOGICOS WHERE CLUES = '%2'").arg(c1, kClues1)).toString(),
             QStringLiteral("555"));
    const QString c3 = t.conteos().at(4);
    QCOMPARE(b.valor(QStringLiteral("SELECT %1 FROM TBL_BIOLOGICOS WHERE CLUES = '%2'").arg(c3, kClues1)).toString(),
             valor(1, 4, false));
    QVERIFY(Historial::resumen(lote, d).contains(QStringLiteral("2 conteos cambiaron")));
}

void TstHistorial::deshaceRechazos()
{
    BaseDePrueba b;
    CapturaUnidad captura(b.almacen(), Tabla::biologicos());
    QCOMPARE(captura.guarda(datosCaptura()).resultado, CapturaUnidad::Resultado::Hecho);
    const qint64 lote = ultimoLote(b);
    for (qint64 n : {lote, lote + 100}) {
        try {
            Historial::deshace(b.almacen(), n);
            QFAIL("se deshizo");
        } catch (const Fallo &e) {
            QVERIFY2(e.mensaje().contains(n == lote ? QStringLiteral("Solo se deshace")
                                                    : QStringLiteral("No hay un lote")),
                     qPrintable(e.mensaje()));
        }
    }
}

QTEST_GUILESS_MAIN(TstHistorial)
#include "tst_historial.moc"
