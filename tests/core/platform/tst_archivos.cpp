// The atomic write shared by every file the application writes: the
// Spanish reason of a failure (a really full disk included), targets that
// are not regular files, and the temporaries a killed writer leaves.

#include "archivosprueba.h"
#include "core/reports/sinba.h"
#include "core/platform/archivos.h"
#include "core/platform/fallo.h"
#include "core/xls/libroxls.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <fcntl.h>
#include <sched.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{

// QVERIFY and QCOMPARE return only from the function they stand in. A failure here marks the test
// as failed, but the caller goes on to its next line.
void pon(const QString &ruta, const QByteArray &datos)
{
    // The destructor closes and flushes the file, so the bytes are on disk when the helper
    // returns.
    QFile f(ruta);
    QVERIFY(f.open(QIODevice::WriteOnly));
    QCOMPARE(f.write(datos), datos.size());
}

// Every entry of a folder, hidden ones included, sorted.
QStringList entradas(const QString &carpeta)
{
    // Hidden is what makes a leftover temporary visible, since its name starts with a dot; System
    // adds FIFOs and broken links. The sort by name lets callers compare whole lists.
    return QDir(carpeta).entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// Sets the modification time of an entry (not following links) to so many
// seconds ago.
void envejece(const QString &ruta, int segundos)
{
    // utimensat() takes the access time in t[0] and the modification time in t[1]; both get the
    // same moment.
    timespec t[2];
    clock_gettime(CLOCK_REALTIME, &t[0]);
    t[0].tv_sec -= segundos;
    t[1] = t[0];
    QCOMPARE(utimensat(AT_FDCWD, QFile::encodeName(ruta).constData(), t, AT_SYMLINK_NOFOLLOW), 0);
}

// The message of the Fallo a call throws, or "" when it throws nothing.
template <typename F> QString errorDe(F &&f)
{
    // Only Fallo is caught, so any other exception reaches the test and fails it. A Fallo with an
    // empty message would look like success.
    try {
        f();
    } catch (const Fallo &e) {
        return e.mensaje();
    }
    return {};
}

// Writes with one of the application's writers, returning its error text.
QString escribeCon(const QString &escritor, const QString &ruta)
{
    // The workbook reports a failure through its return value and error(), the other two writers
    // by throwing. This function brings both forms down to one text, empty on success. Whatever
    // the writer, the output must be well over the 64 KiB that escribeEnHijo() allows, or nothing
    // would fail.
    if (escritor == QStringLiteral("libro")) {
        // About 200 KB of distinct texts.
        virko::LibroXls libro(QStringLiteral("Datos"), {QStringLiteral("A"), QStringLiteral("B")});
        // The row number makes each text different, so a writer that stores repeated strings once
        // can't shrink the file below the limit.
        for (int i = 0; i < 6000; ++i)
            libro.agregaFila({QStringLiteral("fila %1 ").arg(i).repeated(3), i});
        return libro.guarda(ruta) ? QString() : libro.error();
    }
    // 1 MiB, sixteen times the limit.
    const QByteArray datos(1024 * 1024, 'x');
    if (escritor == QStringLiteral("sinba"))
        return errorDe([&] { Sinba::escribeArchivo(ruta, datos); });
    // Any name but "libro" and "sinba" ends here; the tables use "bytes".
    return errorDe([&] { Archivos::escribe(ruta, datos); });
}

// Exit codes of the child. 77 means the limit could not be set up, which the test turns into a
// skip; a report that can't be sent whole gives 1.
enum Salida { Escrito = 0, NoSePreparo = 77 };

// Runs a writer in a child process whose files can't grow: "disco" mounts
// a 64 KiB tmpfs over the folder in a private mount namespace (ENOSPC),
// "limite" caps the size of files (EFBIG). The child reports the error
// text, and what the folder holds afterwards, through a pipe.
int escribeEnHijo(const QString &limite, const QString &escritor, const QString &carpeta,
                  QString &error, QStringList &quedan)
{
    // The child writes to tubo[1] and the parent reads from tubo[0]. Each closes the end it
    // doesn't use.
    int tubo[2];
    if (pipe(tubo) != 0)
        return -1;
    // The mount namespace and the size limit belong to the process that sets them, so a child
    // takes them along when it ends and later tests are not touched. It leaves by _exit() on every
    // path: returning would run the rest of the test a second time and let its copy of
    // QTemporaryDir delete the folder.
    const pid_t hijo = fork();
    if (hijo == 0) {
        ::close(tubo[0]);
        const QByteArray nativa = QFile::encodeName(carpeta);
        if (limite == QStringLiteral("disco")) {
            // Read before unshare(): inside a new user namespace the ids show as the overflow id
            // until a map is written.
            const uid_t uid = geteuid();
            const gid_t gid = getegid();
            // Root may create a mount namespace directly. Another user needs a user namespace with
            // it, which gives the right to mount inside.
            if (unshare(uid == 0 ? CLONE_NEWNS : CLONE_NEWUSER | CLONE_NEWNS) != 0)
                _exit(NoSePreparo);
            if (uid != 0) {
                // The kernel takes an id map in one write() only, so the text goes out in a single
                // call and a short count is a failure.
                const auto escribeProc = [](const char *archivo, const QByteArray &texto) {
                    const int fd = ::open(archivo, O_WRONLY);
                    const bool bien = fd >= 0 && ::write(fd, texto.constData(),
                                                         size_t(texto.size())) == texto.size();
                    if (fd >= 0)
                        ::close(fd);
                    return bien;
                };
                // The order matters: without privileges, gid_map is refused until setgroups has
                // been denied. Each map covers a single id, mapped to itself; for user 1000 the
                // text is "1000 1000 1", so files keep their owner.
                if (!escribeProc("/proc/self/setgroups", "deny") ||
                    !escribeProc("/proc/self/uid_map",
                                 QByteArray::number(uid) + ' ' + QByteArray::number(uid) + " 1") ||
                    !escribeProc("/proc/self/gid_map",
                                 QByteArray::number(gid) + ' ' + QByteArray::number(gid) + " 1"))
                    _exit(NoSePreparo);
            }
            // Mounts are made private first, so that the tmpfs doesn't spread to other namespaces.
            // The parent goes on seeing the folder underneath, empty, which is why the child has
            // to list the entries itself.
            if (mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
                mount("tmpfs", nativa.constData(), "tmpfs", 0, "size=64k") != 0)
                _exit(NoSePreparo);
        } else {
            // By default SIGXFSZ kills the process that passes the limit. Ignored, it lets write()
            // fail with EFBIG, the error under test.
            std::signal(SIGXFSZ, SIG_IGN);
            rlimit r{64 * 1024, 64 * 1024};
            if (setrlimit(RLIMIT_FSIZE, &r) != 0)
                _exit(NoSePreparo);
        }
        // An earlier file of the same name must survive the failed write.
        const QString ruta = carpeta + QStringLiteral("/salida.dat");
        // Eight bytes fit under either limit, so a failure here is one of preparation and not the
        // one being tested.
        QFile anterior(ruta);
        if (!anterior.open(QIODevice::WriteOnly) || anterior.write("anterior") != 8)
            _exit(NoSePreparo);
        // Closed before the writer runs: QFile buffers, and the bytes must be in the file by then.
        anterior.close();
        // The report has three lines: the error text, the entries joined by "|", and the bytes of
        // salida.dat. None of them may hold a line break, because the parent splits on it.
        QString informe = escribeCon(escritor, ruta);
        informe += QLatin1Char('\n') + entradas(carpeta).join(QLatin1Char('|'));
        informe += QLatin1Char('\n') + QString::fromLatin1(lee(ruta));
        const QByteArray bytes = informe.toUtf8();
        // A report larger than the pipe's buffer blocks here until the parent reads, which it does
        // before waiting for the child.
        const bool bien = ::write(tubo[1], bytes.constData(), size_t(bytes.size())) == bytes.size();
        _exit(bien ? Escrito : 1);
    }
    ::close(tubo[1]);
    // The parent has already closed its copy of the write end; otherwise read() would never return
    // 0 after the child exits and the loop would hang.
    QByteArray recibido;
    char trozo[4096];
    ssize_t n;
    while ((n = ::read(tubo[0], trozo, sizeof trozo)) > 0)
        recibido.append(trozo, n);
    ::close(tubo[0]);
    // Waiting comes after the pipe is drained. The other way round, a child blocked on a full pipe
    // and a parent blocked in waitpid() would wait for each other.
    int estado = 0;
    waitpid(hijo, &estado, 0);
    const QStringList partes = QString::fromUtf8(recibido).split(QLatin1Char('\n'));
    // With any other number of parts, error and quedan stay as the caller passed them, empty, and
    // its checks fail. A good run leaves quedan as {"salida.dat", "anterior"}.
    if (partes.size() == 3) {
        error = partes.at(0);
        quedan = partes.at(1).split(QLatin1Char('|'));
        quedan << partes.at(2); // the earlier file's bytes, last
    }
    // A child ended by a signal has no exit code and gives -1, which matches no value of Salida.
    return WIFEXITED(estado) ? WEXITSTATUS(estado) : -1;
}

} // namespace

