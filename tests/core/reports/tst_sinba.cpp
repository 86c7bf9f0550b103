// The SINBA load file: its bytes for the four variants, the selection of
// rows, the file's name and place, and what happens on bad data or when the
// file can't be written.

#include "archivosprueba.h"
#include "basedeprueba.h"
#include "muestra.h"
#include "core/reports/sinba.h"
#include "core/firebird/conexion.h"
#include "core/platform/configuracion.h"
#include "core/platform/fallo.h"

#include <QDir>
#include <QFile>
#include <QtTest>

// The vaccine type of a test row.
enum class Tipo { Biologicos, Influenza };

namespace
{

// Replaces the whole file. The data is complete on disk when the function returns, because the
// QFile closes as it goes out of scope, so a test can read it back at once.
void escribe(const QString &ruta, const QByteArray &datos)
{
    QFile f(ruta);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(datos);
}

// The path is fixed when the test is built and ends in a slash, since the callers add the file
// name directly.
QString referencias()
{
    return QStringLiteral(VIRKO_DIR_PRUEBAS "/core/reports/sinba/");
}

// Asks for jurisdiction 01 in March 2024. The month travels twice: claveMes selects the rows and
// mes goes into the file name, so a test that changes one has to change the other. Empty clues ask
// for the whole jurisdiction and a file starting with JS; a CLUES asks for one unit and a file
// starting with UM.
Sinba::Opciones opciones(Tipo tipo = Tipo::Biologicos, const QString &clues = {})
{
    Sinba::Opciones o;
    o.tabla = &Tabla::deTipoVacuna(tipo == Tipo::Biologicos ? 0 : 1);
    o.claveJurisdiccion = QStringLiteral("01");
    o.jurisdiccion = QStringLiteral("TIERRA CALIENTE");
    o.clues = clues;
    o.claveMes = QStringLiteral("03");
    o.mes = QStringLiteral("MARZO");
    o.anio = QStringLiteral("2024");
    return o;
}

// Message of the Fallo a call throws ("" when it throws none).
template <typename F> QString errorDe(F &&f)
{
    // Only a Fallo is caught; an exception of another type goes on to Qt Test and fails the test.
    // As no error gives an empty text, comparing with the expected message also proves that
    // something was thrown.
    try {
        f();
    } catch (const Fallo &e) {
        return e.mensaje();
    }
    return {};
}

// Hidden entries and folders are listed too, so a temporary file left behind shows up whatever its
// name. A folder that doesn't exist gives an empty list.
QStringList archivosEnvios()
{
    return QDir(Rutas::envios())
        .entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden);
}

} // namespace

// Each test fills a database of its own, calls genera and then looks at three things: the result
// returned, the bytes of the file and what the output folder holds afterwards. The last one
// matters most in the tests of failures, where the folder has to stay as it was.
class TstSinba : public QObject
{
    Q_OBJECT
private slots:
    void variantes_igualesAlArchivoDeReferencia_data()
    {
        QTest::addColumn<int>("tipo");
        QTest::addColumn<QString>("clues");
        QTest::addColumn<QString>("archivo");
        QTest::addColumn<int>("unidades");
        QTest::addColumn<int>("lineasPorUnidad");
        // A unit takes one line per count column, 229 for this type and 46 for influenza, so three
        // units make 687 lines and two make 92.
        QTest::newRow("biológicos, jurisdicción")
            << int(Tipo::Biologicos) << QString() << "JS-Biologico-TIERRA CALIENTE-MARZO-2024.csv"
            << 3 << 229;
        QTest::newRow("biológicos, unidad")
            << int(Tipo::Biologicos) << "GRSSA000110"
            << "UM-Biologico-GRSSA000110-MARZO-2024.csv" << 1 << 229;
        QTest::newRow("influenza, jurisdicción")
            << int(Tipo::Influenza) << QString() << "JS-Influenza-TIERRA CALIENTE-MARZO-2024.csv"
            << 2 << 46;
        QTest::newRow("influenza, unidad") << int(Tipo::Influenza) << "GRSSA000120"
                                           << "UM-Influenza-GRSSA000120-MARZO-2024.csv" << 1 << 46;
    }
    void variantes_igualesAlArchivoDeReferencia()
    {
        QFETCH(int, tipo);
        QFETCH(QString, clues);
        QFETCH(QString, archivo);
        QFETCH(int, unidades);
        QFETCH(int, lineasPorUnidad);
        BaseDePrueba base;
        cargaMuestra(base);
        QVERIFY(!QFileInfo::exists(Rutas::envios())); // created on demand

        const Sinba::Resultado r = Sinba::genera(DMcx->Zcx(), opciones(Tipo(tipo), clues));
        QCOMPARE(r.unidades, unidades);
        QCOMPARE(r.ruta, Rutas::envios() + archivo);
        const QByteArray datos = lee(r.ruta);
        QCOMPARE(datos.count("\r\n"), unidades * lineasPorUnidad);
        // Equal totals for CR LF and for LF alone mean that every line feed has its carriage
        // return in front.
        QCOMPARE(datos.count('\n'), unidades * lineasPorUnidad);
        // With this variable set, the reference is rewritten first and the comparison below is
        // made against the bytes just produced, so such a run can't show a difference. The changes
        // to the reference files have to be read before they are kept.
        if (qEnvironmentVariableIsSet("VIRKO_ACTUALIZA_REFERENCIAS"))
            escribe(referencias() + archivo, datos);
        QCOMPARE(datos, lee(referencias() + archivo));
        QCOMPARE(archivosEnvios(), QStringList{archivo}); // no temporary file left behind
    }

