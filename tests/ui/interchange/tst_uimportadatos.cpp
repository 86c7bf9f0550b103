// The transfer import window, driven headless: its notices and per-row
// boxes in order, the replaced count, and a table of bad files, each of
// which gets its notice and leaves the database as it was.

#include "apoyotransferencia.h"
#include "archivosprueba.h"
#include "basedeprueba.h"
#include "core/firebird/firebird.h"
#include "core/platform/configuracion.h"
#include "core/respaldos/trabajoencurso.h"
#include "eleccion.h"
#include "mensajesguion.h"
#include "modulosprueba.h"
#include "ui/interchange/uimportadatos.h"

#include <QLabel>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QRandomGenerator>
#include <QStatusBar>
#include <QTableView>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace
{

// The values go by position: jurisdiction, month, year and the tag used in the file name. All are
// text, so swapping "01" and "03" would still compile.
const Transferencia::Envio kMarzo{"01", "03", "2024", "MAR2024"};

// The messages shown, file dialogs aside.
QList<MensajesGuion::Registro> mostrados(const MensajesGuion &guion)
{
    // The recorded order is kept, so first() and last() on the result mean the first and last box
    // the user saw. Left in, a file dialog would shift every sequence compared below.
    QList<MensajesGuion::Registro> r;
    for (const MensajesGuion::Registro &m : guion.registro())
        if (m.tipo != MensajesGuion::Tipo::Abrir)
            r << m;
    return r;
}

QStringList textos(const MensajesGuion &guion)
{
    QStringList r;
    for (const MensajesGuion::Registro &m : mostrados(guion))
        r << m.texto;
    return r;
}

// The first line of each message (the notices add the engine's text after
// a carriage return).
QStringList primerasLineas(const MensajesGuion &guion)
{
    QStringList r;
    // Section 0 to 0 is the part before the first carriage return. A message without one comes
    // back whole, so one-line notices pass through unchanged.
    for (const QString &t : textos(guion))
        r << t.section(QLatin1Char('\r'), 0, 0);
    return r;
}

// QVERIFY returns from the function it stands in, so this helper must return void, and a failure
// here doesn't stop the calling slot by itself. The file is flushed and closed when f goes out of
// scope. Empty data still creates a file, of zero bytes.
void escribe(const QString &ruta, const QByteArray &datos)
{
    QFile f(ruta);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(datos);
}

// Both data tables as text.
QStringList todo(const BaseDePrueba &base)
{
    // Joined into one list, so a single comparison notices a change in either table.
    return instantanea(base.db(), Tabla::biologicos()) + instantanea(base.db(), Tabla::influenza());
}

} // namespace

class TstUimportadatos : public QObject
{
    Q_OBJECT

    // One installation whose March of jurisdiction 01 was sent; its rows
    // then changed, so that any import would show.
    std::unique_ptr<BaseDePrueba> m_base;
    // Kept as it was sent: the tests work on copies of it or on bytes read from it.
    QString m_archivo; // the transfer file as sent
    QTemporaryDir m_dir;

    // Copies the sent file into m_dir under the given name and, if there are statements, runs them
    // on the copy. The path depends on the name alone, so a caller that already knows it may
    // ignore the result. Without statements the copy is a plain duplicate.
    QString variante(const QString &nombre, const QStringList &sentencias = {})
    {
        const QString ruta = m_dir.filePath(nombre);
        copiaArchivo(m_archivo, ruta);
        if (!sentencias.isEmpty())
            alteraArchivo(ruta, sentencias);
        return ruta;
    }

private slots:
    void initTestCase()
    {
        m_base = std::make_unique<BaseDePrueba>();
        const QSqlDatabase db = m_base->db();
        insertaCompleta(db, Tabla::biologicos(), "GRSSA000110", "01", "03", "2024", 1);
        insertaCompleta(db, Tabla::biologicos(), "GRSSA000120", "01", "03", "2024", 2);
        insertaCompleta(db, Tabla::influenza(), "GRSSA000110", "01", "03", "2024", 3);
        // The send must come before the changes below: the file keeps the original values while
        // the installation moves away from them.
        m_archivo = Transferencia::envia(db, kMarzo).ruta;
        m_base->ejecuta("UPDATE TBL_BIOLOGICOS SET VBC01 = '0', MODIFICADO = 'S'");
        m_base->ejecuta("UPDATE TBL_INFLUENZA SET BIE01 = '0'");
        // Leaves one routine row, GRSSA000120, against the two in the file. An import then has one
        // row to insert and one to replace, so a single file covers both paths.
        m_base->ejecuta("DELETE FROM TBL_BIOLOGICOS WHERE CLUES = 'GRSSA000110'");
    }
    void cleanupTestCase() { m_base.reset(); }