// Qt Test calls each X_data() first and then X() once per row it added. Cases share no state:
// those that touch the disk make a QTemporaryDir of their own, removed at the end of the case.
class TstArchivos : public QObject
{
    Q_OBJECT
private slots:
    void causa_textosEnEspanol_data()
    {
        // A plain literal streamed into a row is stored as a QString, so the column type has to be
        // QString for QFETCH to find it.
        QTest::addColumn<int>("numero");
        QTest::addColumn<QString>("texto");
        QTest::newRow("ENOSPC") << ENOSPC << "No hay espacio en el disco";
        QTest::newRow("EDQUOT") << EDQUOT << "Se agotó la cuota de disco del usuario";
        QTest::newRow("EACCES") << EACCES << "Permiso denegado";
        // EACCES and EPERM share one text.
        QTest::newRow("EPERM") << EPERM << "Permiso denegado";
        QTest::newRow("EROFS") << EROFS << "El disco es de solo lectura";
        QTest::newRow("EIO") << EIO << "Error de lectura o escritura en el disco";
        QTest::newRow("EFBIG") << EFBIG << "El archivo supera el tamaño máximo permitido";
        QTest::newRow("ENOENT") << ENOENT << "No existe la carpeta o el archivo";
        // A number without a text of its own shows the number and the system's wording. That
        // wording depends on the C library and the locale, so the expected value asks strerror()
        // instead of fixing it.
        QTest::newRow("desconocido") << 4095
                                     << QStringLiteral("Error del sistema 4095 (%1)")
                                            .arg(QString::fromLocal8Bit(strerror(4095)));
    }
    void causa_textosEnEspanol()
    {
        QFETCH(int, numero);
        QFETCH(QString, texto);
        QCOMPARE(Archivos::causa(numero), texto);
    }

