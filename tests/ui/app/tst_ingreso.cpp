// Signing in to an office server at start, against a private Firebird
// server on a loopback port: the account and its role, a wrong password
// asked again with the server's reason, three failures, the password kept
// in a password store (a seam here), one found in virko.ini moved out of it,
// and what the main window's status bar says of who is signed in.
#include "apoyoimporta.h"
#include "basedeprueba.h"
#include "escuchaprueba.h"
#include "mensajesguion.h"
#include "servidorprueba.h"

#include "core/firebird/conexion.h"
#include "core/firebird/sql.h"
#include "core/model/esquema.h"
#include "core/platform/almacenclaves.h"
#include "core/platform/configuracion.h"
#include "core/sesion.h"
#include "ui/app/uarranque.h"
#include "ui/app/uconexion.h"
#include "ui/interchange/uimportar.h"
#include "ui/app/uprincipal.h"
#include "ui/kit/ucontroles.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace
{
// Spaces, quotes and a letter outside ASCII take this password through the account command, the
// sign-in and the UTF-8 searches below, where quoting or encoding could alter it.
const QString kClaveAna = QStringLiteral("Ana-clave ñ 'x' 2024");
const QString kClaveLuis = QStringLiteral("LuisSecreto#77");
// Compared whole, as the text of a repeated sign-in window and inside the start's final error, and
// searched for in the log. The address is written out here, so it has to agree with
// ServidorPrueba::host().
const QString kRechazo =
    QStringLiteral("El servidor 127.0.0.1 rechazó el usuario o la contraseña.");

// A file that cannot be opened reads as empty, so a caller cannot tell it from an empty one.
QByteArray lee(const QString &ruta)
{
    QFile f(ruta);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// What the process writes to its error stream (its log) while it lives goes
// to a file, to be read.
class Bitacora
{
public:
    // Works on descriptor 2 itself, not on a stream object, so it catches whatever the process
    // writes there, whether through stdio, Qt or a direct write. It holds for the whole process
    // until termina() runs.
    explicit Bitacora(const QString &ruta) : m_ruta(ruta)
    {
        // Text that stdio still holds from before belongs to the old destination; it has to go out
        // before descriptor 2 is switched.
        std::fflush(stderr);
        m_copia = ::dup(2);
        // O_TRUNC starts each capture empty, since the data rows of ingreso() reuse one file name.
        // After dup2() descriptor 2 keeps the file open by itself, so the first descriptor can be
        // closed.
        const int fd =
            ::open(QFile::encodeName(ruta).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(fd, 2);
        ::close(fd);
    }
    // Puts the error stream back when a scope is left before termina() was called; after an
    // explicit call it only reads the file again.
    ~Bitacora() { termina(); }
    // Puts the old error stream back and returns what was written meanwhile. It may be called more
    // than once: later calls skip the restoring and just read the file.
    QByteArray termina()
    {
        if (m_copia >= 0) {
            // Flushed while descriptor 2 still points to the file; done after the dup2() the
            // buffered tail would go to the old stream and be absent from the bytes returned.
            std::fflush(stderr);
            ::dup2(m_copia, 2);
            ::close(m_copia);
            m_copia = -1;
        }
        return lee(m_ruta);
    }

private:
    QString m_ruta;
    // Duplicate of the original descriptor 2, owned by this object; -1 means there is nothing to
    // put back.
    int m_copia = -1;
};
} // namespace

// The cases share one server, one virko.ini and one password store, and the session that
// iniciaModulos() opens is global. So init() rewrites the file and clears the known keys before
// each case and data row, and a case that starts the session ends it with terminaModulos().
// Answers are queued in MensajesGuion before the call that opens the window, because the windows
// are answered while that call is still running.
class TstIngreso : public QObject
{
    Q_OBJECT
    QTemporaryDir dir;
    // Serves the database built inside dir, so it must stop before that directory is removed.
    // cleanupTestCase() does it, and being declared after dir it would also be destroyed first.
    std::unique_ptr<ServidorPrueba> srv;
    // Installed by address in initTestCase(), so it has to be uninstalled before this object is
    // destroyed.
    AlmacenClavesMemoria almacen;

    // virko.ini of a clerk's PC: the server, and what else the case needs.
    void iniCliente(const QString &extra = {})
    {
        // Replaces the whole file. The extra text lands right after EsperaConexion, still inside
        // [TIPOCONEXION], so bare keys at its start belong to that section until it opens another:
        // "Usuario=ANA\n[BASEDATOS]\n..." sets the network account first and then the keys of
        // [BASEDATOS].
        QFile f(Rutas::configuracion());
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(QStringLiteral("[TIPOCONEXION]\nServidor=%1\nPuerto=%2\nRutaBD=%3\n"
                               "EsperaConexion=3\n%4")
                    .arg(ServidorPrueba::host())
                    .arg(srv->puerto())
                    .arg(ServidorPrueba::alias(), extra)
                    .toUtf8());
    }
    QString clave(const QString &usuario) const
    {
        // Callers give the account in capitals, the form the session reports: someone who types
        // "ana" is signed in as ANA and the password is kept under that name.
        return AlmacenClaves::claveDe(usuario, ServidorPrueba::host(), srv->puerto(),
                                      ServidorPrueba::alias());
    }

    // An account of the server with no role of the database.
    void creaCuentaSinRol()
    {
        // The server lives through all the data rows and a second CREATE USER of the same name
        // would fail. The flag is set only at the end, so an attempt that failed halfway is not
        // taken as done.
        static bool hecha = false;
        if (hecha)
            return;
        QSqlDatabase db =
            QSqlDatabase::addDatabase(QStringLiteral("QIBASE"), QStringLiteral("adm"));
        db.setHostName(ServidorPrueba::host());
        db.setPort(srv->puerto());
        db.setDatabaseName(ServidorPrueba::alias());
        db.setUserName(QStringLiteral("SYSDBA"));
        db.setPassword(srv->contrasena());
        QVERIFY2(db.open(), qPrintable(db.lastError().text()));
        QSqlQuery q(db);
        // No role is granted after this, so the account's password is good but the database gives
        // it nothing. That is what tells the "cuenta sin rol" row from a wrong password.
        QVERIFY2(
            q.exec(QStringLiteral("CREATE USER SINROL PASSWORD 'SinRol-2024' USING PLUGIN Srp")),
            qPrintable(q.lastError().text()));
        q.finish();
        db.close();
        // Qt warns that a connection is still in use if it is removed while a QSqlDatabase copy
        // lives, so the local handle is emptied first. The name "adm" is then free for
        // fijaRespaldo(), which uses it too.
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("adm"));
        hecha = true;
    }

    // When the server's last verified backup was made (days before today;
    // none: no record), as scripts/servidor respalda records it.
    void fijaRespaldo(int diasAtras)
    {
        // Signs in as the administrator, apart from the program's own session, and replaces the
        // backup record instead of adding to it, so each data row starts from a known state
        // whatever the row before left.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QIBASE"), QStringLiteral("adm"));
        db.setHostName(ServidorPrueba::host());
        db.setPort(srv->puerto());
        db.setDatabaseName(ServidorPrueba::alias());
        db.setUserName(QStringLiteral("SYSDBA"));
        db.setPassword(srv->contrasena());
        QVERIFY2(db.open(), qPrintable(db.lastError().text()));
        {
            // The block ends the query's life before its connection is closed and removed.
            QSqlQuery q(db);
            QVERIFY(q.exec(QStringLiteral("DELETE FROM TBL_RESPALDO_SERVIDOR")));
            // A negative number leaves the table empty after the DELETE, which is the "none
            // recorded" case; 0 records today and 1 yesterday.
            if (diasAtras >= 0) {
                QVERIFY(q.prepare(QStringLiteral("INSERT INTO TBL_RESPALDO_SERVIDOR (ID, "
                                                 "VERIFICADO) VALUES (1, ?)")));
                // The hour is fixed because importar_desdeCliente() expects it in the question, as
                // " 21:00" after the date.
                q.addBindValue(QDateTime(QDate::currentDate().addDays(-diasAtras), QTime(21, 0)));
                QVERIFY2(q.exec(), qPrintable(q.lastError().text()));
            }
            // Rows imported by an earlier case would spoil the later count, which expects exactly
            // 0 or 1.
            QVERIFY(q.exec(QStringLiteral("DELETE FROM TBL_BIOLOGICOS")));
        }
        db.close();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("adm"));
    }

private slots:
    // The order matters: the application path is set before Rutas is asked for anything, the data
    // directory exists before the database is built in it, and the server is started over the
    // finished database. Ana is added without a role option and comes out with the capture
    // permission; Luis is given "encargado".
    void initTestCase()
    {
        QVERIFY(dir.isValid());
        fijaRutaAplicacion(dir.path());
        QDir().mkpath(Rutas::datos());
        Esquema::construye(Rutas::baseDatos(), BaseDePrueba::catalogos());
        srv = std::make_unique<ServidorPrueba>(Rutas::baseDatos());
        QString salida;
        QVERIFY2(
            srv->usuario({QStringLiteral("alta"), QStringLiteral("ana")}, kClaveAna, &salida) == 0,
            qPrintable(salida));
        QVERIFY2(srv->usuario({QStringLiteral("alta"), QStringLiteral("luis")}, kClaveLuis, &salida,
                              {QStringLiteral("--rol"), QStringLiteral("encargado")}) == 0,
                 qPrintable(salida));
        // From here on the program's sign-ins read and write this object in memory, which lets the
        // cases look at what was kept.
        instalaAlmacenClaves(&almacen);
    }
    void cleanupTestCase()
    {
        // The pointer is withdrawn while the store still exists, and the server stops while its
        // database directory is still there.
        instalaAlmacenClaves(nullptr);
        srv.reset();
    }
    void init()
    {
        // QtTest calls this before each data row as well. A password left by an earlier case would
        // let the next start sign in without a question, and the counts of windows would no longer
        // hold.
        almacen.borra(clave(QStringLiteral("ANA")));
        almacen.borra(clave(QStringLiteral("LUIS")));
        almacen.borra(clave(QStringLiteral("SYSDBA")));
        iniCliente();
    }

    // Each answer of the sign-in window in turn, with the outcome: the
    // session signed in with the account's role, or the start's message.
    void ingreso_data()
    {
        QTest::addColumn<QStringList>("cuentas"); // "user|password" answered in turn
        QTest::addColumn<bool>("arranca");
        QTest::addColumn<QString>("usuario");
        QTest::addColumn<int>("permiso");
        const QString ana = "ana|" + kClaveAna;
        const QString mala = QStringLiteral("ana|equivocada");
        QTest::newRow("captura") << QStringList{ana} << true << "ANA"
                                 << int(Cuenta::Permiso::Captura);
        QTest::newRow("encargado") << QStringList{"Luis|" + kClaveLuis} << true << "LUIS"
                                   << int(Cuenta::Permiso::Encargado);
        QTest::newRow("equivocada, luego bien")
            << QStringList{mala, ana} << true << "ANA" << int(Cuenta::Permiso::Captura);
        // An unknown account is refused in the same words as a wrong password: the second window
        // must carry kRechazo here too.
        QTest::newRow("cuenta que no existe, luego bien")
            << QStringList{"pedro|cualquiera1", ana} << true << "ANA"
            << int(Cuenta::Permiso::Captura);
        // The third refusal ends the start. Three answers are queued and exactly three sign-in
        // windows must be recorded, so a fourth attempt would be noticed.
        QTest::newRow("tres equivocadas") << QStringList{mala, mala, mala} << false << "" << 0;
    }
    void ingreso()
    {
        QFETCH(QStringList, cuentas);
        QFETCH(bool, arranca);
        QFETCH(QString, usuario);
        QFETCH(int, permiso);
        MensajesGuion guion;
        // The name is the part before the first bar and the password all that follows it, so a
        // password could itself contain a bar. "Luis" is sent as typed, though the session must
        // report LUIS.
        for (const QString &c : cuentas)
            guion.respondeIngreso(c.section('|', 0, 0), c.section('|', 1));
        // Only the start is captured. The stream is put back before the checks, so whatever these
        // write to it does not mix with the program's log.
        Bitacora bitacora(dir.filePath(QStringLiteral("errores.txt")));
        const bool arranco = iniciaModulos(dir.path());
        const QByteArray errores = bitacora.termina();
        QCOMPARE(arranco, arranca);
        QList<MensajesGuion::Registro> ingresos;
        // The record also holds ordinary messages, such as the error that follows the third
        // refusal, so the sign-in windows are picked out before they are counted.
        for (const auto &r : guion.registro())
            if (r.tipo == MensajesGuion::Tipo::Ingreso)
                ingresos << r;
        // One window for each answer, no more: with a wrong password and then the right one there
        // are two, the first without text and the second with the server's refusal.
        QCOMPARE(ingresos.size(), cuentas.size());
        // The window says which server, and why it asks again.
        for (qsizetype i = 0; i < ingresos.size(); ++i) {
            QVERIFY2(ingresos.at(i).titulo.contains(ServidorPrueba::host()) &&
                         ingresos.at(i).titulo.contains(QString::number(srv->puerto())),
                     qPrintable(ingresos.at(i).titulo));
            QCOMPARE(ingresos.at(i).texto, i == 0 ? QString() : kRechazo);
            QVERIFY(ingresos.at(i).ofreceRecordar);
        }
        if (arranca) {
            const Sesion *s = sesionAbierta();
            QVERIFY(s);
            QCOMPARE(s->usuario(), usuario);
            QCOMPARE(int(s->permiso()), permiso);
            // Two routes to the same fact: what the open database connection says about importing
            // must agree with the permission held by the session.
            QCOMPARE(Cuenta::puedeImportar(s->db()), s->permiso() == Cuenta::Permiso::Encargado);
            TFrmPrincipal v;
            v.FormActivate();
            QCOMPARE(v.panelEstado[0]->text(), QStringLiteral("Tipo de conexión: RED 127.0.0.1"));
            QCOMPARE(v.panelEstado[2]->text(), QStringLiteral("Usuario: ") + usuario);
            // Holds because no backup has been recorded yet. QtTest runs the slots in the order
            // they are declared, so a case that records one has to stay below this one.
            QCOMPARE(v.panelEstado[1]->text(),
                     QStringLiteral("Respaldo del servidor: ninguno registrado"));
            terminaModulos();
            // The name is remembered for the next start; no password is.
            QCOMPARE(Configuracion::usuarioServidor(), usuario);
        } else {
            // After the refusals the last thing shown is an error and no longer a question, and no
            // data module is left behind.
            QCOMPARE(guion.registro().last().tipo, MensajesGuion::Tipo::Error);
            QCOMPARE(guion.ultimo(),
                     QStringLiteral("Error en la conexión a la Base de Datos\n\n") + kRechazo);
            QVERIFY(!DMcx);
        }
        QVERIFY(almacen.claves().isEmpty()); // nobody asked to remember it
        // Covers wrong passwords as well as good ones: none of those tried may turn up in the
        // settings file, in a message or in the captured log.
        for (const QString &c : cuentas) {
            const QByteArray p = c.section('|', 1).toUtf8();
            QVERIFY(!lee(Rutas::configuracion()).contains(p));
            QVERIFY(!guion.textos().join('\n').toUtf8().contains(p));
            QVERIFY(!errores.contains(p));
        }
        // The start's log says why it ended.
        QVERIFY(arranca || errores.contains(kRechazo.toUtf8()));
        QCOMPARE(guion.verifica(), QString());
    }

    // The connection window sets a clerk's PC up: under "Red (Lan)" the
    // server, port, database and account are typed; the test asks the
    // password and says why it failed in the start-up's words.
    void conexion_pruebaDiceElMotivo_data()
    {
        QTest::addColumn<QString>("destino"); // servidor | calla | basura | cerrado
        QTest::addColumn<QString>("base");
        QTest::addColumn<QString>("cuenta"); // "user|password"
        // A fragment looked for inside the reason, so the rest of the sentence may vary.
        QTest::addColumn<QString>("motivo"); // "" when it connects
        QTest::newRow("bien") << "servidor"
                              << "virko"
                              << "ana|" + kClaveAna << "";
        QTest::newRow("contraseña equivocada") << "servidor"
                                               << "virko"
                                               << "ana|equivocada" << kRechazo;
        QTest::newRow("base que no existe")
            << "servidor"
            << "noexiste"
            << "ana|" + kClaveAna << "El servidor 127.0.0.1 no encontró la base \"noexiste\"";
        QTest::newRow("cuenta sin rol") << "servidor"
                                        << "virko"
                                        << "SINROL|SinRol-2024"
                                        << "La cuenta SINROL no tiene permisos en la base";
        // The "1 segundos" comes from EsperaConexion=1, which the test writes to virko.ini; change
        // one and the other must follow.
        QTest::newRow("no contesta") << "calla"
                                     << "virko"
                                     << "ana|" + kClaveAna << "no contestó en 1 segundos";
        // Here something does answer, but not in Firebird's protocol, so the reason has to differ
        // both from silence and from a closed port.
        QTest::newRow("no es Firebird")
            << "basura"
            << "virko"
            << "ana|" + kClaveAna << "contesta un programa, pero no es un servidor Firebird";
        QTest::newRow("nadie escucha")
            << "cerrado"
            << "virko"
            << "ana|" + kClaveAna << "No hay un servidor de base de datos escuchando";
    }
    // Each row points the window at one destination, runs the connection test and then saves. The
    // outcome is read in three places: the message, the check box and the label with the reason.
    void conexion_pruebaDiceElMotivo()
    {
        QFETCH(QString, destino);
        QFETCH(QString, base);
        QFETCH(QString, cuenta);
        QFETCH(QString, motivo);
        if (destino == QStringLiteral("servidor") && cuenta.startsWith(QStringLiteral("SINROL")))
            creaCuentaSinRol();
        // Declared outside the branch so that the listener is still there when the window
        // connects; made inside, it would close its port before the test began.
        std::unique_ptr<EscuchaPrueba> escucha;
        int puerto = srv->puerto();
        if (destino == QStringLiteral("calla") || destino == QStringLiteral("basura")) {
            escucha = std::make_unique<EscuchaPrueba>(destino == QStringLiteral("calla")
                                                          ? EscuchaPrueba::Modo::Calla
                                                          : EscuchaPrueba::Modo::Basura);
            puerto = escucha->puerto();
        } else if (destino == QStringLiteral("cerrado")) {
            EscuchaPrueba breve(EscuchaPrueba::Modo::Calla);
            puerto = breve.puerto(); // closed once it goes
        }
        // The file names no server, port or database, so the window has to show its defaults. The
        // comment at its head is there to be found again after saving, and the wait of one second
        // keeps the silent row short.
        QFile f(Rutas::configuracion());
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write("; un comentario\n[TIPOCONEXION]\nEsperaConexion=1\n");
        f.close();
        MensajesGuion guion;
        TFrmConexion v;
        // Before a network connection is chosen its fields cannot be edited; the click on button 1
        // is what enables them.
        QVERIFY(!v.txtpuerto->isEnabled() && !v.txtusuario->isEnabled());
        v.grupoConexion->button(1)->click();
        // Where nothing is set yet: Firebird's port and the alias of scripts/servidor.
        QVERIFY(v.txtpuerto->isEnabled() && v.txtbase->isEnabled() && v.txtusuario->isEnabled());
        QCOMPARE(v.txtpuerto->text(), QStringLiteral("3050"));
        QCOMPARE(v.txtbase->text(), QStringLiteral("virko"));
        v.txthost->setText(ServidorPrueba::host());
        v.txtpuerto->setText(QString::number(puerto));
        v.txtbase->setText(base);
        v.txtusuario->setText(cuenta.section('|', 0, 0));
        // Queued before the click, since the password window opens and is answered inside click().
        guion.respondeIngreso(cuenta.section('|', 0, 0), cuenta.section('|', 1));
        v.ChkPruebaCx->click();
        const auto &pide = guion.registro().first();
        QCOMPARE(pide.tipo, MensajesGuion::Tipo::Ingreso);
        // The account was already typed in the form, so only the password is asked, and the window
        // shows the name in capitals: "ana" becomes ANA.
        QVERIFY(pide.soloContrasena);
        QCOMPARE(pide.usuario, cuenta.section('|', 0, 0).toUpper());
        QVERIFY2(pide.titulo.contains(QString::number(puerto)), qPrintable(pide.titulo));
        if (motivo.isEmpty()) {
            QCOMPARE(guion.ultimo(), QStringLiteral("Conexión exitosa a la BD"));
            QVERIFY(v.conexionAbierta());
            QVERIFY(v.LblMotivo->text().isEmpty());
        } else {
            // The message gives only the outcome; the reason goes to the label under the form. The
            // box unchecks itself, so it stays checked only for a connection that worked.
            QCOMPARE(guion.ultimo(), QStringLiteral("Error al conectar a la BD"));
            QVERIFY(!v.ChkPruebaCx->isChecked());
            QVERIFY2(v.LblMotivo->text().contains(motivo), qPrintable(v.LblMotivo->text()));
            QVERIFY(!v.LblMotivo->text().contains(cuenta.section('|', 1)));
        }
        // Saving writes what was typed and the account's name, never a password.
        v.ButtonGrabaCfg->click();
        // Expected in the failed rows too: a configuration can be saved without its connection
        // test having succeeded.
        QVERIFY(v.terminacionSolicitada());
        const QByteArray ini = lee(Rutas::configuracion());
        // Saving changes keys in the existing file and does not write a new one, so a comment at
        // the very start survives. The line break in front of each key searched below ties the
        // match to the start of a line.
        QVERIFY(ini.startsWith("; un comentario\n"));
        QVERIFY(ini.contains("\nServidor=127.0.0.1"));
        QVERIFY(ini.contains(QStringLiteral("\nPuerto=%1").arg(puerto).toUtf8()));
        QVERIFY(ini.contains(("\nRutaBD=" + base).toUtf8()));
        QVERIFY(ini.contains(("\nUsuario=" + cuenta.section('|', 0, 0).toUpper()).toUtf8()));
        QVERIFY(!ini.contains(cuenta.section('|', 1).toUtf8()));
        QVERIFY(!ini.contains("Contrasena"));
        QCOMPARE(guion.verifica(), QString());
    }

    // Each row spoils a single field and leaves the others valid, so the message can only be about
    // that one. "inicio" is how the message must begin.
    void conexion_camposQueFaltan_data()
    {
        QTest::addColumn<QString>("host");
        QTest::addColumn<QString>("puerto");
        QTest::addColumn<QString>("base");
        QTest::addColumn<QString>("inicio");
        QTest::newRow("sin servidor") << ""
                                      << "3050"
                                      << "virko"
                                      << "Escriba la dirección";
        QTest::newRow("puerto vacío") << "127.0.0.1"
                                      << ""
                                      << "virko"
                                      << "El puerto debe ser";
        QTest::newRow("sin base") << "127.0.0.1"
                                  << "3050"
                                  << ""
                                  << "Escriba la base";
        QTest::newRow("servidor con dos puntos") << "127.0.0.1:99"
                                                 << "3050"
                                                 << "virko"
                                                 << "La dirección de la PC servidora no puede";
    }
    void conexion_camposQueFaltan()
    {
        QFETCH(QString, host);
        QFETCH(QString, puerto);
        QFETCH(QString, base);
        QFETCH(QString, inicio);
        MensajesGuion guion;
        TFrmConexion v;
        v.grupoConexion->button(1)->click();
        v.txthost->setText(host);
        v.txtpuerto->setText(puerto);
        v.txtbase->setText(base);
        v.txtusuario->setText(QStringLiteral("ana"));
        v.ChkPruebaCx->click();
        // The one record is the complaint about the field: the fields are checked before the
        // password is asked, so no sign-in window may appear and no answer is queued.
        QCOMPARE(guion.registro().size(), 1);
        QVERIFY2(guion.ultimo().startsWith(inicio), qPrintable(guion.ultimo()));
        QVERIFY(!v.ChkPruebaCx->isChecked());
        // The contents are taken before the save and compared byte by byte after it, since a
        // refused save must neither touch the file nor ask the program to end.
        const QByteArray antes = lee(Rutas::configuracion());
        v.ButtonGrabaCfg->click();
        QVERIFY(!v.terminacionSolicitada());
        QCOMPARE(lee(Rutas::configuracion()), antes);
        QCOMPARE(guion.verifica(), QString());
    }

    // The server PC's backup records its date in the database; a client's
    // status bar shows it.
    void respaldoDelServidor_enLaBarra()
    {
        // Makes the command-line program available in the directory that is handed to respalda()
        // on the next step.
        QFile::link(QStringLiteral(VIRKO_DIR_BIN "/virko-cli"), dir.filePath("virko-cli"));
        QString salida;
        QCOMPARE(srv->respalda(dir.path(), &salida), 0);
        QVERIFY2(!salida.contains(srv->contrasena()), qPrintable(salida));
        MensajesGuion guion;
        guion.respondeIngreso(QStringLiteral("ana"), kClaveAna);
        QVERIFY(iniciaModulos(dir.path()));
        {
            // The inner block destroys the main window before terminaModulos() takes away the
            // session it shows.
            TFrmPrincipal v;
            v.FormActivate();
            const QString hoy = QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy"));
            // Only the beginning is compared, because the text goes on after the date. A backup
            // made today must not carry the red that the bar uses for warnings.
            QVERIFY2(v.panelEstado[1]->text().startsWith(QStringLiteral("Respaldo del servidor: ") +
                                                         hoy),
                     qPrintable(v.panelEstado[1]->text()));
            QVERIFY(!v.panelEstado[1]->styleSheet().contains(QStringLiteral("#c00000")));
        }
        terminaModulos();
    }

    // An account without VIRKO_ENCARGADO hears it before it picks a file.
    void importar_cuentaDeCapturaRechazada()
    {
        MensajesGuion guion;
        guion.respondeIngreso(QStringLiteral("ana"), kClaveAna);
        QVERIFY(iniciaModulos(dir.path()));
        {
            TFrmPrincipal v;
            // Drops the sign-in window from the record, so that formas() holds just what the two
            // import commands say.
            guion.limpia();
            v.SPK_ImportarClick();
            v.Spk_ImportarDatosClick();
            // Both commands must give the same notice, once each. The list is built as two copies
            // of one text, so an extra message, such as a file dialog, would make it differ.
            QCOMPARE(guion.formas(),
                     QStringList(2, QStringLiteral("informa||información|Aceptar|Su cuenta no "
                                                   "puede importar; pida a la persona "
                                                   "encargada…")));
        }
        terminaModulos();
        QCOMPARE(guion.verifica(), QString());
    }

    // A server that stops and starts again: the connection heals with the
    // same account and its role (without the role it would read nothing).
    void servidorReiniciado_sigueLaCuenta()
    {
        MensajesGuion guion;
        guion.respondeIngreso(QStringLiteral("ana"), kClaveAna);
        QVERIFY(iniciaModulos(dir.path()));
        const QString desde = QStringLiteral("FROM TBL_BIOLOGICOS");
        // Counted before the restart to show that the account can read the table at all; the same
        // count afterwards then proves that the role came back with the connection.
        QCOMPARE(Sql::cuentaFilas(sesionAbierta()->db(), desde), 0);
        srv->detiene();
        srv->inicia();
        // The first query after the restart is the one that meets the broken connection, and it
        // has to answer normally. Only one sign-in answer was queued, so the healing may not ask
        // again.
        QCOMPARE(Sql::cuentaFilas(sesionAbierta()->db(), desde), 0);
        QCOMPARE(sesionAbierta()->usuario(), QStringLiteral("ANA"));
        QVERIFY(sesionAbierta()->db().connectOptions().contains(Cuenta::rolCaptura()));
        terminaModulos();
        iniCliente(); // the port, should the restart have needed another
        QCOMPARE(guion.verifica(), QString());
    }

    // A PC set up for an account keeps the embedded mode's key of the
    // package's virko.ini: it is no server password, is not tried, and
    // leaves the file on the first sign-in.
    void claveEmbebida_noSeIntenta()
    {
        // The first "Usuario" falls in [TIPOCONEXION] and is the account for the server; the pair
        // under [BASEDATOS] belongs to the embedded mode. The two must not be mixed up.
        iniCliente(
            QStringLiteral("Usuario=ANA\n[BASEDATOS]\nUsuario=SYSDBA\nContrasena=tulpavernex\n"));
        MensajesGuion guion;
        guion.respondeIngreso(QStringLiteral("ANA"), kClaveAna);
        QVERIFY(iniciaModulos(dir.path()));
        QCOMPARE(sesionAbierta()->usuario(), QStringLiteral("ANA"));
        terminaModulos();
        QCOMPARE(guion.registro().size(), 1);
        QCOMPARE(guion.registro().first().texto, QString()); // asked first, not after a refusal
        QCOMPARE(guion.registro().first().usuario, QStringLiteral("ANA"));
        const QByteArray ini = lee(Rutas::configuracion());
        QVERIFY(!ini.contains("Contrasena"));
        // Only the key's own line goes: the section and its user stay. The key is not moved to the
        // password store either, as the check below shows.
        QVERIFY(ini.contains("[BASEDATOS]\nUsuario=SYSDBA\n"));
        QVERIFY(almacen.claves().isEmpty());
    }

    // "Importar Datos CVS" from a client PC: refused for an account of
    // capture; with VIRKO_ENCARGADO it asks first, "No" by default, when the
    // server's last verified backup is older than today, naming its date.
    void importar_desdeCliente_data()
    {
        QTest::addColumn<QString>("cuenta");
        QTest::addColumn<int>("diasDelRespaldo"); // -1: none recorded
        // 0 answers "No" and 1 answers "Sí"; the column does double duty, as -1 also says that the
        // question must not appear.
        QTest::addColumn<int>("respuesta");       // -1: no question
        QTest::addColumn<bool>("escrito");
        QTest::newRow("captura") << "ana" << 0 << -1 << false;
        QTest::newRow("encargado, respaldo de hoy") << "luis" << 0 << -1 << true;
        QTest::newRow("encargado, respaldo de ayer: No") << "luis" << 1 << 0 << false;
        QTest::newRow("encargado, respaldo de ayer: Sí") << "luis" << 1 << 1 << true;
        QTest::newRow("encargado, ninguno registrado: No") << "luis" << -1 << 0 << false;
    }
    // Runs the import window as each account and counts what reached the database. The session is
    // closed by a unique_ptr whose deleter calls terminaModulos(); "this" is passed only because a
    // deleter does not run for a null pointer, and nothing is freed. So a check that fails midway
    // still closes it.
    void importar_desdeCliente()
    {
        QFETCH(QString, cuenta);
        QFETCH(int, diasDelRespaldo);
        QFETCH(int, respuesta);
        QFETCH(bool, escrito);
        // Done before the start, over a connection of its own; it also empties the table that is
        // counted at the end.
        fijaRespaldo(diasDelRespaldo);
        const QString csv = dir.filePath(QStringLiteral("marzo.csv"));
        {
            QFile f(csv);
            QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            // The block closes the file, and so writes it out, before the window reads it. Its
            // contents amount to one row of TBL_BIOLOGICOS, hence the 1 expected when the import
            // goes through.
            f.write(apoyo::bio(apoyo::kClues1));
        }
        MensajesGuion guion;
        guion.respondeIngreso(cuenta, cuenta == QStringLiteral("ana") ? kClaveAna : kClaveLuis);
        QVERIFY(iniciaModulos(dir.path()));
        // Closed however the case ends, so that the next one starts afresh.
        const std::unique_ptr<void, void (*)(void *)> cierre(this, [](void *) { terminaModulos(); });
        guion.limpia();
        {
            TFrmImportar v(TFrmPrincipal::modulosSesion());
            guion.respondeArchivo(csv);
            // An answer is queued only where a question is due.
            if (respuesta >= 0)
                guion.responde(respuesta == 1);
            v.BCButtonCargarDatos->click();
            v.BCButtonProcesar->click();
        }
        const QString desde = QStringLiteral("FROM TBL_BIOLOGICOS");
        QCOMPARE(Sql::cuentaFilas(sesionAbierta()->db(), desde), escrito ? 1 : 0);
        const QStringList formas = guion.formas();
        if (cuenta == QStringLiteral("ana"))
            QVERIFY2(formas.contains(QStringLiteral("error||error|Aceptar|Su cuenta no puede "
                                                    "importar; pida a la persona encargada…")),
                     qPrintable(formas.join('\n')));
        // With 1 day it reads "es del", yesterday's date and " 21:00"; with -1, "no está
        // registrado". The text is built for every row, also for those where it must not be found.
        const QString pregunta =
            QStringLiteral("pregunta||pregunta|Sí/No (No por omisión)|El último respaldo "
                           "verificado del servidor ") +
            (diasDelRespaldo < 0
                 ? QStringLiteral("no está registrado")
                 : QStringLiteral("es del ") +
                       QDate::currentDate().addDays(-diasDelRespaldo).toString("dd/MM/yyyy") +
                       QStringLiteral(" 21:00"));
        // Compared by its beginning, since the question continues after the date or the lack of
        // one. It must appear exactly in the rows that queue an answer, so both a missing question
        // and an unwanted one fail.
        bool preguntada = false;
        for (const QString &f : formas)
            preguntada = preguntada || f.startsWith(pregunta);
        QVERIFY2(preguntada == (respuesta >= 0), qPrintable(formas.join('\n')));
        QCOMPARE(guion.verifica(), QString());
    }

    // Cancelling is no error: the sign-in window is the only thing recorded, with no message after
    // it, and the start returns false with no data module left.
    void cancelar_noArrancaNiAvisa()
    {
        MensajesGuion guion;
        guion.responde(MensajesGuion::Boton::Cancelar);
        QVERIFY(!iniciaModulos(dir.path()));
        QCOMPARE(guion.registro().size(), 1);
        QVERIFY(!DMcx);
        QCOMPARE(guion.verifica(), QString());
    }

    // "Recordar la contraseña en este equipo": the next start asks nothing;
    // once the password changes on the server, the kept one is forgotten and
    // the window asks, saying why.
    void recordar_siguienteArranqueNoPregunta()
    {
        {
            MensajesGuion guion;
            guion.respondeIngreso(QStringLiteral("ana"), kClaveAna, true);
            QVERIFY(iniciaModulos(dir.path()));
            terminaModulos();
            // Typed as "ana" but kept under ANA, the name the next start looks up.
            QCOMPARE(almacen.lee(clave(QStringLiteral("ANA"))), std::optional<QString>(kClaveAna));
        }
        {
            MensajesGuion guion;
            // Nothing is queued on purpose: the kept password has to be enough, and the record
            // must stay empty.
            QVERIFY(iniciaModulos(dir.path()));
            QCOMPARE(sesionAbierta()->usuario(), QStringLiteral("ANA"));
            terminaModulos();
            QCOMPARE(guion.registro().size(), 0);
        }
        const QString nueva = QStringLiteral("Ana-nueva-2025");
        QString salida;
        QVERIFY2(srv->usuario({QStringLiteral("contrasena"), QStringLiteral("ANA")}, nueva,
                              &salida) == 0,
                 qPrintable(salida));
        {
            MensajesGuion guion;
            // The start first tries the kept password, is refused, and only then opens the window,
            // so its first text is already the refusal. This answer does not ask to remember, so
            // the store ends empty and does not hold the new password.
            guion.respondeIngreso(QStringLiteral("ANA"), nueva);
            QVERIFY(iniciaModulos(dir.path()));
            terminaModulos();
            QCOMPARE(guion.registro().size(), 1);
            QCOMPARE(guion.registro().first().texto, kRechazo);
            QCOMPARE(guion.registro().first().usuario, QStringLiteral("ANA"));
            QVERIFY(!almacen.lee(clave(QStringLiteral("ANA"))));
        }
        // The server outlives the case and later ones sign in with kClaveAna, so the old password
        // is set again.
        QVERIFY(srv->usuario({QStringLiteral("contrasena"), QStringLiteral("ANA")}, kClaveAna,
                             &salida) == 0);
        QVERIFY(!lee(Rutas::configuracion()).contains(nueva.toUtf8()));
    }

    // Without a password store nothing is offered nor kept: every start asks.
    void sinAlmacen_preguntaCadaVez()
    {
        // With no store installed the answer still asks to remember, to show that the wish has no
        // effect. Two rounds are needed: if the first start had kept the password, the second
        // would not ask.
        instalaAlmacenClaves(nullptr);
        for (int i = 0; i < 2; ++i) {
            MensajesGuion guion;
            guion.respondeIngreso(QStringLiteral("ana"), kClaveAna, true);
            QVERIFY(iniciaModulos(dir.path()));
            terminaModulos();
            QCOMPARE(guion.registro().size(), 1);
            QVERIFY(!guion.registro().first().ofreceRecordar);
        }
        // Put back for the cases that follow; the check after it confirms that the uninstalled
        // store received nothing.
        instalaAlmacenClaves(&almacen);
        QVERIFY(almacen.claves().isEmpty());
    }

    // The old way of a clerk's PC, SYSDBA's password in virko.ini: it signs
    // in once without asking, the password goes to the store and out of the
    // file (comments and other keys stay), and the status bar warns in red.
    void contrasenaEnIni_pasaAlAlmacen_data()
    {
        QTest::addColumn<bool>("conAlmacen");
        QTest::newRow("con almacén") << true;
        QTest::newRow("sin almacén") << false;
    }
    void contrasenaEnIni_pasaAlAlmacen()
    {
        QFETCH(bool, conAlmacen);
        // The row without a store shows that the password leaves the file even when there is
        // nowhere to keep it.
        instalaAlmacenClaves(conAlmacen ? &almacen : nullptr);
        iniCliente(QStringLiteral("; la oficina\n[BASEDATOS]\nUsuario=SYSDBA\nContrasena=%1\n"
                                  "[INSTALACION]\nClaveEntidad=12\n")
                       .arg(srv->contrasena()));
        {
            MensajesGuion guion;
            QVERIFY(iniciaModulos(dir.path()));
            // No window at all: the password found in the file is enough for this one start.
            QCOMPARE(guion.registro().size(), 0);
            QCOMPARE(sesionAbierta()->usuario(), QStringLiteral("SYSDBA"));
            QVERIFY(sesionAbierta()->administradorEnRed());
            TFrmPrincipal v;
            v.FormActivate();
            QVERIFY2(v.panelEstado[2]->text().startsWith(QStringLiteral("Usuario: SYSDBA")),
                     qPrintable(v.panelEstado[2]->text()));
            QVERIFY(v.panelEstado[2]->text().contains(
                QStringLiteral("cuenta de administración del servidor en uso en esta PC")));
            // The same colour that must be absent for a backup made today; here the
            // administrator's account in use on a client PC is what calls for it.
            QVERIFY(v.panelEstado[2]->styleSheet().contains(QStringLiteral("#c00000")));
            terminaModulos();
        }
        const QByteArray ini = lee(Rutas::configuracion());
        QVERIFY(!ini.contains(srv->contrasena().toUtf8()));
        QVERIFY(!ini.contains("Contrasena"));
        QVERIFY(ini.contains("; la oficina\n"));
        QVERIFY(ini.contains("ClaveEntidad=12\n"));
        // An absent key reads as nullopt, which is how the row without a store must end.
        QCOMPARE(almacen.lee(clave(QStringLiteral("SYSDBA"))),
                 conAlmacen ? std::optional<QString>(srv->contrasena()) : std::nullopt);
        // The next start takes it from the store, or asks.
        MensajesGuion guion;
        // With the store the password is found there and nothing is asked. Without it the password
        // is now in neither place, so one window must appear and needs its answer.
        if (!conAlmacen)
            guion.respondeIngreso(QStringLiteral("SYSDBA"), srv->contrasena());
        QVERIFY(iniciaModulos(dir.path()));
        terminaModulos();
        QCOMPARE(guion.registro().size(), conAlmacen ? 0 : 1);
        // Installed again whichever row ran, since the cases take the store in memory as the
        // normal state.
        instalaAlmacenClaves(&almacen);
        QCOMPARE(guion.verifica(), QString());
    }
};

// Supplies main() with the QApplication that the windows need. The class is declared in a .cpp, so
// the code moc generates for it has to be included after it.
QTEST_MAIN(TstIngreso)
#include "tst_ingreso.moc"