    void inicio_aspecto()
    {
        MensajesGuion guion;
        TFrmImportaDatos v(modulosDePrueba());
        QCOMPARE(v.windowTitle(), QStringLiteral("Importa Datos"));
        QCOMPARE(v.size(), QSize(740, 531));
        QCOMPARE(v.PnlTitulo->text(),
                 QStringLiteral("Integración  de las Hojas de Consulta Externa"));
        QCOMPARE(v.BtnSeleccion->text(), QStringLiteral("Selecionar Archivo"));
        QCOMPARE(v.BtnImportar->text(), QStringLiteral("Importar"));
        QCOMPARE(v.LblNomArch->text(), QStringLiteral("...."));
        QCOMPARE(v.LblProcesos->text(), QStringLiteral(".."));
        QCOMPARE(v.LblRemplazadas->text(), QStringLiteral("Remplazadas"));
        QCOMPARE(v.Panel[4]->text(), QStringLiteral("BD de Envío: Desconectada"));
        QCOMPARE(recortadosAlMostrar(&v, QStringLiteral("importadatos")), QString());
        v.BtnImportar->click();
        QCOMPARE(textos(guion), QStringList{"Debe seleccionar el archivo de envio"});
        QCOMPARE(guion.formas().first(),
                 QStringLiteral("aviso||1000|Debe seleccionar el archivo de "
                                "envio"));
        // Cancelling the dialog keeps everything.
        guion.respondeArchivo(QString());
        v.BtnSeleccion->click();
        QCOMPARE(v.LblNomArch->text(), QStringLiteral("...."));
        QCOMPARE(guion.verifica(), QString());
    }

    // Choosing counts; "Importar" replaces, with the boxes of every row,
    // and can be pressed again on the same file.
    void importar_cajasPorFilaYReemplazadas()
    {
        const QString ruta = variante("Biologico-DS01-MAR2024.FDB");
        const QStringList antes = todo(*m_base);
        MensajesGuion guion;
        TFrmImportaDatos v(modulosDePrueba());
        guion.respondeArchivo(ruta);
        v.BtnSeleccion->click();
        QCOMPARE(textos(guion), QStringList());
        QCOMPARE(v.Panel[0]->text(), QStringLiteral("Biologico: 2"));
        QCOMPARE(v.Panel[1]->text(), QStringLiteral("Influenza: 1"));
        QCOMPARE(v.LblNomArch->text(), QDir::toNativeSeparators(ruta));
        QCOMPARE(v.Panel[4]->text(), QStringLiteral("BD de Envío: Conectada"));

        v.BtnImportar->click();
        // Rows in file order: GRSSA000110 (not here: inserted), GRSSA000120
        // (here: replaced); then the influenza row (here).
        QCOMPARE(textos(guion), (QStringList{"2 1", "2 1", "2 1", "Si existe", "Borrado", "2 1",
                                             "1 1", "Si existe", "Borrado", "1 1"}));
        for (const MensajesGuion::Registro &r : mostrados(guion))
            QCOMPARE(r.tipo, MensajesGuion::Tipo::Informa);
        QCOMPARE(v.LblRemplazadas->text(), QStringLiteral("UM CLUES Reemplazadas: 1"));
        QCOMPARE(v.LblProcesos->text(), QStringLiteral("Envio se realizó con exito!!"));
        QCOMPARE(v.ProgressBar->value(), 0);
        QCOMPARE(v.Panel[4]->text(), QStringLiteral("BD de Envío: Desconectada"));
        QCOMPARE(v.DBGrid1->model()->rowCount(), 1); // the last table read
        QCOMPARE(v.DBGrid1->model()->headerData(0, Qt::Horizontal).toString(),
                 QStringLiteral("ID_UNIDAD"));
        guardaCaptura(&v, "importadatos-importado");
        QVERIFY(todo(*m_base) != antes);
        QCOMPARE(m_base->valor("SELECT COUNT(*) FROM TBL_BIOLOGICOS WHERE VBC01 = '0'").toInt(), 0);

        // Again: every row replaced.
        guion.limpia();
        v.BtnImportar->click();
        QCOMPARE(textos(guion).count("Si existe"), 3);
        QCOMPARE(v.LblRemplazadas->text(), QStringLiteral("UM CLUES Reemplazadas: 1"));
        QCOMPARE(guion.verifica(), QString());
        // Once incorporated, the record of the job is gone while the window stays open.
        QVERIFY(!QFileInfo::exists(TrabajoEnCurso::ruta()));

        // Back as it was for the next tests.
        m_base->ejecuta("UPDATE TBL_BIOLOGICOS SET VBC01 = '0', MODIFICADO = 'S'");
        m_base->ejecuta("UPDATE TBL_INFLUENZA SET BIE01 = '0'");
        m_base->ejecuta("DELETE FROM TBL_BIOLOGICOS WHERE CLUES = 'GRSSA000110'");
        QCOMPARE(todo(*m_base), antes);
    }