    // Each writer of the application, on a disk that fills up and under a
    // file size limit: the system's reason in Spanish, the earlier file
    // intact and no temporary left.
    void escritores_discoLlenoYLimite_data()
    {
        QTest::addColumn<QString>("limite");
        QTest::addColumn<QString>("escritor");
        QTest::addColumn<QString>("causa");
        // Three writers by two limits make six rows.
        for (const char *escritor : {"bytes", "sinba", "libro"}) {
            QTest::addRow("disco lleno, %s", escritor)
                << "disco" << escritor << "No hay espacio en el disco";
            QTest::addRow("límite de tamaño, %s", escritor)
                << "limite" << escritor << "El archivo supera el tamaño máximo permitido";
        }
    }
    void escritores_discoLlenoYLimite()
    {
        QFETCH(QString, limite);
        QFETCH(QString, escritor);
        QFETCH(QString, causa);
        QTemporaryDir dir;
        // A folder inside the temporary one, so that the tmpfs covers only this level.
        const QString carpeta = dir.filePath(QStringLiteral("destino"));
        QVERIFY(QDir().mkpath(carpeta));
        QString error;
        QStringList quedan;
        const int salida = escribeEnHijo(limite, escritor, carpeta, error, quedan);
        // A skip, not a failure: many containers and kernels forbid user namespaces. Any other
        // code goes on to the check below.
        if (salida == NoSePreparo)
            QSKIP("no se pudo montar un tmpfs pequeño (sin espacios de nombres de usuario)");
        QCOMPARE(salida, int(Escrito));
        // Only the two ends of the message are fixed; what comes between them is left to the
        // writer. qPrintable shows the real text when the check fails.
        QVERIFY2(error.endsWith(QStringLiteral(": ") + causa), qPrintable(error));
        QVERIFY2(error.startsWith(QStringLiteral("No se pudo escribir el archivo ")),
                 qPrintable(error));
        // One entry followed by its bytes. A temporary left behind would add an element, and a
        // replaced file would change the last one.
        QCOMPARE(quedan, (QStringList{QStringLiteral("salida.dat"), QStringLiteral("anterior")}));
    }