    void campos_nuloVacioRecortesYComoSeGuardaron()
    {
        BaseDePrueba base;
        cargaMuestra(base);
        const QByteArray datos = lee(Sinba::genera(DMcx->Zcx(), opciones()).ruta);
        QVERIFY(!datos.startsWith("\xEF\xBB\xBF"));
        // The NULL in VBC02 keeps its line, with nothing between the commas, so a unit has the
        // same number of lines whatever it lacks.
        QVERIFY(datos.startsWith("GRSSA000110,VBC01,5,03,2024\r\nGRSSA000110,VBC02,,03,2024\r\n"
                                 "GRSSA000110,BIO50,7,03,2024\r\n"));
        // The month is trimmed but not padded: a unit stored with 3 keeps 3 in its lines, although
        // it was selected by 03.
        QVERIFY(datos.contains(
            "GRSSA000110,VCV70,12,03,2024\r\nGRSSA000120,VBC01,9999999999,3,2024\r\n"));
        // The CLUES is stored with a blank in front, which the file must not carry.
        QVERIFY(datos.contains("\r\nGRSSA00019,VBC01,0,03,2024\r\n"));
        QVERIFY(datos.endsWith("GRSSA00019,VCV70,0,03,2024\r\n"));
        // The first is an April row. The second is from March, but doesn't belong to jurisdiction
        // 01.
        QVERIFY(!datos.contains("GRSSA000140") && !datos.contains("GRSSA000220"));
        QVERIFY(!datos.contains("GRIMB000130") && !datos.contains("GRSSA000190"));
    }

    void progreso_unaLlamadaAntesYUnaPorFila()
    {
        BaseDePrueba base;
        cargaMuestra(base);
        QStringList llamadas;
        Sinba::genera(DMcx->Zcx(), opciones(), [&](int hechas, int total, const QString &clues) {
            llamadas << QStringLiteral("%1/%2 %3").arg(hechas).arg(total).arg(clues);
        });
        // The first call comes before any unit, with 0 done and no CLUES, so a window can show the
        // total at once. Each later call names the unit just counted, and the last one reaches the
        // total.
        QCOMPARE(llamadas, (QStringList{QStringLiteral("0/3 "), QStringLiteral("1/3 GRSSA000110"),
                                        QStringLiteral("2/3 GRSSA000120"),
                                        QStringLiteral("3/3 GRSSA00019")}));
    }

    void seleccionVacia_noEscribeNiBorra()
    {
        BaseDePrueba base;
        cargaMuestra(base);
        Sinba::Opciones o = opciones();
        o.claveMes = QStringLiteral("05");
        o.mes = QStringLiteral("MAYO");
        // The folder has to be made here, because only genera creates it and it hasn't run yet.
        QDir().mkpath(Rutas::envios());
        escribe(Sinba::rutaArchivo(o), "anterior\r\n");
        const Sinba::Resultado r = Sinba::genera(DMcx->Zcx(), o);
        QCOMPARE(r.unidades, 0);
        // An empty path tells the caller that no file was written; the older file of the same name
        // has to stay untouched.
        QVERIFY(r.ruta.isEmpty());
        QCOMPARE(lee(Sinba::rutaArchivo(o)), QByteArray("anterior\r\n"));
    }

