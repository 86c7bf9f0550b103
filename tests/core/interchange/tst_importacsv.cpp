// Import of SINBA-layout files: what the SINBA file writes comes back as the
// same rows; every fault of a file is found before anything is written and
// named by line and field; the whole file is written or nothing is.

#include "apoyoimporta.h"
#include "basedeprueba.h"
#include "core/interchange/importacsv.h"
#include "core/reports/sinba.h"
#include "core/platform/fallo.h"
#include "escribefilas.h"
#include "core/platform/reloj.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QtTest>

using namespace ImportaCsv;

namespace
{

// Imports a file held in memory, so a test can state its exact bytes without writing to disk. With
// simulacro the same path is followed and nothing is written.
Resultado importaBytes(const BaseDePrueba &base, const QByteArray &bytes, bool simulacro = false)
{
    return importa(base.almacen(), Archivo(bytes), simulacro);
}

} // namespace

// The data slots build files from blocks, one line per variable and 229 lines per unit of
// biológicos, and then spoil or combine them. The tests import them into a new database and
// compare snapshots taken before and after. Where both are run, the simulation goes first, so the
// real import meets an untouched database and must report the same figures.
class TstImportaCsv : public QObject
{
    Q_OBJECT
private slots:
    // Runs after each test function and data row, even one that failed half way, so the clock
    // fixed by idaYVuelta_mismasFilas does not leak into the next test.
    void cleanup() { Reloj::fija({}); }

    // Rows written to a SINBA file come back as the same rows.
    void idaYVuelta_mismasFilas_data()
    {
        QTest::addColumn<int>("tipo");
        QTest::newRow("biológicos") << 0;
        QTest::newRow("influenza") << 1;
    }
    void idaYVuelta_mismasFilas()
    {
        QFETCH(int, tipo);
        const Tabla &t = Tabla::deTipoVacuna(tipo);
        const bool influenza = tipo == 1;
        BaseDePrueba base;
        EscribeFilas e(base.db(), t);
        // The number goes on growing from one unit to the next instead of starting again, so the
        // units do not repeat one another's series of counts.
        int u = 0;
        for (const auto &[clues, mpo] :
             {std::pair{kClues1, QStringLiteral("050")}, std::pair{kClues2, QStringLiteral("027")},
              std::pair{QStringLiteral("GRSSA000120"), QStringLiteral("050")}}) {
            QStringList conteos;
            for (int k = 0; k < t.conteos().size(); ++k)
                conteos << valor(++u, k, influenza);
            e.inserta({Filas::idUnidad(clues, QStringLiteral("03"), QStringLiteral("2024")), clues,
                       QStringLiteral("01"), mpo, QStringLiteral("03"), QStringLiteral("2024"),
                       conteos, QStringLiteral("A"), QDateTime(QDate(2024, 4, 2), QTime(9, 15))});
        }
        // The snapshot is taken without the modification mark and date. The import writes its own,
        // "I" and the time of the clock, so the later comparison could not hold if they were
        // included.
        const QStringList antes = instantanea(base, t, false);
        QCOMPARE(antes.size(), 3);
        QVERIFY(antes.join(QString()).contains(QStringLiteral("||"))); // empty counts travel too

        Sinba::Opciones o;
        o.tabla = &t;
        o.claveJurisdiccion = QStringLiteral("01");
        o.jurisdiccion = QStringLiteral("TIERRA CALIENTE");
        o.claveMes = QStringLiteral("03");
        o.mes = QStringLiteral("MARZO");
        o.anio = QStringLiteral("2024");
        const QString ruta = Sinba::genera(base.db(), o).ruta;
        // With the table emptied, whatever is found later came from the file. It is also why the
        // import must report no replaced units.
        base.ejecuta(QStringLiteral("DELETE FROM ") + t.nombre());

        const QDateTime ahora(QDate(2024, 5, 6), QTime(7, 8, 9));
        // With the clock fixed, the FECMOD that the import writes is known to the millisecond.
        Reloj::fija([ahora] { return ahora; });
        const Resultado r = importa(base.almacen(), Archivo::lee(ruta), false);
        QCOMPARE(r.revision.mensaje, QString());
        QCOMPARE(r.revision.tabla, &t);
        QCOMPARE(r.revision.unidades, 3);
        QCOMPARE(r.escritas, 3);
        QCOMPARE(r.reemplazadas, 0);
        QCOMPARE(r.revision.fueraDeCatalogo, QStringList());
        QCOMPARE(instantanea(base, t, false), antes);
        // DISTINCT over the three rows gives one line, so they all carry the same mark and the
        // same time.
        QCOMPARE(base.filas(QStringLiteral("SELECT DISTINCT TRIM(MODIFICADO), FECMOD FROM ") +
                            t.nombre()),
                 QStringList{QStringLiteral("I|") + ahora.toString(Qt::ISODateWithMs)});
    }