    // The rename of an atomic write never replaces anything but a regular
    // file or a link (a link is replaced, never followed).
    void escritura_soloReemplazaArchivosComunes_data()
    {
        QTest::addColumn<QString>("destino");
        QTest::addColumn<bool>("alConfirmar"); // appears between abre() and confirma()
        QTest::addColumn<QString>("error");
        // With false the target exists before abre(), which may refuse it at once. With true
        // abre() finds nothing there, so only a check made again in confirma() can catch it.
        QTest::newRow("carpeta") << "carpeta" << false
                                 << "El destino es una carpeta, no un archivo";
        QTest::newRow("tubería") << "fifo" << false
                                 << "El destino es una tubería (FIFO), no un archivo";
        QTest::newRow("carpeta que aparece al confirmar")
            << "carpeta" << true << "El destino es una carpeta, no un archivo";
        QTest::newRow("tubería que aparece al confirmar")
            << "fifo" << true << "El destino es una tubería (FIFO), no un archivo";
        // An empty error means that the write must succeed.
        QTest::newRow("enlace a /dev/null: se reemplaza el enlace") << "enlace" << false << "";
        QTest::newRow("archivo común") << "archivo" << false << "";
    }
    void escritura_soloReemplazaArchivosComunes()
    {
        QFETCH(QString, destino);
        QFETCH(bool, alConfirmar);
        QFETCH(QString, error);
        QTemporaryDir dir;
        const QString ruta = dir.filePath(QStringLiteral("salida.dat"));
        // The checks inside return from the lambda alone. The folder gets a subfolder, so it is
        // not empty and a plain rmdir could not clear the way for the rename.
        const auto crea = [&] {
            if (destino == QStringLiteral("carpeta"))
                QVERIFY(QDir().mkpath(ruta + QStringLiteral("/dentro")));
            else if (destino == QStringLiteral("fifo"))
                QCOMPARE(mkfifo(QFile::encodeName(ruta).constData(), 0600), 0);
            else if (destino == QStringLiteral("enlace"))
                QVERIFY(QFile::link(QStringLiteral("/dev/null"), ruta));
            else
                pon(ruta, "anterior");
        };
        if (!alConfirmar)
            crea();
        // The order is abre(), escribe(), confirma(), each only after the one before succeeded.
        // The object lives until the end of the case, so the final listing shows that a failed
        // write removes its temporary without waiting for the destructor.
        Archivos::Escritura e(ruta);
        bool bien = e.abre();
        if (bien) {
            if (alConfirmar)
                crea();
            bien = e.escribe("nuevo") && e.confirma();
        }
        // The result and the text must agree: an error exactly when a step returned false.
        QCOMPARE(e.error(), error);
        QCOMPARE(bien, error.isEmpty());
        struct stat st {
        };
        // lstat() looks at the entry itself; stat() would follow a surviving link and describe
        // /dev/null.
        QCOMPARE(lstat(QFile::encodeName(ruta).constData(), &st), 0);
        if (error.isEmpty()) {
            QVERIFY(S_ISREG(st.st_mode));
            QCOMPARE(lee(ruta), QByteArray("nuevo"));
        } else {
            // The folder or FIFO is still what it was before the write.
            QVERIFY(destino == QStringLiteral("carpeta") ? S_ISDIR(st.st_mode)
                                                         : S_ISFIFO(st.st_mode));
        }
        // The link was replaced and not followed, so the device at its other end is still a
        // character device.
        QVERIFY(stat("/dev/null", &st) == 0 && S_ISCHR(st.st_mode));
        QCOMPARE(entradas(dir.path()), QStringList{QStringLiteral("salida.dat")});
    }