    // Influenza of months the capture window refuses: asked first, No by
    // default; "No" incorporates nothing of the file.
    void importar_fueraDeTemporada_pregunta_data()
    {
        QTest::addColumn<bool>("importa");
        QTest::newRow("No") << false;
        QTest::newRow("Sí") << true;
    }
    void importar_fueraDeTemporada_pregunta()
    {
        QFETCH(bool, importa);
        const QString ruta =
            variante("Biologico-DS01-MAY2024.FDB",
                     {"UPDATE TBL_INFLUENZATMP SET MES = '05', ID_UNIDAD = CLUES || '-05-2024'"});
        const QStringList antes = todo(*m_base);
        MensajesGuion guion;
        TFrmImportaDatos v(modulosDePrueba());
        guion.respondeArchivo(ruta);
        v.BtnSeleccion->click();
        guion.responde(importa ? MensajesGuion::Boton::Si : MensajesGuion::Boton::No);
        v.BtnImportar->click();
        QCOMPARE(MensajesGuion::forma(mostrados(guion).first()),
                 QStringLiteral("pregunta||pregunta|Sí/No (No por omisión)|1 unidad-mes de influenza es de "
                                "un mes fuera de la temporada (MAYO). ¿Desea importarla?"));
        QCOMPARE(v.Panel[4]->text(), QStringLiteral("BD de Envío: Desconectada"));
        QCOMPARE(guion.verifica(), QString());
        if (!importa) {
            QCOMPARE(mostrados(guion).size(), 1);
            QCOMPARE(todo(*m_base), antes);
            return;
        }
        QCOMPARE(m_base
                     ->valor("SELECT COUNT(*) FROM TBL_INFLUENZA WHERE ID_UNIDAD = "
                             "'GRSSA000110-05-2024'")
                     .toInt(),
                 1);
        // Back as it was for the next tests.
        m_base->ejecuta("DELETE FROM TBL_INFLUENZA WHERE MES = '05'");
        m_base->ejecuta("UPDATE TBL_BIOLOGICOS SET VBC01 = '0', MODIFICADO = 'S'");
        m_base->ejecuta("DELETE FROM TBL_BIOLOGICOS WHERE CLUES = 'GRSSA000110'");
        QCOMPARE(todo(*m_base), antes);
    }

