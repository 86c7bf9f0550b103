// The save and correction of a captured unit-month, on a fresh database:
// which counts are stored and how, the marks of each write, and the answers
// the windows turn into their messages.

#include "basedeprueba.h"
#include "core/firebird/conexion.h"
#include "core/model/capturaunidad.h"
#include "core/platform/reloj.h"
#include "tablasprueba.h"

#include <QSqlQuery>
#include <QtTest>

using namespace Apoyo;
using R = CapturaUnidad::Resultado;

namespace
{
const QDateTime kAhora(QDate(2024, 5, 17), QTime(10, 30, 15));
const QString kId = QStringLiteral("GRSSA000120-05-2024");

// A fresh database and the capture of one table, with a unit-month whose
// first count is 5 and the rest empty.
struct Caso {
    explicit Caso(Cual cual) : tabla(tablaDe(cual)), captura(base.almacen(), tabla)
    {
        datos = {QStringLiteral("GRSSA000120"),
                 QStringLiteral("01"),
                 QStringLiteral("050"),
                 QStringLiteral("05"),
                 QStringLiteral("2024"),
                 QStringList(tabla.conteos().size(), QString()),
                 0};
        datos.conteos[0] = QStringLiteral("5");
    }

    // Keeps the version of the stored row, as a load does.
    void carga()
    {
        datos.version =
            base.valor(QStringLiteral("SELECT RDB$RECORD_VERSION FROM ") + tabla.nombre())
                .toLongLong();
    }
    void guardaYCarga()
    {
        QCOMPARE(captura.guarda(datos).resultado, R::Hecho);
        carga();
    }

    QStringList guardada() const { return leida(base, tabla, kId); }
    // What guardada() must give for these counts and this mark.
    QStringList esperada(const QStringList &conteos, const QString &marca,
                         const QDateTime &cuando = kAhora) const
    {
        return Apoyo::esperada({kId, datos.clues, datos.js, datos.mpo, datos.mes, datos.annio,
                                conteos, marca, cuando});
    }
    // Zeros, but for the counts given (position, text).
    QStringList ceros(const QList<std::pair<int, QString>> &salvo = {}) const
    {
        QStringList r(tabla.conteos().size(), QStringLiteral("0"));
        for (const auto &[posicion, texto] : salvo)
            r[posicion] = texto;
        return r;
    }

    const Tabla &tabla;
    BaseDePrueba base;
    CapturaUnidad captura;
    CapturaUnidad::Datos datos;
};

void porTabla()
{
    QTest::addColumn<Cual>("cual");
    QTest::newRow("biológicos") << Cual::Biologicos;
    QTest::newRow("influenza") << Cual::Influenza;
}

// Each table, on a save and on a correction.
void porTablaYEscritura()
{
    QTest::addColumn<Cual>("cual");
    QTest::addColumn<bool>("modifica");
    QTest::newRow("biológicos, al guardar") << Cual::Biologicos << false;
    QTest::newRow("biológicos, al modificar") << Cual::Biologicos << true;
    QTest::newRow("influenza, al guardar") << Cual::Influenza << false;
    QTest::newRow("influenza, al modificar") << Cual::Influenza << true;
}
} // namespace

class TstCapturaUnidad : public QObject
{
    Q_OBJECT
private slots:
    void init()
    {
        Reloj::fija([] { return kAhora; });
    }
    void cleanup() { Reloj::fija({}); }

    // Routine counts are whole numbers stored in their shortest form;
    // influenza counts are stored as typed when they are digits with at most
    // one point between digits. Empty is "0" in both.
    void conteoGuardado_data()
    {
        QTest::addColumn<Cual>("cual");
        QTest::addColumn<QString>("texto");
        QTest::addColumn<QString>("guardado"); // "-" when refused
        const auto b = Cual::Biologicos;
        const auto i = Cual::Influenza;
        QTest::newRow("biológicos, vacío") << b << ""
                                           << "0";
        QTest::newRow("biológicos, ceros a la izquierda") << b << "007"
                                                          << "7";
        QTest::newRow("biológicos, decimal") << b << "1.5"
                                             << "-";
        QTest::newRow("biológicos, uno más del máximo") << b << "2147483648"
                                                        << "-";
        QTest::newRow("influenza, vacío") << i << ""
                                          << "0";
        QTest::newRow("influenza, ceros a la izquierda") << i << "007"
                                                         << "007";
        QTest::newRow("influenza, decimal") << i << "1.5"
                                            << "1.5";
        QTest::newRow("influenza, diez caracteres") << i << "1234567.89"
                                                    << "1234567.89";
        QTest::newRow("influenza, punto al final") << i << "1."
                                                   << "-";
        QTest::newRow("influenza, solo un punto") << i << "."
                                                  << "-";
        QTest::newRow("influenza, punto al principio") << i << ".5"
                                                       << "-";
        QTest::newRow("influenza, dos puntos") << i << "1.2.3"
                                               << "-";
        QTest::newRow("influenza, dos puntos seguidos") << i << "1..2"
                                                        << "-";
        QTest::newRow("influenza, espacio") << i << " "
                                            << "-";
        QTest::newRow("influenza, espacio delante") << i << " 5"
                                                    << "-";
        QTest::newRow("influenza, salto de línea al final") << i << "5\n"
                                                            << "-";
        QTest::newRow("influenza, coma decimal") << i << "1,5"
                                                 << "-";
        QTest::newRow("influenza, signo") << i << "-3"
                                          << "-";
        QTest::newRow("influenza, dígitos no latinos") << i << "١٢"
                                                       << "-";
    }
    void conteoGuardado()
    {
        QFETCH(Cual, cual);
        QFETCH(QString, texto);
        QFETCH(QString, guardado);
        QCOMPARE(CapturaUnidad::conteoGuardado(tablaDe(cual), texto).value_or("-"), guardado);
        if (cual == Cual::Influenza && !texto.isEmpty())
            QCOMPARE(CapturaUnidad::conteoInfluenzaValido(texto), guardado != "-");
    }