    // Other ways to write the same file are read the same.
    void lectura_bomFinesDeLineaYComillas_data()
    {
        QTest::addColumn<QByteArray>("archivo");
        // The plain file, one unit with lines ended in CR LF, from which the other variants are
        // made.
        const QByteArray crlf = bio(kClues1);
        QByteArray lf = crlf;
        lf.replace("\r\n", "\n");
        QByteArray cr = crlf;
        cr.replace("\r\n", "\r");
        QByteArray comillas = crlf;
        // Quotes go around the CLUES and the month on each line where they appear; quoted or not,
        // the value must be the same.
        comillas.replace("GRSSA000110,", "\"GRSSA000110\",").replace(",03,", ",\"03\",");
        QTest::newRow("CR LF") << crlf;
        // chopped(1) takes away the last line feed, so the last record ends with the file.
        QTest::newRow("LF, sin fin en la última línea") << lf.chopped(1);
        QTest::newRow("CR") << cr;
        QTest::newRow("marca de orden de bytes") << QByteArray("\xEF\xBB\xBF") + crlf;
        QTest::newRow("comillas") << comillas;
        QTest::newRow("líneas vacías al final") << crlf + "\r\n\r\n";
        // Two more fields follow the five that are needed, and the second has a comma inside
        // quotes, which must not split it. Fields after the fifth are ignored.
        QTest::newRow("campos de más") << QByteArray(crlf).replace("\r\n", ",extra,\"x,y\"\r\n");
    }
    void lectura_bomFinesDeLineaYComillas()
    {
        QFETCH(QByteArray, archivo);
        BaseDePrueba base;
        const Resultado r = importaBytes(base, archivo);
        QCOMPARE(r.revision.mensaje, QString());
        QCOMPARE(r.escritas, 1);
        // The same row is expected for each variant. The last count, 9999999999, has the ten
        // digits that are the most allowed and is larger than a 32-bit integer can hold.
        QCOMPARE(base.filas(QStringLiteral("SELECT ID_UNIDAD, CLUES, JS, MPO, MES, ANNIO, VBC01, "
                                           "VBC02, VCV70 FROM TBL_BIOLOGICOS")),
                 QStringList{"GRSSA000110-03-2024|GRSSA000110|01|050|03|2024|0|1001|9999999999"});
    }

    void archivo_camposParaLaRejillaYLineas()
    {
        const Archivo a(QByteArray("\xEF\xBB\xBF"
                                   "a,\"b,\"\"c\"\"\",,d\r\n\r\n"
                                   "\"x\ny\",2\n"
                                   "\xC3\xB1"));
        QCOMPARE(a.registros(), 3);
        // The byte order mark is not part of the first field, the comma inside quotes does not
        // split, a doubled quote becomes one, and the empty third field is kept.
        QCOMPARE(a.campos(0), (QStringList{"a", "b,\"c\"", "", "d"}));
        QCOMPARE(a.numeroCampos(0), 4);
        QCOMPARE(a.campos(1), (QStringList{"x\ny", "2"}));
        QCOMPARE(a.campos(2), QStringList{QStringLiteral("ñ")});
        QCOMPARE(a.linea(0), 1);
        QCOMPARE(a.linea(1), 3);
        QCOMPARE(a.linea(2), 5);
    }

