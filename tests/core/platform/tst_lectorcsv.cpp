// The one CSV reader, as the catalogue builder and the import read a file.

#include "core/platform/fallo.h"
#include "core/platform/lectorcsv.h"

#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

using LectorCsv::Archivo;

// Records as "line: field|field|...".
static QStringList comoTexto(const QList<LectorCsv::Registro> &registros)
{
    // The text form lets a failed QCOMPARE print line numbers and fields together. The separators
    // are not escaped, so a test field should hold no '|'.
    QStringList r;
    for (const LectorCsv::Registro &reg : registros) {
        QStringList campos;
        for (const QByteArray &c : reg.campos)
            campos << QString::fromUtf8(c);
        r << QString::number(reg.linea) + QStringLiteral(": ") + campos.join(QLatin1Char('|'));
    }
    return r;
}

// Good input is compared record by record. For refusals the call sits in a try block whose QFAIL
// is reached only if no Fallo is thrown.
class TstLectorCsv : public QObject
{
    Q_OBJECT
private slots:
    void registros_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QStringList>("esperado");
        QTest::newRow("LF") << QByteArray("a,b\nc,d\n") << QStringList{"1: a|b", "2: c|d"};
        QTest::newRow("CR LF sin final")
            << QByteArray("a,b\r\nc,d") << QStringList{"1: a|b", "2: c|d"};
        QTest::newRow("CR solo") << QByteArray("a\rb\r") << QStringList{"1: a", "2: b"};
        QTest::newRow("marca de orden y líneas vacías")
            << QByteArray("\xEF\xBB\xBF" "a\n\n\r\nb\n") << QStringList{"1: a", "4: b"};
        QTest::newRow("comillas, coma y comilla doble dentro")
            << QByteArray("\"x,y\",\"di \"\"hola\"\"\"\n") << QStringList{"1: x,y|di \"hola\""};
        QTest::newRow("campo de varias líneas")
            << QByteArray("\"uno\ndos\",3\nsigue\n") << QStringList{"1: uno\ndos|3", "3: sigue"};
        // A lone comma makes two empty fields, and a pair of quotes makes one, so that line yields
        // a record where a blank line yields none.
        QTest::newRow("campos vacíos") << QByteArray(",\n\"\"\n") << QStringList{"1: |", "2: "};
        // 0xD1 announces a two-byte character, but "A" cannot continue it. The byte stays in the
        // record, and comoTexto() shows it as U+FFFD.
        QTest::newRow("bytes que no son UTF-8 se dejan")
            << QByteArray("\xD1" "A\n") << QStringList{"1: \uFFFDA"};
    }
    void registros()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QStringList, esperado);
        const Archivo a(bytes);
        QCOMPARE(comoTexto(LectorCsv::registros(a, QStringLiteral("x.csv"))), esperado);
        // The import's view of the first five fields is the same reading.
        for (qsizetype i = 0; i < a.registros(); ++i) {
            Archivo::Registro r;
            a.lee(i, r);
            const QList<QByteArray> todos = a.camposBytes(i);
            QCOMPARE(r.campos, int(todos.size()));
            // The count in r.campos is compared in full above; the bound of 5 keeps the index
            // inside the fields that lee() offers.
            for (int k = 0; k < std::min(5, r.campos); ++k)
                QCOMPARE(QByteArray(r.campo[k].data(), r.campo[k].size()), todos.at(k));
            QCOMPARE(a.linea(i), a.lineas().at(i));
        }
    }

    void comillasSinCerrar_nombraLaLineaDondeEmpiezan()
    {
        const Archivo a(QByteArray("a,b\nc,\"abre\nsigue\nfin\n"));
        QCOMPARE(a.lineaComillasAbiertas(), qsizetype(2));
        try {
            LectorCsv::registros(a, QStringLiteral("catclues.csv"));
            QFAIL("se aceptaron comillas sin cerrar");
        } catch (const Fallo &e) {
            QCOMPARE(e.mensaje(), QStringLiteral("\"catclues.csv\", línea 2: unas comillas "
                                                 "abiertas no se cierran antes del final del "
                                                 "archivo."));
        }
        // Lines count from 1, so 0 is free to mean that all quotes close. Here the doubled quote
        // is content and the third one closes the field.
        QCOMPARE(Archivo(QByteArray("\"a\"\"\",b\n")).lineaComillasAbiertas(), qsizetype(0));
    }

    // What is not a regular file is refused at once, naming what was read.
    void archivosQueNoSeLeen_data()
    {
        QTest::addColumn<QString>("cual");
        QTest::addColumn<QString>("causa");
        QTest::newRow("tubería") << "tuberia" << "No es un archivo común";
        QTest::newRow("carpeta") << "carpeta" << "Es una carpeta";
        QTest::newRow("no existe") << "falta" << "No existe";
    }
    void archivosQueNoSeLeen()
    {
        QFETCH(QString, cual);
        QFETCH(QString, causa);
        QTemporaryDir dir;
        const QString ruta = dir.filePath(cual);
        // Opening a FIFO for reading blocks until a writer appears, so a reader that opened before
        // checking the type would hang here.
        if (cual == QStringLiteral("tuberia"))
            QCOMPARE(::mkfifo(QFile::encodeName(ruta).constData(), 0600), 0);
        else if (cual == QStringLiteral("carpeta"))
            QVERIFY(QDir(dir.path()).mkdir(cual));
        try {
            // With the limit at kMaximo, the refusal must come from the kind of path, not from its
            // size.
            Archivo::lee(ruta, Archivo::kMaximo, QStringLiteral("el catálogo"),
                         QStringLiteral("un catálogo"));
            QFAIL("se leyó");
        } catch (const Fallo &e) {
            QVERIFY2(e.mensaje().startsWith(QStringLiteral("No se pudo leer el catálogo \"%1\": ")
                                                .arg(QDir::toNativeSeparators(ruta))),
                     qPrintable(e.mensaje()));
            QVERIFY2(e.mensaje().contains(causa), qPrintable(e.mensaje()));
        }
    }

    void demasiadoGrande_diceQueNoEsUnCatalogo()
    {
        QTemporaryDir dir;
        QFile f(dir.filePath(QStringLiteral("c.csv")));
        // resize() gives the file its length without writing data: 3 × 1024 × 1024 bytes against a
        // limit of 1 MB.
        QVERIFY(f.open(QIODevice::WriteOnly) && f.resize(3 * 1024 * 1024));
        f.close();
        try {
            Archivo::lee(f.fileName(), 1024 * 1024, QStringLiteral("el catálogo"),
                         QStringLiteral("un catálogo"));
            QFAIL("se leyó");
        } catch (const Fallo &e) {
            // Only the ending is compared, since the message starts with a temporary path that
            // changes between runs.
            QVERIFY2(e.mensaje().endsWith(QStringLiteral(": Mide 3 MB, demasiado para un "
                                                         "catálogo.")),
                     qPrintable(e.mensaje()));
        }
    }
};

QTEST_GUILESS_MAIN(TstLectorCsv)
#include "tst_lectorcsv.moc"