    // The next write of a target removes the temporaries that a killed
    // writer of the same target left, and nothing else.
    void temporalesViejos_soloLosDeSuDestino_data()
    {
        // The target is always libro.xls. Each row that stays differs from the first in one
        // respect, so a failure points to the condition that was lost.
        QTest::addColumn<QString>("nombre");
        QTest::addColumn<QString>("clase");
        QTest::addColumn<int>("edad"); // seconds since its last change
        QTest::addColumn<bool>("seQuita");
        QTest::newRow("huérfano") << ".libro.xls.virko-Ab12Cd"
                                  << "archivo" << 60 << true;
        // 300000 seconds are about three and a half days: there is no upper age.
        QTest::newRow("huérfano de hace días") << ".libro.xls.virko-zzzzzz"
                                               << "archivo" << 300000 << true;
        // Same name as the first row but just changed, so its writer may still be at work. The
        // rows place the limit between 0 and 60 seconds without fixing it.
        QTest::newRow("reciente") << ".libro.xls.virko-Ab12Cd"
                                  << "archivo" << 0 << false;
        QTest::newRow("de un escritor vivo (bloqueado)") << ".libro.xls.virko-Ab12Cd"
                                                         << "bloqueado" << 60 << false;
        // A name that merely begins like the target's must not match.
        QTest::newRow("de otro destino") << ".libro2.xls.virko-Ab12Cd"
                                         << "archivo" << 60 << false;
        // Five characters after the dash where the removed ones have six.
        QTest::newRow("sufijo corto") << ".libro.xls.virko-Ab12C"
                                      << "archivo" << 60 << false;
        // Six characters again, but one is a dot, so length alone is not enough.
        QTest::newRow("sufijo con punto") << ".libro.xls.virko-Ab.2Cd"
                                          << "archivo" << 60 << false;
        QTest::newRow("sin el punto inicial") << "libro.xls.virko-Ab12Cd"
                                              << "archivo" << 60 << false;
        QTest::newRow("del nombre de QSaveFile") << "libro.xls.qvjrIQ"
                                                 << "archivo" << 60 << false;
        // The right name is not enough either: this row and the next two need the type and the
        // owner looked at.
        QTest::newRow("carpeta") << ".libro.xls.virko-Ab12Cd"
                                 << "carpeta" << 60 << false;
        QTest::newRow("enlace") << ".libro.xls.virko-Ab12Cd"
                                << "enlace" << 60 << false;
        QTest::newRow("de otro usuario") << ".libro.xls.virko-Ab12Cd"
                                         << "ajeno" << 60 << false;
    }
    void temporalesViejos_soloLosDeSuDestino()
    {
        QFETCH(QString, nombre);
        QFETCH(QString, clase);
        QFETCH(int, edad);
        QFETCH(bool, seQuita);
        if (clase == QStringLiteral("ajeno") && geteuid() != 0)
            QSKIP("solo root puede dar un archivo a otro usuario");
        QTemporaryDir dir;
        const QString temporal = dir.filePath(nombre);
        const QString enlazado = dir.filePath(QStringLiteral("enlazado"));
        // -1 means that no lock is held.
        int bloqueo = -1;
        if (clase == QStringLiteral("carpeta")) {
            QVERIFY(QDir().mkpath(temporal));
        } else if (clase == QStringLiteral("enlace")) {
            pon(enlazado, "de otro");
            QVERIFY(QFile::link(enlazado, temporal));
        } else {
            pon(temporal, "restos");
            if (clase == QStringLiteral("bloqueado")) {
                // flock() belongs to the open file, not to the process, so a lock taken here also
                // stops another descriptor that this same process opens. It lasts while bloqueo is
                // open, hence the close after the write.
                bloqueo = ::open(QFile::encodeName(temporal).constData(), O_RDONLY);
                QCOMPARE(flock(bloqueo, LOCK_EX), 0);
            } else if (clase == QStringLiteral("ajeno")) {
                QCOMPARE(chown(QFile::encodeName(temporal).constData(), 65534, 65534), 0);
            }
        }
        // Last of the preparation, since writing the contents sets the time anew. For a link it
        // ages the link and not what it points to.
        envejece(temporal, edad);

        // The removal is a side effect of this write. A failure would throw a Fallo, which nothing
        // here catches, and the test would fail.
        Archivos::escribe(dir.filePath(QStringLiteral("libro.xls")), "libro");
        if (bloqueo >= 0)
            ::close(bloqueo);
        QCOMPARE(lee(dir.filePath(QStringLiteral("libro.xls"))), QByteArray("libro"));
        struct stat st {
        };
        // lstat() fails once the entry is gone, so "!= 0" reads as "was removed".
        QCOMPARE(lstat(QFile::encodeName(temporal).constData(), &st) != 0, seQuita);
        // Whatever happened to the link, the file behind it keeps its bytes.
        if (clase == QStringLiteral("enlace"))
            QCOMPARE(lee(enlazado), QByteArray("de otro"));
    }