    // Each fault is found before anything is written, and named.
    void fallas_mensajeYBaseIntacta_data()
    {
        QTest::addColumn<QByteArray>("archivo");
        QTest::addColumn<int>("falla");
        QTest::addColumn<int>("unidades"); // "UM encontradas"
        QTest::addColumn<QString>("mensaje");

        const QByteArray dos = bio(kClues1) + bio(kClues2);
        // The ending of the messages that name a line. The faults that concern the file as a whole
        // have their own wording, without it.
        const QString no =
            QStringLiteral("\nNo se importó nada. Corrija el archivo y cárguelo de nuevo.");
        const QString incongruente = QStringLiteral(" Datos incongruentes, alguna unidad le faltan "
                                                    "datos (Variables)...Verfique el archivo.");
        QTest::newRow("vacío") << QByteArray() << int(Falla::SinRegistros) << 0
                               << "No hay registros que importar....";
        QTest::newRow("solo líneas vacías") << QByteArray("\r\n\n\r\n") << int(Falla::SinRegistros)
                                            << 0 << "No hay registros que importar....";
        // The second field of the first record decides which vaccine the file is for. A heading
        // line has "CLAVE" there, which is neither of the two first variables, so the whole file
        // is refused.
        QTest::newRow("encabezado")
            << QByteArray("CLUES,CLAVE,VALOR,MES,AÑO\r\n") + dos << int(Falla::NoEsVacunacion) << 0
            << "Archivo no es de Vacunación\nLínea 1, campo 2 (CLAVE): se encontró \"CLAVE\"; se "
               "esperaba \"VBC01\" (biológicos) o \"BIE01\" (influenza).";
        // The line has a single field, so the second one is reported as empty.
        QTest::newRow("no es de vacunación")
            << QByteArray("hola\r\n") << int(Falla::NoEsVacunacion) << 0
            << "Archivo no es de Vacunación\nLínea 1, campo 2 "
               "(CLAVE): se encontró un campo vacío; se esperaba "
               "\"VBC01\" (biológicos) o \"BIE01\" (influenza).";
        QTest::newRow("457 líneas")
            << quitaLinea(dos, 458) << int(Falla::Incongruente) << 1
            << incongruente + "\nLa última unidad, desde la línea 230, tiene 228 "
                              "líneas; cada unidad lleva 229 líneas.";
        QTest::newRow("una línea menos en medio")
            << quitaLinea(dos, 100) << int(Falla::Linea) << 1
            << "Línea 100, campo 2 (CLAVE): se encontró \"VPH57\"; se esperaba \"VPH56\", la "
               "variable 100 de las 229 de cada unidad." +
                   no;
        QTest::newRow("otro orden de variables")
            << cambiaLinea(dos, 231, lineaBio(3, kClues2)) << int(Falla::Linea) << 2
            << "Línea 231, campo 2 (CLAVE): se encontró \"BIO50\"; se esperaba \"VBC02\", la "
               "variable 2 de las 229 de cada unidad." +
                   no;
        QTest::newRow("influenza tras biológicos")
            << bio(kClues1) + bloque(Tabla::influenza(), kClues2) << int(Falla::Linea) << 1
            << "Línea 230, campo 2 (CLAVE): se encontró \"BIE01\"; se esperaba \"VBC01\", la "
               "variable 1 de las 229 de cada unidad." +
                   no;
        QTest::newRow("cuatro campos")
            << cambiaLinea(dos, 5, "GRSSA000110,VBC03,1,03") << int(Falla::Linea) << 2
            << "Línea 5: tiene 4 campos; se esperaban al menos 5 (CLUES, CLAVE, VALOR, MES, AÑO) "
               "separados por comas." +
                   no;
        // The open quotes swallow the rest of the file, so no unit can be counted. The message
        // names the line where they open and not the end, where the reading ran out.
        QTest::newRow("comillas sin cerrar")
            << cambiaLinea(dos, 7, "GRSSA000110,VBC52,\"1,03,2024") << int(Falla::Linea) << 0
            << "Línea 7: unas comillas abiertas no se cierran antes del final del archivo." + no;
        QTest::newRow("otra CLUES en el bloque")
            << cambiaLinea(dos, 240, lineaBio(11, kClues1)) << int(Falla::Linea) << 2
            << "Línea 240, campo 1 (CLUES): se encontró \"GRSSA000110\"; se esperaba "
               "\"GRIMB000130\", la CLUES de la unidad que empieza en la línea 230." +
                   no;
        QTest::newRow("otro mes en el bloque")
            << cambiaLinea(dos, 3, lineaBio(3, kClues1, "1", "04")) << int(Falla::Linea) << 2
            << "Línea 3, campo 4 (MES): se encontró \"04\"; se esperaba \"03\", el mes de la "
               "unidad que empieza en la línea 1." +
                   no;
        QTest::newRow("otro año en el bloque")
            << cambiaLinea(dos, 229, lineaBio(229, kClues1, "1", "03", "2023")) << int(Falla::Linea)
            << 2
            << "Línea 229, campo 5 (AÑO): se encontró \"2023\"; se esperaba \"2024\", el año de "
               "la unidad que empieza en la línea 1." +
                   no;
        // The month has to be written as the catalogue has it, with two digits. Each line of the
        // block agrees with the others, so the fault is found on the first line of the unit and
        // not as a difference between lines.
        QTest::newRow("mes \"1\"") << bio(kClues1, "1") << int(Falla::Linea) << 1
                                   << "Línea 1, campo 4 (MES): se encontró \"1\"; se esperaba una "
                                      "clave de mes del catálogo (01 a 12)." +
                                          no;
        QTest::newRow("mes 13") << bio(kClues1) + bio(kClues2, "13") << int(Falla::Linea) << 2
                                << "Línea 230, campo 4 (MES): se encontró \"13\"; se esperaba una "
                                   "clave de mes del catálogo (01 a 12)." +
                                       no;
        // Here too the block agrees with itself. The year fails by its form, before any question
        // of which years the installation lists.
        QTest::newRow("año de dos dígitos")
            << bloque(Tabla::biologicos(), kClues1, "03", "24") << int(Falla::Linea) << 1
            << "Línea 1, campo 5 (AÑO): se encontró \"24\"; se esperaba un año de cuatro dígitos." +
                   no;
        const QString entero =
            QStringLiteral("se esperaba un número entero de hasta 10 dígitos, o un campo vacío.");
        // The values sit just outside the rule: eleven digits, a sign, a decimal point, a leading
        // blank, an exponent. A blank is not trimmed away, so " 5" is refused.
        for (const char *malo : {"abc", "-1", "1.5", "12345678901", " 5", "1e3"})
            QTest::addRow("conteo %s", malo)
                << cambiaLinea(dos, 9, lineaBio(9, kClues1, QString::fromLatin1(malo)))
                << int(Falla::Linea) << 2
                << QStringLiteral("Línea 9, campo 3 (VALOR): se encontró \"%1\"; ")
                           .arg(QString::fromLatin1(malo)) +
                       entero + no;
        const QByteArray gripe = bloque(Tabla::influenza(), kClues1);
        // Influenza admits decimals, but the point needs a digit on each side and the ten
        // characters include it: "12345678.90" has eleven.
        for (const char *malo : {"1.2.3", ".5", "5.", "12345678.90"})
            QTest::addRow("conteo de influenza %s", malo)
                << QByteArray(gripe).replace(",BIE28,2.5,",
                                             QByteArray(QByteArray(",BIE28,") + malo + ','))
                << int(Falla::Linea) << 1
                << QStringLiteral("Línea 2, campo 3 (VALOR): se encontró \"%1\"; se esperaba un "
                                  "número de hasta 10 caracteres, con un punto entre dígitos si "
                                  "lleva decimales, o un campo vacío.")
                           .arg(QString::fromLatin1(malo)) +
                       no;
        // The CLUES has to be 11 characters long and made of plain letters and digits.
        // "GRSSA00011" has ten; adding a sign or an Ñ makes eleven, but with a character that is
        // not accepted.
        const QString clues = QStringLiteral("se esperaba una CLUES de 11 letras y dígitos.");
        // Only the CLUES form: no formula reaches a SINBA file or a spreadsheet.
        for (const char *mala : {"GRSSA0001100", "GR SA00011", "\"GR,SA\"", "=1+1", "@SUM(A1)",
                                 "+GRSSA00011", "-GRSSA00011", "GRSSA00011", "GRSSA00011\xC3\x91"})
            QTest::addRow("CLUES %s", mala)
                << bloque(Tabla::biologicos(), QString::fromUtf8(mala)) << int(Falla::Linea) << 1
                << QStringLiteral("Línea 1, campo 1 (CLUES): se encontró \"%1\"; ")
                           .arg(QString::fromUtf8(mala).remove(QLatin1Char('"'))) +
                       clues + no;
        // An empty field is a valid count, but not a valid CLUES.
        QTest::newRow("CLUES vacía")
            << bloque(Tabla::biologicos(), QString()) << int(Falla::Linea) << 1
            << "Línea 1, campo 1 (CLUES): se encontró un campo vacío; " + clues + no;
        // What can't be seen is refused in a CLUES, and shown in a message.
        for (const auto &[mala, vista] : {std::pair{"GR\xC2\x9BSA0001", "GRU+009BSA0001"},
                                          std::pair{"GR\xE2\x80\xAESA0001", "GRU+202ESA0001"},
                                          std::pair{"GR\xE2\x80\xA8SA0001", "GRU+2028SA0001"},
                                          std::pair{"GR\xC2\xA0SA0001", "GRU+00A0SA0001"},
                                          std::pair{"GR\xEF\xBB\xBFSA0001", "GRU+FEFFSA0001"}})
            QTest::addRow("CLUES con %s", vista)
                << bloque(Tabla::biologicos(), QString::fromUtf8(mala)) << int(Falla::Linea) << 1
                << QStringLiteral("Línea 1, campo 1 (CLUES): se encontró \"%1\"; ").arg(vista) +
                       clues + no;
        // The zero byte is added with QByteArray(1, '\0'), since a string literal would end at it.
        // It falls after the last field, so the year no longer equals that of the unit, and the
        // message shows it as \0.
        QTest::newRow("NUL tras el año")
            << cambiaLinea(dos, 2, lineaBio(2) + QByteArray(1, '\0')) << int(Falla::Linea) << 2
            << "Línea 2, campo 5 (AÑO): se encontró \"2024\\0\"; se esperaba \"2024\", el año de "
               "la "
               "unidad que empieza en la línea 1." +
                   no;
        // mid(11) drops the CLUES of the line, which is 11 characters long, so that the same CLUES
        // followed by a tab can take its place.
        QTest::newRow("tabulador tras la CLUES")
            << cambiaLinea(dos, 3, "GRSSA000110\t" + lineaBio(3).mid(11)) << int(Falla::Linea) << 2
            << "Línea 3, campo 1 (CLUES): se encontró \"GRSSA000110\\t\"; se esperaba "
               "\"GRSSA000110\", la CLUES de la unidad que empieza en la línea 1." +
                   no;
        // The count is first built as "1X" and the X is then exchanged for the raw byte, because
        // the text that lineaBio receives could not carry a byte that is not valid UTF-8. The
        // message shows the byte by its value.
        QTest::newRow("byte que no es UTF-8 en un conteo")
            << cambiaLinea(dos, 9, lineaBio(9, kClues1, "1X").replace(",1X,", ",1\xFF,"))
            << int(Falla::Linea) << 2
            << "Línea 9, campo 3 (VALOR): se encontró \"1\\xFF\"; " + entero + no;
        const QString utf16 = "Archivo no es de Vacunación\nEl archivo parece estar en UTF-16; "
                              "guárdelo como UTF-8.";
        const QString texto = QString::fromUtf8(dos);
        // The bytes are the two-byte units of the text as they lie in memory, which gives UTF-16
        // in the order of the machine.
        const QByteArray le(reinterpret_cast<const char *>(texto.utf16()), texto.size() * 2);
        QTest::newRow("UTF-16 con marca")
            << "\xFF\xFE" + le << int(Falla::NoEsVacunacion) << 0 << utf16;
        // Without the mark the encoding has to be recognised from the bytes themselves, and the
        // message is the same.
        QTest::newRow("UTF-16 sin marca") << le << int(Falla::NoEsVacunacion) << 0 << utf16;
        // A year the installation doesn't list could not be chosen anywhere.
        QTest::newRow("año fuera de INSTALACION/Anios")
            << bio(kClues1) + bloque(Tabla::biologicos(), kClues2, "03", "2031")
            << int(Falla::Linea) << 2
            << "Línea 230, campo 5 (AÑO): se encontró \"2031\"; se esperaba un año de la "
               "instalación (INSTALACION/Anios: 2024); para importar datos de 2031, agregue "
               "primero ese año a Anios en virko.ini." +
                   no;
        QTest::newRow("línea vacía en medio cuenta para el número")
            << cambiaLinea(dos, 10, "\r\nGRSSA000110,VBC55,x,03,2024") << int(Falla::Linea) << 2
            << "Línea 11, campo 3 (VALOR): se encontró \"x\"; " + entero + no;
    }
    void fallas_mensajeYBaseIntacta()
    {
        QFETCH(QByteArray, archivo);
        QFETCH(int, falla);
        QFETCH(int, unidades);
        QFETCH(QString, mensaje);
        BaseDePrueba base;
        // There are rows to lose: on an empty database a deletion before the fault is found would
        // not be noticed.
        filasPrevias(base);
        const QStringList antes = instantanea(base, Tabla::biologicos());
        const QStringList antesInfluenza = instantanea(base, Tabla::influenza());
        // The simulation and the real import must agree on the message, the kind of fault and the
        // number of units, and neither may write.
        for (const bool simulacro : {true, false}) {
            const Resultado r = importaBytes(base, archivo, simulacro);
            QCOMPARE(r.revision.mensaje, mensaje);
            QCOMPARE(int(r.revision.falla), falla);
            QCOMPARE(r.revision.unidades, unidades);
            QCOMPARE(r.escritas, 0);
        }
        QCOMPARE(instantanea(base, Tabla::biologicos()), antes);
        // Both tables are compared, whichever the file was for, so a write to the wrong one would
        // show too.
        QCOMPARE(instantanea(base, Tabla::influenza()), antesInfluenza);
    }

