// The desktop's password store through qtkeychain, against a real Secret
// Service: Debian's gnome-keyring in a private D-Bus session that the test
// starts (and stops), with its keyring in a temporary home. Skipped, with a
// message, where those programs can't start.
#include "ui/app/ullavero.h"

#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

// initTestCase starts the bus, then the keyring daemon on it, and the one test reaches that daemon
// through AlmacenClavesEscritorio objects, which depend on the bus address put in this process's
// environment. When a step of the start fails, motivoSinAlmacen holds the reason and the run is
// skipped instead of failed. cleanupTestCase stops both processes.
class TstLlavero : public QObject
{
    Q_OBJECT
    QTemporaryDir dir;
    // Declared after dir, and so destroyed before it: the processes are gone before the folder
    // they write in is removed.
    QProcess bus;
    QProcess llavero;
    QString motivoSinAlmacen;

    // Returns true only when a probe password has really been stored; a false return leaves its
    // reason in motivoSinAlmacen.
    bool arranca()
    {
        for (const char *programa : {"dbus-daemon", "gnome-keyring-daemon"})
            if (QStandardPaths::findExecutable(QString::fromLatin1(programa)).isEmpty()) {
                motivoSinAlmacen = QStringLiteral("falta %1").arg(QString::fromLatin1(programa));
                return false;
            }
        // --nofork keeps the daemon a child of this QProcess, so that the cleanup can stop it;
        // --print-address=1 sends the bus address to the standard output read below.
        bus.start(QStringLiteral("dbus-daemon"),
                  {QStringLiteral("--session"), QStringLiteral("--nofork"),
                   QStringLiteral("--print-address=1")});
        if (!bus.waitForStarted() || !bus.waitForReadyRead(5000)) {
            motivoSinAlmacen = QStringLiteral("no arrancó dbus-daemon");
            return false;
        }
        const QByteArray direccion = bus.readLine().trimmed();
        // Before anything of this process speaks D-Bus.
        qputenv("DBUS_SESSION_BUS_ADDRESS", direccion);
        const QString casa = dir.filePath(QStringLiteral("casa"));
        const QString sesion = dir.filePath(QStringLiteral("sesion"));
        QDir().mkpath(casa);
        QDir().mkpath(sesion);
        QFile::setPermissions(sesion, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // The changed home and folders go to the daemon alone; this process shares just the bus
        // address with it.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), casa);
        env.insert(QStringLiteral("XDG_DATA_HOME"), casa + QStringLiteral("/.local/share"));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), sesion);
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QString::fromUtf8(direccion));
        llavero.setProcessEnvironment(env);
        llavero.start(QStringLiteral("gnome-keyring-daemon"),
                      {QStringLiteral("--unlock"), QStringLiteral("--components=secrets"),
                       QStringLiteral("--foreground")});
        if (!llavero.waitForStarted()) {
            motivoSinAlmacen = QStringLiteral("no arrancó gnome-keyring-daemon");
            return false;
        }
        // --unlock takes the password from standard input up to its end, so the channel must be
        // closed for the daemon to go on.
        llavero.write("clave-del-llavero-de-prueba");
        llavero.closeWriteChannel();
        // It answers once it has taken its name on the bus, and keeps a
        // password once its login collection exists, a little later.
        const QString sonda = QStringLiteral("virko-prueba-arranque");
        // Up to 50 tries with 100 ms after a failed one: about 5 s of waiting, besides the time of
        // the calls.
        for (int i = 0; i < 50; ++i) {
            AlmacenClavesEscritorio a;
            if (a.disponible() && a.guarda(sonda, QStringLiteral("x"), nullptr)) {
                a.borra(sonda);
                return true;
            }
            QTest::qWait(100);
        }
        motivoSinAlmacen = QStringLiteral("el Secret Service de gnome-keyring no contestó");
        return false;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(dir.isValid());
        if (!arranca())
            QSKIP(qPrintable(QStringLiteral("sin almacén de contraseñas de prueba: ") +
                             motivoSinAlmacen));
    }
    void cleanupTestCase()
    {
        // The keyring goes first because it is a client of the bus. A process that never started,
        // as after a skip, is passed over.
        for (QProcess *p : {&llavero, &bus}) {
            if (p->state() != QProcess::NotRunning) {
                p->terminate();
                if (!p->waitForFinished(5000))
                    p->kill();
                p->waitForFinished(5000);
            }
        }
    }

    // Kept, read back by another instance (as the next start would), replaced
    // and forgotten; never written in clear under the keyring's home.
    void guardaLeeYBorra()
    {
        const QString clave = AlmacenClaves::claveDe(
            QStringLiteral("ana"), QStringLiteral("127.0.0.1"), 3050, QStringLiteral("virko"));
        // The space, the quotes and the ñ show that the text comes back unchanged through the
        // store's encoding.
        const QString contrasena = QStringLiteral("Ana-clave ñ 'x' 2024");
        {
            AlmacenClavesEscritorio a;
            QVERIFY(a.disponible());
            QVERIFY(!a.lee(clave));
            QString motivo;
            QVERIFY2(a.guarda(clave, contrasena, &motivo), qPrintable(motivo));
        }
        AlmacenClavesEscritorio b;
        QCOMPARE(b.lee(clave), std::optional<QString>(contrasena));
        QString motivo;
        QVERIFY(b.guarda(clave, QStringLiteral("otra-clave-9"), &motivo));
        QCOMPARE(b.lee(clave), std::optional<QString>(QStringLiteral("otra-clave-9")));
        // The key has to match whole: one more letter finds nothing.
        QVERIFY(!b.lee(clave + QStringLiteral("x")));
        // QDir::Hidden is needed to enter .local, the folder under which XDG_DATA_HOME lies.
        QDirIterator it(dir.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile f(it.next());
            QVERIFY(f.open(QIODevice::ReadOnly));
            const QByteArray d = f.readAll();
            QVERIFY2(!d.contains("otra-clave-9") && !d.contains(contrasena.toUtf8()),
                     qPrintable(f.fileName()));
        }
        b.borra(clave);
        QVERIFY(!AlmacenClavesEscritorio().lee(clave));
    }
};

QTEST_MAIN(TstLlavero)
#include "tst_llavero.moc"
