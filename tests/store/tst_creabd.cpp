// virko-creabd as a user runs it: builds once, never overwrites, and takes
// the client library from "Fbdb" when the application folder carries one.

#include "basedeprueba.h"

#include <QProcess>
#include <QtTest>

// Each test works in its own temporary folder and runs the built program as a separate process, so
// what is checked is its exit code, its printed text and the files it leaves.
class TstCreabd : public QObject {
    Q_OBJECT

    static QString creabd() { return QStringLiteral(VIRKO_DIR_BIN "/virko-creabd"); }

    // Returns the exit code; salida gets all of standard output followed by all of standard error,
    // so the order between the two streams is lost.
    static int corre(const QStringList &args, QString *salida)
    {
        QProcess p;
        p.start(creabd(), args);
        p.waitForFinished(60000);
        *salida = QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError());
        return p.exitCode();
    }

private slots:
    void construyeUnaVezYNoSobrescribe()
    {
        QTemporaryDir dir;
        const QString destino = dir.filePath("Datos/VIRKO24.FDB");
        const QStringList args = {"--catalogos", BaseDePrueba::catalogos(), "--salida", destino};
        QString salida;
        QCOMPARE(corre(args, &salida), 0);
        QVERIFY2(salida.contains("unidades: 13"), qPrintable(salida));
        QVERIFY(salida.contains("biblioteca cliente: la del sistema"));
        // Taken after the first build, so the comparison further down shows that neither later run
        // touched the file.
        const QDateTime creado = QFileInfo(destino).lastModified();

        // With the file present the same arguments end in 1, while --si-falta turns that case into
        // 0; a missing --catalogos gives 2.
        QCOMPARE(corre(args, &salida), 1);
        QVERIFY(salida.contains("no se sobrescribe"));
        QCOMPARE(corre(QStringList{"--si-falta"} + args, &salida), 0);
        QVERIFY(salida.contains("ya existe"));
        QCOMPARE(QFileInfo(destino).lastModified(), creado);
        QCOMPARE(corre({"--salida", destino}, &salida), 2);
        QVERIFY(salida.contains("Falta la carpeta de los catálogos"));
    }

    void usaLaBibliotecaClienteDeFbdb()
    {
        QTemporaryDir dir;
        QDir(dir.path()).mkpath("Fbdb");
        // canonicalFilePath follows the symlink to the real library and gives an empty string when
        // nothing is there, which leads to the skip.
        const QString sistema = QFileInfo(QStringLiteral("/usr/lib/x86_64-linux-gnu/libfbclient.so.2")).canonicalFilePath();
        if (sistema.isEmpty())
            QSKIP("la biblioteca cliente del sistema no está en la ruta de Debian amd64");
        QVERIFY(QFile::copy(sistema, dir.filePath("Fbdb/libfbclient.so.2")));
        QString salida;
        QCOMPARE(corre({"--catalogos", BaseDePrueba::catalogos(), "--salida", dir.filePath("Datos/VIRKO24.FDB")}, &salida), 0);
        QVERIFY2(salida.contains("biblioteca cliente: " + dir.filePath("Fbdb/libfbclient.so.2")), qPrintable(salida));
    }
};

QTEST_GUILESS_MAIN(TstCreabd)
#include "tst_creabd.moc"