    // The replacement rule and its count; an influenza file only touches
    // its own table; a CLUES out of the catalogue is written and listed.
    void reemplazo_cuentaYReglas_data()
    {
        QTest::addColumn<QByteArray>("archivo");
        QTest::addColumn<int>("escritas");
        QTest::addColumn<int>("reemplazadas");
        QTest::addColumn<QStringList>(
            "llaves"); // of TBL_BIOLOGICOS afterwards, with JS|MPO|MODIFICADO
        QTest::addColumn<QStringList>("fuera");
        // The row of April is named by none of the files below, so it must come through each case
        // with its mark "A".
        const QString previa4 = "GRSSA000110-04-2024|01|050|A";
        // The first unit was already there for March and its mark goes from A to I, which is the
        // one replacement. The second is new, so two are written and one replaced.
        QTest::newRow("458 líneas: dos unidades, una reemplazada")
            << bio(kClues1) + bio(kClues2) << 2 << 1
            << QStringList{"GRIMB000130-03-2024|01|027|I", "GRSSA000110-03-2024|01|050|I", previa4}
            << QStringList();
        // Each unit-month counts once (the file names it, see repetidas).
        QTest::newRow("dos bloques con la misma llave: queda el último")
            << bio(kFuera, "05", 1) + bio(kClues2) + bio(kFuera, "05", 2) << 2 << 0
            << QStringList{"GRIMB000130-03-2024|01|027|I", "GRSSA000110-03-2024|01|050|A", previa4,
                           "GRXXX999999-05-2024|||I"}
            << QStringList{kFuera};
        // The same key exists in TBL_BIOLOGICOS, yet nothing counts as replaced and its mark stays
        // "A": keys are matched within the table of the file.
        QTest::newRow("influenza no toca biológicos")
            << bloque(Tabla::influenza(), kClues1) << 1 << 0
            << QStringList{"GRSSA000110-03-2024|01|050|A", previa4} << QStringList();
    }
    // Rows that do not belong in this installation's tables, or that a file
    // names twice: told, counted once, and the others written.
    void datosAjenos_data()
    {
        QTest::addColumn<QByteArray>("archivo");
        QTest::addColumn<int>("escritas");
        // Counts unit-months and not CLUES: a unit left out for two months would add two.
        QTest::addColumn<int>("omitidas");
        QTest::addColumn<QStringList>("deOtraEntidad");
        QTest::addColumn<QStringList>("repetidas");
        QTest::addColumn<QStringList>("llaves"); // of TBL_BIOLOGICOS afterwards
        QTest::addColumn<QString>("aviso");      // what virko-cli and the window add
        // CUERNAVACA (state 17) has the key "01" of TIERRA CALIENTE.
        QTest::newRow("unidad de otra entidad")
            << bio("MSSSA000410") + bio(kClues1) + bio("MSSSA000420", "04") << 1 << 2
            << QStringList{"MSSSA000410", "MSSSA000420"} << QStringList()
            << QStringList{"GRSSA000110-03-2024"}
            << "Estas CLUES son de unidades de otra entidad (así lo dice el catálogo); sus 2 "
               "unidades-mes no se escribieron: MSSSA000410, MSSSA000420.";
        // A unit of this state registered with another state's prefix.
        QTest::newRow("prefijo de otra entidad, unidad de esta")
            << bio("MSIMB000170") << 1 << 0 << QStringList() << QStringList()
            << QStringList{"MSIMB000170-03-2024"} << QString();
        // Three blocks name two unit-months, so two are written, and the repeated one is named
        // once.
        QTest::newRow("unidad-mes dos veces")
            << bio(kClues1, "03", 1) + bio(kClues2) + bio(kClues1, "03", 2) << 2 << 0
            << QStringList() << QStringList{"GRSSA000110-03-2024"}
            << QStringList{"GRIMB000130-03-2024", "GRSSA000110-03-2024"}
            << "Estas unidades-mes vienen más de una vez en el archivo; se escribió la última "
               "de cada una: GRSSA000110-03-2024.";
    }
    void datosAjenos()
    {
        QFETCH(QByteArray, archivo);
        QFETCH(int, escritas);
        QFETCH(int, omitidas);
        QFETCH(QStringList, deOtraEntidad);
        QFETCH(QStringList, repetidas);
        QFETCH(QStringList, llaves);
        QFETCH(QString, aviso);
        BaseDePrueba base;
        // The simulation runs first on the same database. Had it written anything, the real import
        // after it would find the units there and reemplazadas would not be 0.
        for (const bool simulacro : {true, false}) {
            const Resultado r = importaBytes(base, archivo, simulacro);
            QCOMPARE(r.revision.mensaje, QString());
            QCOMPARE(r.escritas, escritas);
            QCOMPARE(r.reemplazadas, 0);
            QCOMPARE(r.omitidas, omitidas);
            QCOMPARE(r.revision.deOtraEntidad, deOtraEntidad);
            QCOMPARE(r.revision.repetidas, repetidas);
            // Each notice is empty when it has nothing to tell, so joining them gives an empty
            // text for a file without such units.
            const QString dicho = avisoOtraEntidad(r.revision, r.omitidas) +
                                  avisoRepetidas(r.revision);
            QCOMPARE(dicho, aviso);
        }
        QCOMPARE(base.filas("SELECT ID_UNIDAD FROM TBL_BIOLOGICOS ORDER BY 1"), llaves);
        // The third block was made with number 2, and VBC02 is the second variable, index 1. The
        // value expected is therefore that of valor(2, 1, false) and not the one from the first
        // block.
        if (!repetidas.isEmpty()) // the last block is the one kept
            QCOMPARE(base.valor("SELECT VBC02 FROM TBL_BIOLOGICOS WHERE ID_UNIDAD = '" +
                                repetidas.first() + "'")
                         .toString(),
                     valor(2, 1, false));
    }