    void sinDatos_data()
    {
        QTest::addColumn<QStringList>("conteos");
        QTest::addColumn<bool>("sinDatos");
        QTest::newRow("ceros") << QStringList{"0", "0", "0"} << true;
        QTest::newRow("vacíos") << QStringList{"", "", ""} << true;
        QTest::newRow("ceros de toda forma") << QStringList{"", "000", "0.0", " 0"} << true;
        QTest::newRow("un uno al final") << QStringList{"0", "", "1"} << false;
        QTest::newRow("medio") << QStringList{"0", "0.5"} << false;
        QTest::newRow("diez") << QStringList{"10"} << false;
    }
    void sinDatos()
    {
        QFETCH(QStringList, conteos);
        QFETCH(bool, sinDatos);
        QCOMPARE(CapturaUnidad::sinDatos(conteos), sinDatos);
    }

    // A new row is stored with its table's mark, its counts as stored and
    // the time of the clock; a second save of the unit-month is refused and
    // leaves the first.
    void guarda_data()
    {
        QTest::addColumn<Cual>("cual");
        QTest::addColumn<QString>("marca");
        QTest::addColumn<QString>("guardado"); // of "007"
        QTest::newRow("biológicos") << Cual::Biologicos << "A"
                                    << "7";
        QTest::newRow("influenza") << Cual::Influenza << "N"
                                   << "007";
    }
    void guarda()
    {
        QFETCH(Cual, cual);
        QFETCH(QString, marca);
        QFETCH(QString, guardado);
        Caso c(cual);
        c.datos.conteos[0] = QStringLiteral("007");
        QCOMPARE(CapturaUnidad::marcaNueva(c.tabla), marca);
        QCOMPARE(c.captura.revisa(c.datos).resultado, R::Hecho);
        QCOMPARE(c.captura.guarda(c.datos).resultado, R::Hecho);
        QCOMPARE(c.guardada(), c.esperada(c.ceros({{0, guardado}}), marca));

        c.datos.conteos[0] = QStringLiteral("9");
        const auto otra = c.captura.guarda(c.datos);
        QCOMPARE(otra.resultado, R::Duplicada);
        QVERIFY(!otra.error);
        QCOMPARE(c.guardada(), c.esperada(c.ceros({{0, guardado}}), marca));
    }

    // Another clerk is saving the same unit-month and has not committed: the
    // save gives up after the wait (1 s here), writes nothing, and goes
    // through once the other is undone.
    void guarda_otraCapturistaGuardando()
    {
        BaseDePrueba base;
        AlmacenUnidades almacen(base.db(), 1);
        CapturaUnidad c(almacen, Tabla::biologicos());
        CapturaUnidad::Datos d{
            "GRSSA000120", "01", "050", "05", "2024", QStringList(229, QStringLiteral("1")), 0};
        {
            QSqlDatabase otra = TDMcx::abreCopia(base.db().connectionName(), "otra");
            QVERIFY(otra.isOpen());
            QVERIFY(otra.transaction());
            QSqlQuery q(otra);
            QVERIFY(q.exec(
                QStringLiteral("INSERT INTO TBL_BIOLOGICOS (ID_UNIDAD, CLUES) VALUES ('%1', 'X')")
                    .arg(kId)));
            const auto r = c.guarda(d);
            QCOMPARE(r.resultado, R::Ocupada);
            QVERIFY(!r.error);
            QVERIFY(otra.rollback());
            q.finish();
        }
        QSqlDatabase::removeDatabase("otra");
        QCOMPARE(leida(base, Tabla::biologicos(), kId), QStringList());
        QCOMPARE(c.guarda(d).resultado, R::Hecho);
    }

