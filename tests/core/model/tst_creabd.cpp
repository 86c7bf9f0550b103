// virko-creabd as a user runs it: builds once, never overwrites, takes the
// client library from "Fbdb" when the application folder carries one, leaves
// no half-built file when it is killed, and works in a folder with "ñ" under
// LANG=C.

#include "basedeprueba.h"
#include "core/firebird/conexion.h"
#include "core/platform/configuracion.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QSqlQuery>
#include <QtTest>

#include <signal.h>

class TstCreabd : public QObject
{
    Q_OBJECT

    static QString creabd() { return QStringLiteral(VIRKO_DIR_BIN "/virko-creabd"); }

    static int corre(const QStringList &args, QString *salida,
                     const QProcessEnvironment &entorno = QProcessEnvironment::systemEnvironment(),
                     const QString &programa = creabd())
    {
        QProcess p;
        p.setProcessEnvironment(entorno);
        p.start(programa, args);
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
        const QDateTime creado = QFileInfo(destino).lastModified();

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
        const QString sistema =
            QFileInfo(QStringLiteral("/usr/lib/x86_64-linux-gnu/libfbclient.so.2"))
                .canonicalFilePath();
        if (sistema.isEmpty())
            QSKIP("la biblioteca cliente del sistema no está en la ruta de Debian amd64");
        QVERIFY(QFile::copy(sistema, dir.filePath("Fbdb/libfbclient.so.2")));
        QString salida;
        QCOMPARE(corre({"--catalogos", BaseDePrueba::catalogos(), "--salida",
                        dir.filePath("Datos/VIRKO24.FDB")},
                       &salida),
                 0);
        QVERIFY2(salida.contains("biblioteca cliente: " + dir.filePath("Fbdb/libfbclient.so.2")),
                 qPrintable(salida));
    }

    void destinoQueEsUnEnlace_noSeToca()
    {
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkdir("Datos"));
        const QString destino = dir.filePath("Datos/VIRKO24.FDB");
        QVERIFY(QFile::link(dir.filePath("a-ninguna-parte"), destino)); // a dangling link
        QString salida;
        QCOMPARE(corre({"--catalogos", BaseDePrueba::catalogos(), "--salida", destino}, &salida),
                 1);
        QVERIFY2(salida.contains("no se sobrescribe"), qPrintable(salida));
        QCOMPARE(QFileInfo(destino).symLinkTarget(), dir.filePath("a-ninguna-parte"));
        QVERIFY(!QFileInfo::exists(dir.filePath("a-ninguna-parte")));
    }

    // Killed at any moment, the builder leaves either no file under the
    // target's name or a complete one; the build's own call (--si-falta)
    // then builds it and clears what the killed runs left.
    void matadoAMedias_noDejaUnaBaseIncompleta()
    {
        QTemporaryDir dir;
        const QString catalogos = dir.filePath("cat");
        QVERIFY(QDir().mkpath(catalogos));
        for (const QString f : {"catjur.csv", "catmeses.csv"})
            QVERIFY(QFile::copy(BaseDePrueba::catalogos() + "/" + f, catalogos + "/" + f));
        constexpr int kUnidades = 20000;
        {
            QFile f(catalogos + "/catclues.csv");
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("clues,nombredelaentidad,clavedelajurisdiccion,nombredelajurisdiccion,"
                    "clavedelmunicipio,nombredelmunicipio,nombredelalocalidad,"
                    "nombredelainstitucion,nombretipoestablecimiento,nombredetipologia,"
                    "nivelatencion,nombredelaunidad,clavedeestatusdeoperacion\n");
            for (int i = 0; i < kUnidades; ++i)
                f.write(QStringLiteral("GRSSA%1,GUERRERO,01,TIERRA CALIENTE,050,PUNGARABATO,"
                                       "CIUDAD ALTAMIRANO,SECRETARIA DE SALUD,DE CONSULTA EXTERNA,"
                                       "RURAL,PRIMER NIVEL,CENTRO DE SALUD %2,1\n")
                            .arg(i, 6, 10, QLatin1Char('0'))
                            .arg(i)
                            .toUtf8());
        }
        fijaRutaAplicacion(dir.path()); // the settings beside the file, as virko-creabd reads them
        const QString datos = dir.filePath("Datos");
        const QString destino = datos + "/VIRKO24.FDB";
        const QStringList args = {"--si-falta", "--catalogos", catalogos, "--salida", destino};
        QString error;
        const auto unidades = [&]() -> int {
            const QString nombre = "revisa";
            int n = -1;
            {
                QSqlDatabase db = TDMcx::abreArchivo(nombre, destino, &error);
                if (db.isOpen()) {
                    QSqlQuery q(db);
                    if (q.exec("select count(*) from catclues") && q.next())
                        n = q.value(0).toInt();
                }
            }
            QSqlDatabase::removeDatabase(nombre);
            return n;
        };

        // From the catalogue check through the table creation to the last
        // inserts; the whole build takes a few seconds.
        int muertos = 0;
        for (const int ms : {30, 120, 250, 400, 700, 1000, 1500, 2200, 3000}) {
            QProcess p;
            p.start(creabd(), args);
            QVERIFY(p.waitForStarted());
            QTest::qWait(ms);
            if (p.state() == QProcess::Running) {
                ::kill(static_cast<pid_t>(p.processId()), SIGKILL);
                ++muertos;
            }
            p.waitForFinished(60000);
            if (QFileInfo::exists(destino)) {
                QVERIFY2(unidades() == kUnidades,
                         qPrintable(error)); // complete, or not there at all
                QVERIFY(QFile::remove(destino));
            }
        }
        QVERIFY(muertos >= 3);
        QString salida;
        QCOMPARE(corre(args, &salida), 0);
        QVERIFY2(salida.contains("unidades: 20000"), qPrintable(salida));
        QCOMPARE(unidades(), kUnidades);
        QCOMPARE(QDir(datos).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList{"VIRKO24.FDB"});
    }

    // Under LANG=C (as under cron) the engine would read the path in ASCII:
    // a folder named "Año" must still work, to create the file and to open it.
    void carpetaConEnieBajoLangC()
    {
        QTemporaryDir dir;
        const QString carpeta = dir.filePath("Vacunación Año 2024");
        QProcessEnvironment c = QProcessEnvironment::systemEnvironment();
        c.insert("LC_ALL", "C");
        c.insert("LANG", "C");
        c.remove("LC_CTYPE");
        QString salida;
        QCOMPARE(corre({"--catalogos", BaseDePrueba::catalogos(), "--salida",
                        carpeta + "/Datos/VIRKO24.FDB"},
                       &salida, c),
                 0);
        QVERIFY2(salida.contains("Base de datos creada"), qPrintable(salida));
        // The console opens it and finds nothing to send (not a connection error).
        QCOMPARE(corre({"sinba", "--carpeta", carpeta, "--jurisdiccion", "NORTE", "--mes", "ENERO",
                        "--anio", "2024", "--tipo", "influenza"},
                       &salida, c, QStringLiteral(VIRKO_DIR_BIN "/virko-cli")),
                 1);
        QVERIFY2(!salida.contains("Error en la conexión"), qPrintable(salida));
    }
};

QTEST_GUILESS_MAIN(TstCreabd)
#include "tst_creabd.moc"