    void reemplazo_cuentaYReglas()
    {
        QFETCH(QByteArray, archivo);
        QFETCH(int, escritas);
        QFETCH(int, reemplazadas);
        QFETCH(QStringList, llaves);
        QFETCH(QStringList, fuera);
        BaseDePrueba base;
        filasPrevias(base);
        const QStringList antes = instantanea(base, Tabla::biologicos());
        // The simulation has to foretell the figures of the real import below, replacements
        // included, which means that it looks up the keys without deleting their rows.
        const Resultado s = importaBytes(base, archivo, true);
        QCOMPARE(s.revision.mensaje, QString());
        QCOMPARE(s.escritas, escritas);
        QCOMPARE(s.reemplazadas, reemplazadas);
        QCOMPARE(instantanea(base, Tabla::biologicos()), antes); // a simulation writes nothing

        const Resultado r = importaBytes(base, archivo);
        QCOMPARE(r.escritas, escritas);
        QCOMPARE(r.reemplazadas, reemplazadas);
        QCOMPARE(r.revision.fueraDeCatalogo, fuera);
        QCOMPARE(base.filas(
                     "SELECT ID_UNIDAD, JS, MPO, TRIM(MODIFICADO) FROM TBL_BIOLOGICOS ORDER BY 1"),
                 llaves);
        // Keys of a CLUES out of the catalogue are empty texts, not NULL.
        QCOMPARE(base.valor("SELECT COUNT(*) FROM TBL_BIOLOGICOS WHERE JS IS NULL OR MPO IS NULL")
                     .toInt(),
                 0);
        // The content of the file tells the cases apart: influenza is checked in its own table,
        // and the case with a CLUES out of the catalogue by the count of its later block, "2001"
        // instead of "1001".
        if (archivo.contains(",BIE01,")) {
            QCOMPARE(base.valor("SELECT BIE28 FROM TBL_INFLUENZA").toString(), "2.5");
        } else if (fuera.size()) {
            // The later block of the key stays.
            QCOMPARE(base.valor("SELECT VBC02 FROM TBL_BIOLOGICOS WHERE CLUES = 'GRXXX999999'")
                         .toString(),
                     "2001");
        }

        // The same file again replaces every unit it names.
        const Resultado otra = importaBytes(base, archivo);
        // Compared with the units written and not with the blocks of the file: a key that comes
        // twice is still one row, so it is replaced once.
        QCOMPARE(otra.reemplazadas, escritas);
    }