    void regenerar_reemplazaElArchivo()
    {
        BaseDePrueba base;
        cargaMuestra(base);
        const QString ruta = Sinba::genera(DMcx->Zcx(), opciones()).ruta;
        QCOMPARE(lee(ruta).count('\n'), 3 * 229);
        base.ejecuta(QStringLiteral("DELETE FROM TBL_BIOLOGICOS WHERE CLUES <> 'GRSSA000110'"));
        // The second file is shorter, 229 lines against 687, so anything left of the first one
        // would show in the count.
        QCOMPARE(Sinba::genera(DMcx->Zcx(), opciones()).unidades, 1);
        const QByteArray nuevo = lee(ruta);
        QCOMPARE(nuevo.count('\n'), 229);
        QVERIFY(!nuevo.contains("GRSSA000120"));
        QCOMPARE(archivosEnvios().size(), 1);
    }

    void nombres_conComillasOSeparadores_quedanEnEnvios_data()
    {
        QTest::addColumn<QString>("jurisdiccion");
        QTest::addColumn<QString>("archivo");
        QTest::newRow("comillas") << "O'HARA \"SUR\""
                                  << "JS-Biologico-O'HARA _SUR_-MARZO-2024.csv";
        // Only the slashes are replaced. The dots stay, but without a separator they can't lead to
        // another folder.
        QTest::newRow("subir carpetas") << "../../FUERA"
                                        << "JS-Biologico-.._.._FUERA-MARZO-2024.csv";
        QTest::newRow("reservados") << "A\\B:C*D?E<F>G|H"
                                    << "JS-Biologico-A_B_C_D_E_F_G_H-MARZO-2024.csv";
    }
    void nombres_conComillasOSeparadores_quedanEnEnvios()
    {
        QFETCH(QString, jurisdiccion);
        QFETCH(QString, archivo);
        BaseDePrueba base;
        // The name and key reach the statements only as bound values.
        base.ejecuta(
            QStringLiteral("INSERT INTO CATJUR (JURISDICCION, CATALOG_KEY, JUR_EFE_KEY) "
                           "VALUES ('%1', '0''', '12')")
                .arg(QString(jurisdiccion).replace(QLatin1Char('\''), QStringLiteral("''"))));
        // The quote is part of both the CLUES and the jurisdiction key, and the key has to be the
        // same as in the options below for the row to be found.
        insertaFila(base, QStringLiteral("TBL_BIOLOGICOS"), QStringLiteral("GR'SSA00001"),
                    QStringLiteral("0'"), QStringLiteral("03"), QStringLiteral("2024"));
        Sinba::Opciones o = opciones();
        o.jurisdiccion = jurisdiccion;
        o.claveJurisdiccion = QStringLiteral("0'");
        const Sinba::Resultado r = Sinba::genera(DMcx->Zcx(), o);
        QCOMPARE(r.unidades, 1);
        QCOMPARE(r.ruta, Rutas::envios() + archivo);
        QCOMPARE(archivosEnvios(), QStringList{archivo});
        QVERIFY(lee(r.ruta).startsWith("GR'SSA00001,VBC01,0,03,2024\r\n"));

        // Adding a CLUES to the same options switches to the file of one unit. The apostrophe
        // stays in its name, since it isn't among the characters replaced.
        o.clues = QStringLiteral("GR'SSA00001");
        const Sinba::Resultado unidad = Sinba::genera(DMcx->Zcx(), o);
        QCOMPARE(unidad.unidades, 1);
        QCOMPARE(QFileInfo(unidad.ruta).fileName(),
                 QStringLiteral("UM-Biologico-GR'SSA00001-MARZO-2024.csv"));
    }

