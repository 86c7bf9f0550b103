// The variable dictionary, and the physical column order of the tables built
// from it, read back from the database's system tables.

#include "basedeprueba.h"
#include "disenotransferencia.h"
#include "core/model/diccionario.h"

#include <QSet>
#include <QtTest>

using namespace Diccionario;

// Pins the variable dictionary to its expected contents, then checks that the tables of a test
// database agree with it. Most tests work in memory, comparing sizes, codes, labels and positions
// of the three sets with values written out by hand; the last one opens a BaseDePrueba and reads
// its system tables. The tests share no state. Qt Test runs a slot ending in _data first, and its
// rows feed the slot of the same name. Positions count from 1 and list indexes from 0, hence the
// steps of one between them.
class TstDiccionario : public QObject
{
    Q_OBJECT
private slots:
    void conjuntos_tienenSusTamanosYCodigosUnicos()
    {
        // The sizes follow from the layout: 189 shared codes plus 40 COVID ones make 229, and the
        // same 189 plus 41 make 230.
        QCOMPARE(codigos(Conjunto::Biologicos).size(), 229);
        QCOMPARE(codigos(Conjunto::Influenza).size(), 46);
        QCOMPARE(codigos(Conjunto::Transferencia).size(), 230);
        for (auto c : {Conjunto::Biologicos, Conjunto::Influenza, Conjunto::Transferencia}) {
            const QStringList &l = codigos(c);
            // A set drops repeats, so equal sizes mean that no code occurs twice in the list.
            QCOMPARE(QSet<QString>(l.begin(), l.end()).size(), l.size());
            for (const QString &codigo : l)
                QVERIFY2(QRegularExpression(QStringLiteral("^[A-Z]{3}[0-9]{2}$"))
                             .match(codigo)
                             .hasMatch(),
                         qPrintable(codigo));
        }
    }

    void biologicos_ordenEtiquetasYGrupos_data()
    {
        QTest::addColumn<int>("fila");
        QTest::addColumn<QString>("codigo");
        QTest::addColumn<QString>("etiqueta");
        QTest::addColumn<QString>("vacuna");
        QTest::newRow("primera") << 1 << "VBC01"
                                 << "119 BCG-Total-Recién nacido (primeras 24 horas)"
                                 << "BCG";
        // Labels are compared character for character. This row and the next keep a label without
        // its separators and one with a double space, so tidying the dictionary text would fail
        // here.
        QTest::newRow("sin guiones")
            << 13 << "VHB02"
            << "121 Hepatitis BTotalMayores de 11 años (sin antecedente vacunal) segunda"
            << "Hepatitis B";
        QTest::newRow("doble espacio") << 138 << "VAC46"
                                       << "139 Td Primera-Total-Hombres  60 y más años"
                                       << "Td Primera";
        // VDP51 sits at 188, ahead of VDP01 at 189: the order is that of the layout, not of the
        // code numbers, and sorting the codes would break it.
        QTest::newRow("tdpa intercalada")
            << 188 << "VDP51"
            << "133 Tdpa Embarazada-Migrantes-Embarazada a partir de la semana 20 de gestación"
            << "Tdpa Embarazada";
        QTest::newRow("ultima comun") << 189 << "VDP01"
                                      << "133 Tdpa Embarazada-Total-Personal en riesgo**"
                                      << "Tdpa Embarazada";
        QTest::newRow("covid") << 190 << "VCV22"
                               << "344 COVID-19 - Total-5 a 11 años -Primera"
                               << "COVID-19";
        QTest::newRow("ultima") << 229 << "VCV70"
                                << "344 COVID-19 - Migrantes-Embarazadas-Refuerzo"
                                << "COVID-19";
    }
    void biologicos_ordenEtiquetasYGrupos()
    {
        QFETCH(int, fila);
        QFETCH(QString, codigo);
        QFETCH(QString, etiqueta);
        QFETCH(QString, vacuna);
        // Taken by reference, not copied, because the last check of this test compares its
        // address.
        const VariableBiologico &v = biologicos().at(fila - 1);
        QCOMPARE(v.fila, fila);
        QCOMPARE(v.codigo, codigo);
        QCOMPARE(v.etiqueta, etiqueta);
        QCOMPARE(v.vacuna, vacuna);
        QCOMPARE(posicion(Conjunto::Biologicos, codigo), fila);
        // Compares pointers: the lookup must return the very element held in biologicos(), not an
        // equal copy.
        QCOMPARE(buscaBiologico(codigo), &v);
    }

    void etiquetasRepetidas_sonVariablesDistintas()
    {
        // The pairs are row numbers counted from 1, so 87 and 88 read indexes 86 and 87. Since
        // their labels are equal, a label cannot serve as a key; only the code tells the two
        // apart.
        for (auto [a, b] : {std::pair{87, 88}, {97, 98}, {209, 211}, {212, 214}}) {
            QCOMPARE(biologicos().at(a - 1).etiqueta, biologicos().at(b - 1).etiqueta);
            QVERIFY(biologicos().at(a - 1).codigo != biologicos().at(b - 1).codigo);
        }
    }