    // A count that can't be stored stops the save or the correction before
    // anything is written, and the first of them is named by its position.
    void conteoNoValido_data() { porTablaYEscritura(); }
    void conteoNoValido()
    {
        QFETCH(Cual, cual);
        QFETCH(bool, modifica);
        Caso c(cual);
        if (modifica)
            c.guardaYCarga();
        const QStringList antes = c.guardada();
        const int posicion = c.datos.conteos.size() - 2;
        c.datos.conteos[posicion] = QStringLiteral("1..2");
        c.datos.conteos.last() = QStringLiteral("x");
        const auto r = modifica ? c.captura.modifica(c.datos) : c.captura.guarda(c.datos);
        QCOMPARE(r.resultado, R::ConteoNoValido);
        QCOMPARE(r.conteo, posicion);
        QVERIFY(!r.error);
        if (!modifica)
            QCOMPARE(c.captura.revisa(c.datos).conteo, posicion);
        QCOMPARE(c.guardada(), antes);
    }

    // All zero or empty, a routine month holds no data and is not stored;
    // an influenza one is stored with its zeros. A correction to all zeros
    // is written in both.
    void sinDatos_alGuardarYAlModificar_data()
    {
        QTest::addColumn<Cual>("cual");
        QTest::addColumn<bool>("seGuarda");
        QTest::newRow("biológicos") << Cual::Biologicos << false;
        QTest::newRow("influenza") << Cual::Influenza << true;
    }
    void sinDatos_alGuardarYAlModificar()
    {
        QFETCH(Cual, cual);
        QFETCH(bool, seGuarda);
        Caso c(cual);
        c.datos.conteos[0] = QStringLiteral("000");
        const R esperado = seGuarda ? R::Hecho : R::SinDatos;
        QCOMPARE(c.captura.revisa(c.datos).resultado, esperado);
        QCOMPARE(c.captura.guarda(c.datos).resultado, esperado);
        QCOMPARE(c.guardada(), seGuarda ? c.esperada(c.ceros({{0, "000"}}), "N") : QStringList());

        c.datos.conteos[0] = QStringLiteral("3");
        if (!seGuarda)
            QCOMPARE(c.captura.guarda(c.datos).resultado, R::Hecho);
        c.carga();
        c.datos.conteos[0] = QString();
        QCOMPARE(c.captura.modifica(c.datos).resultado, R::Hecho);
        QCOMPARE(c.guardada(), c.esperada(c.ceros(), CapturaUnidad::marcaCorreccion()));
    }

    // A correction overwrites only the version that was loaded: marked "S"
    // and stamped anew; a row changed or deleted meanwhile is left as it is.
    void modifica_data() { porTabla(); }
    void modifica()
    {
        QFETCH(Cual, cual);
        Caso c(cual);
        c.guardaYCarga();
        const QDateTime despues = kAhora.addDays(1);
        Reloj::fija([despues] { return despues; });
        c.datos.conteos[1] = QStringLiteral("42");
        QCOMPARE(c.captura.modifica(c.datos).resultado, R::Hecho);
        const QStringList escrita = c.esperada(c.ceros({{0, "5"}, {1, "42"}}), "S", despues);
        QCOMPARE(c.guardada(), escrita);

        // The version held is now the old one.
        c.datos.conteos[1] = QStringLiteral("43");
        QCOMPARE(c.captura.modifica(c.datos).resultado, R::ModificadaPorOtro);
        QCOMPARE(c.guardada(), escrita);

        c.base.ejecuta(QStringLiteral("DELETE FROM ") + c.tabla.nombre());
        QCOMPARE(c.captura.modifica(c.datos).resultado, R::Borrada);
        QCOMPARE(c.guardada(), QStringList());
    }

    // A database that refuses the write: the error comes back with its
    // message and class, and nothing is written.
    void errorDeLaBase_data() { porTablaYEscritura(); }
    void errorDeLaBase()
    {
        QFETCH(Cual, cual);
        QFETCH(bool, modifica);
        Caso c(cual);
        if (modifica)
            c.guardaYCarga();
        c.base.ejecuta(QStringLiteral("ALTER TABLE %1 ADD CONSTRAINT CK_PRUEBA CHECK (%2 <> '13')")
                           .arg(c.tabla.nombre(), c.tabla.conteos().first()));
        const QStringList antes = c.guardada();
        c.datos.conteos[0] = QStringLiteral("13");
        const auto r = modifica ? c.captura.modifica(c.datos) : c.captura.guarda(c.datos);
        QCOMPARE(r.resultado, R::Error);
        QVERIFY(r.error);
        QCOMPARE(r.error->tipo(), Fallo::Tipo::General);
        QVERIFY2(r.error->mensaje().contains(QStringLiteral("CK_PRUEBA")),
                 qPrintable(r.error->mensaje()));
        QCOMPARE(c.guardada(), antes);
    }
};

QTEST_GUILESS_MAIN(TstCapturaUnidad)
#include "tst_capturaunidad.moc"