    // Influenza of months outside the season is written (the national system
    // may take it) but named, once per unit-month, with its months in
    // calendar order; the windows ask first.
    void fueraDeTemporada_seEscribeYSeNombra_data()
    {
        QTest::addColumn<QByteArray>("archivo");
        QTest::addColumn<QStringList>("claves");
        QTest::addColumn<QStringList>("meses");
        const Tabla &gripe = Tabla::influenza();
        // Four blocks: June twice for one unit, and March and May for the other. March is in
        // season. The keys follow the file, June before May, while the months follow the calendar.
        QTest::newRow("dos meses, una unidad-mes repetida")
            << bloque(gripe, kClues1, "06") + bloque(gripe, kClues2, "03") +
                   bloque(gripe, kClues2, "05") + bloque(gripe, kClues1, "06")
            << QStringList{"GRSSA000110-06-2024", "GRIMB000130-05-2024"}
            << QStringList{"MAYO", "JUNIO"};
        // March and October are inside the season, April and September outside, so the four blocks
        // check both sides of each edge.
        QTest::newRow("bordes de la temporada")
            << bloque(gripe, kClues1, "03") + bloque(gripe, kClues1, "04") +
                   bloque(gripe, kClues1, "09") + bloque(gripe, kClues1, "10")
            << QStringList{"GRSSA000110-04-2024", "GRSSA000110-09-2024"}
            << QStringList{"ABRIL", "SEPTIEMBRE"};
        // For this table the month is not looked at: May gives no warning here, though it does for
        // influenza.
        QTest::newRow("biológicos no tienen temporada")
            << bio(kClues1, "05") << QStringList() << QStringList();
    }
    void fueraDeTemporada_seEscribeYSeNombra()
    {
        QFETCH(QByteArray, archivo);
        QFETCH(QStringList, claves);
        QFETCH(QStringList, meses);
        BaseDePrueba base;
        const Resultado r = importaBytes(base, archivo);
        QCOMPARE(r.revision.mensaje, QString());
        QCOMPARE(r.revision.fueraDeTemporada, claves);
        QCOMPARE(r.revision.mesesFueraDeTemporada, meses);
        // Lines divided by lines per unit gives the blocks, and each repeated key takes one away:
        // the first case has 4 blocks and 1 repetition, so 3 units are written. Being out of
        // season takes nothing away.
        QCOMPARE(r.escritas,
                 archivo.count('\n') / r.revision.porBloque - r.revision.repetidas.size());
        for (const QString &c : claves)
            QCOMPARE(base.valor("SELECT COUNT(*) FROM TBL_INFLUENZA WHERE ID_UNIDAD = '" + c + "'")
                         .toInt(),
                     1);
    }

    void preguntaTemporada_texto()
    {
        // The noun, the verb and the ending change with the number; the singular form is checked
        // next.
        QCOMPARE(preguntaTemporada(3, {"MAYO", "JUNIO"}),
                 "3 unidades-mes de influenza son de meses fuera de la temporada (MAYO, JUNIO). "
                 "¿Desea importarlas?");
        QCOMPARE(preguntaTemporada(1, {"MAYO"}),
                 "1 unidad-mes de influenza es de un mes fuera de la temporada (MAYO). ¿Desea "
                 "importarla?");
        // The second argument is how many names are shown. Three names with a limit of 2 leave "1
        // más"; exactly two leave no remainder to mention.
        QCOMPARE(listaCorta({"a", "b", "c"}, 2), "a, b y 1 más");
        QCOMPARE(listaCorta({"a", "b"}, 2), "a, b");
    }