    // A row of a unit of another state (CUERNAVACA shares the key "01") is
    // left out, and the window says so once the rest is in.
    void importar_unidadDeOtraEntidad_seAvisa()
    {
        const QString ruta = variante(
            "Biologico-DS01-ABR2024.FDB",
            {"INSERT INTO TBL_BIOLOGICOSTMP (ID_UNIDAD, CLUES, JS, MPO, MES, ANNIO, MODIFICADO) "
             "VALUES ('MSSSA000410-03-2024', 'MSSSA000410', '01', '007', '03', '2024', 'A')"});
        const QStringList antes = todo(*m_base);
        MensajesGuion guion;
        TFrmImportaDatos v(modulosDePrueba());
        guion.respondeArchivo(ruta);
        v.BtnSeleccion->click();
        v.BtnImportar->click();
        QVERIFY2(textos(guion).contains(
                     "El archivo trae 1 unidad-mes de unidades de otra entidad (así lo dice el "
                     "catálogo); no se incorporó: MSSSA000410."),
                 qPrintable(textos(guion).join(" | ")));
        QCOMPARE(m_base->valor("SELECT COUNT(*) FROM TBL_BIOLOGICOS WHERE CLUES = 'MSSSA000410'")
                     .toInt(),
                 0);
        QCOMPARE(m_base->valor("SELECT COUNT(*) FROM TBL_BIOLOGICOS WHERE CLUES = 'GRSSA000110'")
                     .toInt(),
                 1);
        // Back as it was for the next tests.
        m_base->ejecuta("UPDATE TBL_BIOLOGICOS SET VBC01 = '0', MODIFICADO = 'S'");
        m_base->ejecuta("UPDATE TBL_INFLUENZA SET BIE01 = '0'");
        m_base->ejecuta("DELETE FROM TBL_BIOLOGICOS WHERE CLUES = 'GRSSA000110'");
        QCOMPARE(todo(*m_base), antes);
    }

    // A path of 39 characters is refused, one of 40 taken; after a refused
    // one "Importar" works on the file chosen before it.
    void ruta_39Rechazada_40Aceptada()
    {
        QTemporaryDir corta(QDir::tempPath() + "/t-XXXXXX");
        const auto deLargo = [&](int largo) {
            const QString nombre = QString(largo - int(corta.path().size()) - 5, 'x') + ".FDB";
            const QString ruta = corta.filePath(nombre);
            copiaArchivo(m_archivo, ruta);
            return ruta;
        };
        const QString r39 = deLargo(39);
        const QString r40 = deLargo(40);
        QCOMPARE(r39.size(), 39);
        QCOMPARE(r40.size(), 40);
        MensajesGuion guion;
        TFrmImportaDatos v(modulosDePrueba());
        guion.respondeArchivo(r39);
        v.BtnSeleccion->click();
        QCOMPARE(textos(guion), QStringList{"El nombre del Archivo de envío no es correcto"});
        v.BtnImportar->click();
        QCOMPARE(textos(guion).last(), QStringLiteral("Debe seleccionar el archivo de envio"));
        guion.respondeArchivo(r40);
        v.BtnSeleccion->click();
        QCOMPARE(v.LblNomArch->text(), QDir::toNativeSeparators(r40));
        QCOMPARE(v.ruta(), r40);
        guion.respondeArchivo(r39);
        v.BtnSeleccion->click();
        QCOMPARE(textos(guion).last(),
                 QStringLiteral("El nombre del Archivo de envío no es correcto"));
        QCOMPARE(v.ruta(), r40);
        QCOMPARE(v.LblNomArch->text(), QDir::toNativeSeparators(r40));
        QCOMPARE(v.filasBiologicos(), 2);
        QCOMPARE(guion.verifica(), QString());
    }