    void influenza_paginasRenglonesYColumnas()
    {
        const auto &inf = influenza();
        QCOMPARE(inf.first().codigo, QStringLiteral("BIE01"));
        QCOMPARE(inf.last().codigo, QStringLiteral("BIE61"));
        // Indexes 14 and 15 straddle a page change: the fifteenth variable closes one page and the
        // sixteenth opens the next.
        QCOMPARE(paginasInfluenza().at(inf.at(14).pagina).nombre,
                 QStringLiteral("Población Blanco"));
        QCOMPARE(paginasInfluenza().at(inf.at(15).pagina).nombre,
                 QStringLiteral("Población de Riesgo"));
        QCOMPARE(inf.at(15).renglon, QStringLiteral("Grupo risego"));
        QCOMPARE(inf.at(7).columna, QStringLiteral("34 a 35 años"));
        // Salicylates: a two-line caption with two fields; BIE52 is followed by BIE53.
        QCOMPARE(inf.at(35).renglon, inf.at(36).renglon);
        QVERIFY(inf.at(35).renglon.contains(QLatin1Char('\n')));
        QCOMPARE(posicion(Conjunto::Influenza, QStringLiteral("BIE53")),
                 posicion(Conjunto::Influenza, QStringLiteral("BIE52")) + 1);
        // The next variable has another caption, so the two-line one covers just indexes 35 and
        // 36.
        QVERIFY(inf.at(37).renglon != inf.at(36).renglon);
        QCOMPARE(inf.at(41).renglon, inf.at(40).renglon);
        QCOMPARE(buscaInfluenza(QStringLiteral("BIE56"))->posicion, 41);
    }

    void transferencia_comparteLas189ComunesYCambiaElBloqueCovid()
    {
        const QStringList &tra = codigos(Conjunto::Transferencia);
        QCOMPARE(tra.mid(0, 189), codigos(Conjunto::Biologicos).mid(0, 189));
        // The COVID block is VCV01 to VCV21 at indexes 189 to 209, then VCV51 to VCV70 at 210 to
        // 229: 21 + 20 = 41 codes after the 189 shared ones.
        QCOMPARE(tra.at(189), QStringLiteral("VCV01"));
        QCOMPARE(tra.at(209), QStringLiteral("VCV21"));
        QCOMPARE(tra.at(210), QStringLiteral("VCV51"));
        QCOMPARE(tra.last(), QStringLiteral("VCV70"));
        // Codes only one side knows: no label, no grid row.
        QCOMPARE(posicion(Conjunto::Biologicos, QStringLiteral("VCV01")), 0);
        QVERIFY(!buscaBiologico(QStringLiteral("VCV01")));
        // A code outside the set gives 0, which no real position uses. Callers must test for it
        // before subtracting 1 to get an index.
        QCOMPARE(posicion(Conjunto::Transferencia, QStringLiteral("VCV22")), 0);
        QCOMPARE(posicion(Conjunto::Influenza, QStringLiteral("VBC01")), 0);
    }

    // Each position of the transfer layout against the list written by hand.
    void transferencia_cadaPosicion_data()
    {
        QTest::addColumn<int>("posicion");
        QTest::addColumn<QString>("codigo");
        const QStringList &c = codigosTransferencia();
        // A failed comparison returns at once, so a list of another length adds no rows at all.
        QCOMPARE(c.size(), 230);
        for (int i = 0; i < c.size(); ++i)
            QTest::addRow("%d %s", i + 1, qPrintable(c.at(i))) << i + 1 << c.at(i);
    }
    void transferencia_cadaPosicion()
    {
        QFETCH(int, posicion);
        QFETCH(QString, codigo);
        QCOMPARE(codigos(Conjunto::Transferencia).size(), 230);
        QCOMPARE(codigos(Conjunto::Transferencia).at(posicion - 1), codigo);
        // The qualifier is needed: the fetched variable posicion hides the function of that name.
        QCOMPARE(Diccionario::posicion(Conjunto::Transferencia, codigo), posicion);
        // Six key columns come before the counts, so position 1 is at index 6 and position 230 at
        // index 235, leaving two columns after them.
        QCOMPARE(columnasTransferencia().at(5 + posicion), codigo);
    }

    void columnasDeLasTablas_enElOrdenFisicoDelArchivo()
    {
        BaseDePrueba base;
        // Lists a table's columns by physical position. The trim is needed because Firebird pads
        // system names with blanks, which would make every comparison with the dictionary fail.
        auto columnas = [&](const QString &tabla) {
            QStringList r;
            for (const QString &f : base.filas(
                     QStringLiteral("select trim(rdb$field_name) from rdb$relation_fields "
                                    "where rdb$relation_name = '%1' order by rdb$field_position")
                         .arg(tabla)))
                r << f;
            return r;
        };
        const QStringList bio = columnas(QStringLiteral("TBL_BIOLOGICOS"));
        QCOMPARE(bio.size(), 261);
        QCOMPARE(bio, columnasFisicasBiologicos());
        // The capture window reads counts by position: keys, then the 229 in set order.
        QCOMPARE(bio.mid(0, 6), columnasClave());
        // After the six keys and 229 counts, 26 of the 261 columns remain. They include codes such
        // as VCV01 that the transfer uses but the Biologicos set lacks.
        QCOMPARE(bio.mid(6, 229), codigos(Conjunto::Biologicos));
        // Every column of the transfer order exists in the table.
        for (const QString &c : columnasTransferencia())
            QVERIFY2(bio.contains(c), qPrintable(c));
        // Each total is six keys, the counts of the set and two closing columns: 6 + 229 + 2 =
        // 237, 6 + 230 + 2 = 238 and, for influenza, 6 + 46 + 2 = 54.
        QCOMPARE(columnasCaptura().size(), 237);
        QCOMPARE(columnasTransferencia().size(), 238);
        QCOMPARE(columnas(QStringLiteral("TBL_INFLUENZA")), columnasInfluenza());
        QCOMPARE(columnasInfluenza().size(), 54);
    }
};

QTEST_GUILESS_MAIN(TstDiccionario)
#include "tst_diccionario.moc"