    // A failure while writing undoes every row the import wrote or deleted.
    void fallaAlEscribir_nadaCambia_data()
    {
        QTest::addColumn<bool>("enLaBase"); // else the progress callback stops it
        QTest::newRow("error de la base") << true;
        QTest::newRow("interrupción") << false;
    }
    void fallaAlEscribir_nadaCambia()
    {
        QFETCH(bool, enLaBase);
        BaseDePrueba base;
        filasPrevias(base);
        // The constraint is added after the previous rows and rejects the third unit of the file,
        // so the failure comes when two units have already been written.
        if (enLaBase)
            base.ejecuta("ALTER TABLE TBL_BIOLOGICOS ADD CONSTRAINT SIN_130 CHECK (CLUES <> "
                         "'GRIMB000130')");
        const QStringList antes = instantanea(base, Tabla::biologicos());
        // A type of its own, unrelated to Fallo, so the import has to undo its work for whatever
        // exception crosses it and let that exception pass unchanged.
        struct Alto {
        };
        // The first unit replaces a row that was there, so undoing has to bring back a deleted row
        // as well as remove the new ones. The fourth unit must never be reached.
        const Archivo archivo(bio(kClues1) + bio(kFuera) + bio(kClues2) + bio(kFuera, "06"));
        QString error;
        int filas = 0;
        try {
            importa(base.almacen(), archivo, false, [&](const Marcha &a) {
                // The order of the conditions counts: other stages do not add to filas, and the
                // increment comes before enLaBase is looked at, so the writes are counted in both
                // cases.
                if (a.etapa == Etapa::Escritura && ++filas == 3 && !enLaBase)
                    throw Alto{};
            });
        } catch (const Fallo &e) {
            error = e.mensaje();
        } catch (const Alto &) {
            error = "alto";
        }
        // The callback is called once a unit is written. The database rejects the third before its
        // call, which leaves 2; the interruption is thrown from the third call itself, which
        // leaves 3.
        QCOMPARE(filas, enLaBase ? 2 : 3);
        // An error of the database is told with the assurance that nothing changed placed before
        // it, while an interruption reaches the caller as it was thrown.
        if (enLaBase)
            QVERIFY2(error.startsWith("No se importó nada; la base de datos quedó como estaba.\n"),
                     qPrintable(error));
        else
            QCOMPARE(error, "alto");
        QCOMPARE(instantanea(base, Tabla::biologicos()), antes);
        // The connection is usable afterwards.
        QCOMPARE(importaBytes(base, bio(kFuera)).escritas, 1);
    }