    void valorQueRompeElRenglon_rechazaSinTocarElArchivo_data()
    {
        QTest::addColumn<QString>("columna");
        QTest::addColumn<QString>("valor");
        QTest::addColumn<QString>("mensaje");
        // The value is an SQL expression placed in the UPDATE as it stands, so a text needs its
        // own quotes; this also lets the next case build a line break from character codes.
        QTest::newRow("coma en un conteo") << "VBC03"
                                           << "'1,5'"
                                           << "No se generó el archivo: la unidad GRSSA000110 "
                                              "tiene en VBC03 el valor \"1,5\", con una coma "
                                              "o un salto de línea que el archivo SINBA no admite. "
                                              "Corrija el dato y vuelva a generar el archivo.";
        // VCV70 is the last line of a unit, so the fault is met after the unit's other counts. The
        // message writes the line break as \\r\\n to keep itself on one line.
        QTest::newRow("salto de línea en un conteo")
            << "VCV70"
            << "'1' || ASCII_CHAR(13) || ASCII_CHAR(10) || '2'"
            << "No se generó el archivo: la unidad GRSSA000110 tiene en VCV70 el valor "
               "\"1\\r\\n2\", con una coma "
               "o un salto de línea que el archivo SINBA no admite. Corrija el dato y vuelva a "
               "generar el archivo.";
        QTest::newRow("coma en la CLUES") << "CLUES"
                                          << "'GRSSA,00110'"
                                          << "No se generó el archivo: la unidad GRSSA,00110 tiene "
                                             "en CLUES el valor \"GRSSA,00110\", con una coma "
                                             "o un salto de línea que el archivo SINBA no admite. "
                                             "Corrija el dato y vuelva a generar el archivo.";
    }
    void valorQueRompeElRenglon_rechazaSinTocarElArchivo()
    {
        QFETCH(QString, columna);
        QFETCH(QString, valor);
        QFETCH(QString, mensaje);
        BaseDePrueba base;
        cargaMuestra(base);
        const QString ruta = Sinba::genera(DMcx->Zcx(), opciones()).ruta;
        const QByteArray anterior = lee(ruta);
        // The row is found by ID_UNIDAD, which none of the cases changes, so the update also works
        // when the CLUES itself is the value replaced.
        base.ejecuta(
            QStringLiteral(
                "UPDATE TBL_BIOLOGICOS SET %1 = %2 WHERE ID_UNIDAD = 'GRSSA000110-03-2024'")
                .arg(columna, valor));
        QCOMPARE(errorDe([] { Sinba::genera(DMcx->Zcx(), opciones()); }), mensaje);
        // The earlier file has to be byte for byte the same: a refused value must not leave it cut
        // short, emptied or half replaced.
        QCOMPARE(lee(ruta), anterior);
        QCOMPARE(archivosEnvios().size(), 1);
    }

    void enviosNoEscribible_mensajeYNingunArchivoParcial()
    {
        BaseDePrueba base;
        cargaMuestra(base);
        // A file where the folder should be.
        escribe(RutaAplicacion() + QStringLiteral("Envios"), "no soy carpeta");
        QCOMPARE(errorDe([] { Sinba::genera(DMcx->Zcx(), opciones()); }),
                 QStringLiteral("No se pudo crear la carpeta \"%1\".")
                     .arg(QDir::toNativeSeparators(Rutas::envios())));
        QCOMPARE(lee(RutaAplicacion() + QStringLiteral("Envios")), QByteArray("no soy carpeta"));

        // A folder where the file should be: nothing is written beside it.
        QFile::remove(RutaAplicacion() + QStringLiteral("Envios"));
        // Creates a folder with the very name of the file, after the plain file that stood in for
        // Envios is removed; otherwise mkpath could not create anything under it.
        QVERIFY(QDir().mkpath(Sinba::rutaArchivo(opciones())));
        const QString mensaje = errorDe([] { Sinba::genera(DMcx->Zcx(), opciones()); });
        QVERIFY2(
            mensaje.startsWith(QStringLiteral("No se pudo crear el archivo \"%1\"")
                                   .arg(QDir::toNativeSeparators(Sinba::rutaArchivo(opciones())))),
            qPrintable(mensaje));
        // The one entry left is that folder, which the listing includes, so no temporary file
        // remains beside it.
        QCOMPARE(archivosEnvios(), QStringList{Sinba::nombreArchivo(opciones())});
    }

    void claveDeMesNoNumerica_seRechazaAntesDeLeer()
    {
        BaseDePrueba base;
        cargaMuestra(base);
        // (A stored MES that is not a number, like the empty one of the
        // sample, is simply not selected: see the tests above.)
        Sinba::Opciones o = opciones();
        // The key has to be a number because stored months are matched by value, as 3 and 03 are
        // above. The message repeats the key as it was given.
        o.claveMes = QStringLiteral("MZ");
        QCOMPARE(errorDe([&] { Sinba::genera(DMcx->Zcx(), o); }),
                 QStringLiteral("La clave del mes \"MZ\" no es un número."));
    }
};

QTEST_GUILESS_MAIN(TstSinba)
#include "tst_sinba.moc"