    // A writer killed after writing everything and before its rename.
    void temporalDeUnEscritorMatado_seQuitaEnLaSiguienteEscritura()
    {
        QTemporaryDir dir;
        const QString ruta = dir.filePath(QStringLiteral("JS-Biologico-NORTE-MARZO-2024.csv"));
        pon(ruta, "anterior");
        const pid_t hijo = fork();
        if (hijo == 0) {
            // SIGKILL can't be caught, so no destructor runs and the temporary stays. If opening
            // or writing fails, the child exits with 1 and WIFSIGNALED is false in the parent.
            Archivos::Escritura e(ruta);
            if (e.abre() && e.escribe(QByteArray(1 << 20, 'x')))
                raise(SIGKILL);
            _exit(1);
        }
        int estado = 0;
        waitpid(hijo, &estado, 0);
        QVERIFY(WIFSIGNALED(estado));
        // The target's own name doesn't contain ".virko-", so the filter leaves only temporaries.
        const QStringList dejados = entradas(dir.path()).filter(QStringLiteral(".virko-"));
        QCOMPARE(dejados.size(), 1);
        // The end of the name varies from one write to the next, so only the prefix can be
        // compared.
        QVERIFY(dejados.first().startsWith(QFileInfo(Archivos::prefijoTemporal(ruta)).fileName()));
        QCOMPARE(lee(ruta), QByteArray("anterior"));

        // Right away it may still be a live writer's; a while later it is not.
        Archivos::escribe(ruta, "segundo");
        // The second write succeeds and leaves the recent temporary alone, with the same name as
        // before.
        QCOMPARE(entradas(dir.path()).filter(QStringLiteral(".virko-")), dejados);
        envejece(dir.filePath(dejados.first()), 60);
        Archivos::escribe(ruta, "tercero");
        // The whole folder is compared, so the third write has to clear its own temporary as well
        // as the old one.
        QCOMPARE(entradas(dir.path()), QStringList{QFileInfo(ruta).fileName()});
        QCOMPARE(lee(ruta), QByteArray("tercero"));
    }

    void escritura_conservaLosPermisosDelArchivoAnterior()
    {
        QTemporaryDir dir;
        const QString ruta = dir.filePath(QStringLiteral("salida.csv"));
        pon(ruta, "anterior");
        QVERIFY(QFile::setPermissions(ruta, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
        Archivos::escribe(ruta, "nuevo");
        struct stat st {
        };
        QCOMPARE(stat(QFile::encodeName(ruta).constData(), &st), 0);
        // The mask drops the file type bits and leaves the permissions. The suffix u matches the
        // unsigned type of st_mode, as QCOMPARE wants both sides of one type.
        QCOMPARE(st.st_mode & 0777, 0600u);
        QCOMPARE(lee(ruta), QByteArray("nuevo"));
    }
};

// Runs with a QCoreApplication, so no display is needed. The .moc include has to follow because
// the Q_OBJECT class is defined in this .cpp.
QTEST_GUILESS_MAIN(TstArchivos)
#include "tst_archivos.moc"