    // virko-cli importa: the same import, its report and exit codes.
    void cli_importaYSimulacro_data()
    {
        QTest::addColumn<QByteArray>("archivo"); // "-" for a file that isn't there
        QTest::addColumn<QStringList>("opciones");
        // The codes seen here are 0 for a completed import or simulation, 1 for a file without
        // records, 2 for a faulty file or a missing argument, and 3 for a file that can't be read.
        QTest::addColumn<int>("codigo");
        QTest::addColumn<QString>("salida");
        QTest::addColumn<QString>("errores");
        // Refers to TBL_BIOLOGICOS. The influenza case has false although it writes, because its
        // rows go to the other table and this one must stay the same.
        QTest::addColumn<bool>("escribe");
        // One unit that replaces a previous row and one out of the catalogue, so the report has a
        // replacement and a list to show.
        const QByteArray bien = bio(kClues1) + bio(kFuera);
        // %1 stands for the path of the file, which is not known until the test has its folder.
        const QString informe = "Archivo: %1\nTipo de vacuna: Biologico\nUnidades encontradas: 2\n";
        const QString fuera = "CLUES que no están en el catálogo (sus filas no llevan JS ni MPO "
                              "y no saldrán en el archivo SINBA): GRXXX999999\n";
        QTest::newRow("importa") << bien << QStringList() << 0
                                 << informe + "Unidades escritas: 2\nUnidades reemplazadas: 1\n" +
                                        fuera
                                 << QString() << true;
        // The same figures as the real import, in the conditional, and a last line that says
        // nothing was written.
        QTest::newRow("simulacro")
            << bien << QStringList{"--simulacro"} << 0
            << informe + "Unidades que se escribirían: 2\nUnidades que se reemplazarían: 1\n" +
                   fuera + "Simulacro: no se escribió nada.\n"
            << QString() << false;
        QTest::newRow("falla del archivo")
            << bio(kClues1, "1") << QStringList() << 2 << QString()
            << "Línea 1, campo 4 (MES): se encontró \"1\"; se esperaba una clave de mes del "
               "catálogo (01 a 12).\nNo se importó nada. Corrija el archivo y cárguelo de nuevo.\n"
            << false;
        // Twenty CLUES out of the catalogue are named, then how many more.
        QByteArray muchas;
        QStringList nombres;
        // The number is padded to two digits, so the names go from GRXXX999900 to GRXXX999922 and
        // each keeps the 11 characters that a CLUES needs.
        for (int i = 0; i < 23; ++i) {
            nombres << QStringLiteral("GRXXX9999%1").arg(i, 2, 10, QLatin1Char('0'));
            muchas += bio(nombres.last());
        }
        // 23 names with 20 shown leave "y 3 más".
        QTest::newRow("23 CLUES fuera del catálogo")
            << muchas << QStringList{"--simulacro"} << 0
            << "Archivo: %1\nTipo de vacuna: Biologico\nUnidades encontradas: 23\nUnidades que se "
               "escribirían: 23\nUnidades que se reemplazarían: 0\nCLUES que no están en el "
               "catálogo (sus filas no llevan JS ni MPO y no saldrán en el archivo SINBA): " +
                   nombres.mid(0, 20).join(", ") + " y 3 más\nSimulacro: no se escribió nada.\n"
            << QString() << false;
        // Influenza of months outside the season: written, and named.
        QTest::newRow("influenza fuera de la temporada")
            << bloque(Tabla::influenza(), kClues1, "05") + bloque(Tabla::influenza(), kClues2, "06")
            << QStringList() << 0
            << "Archivo: %1\nTipo de vacuna: Anti-influenza\nUnidades encontradas: 2\nUnidades "
               "escritas: 2\nUnidades reemplazadas: 0\nInfluenza de meses fuera de la temporada "
               "(MAYO, JUNIO): 2 unidades-mes escritas: GRSSA000110-05-2024, "
               "GRIMB000130-06-2024\n"
            << QString() << false;
        QTest::newRow("vacío") << QByteArray("\r\n") << QStringList{"--simulacro"} << 1 << QString()
                               << "No hay registros que importar....\n"
                               << false;
        QTest::newRow("no existe") << QByteArray("-") << QStringList() << 3 << QString()
                                   << "No se pudo leer el archivo \"%1\": No existe la carpeta o "
                                      "el archivo.\n"
                                   << false;
        QTest::newRow("sin archivo") << QByteArray() << QStringList{"--simulacro"} << 2 << QString()
                                     << "Falta el archivo que se importa. Use virko-cli --help "
                                        "para ver las opciones.\n"
                                     << false;
    }
    void cli_importaYSimulacro()
    {
        QFETCH(QByteArray, archivo);
        QFETCH(QStringList, opciones);
        QFETCH(int, codigo);
        QFETCH(QString, salida);
        QFETCH(QString, errores);
        QFETCH(bool, escribe);
        BaseDePrueba base;
        filasPrevias(base);
        const QStringList antes = instantanea(base, Tabla::biologicos());
        const QString ruta = base.carpeta() + "carga.csv";
        QStringList args{"importa"};
        // Three situations come from two columns: "-" passes a path where there is no file, empty
        // bytes together with options pass no path at all, and anything else is written to disk
        // first.
        if (archivo != "-" && (!archivo.isEmpty() || opciones.isEmpty())) {
            // f lives just inside this block, so the file is flushed and closed before the other
            // process reads it.
            QFile f(ruta);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(archivo);
        }
        if (!archivo.isEmpty())
            args << ruta;
        base.cierra(); // one process at a time attaches the file
        QProcess p;
        p.start(QStringLiteral(VIRKO_DIR_BIN "/virko-cli"),
                args + opciones + QStringList{"--carpeta", base.carpeta()});
        QVERIFY(p.waitForFinished(60000));
        base.abre();
        // Standard error is compared whole. For a completed import it must be empty, and for a
        // failed one it carries the message while standard output stays empty.
        QCOMPARE(QString::fromUtf8(p.readAllStandardError()), errores.replace("%1", ruta));
        QString impreso = QString::fromUtf8(p.readAllStandardOutput());
        // An import that writes backs the database up first, and says where last.
        static const QRegularExpression previo(
            "Respaldo previo: [^\n]*/Respaldos/VIRKO24-[0-9]{8}-[0-9]{6}\\.fbk\n$");
        // And what the change history got, before that.
        static const QRegularExpression historial(
            "Historial: (lote [0-9]+, [0-9]+ cambios? \\(virko-cli deshace [0-9]+ lo "
            "deshace\\)|sin cambios)\n");
        // The backup's name and the number of the history batch change from run to run. They are
        // checked by pattern and removed, so that what remains can be compared exactly; a
        // simulation or a failure must not print them, and the comparison below would show it.
        if (codigo == 0 && !opciones.contains("--simulacro")) {
            QVERIFY2(previo.match(impreso).hasMatch(), qPrintable(impreso));
            impreso.remove(previo);
            QVERIFY2(historial.match(impreso).hasMatch(), qPrintable(impreso));
            impreso.remove(historial);
        }
        QCOMPARE(impreso, salida.replace("%1", ruta));
        QCOMPARE(p.exitCode(), codigo);
        // One row replaced, one left alone and one new. In the other cases the whole table has to
        // equal the snapshot taken before the process ran.
        if (escribe)
            QCOMPARE(
                base.filas("SELECT ID_UNIDAD, TRIM(MODIFICADO) FROM TBL_BIOLOGICOS ORDER BY 1"),
                (QStringList{"GRSSA000110-03-2024|I", "GRSSA000110-04-2024|A",
                             "GRXXX999999-03-2024|I"}));
        else
            QCOMPARE(instantanea(base, Tabla::biologicos()), antes);
    }

    void leerArchivo_errores()
    {
        QTemporaryDir dir;
        // Returns the text of the failure, or an empty one if the file could be read, so an
        // unexpected success fails the comparison.
        const auto mensaje = [](const QString &ruta) {
            try {
                Archivo::lee(ruta);
            } catch (const Fallo &e) {
                return e.mensaje();
            }
            return QString();
        };
        QCOMPARE(mensaje(dir.filePath("no.csv")),
                 QStringLiteral("No se pudo leer el archivo \"%1\": ")
                         .arg(QDir::toNativeSeparators(dir.filePath("no.csv"))) +
                     "No existe la carpeta o el archivo.");
        // A folder has a message of its own, apart from that of a path that does not exist.
        QVERIFY(mensaje(dir.path()).endsWith(": Es una carpeta, no un archivo."));
        QFile f(dir.filePath("bien.csv"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bio(kClues1));
        // Closed before reading, since the bytes written may still be in the buffer of f.
        f.close();
        // One record for each line of the block, which is one complete unit.
        QCOMPARE(Archivo::lee(f.fileName()).registros(), 229);
    }
};

QTEST_GUILESS_MAIN(TstImportaCsv)
#include "tst_importacsv.moc"