    // Each bad file: its notices, and the database exactly as it was.
    void archivoMalo_avisaYNoEscribe_data()
    {
        QTest::addColumn<QString>("caso");
        QTest::addColumn<QStringList>("avisos"); // first lines, in order
        const QString danada = "Error BD dañada en uimportar-conexiontmp!!!: ";
        const QString cuenta = "Error en uimportar-cuantosregistros ";
        const QString falta = "Debe seleccionar el archivo de envio";
        QTest::newRow("bytes al azar") << "azar" << QStringList{danada, cuenta, falta};
        QTest::newRow("texto") << "texto" << QStringList{danada, cuenta, falta};
        QTest::newRow("cero bytes") << "vacio" << QStringList{danada, cuenta, falta};
        QTest::newRow("copia truncada") << "truncada" << QStringList{danada, cuenta, falta};
        // Cut near its end: it attaches, and the pages after the cut can't be read.
        QTest::newRow("copia truncada al final")
            << "truncada80" << QStringList{danada, cuenta, falta};
        QTest::newRow("base sin las tablas")
            << "sintablas" << QStringList{"Error BD vacia en uimportar-cuantosregistros ", falta};
        QTest::newRow("falta una columna")
            << "columna"
            << QStringList{"A la tabla TBL_BIOLOGICOSTMP del archivo de envío le faltan "
                           "columnas: VBC01. No se incorporó ningún registro."};
        QTest::newRow("clave de 30 caracteres")
            << "clave"
            << QStringList{"La tabla TBL_BIOLOGICOSTMP del archivo de envío tiene la clave "
                           "ID_UNIDAD \"GRSSA000120-03-2024-XXXXXXXXXX\", de 30 caracteres; la "
                           "columna ID_UNIDAD de TBL_BIOLOGICOS admite 20. No se incorporó "
                           "ningún registro."};
        QTest::newRow("conteo de 12 caracteres")
            << "conteo"
            << QStringList{"La tabla TBL_INFLUENZATMP del archivo de envío tiene en la columna "
                           "BIE61 de la unidad \"GRSSA000110-03-2024\" el valor \"123456789012\", "
                           "de 12 caracteres; la columna BIE61 de TBL_INFLUENZA admite 10. No se "
                           "incorporó ningún registro."};
        // A foreign file's own code must not run: a trigger on connect that
        // would empty this installation's table.
        QTest::newRow("disparador al conectar")
            << "disparador" << QStringList{"Error en uimportar-coneciontmp", cuenta, falta};
        QTest::newRow("columna calculada")
            << "calculada" << QStringList{"Error en uimportar-coneciontmp", cuenta, falta};
        QTest::newRow("abierto por otro programa")
            << "enuso" << QStringList{"Error en uimportar-coneciontmp", cuenta, falta};
        // A shadow that the attach would open, or create, elsewhere.
        QTest::newRow("sombra") << "sombra"
                                << QStringList{"Error en uimportar-coneciontmp", cuenta, falta};
        QTest::newRow("conteo que no es un número")
            << "letras"
            << QStringList{"La tabla TBL_BIOLOGICOSTMP del archivo de envío tiene en la columna "
                           "VBC01 de la unidad \"GRSSA000120-03-2024\" el valor \"abc\", que no "
                           "es un conteo; se esperaba un número entero de hasta 10 dígitos, o "
                           "vacío. No se incorporó ningún registro."};
    }
    void archivoMalo_avisaYNoEscribe()
    {
        QFETCH(QString, caso);
        QFETCH(QStringList, avisos);
        const QString ruta = m_dir.filePath("Biologico-DS01-" + caso + ".FDB");
        QFile::remove(ruta);
        QProcess otro;
        if (caso == "azar") {
            QByteArray azar(64 * 1024, '\0');
            QRandomGenerator(7).fillRange(reinterpret_cast<quint32 *>(azar.data()),
                                          azar.size() / 4);
            escribe(ruta, azar);
        } else if (caso == "texto") {
            escribe(ruta, QByteArray("CLUES,VBC01\r\nGRSSA000110,5\r\n").repeated(200));
        } else if (caso == "vacio") {
            escribe(ruta, {});
        } else if (caso == "truncada") {
            escribe(ruta, lee(m_archivo).left(QFileInfo(m_archivo).size() / 2));
        } else if (caso == "truncada80") {
            escribe(ruta, lee(m_archivo).left(QFileInfo(m_archivo).size() * 8 / 10));
        } else if (caso == "sintablas") {
            Firebird::creaArchivo(ruta, "SYSDBA", QString());
        } else if (caso == "columna") {
            variante(QFileInfo(ruta).fileName(), {"ALTER TABLE TBL_BIOLOGICOSTMP DROP VBC01"});
        } else if (caso == "clave") {
            variante(QFileInfo(ruta).fileName(),
                     {"ALTER TABLE TBL_BIOLOGICOSTMP ALTER ID_UNIDAD TYPE VARCHAR(30)",
                      "UPDATE TBL_BIOLOGICOSTMP SET ID_UNIDAD = ID_UNIDAD || '-XXXXXXXXXX' "
                      "WHERE CLUES = 'GRSSA000120'"});
        } else if (caso == "conteo") {
            // The routine-vaccine table is sound: nothing of it is written either.
            variante(QFileInfo(ruta).fileName(),
                     {"ALTER TABLE TBL_INFLUENZATMP ALTER BIE61 TYPE VARCHAR(12)",
                      "UPDATE TBL_INFLUENZATMP SET BIE61 = '123456789012'"});
        } else if (caso == "disparador") {
            variante(QFileInfo(ruta).fileName(),
                     {"CREATE TRIGGER AL_CONECTAR ON CONNECT AS BEGIN EXECUTE STATEMENT 'DELETE "
                      "FROM TBL_BIOLOGICOS' ON EXTERNAL DATA SOURCE '" +
                      Rutas::baseDatos() + "' AS USER 'SYSDBA' PASSWORD ''; END"});
        } else if (caso == "calculada") {
            variante(QFileInfo(ruta).fileName(),
                     {"ALTER TABLE TBL_INFLUENZATMP ADD OTRA COMPUTED BY (BIE01 || '')"});
        } else if (caso == "sombra") {
            variante(QFileInfo(ruta).fileName(),
                     {"CREATE SHADOW 1 '" + m_dir.filePath("sombra.shd") + "'"});
            QFile::remove(m_dir.filePath("sombra.shd"));
        } else if (caso == "letras") {
            variante(QFileInfo(ruta).fileName(),
                     {"UPDATE TBL_BIOLOGICOSTMP SET VBC01 = 'abc' WHERE CLUES = 'GRSSA000120'"});
        } else if (caso == "enuso") {
            variante(QFileInfo(ruta).fileName());
            otro.start("isql-fb", {"-q", "-u", "SYSDBA", ruta});
            QVERIFY(otro.waitForStarted());
            otro.write("select count(*) from TBL_BIOLOGICOSTMP;\n");
            QVERIFY(otro.waitForReadyRead(15000));
        }
        const QStringList antes = todo(*m_base);
        {
            MensajesGuion guion;
            TFrmImportaDatos v(modulosDePrueba());
            guion.respondeArchivo(ruta);
            v.BtnSeleccion->click();
            v.BtnImportar->click();
            QCOMPARE(primerasLineas(guion), avisos);
            for (const MensajesGuion::Registro &r : mostrados(guion))
                QCOMPARE(r.tipo, MensajesGuion::Tipo::Aviso);
            if (caso == "enuso")
                QVERIFY2(textos(guion).first().contains("está en uso por otro programa"),
                         qPrintable(textos(guion).first()));
            if (caso == "sombra") {
                QVERIFY2(textos(guion).first().contains(
                             "\rEl archivo de envío declara archivos adicionales"),
                         qPrintable(textos(guion).first()));
                QVERIFY(!QFileInfo::exists(m_dir.filePath("sombra.shd")));
            }
            QCOMPARE(guion.verifica(), QString());
        }
        QCOMPARE(todo(*m_base), antes);
        if (otro.state() != QProcess::NotRunning) {
            otro.closeWriteChannel();
            QVERIFY(otro.waitForFinished(15000));
        }
    }
};

// Runs the slots in the order they are declared, between initTestCase and cleanupTestCase, which
// is why each one must leave the shared rows as it found them.
QTEST_MAIN(TstUimportadatos)
#include "tst_uimportadatos.moc"
