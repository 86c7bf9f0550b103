// Signing in to an office server at start, against a private Firebird
// server on a loopback port: the account and its role, a wrong password
// asked again with the server's reason, three failures, the password kept
// in a password store (a seam here), one found in virko.ini moved out of it,
// and what the main window's status bar says of who is signed in.
#include "basedeprueba.h"
#include "mensajesguion.h"
#include "servidorprueba.h"

#include "ui/app/uarranque.h"
#include "ui/app/uprincipal.h"
#include "core/firebird/conexion.h"
#include "core/platform/almacenclaves.h"
#include "core/platform/configuracion.h"
#include "core/model/esquema.h"
#include "core/sesion.h"

#include <QFile>
#include <QLabel>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace
{
const QString kClaveAna = QStringLiteral("Ana-clave ñ 'x' 2024");
const QString kClaveLuis = QStringLiteral("LuisSecreto#77");
const QString kRechazo = QStringLiteral("El servidor 127.0.0.1 rechazó el usuario o la contraseña.");

QByteArray lee(const QString &ruta)
{
    QFile f(ruta);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
} // namespace

class TstIngreso : public QObject
{
    Q_OBJECT
    QTemporaryDir dir;
    std::unique_ptr<ServidorPrueba> srv;
    AlmacenClavesMemoria almacen;

    // virko.ini of a clerk's PC: the server, and what else the case needs.
    void iniCliente(const QString &extra = {})
    {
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
        return AlmacenClaves::claveDe(usuario, ServidorPrueba::host(), srv->puerto(),
                                      ServidorPrueba::alias());
    }

private slots:
    void initTestCase()
    {
        QVERIFY(dir.isValid());
        fijaRutaAplicacion(dir.path());
        QDir().mkpath(Rutas::datos());
        Esquema::construye(Rutas::baseDatos(), BaseDePrueba::catalogos());
        srv = std::make_unique<ServidorPrueba>(Rutas::baseDatos());
        QString salida;
        QVERIFY2(srv->usuario({QStringLiteral("alta"), QStringLiteral("ana")}, kClaveAna,
                              &salida) == 0,
                 qPrintable(salida));
        QVERIFY2(srv->usuario({QStringLiteral("alta"), QStringLiteral("luis")}, kClaveLuis,
                              &salida, {QStringLiteral("--rol"), QStringLiteral("encargado")}) == 0,
                 qPrintable(salida));
        instalaAlmacenClaves(&almacen);
    }
    void cleanupTestCase()
    {
        instalaAlmacenClaves(nullptr);
        srv.reset();
    }
    void init()
    {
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
        QTest::newRow("equivocada, luego bien") << QStringList{mala, ana} << true << "ANA"
                                                << int(Cuenta::Permiso::Captura);
        QTest::newRow("cuenta que no existe, luego bien")
            << QStringList{"pedro|cualquiera1", ana} << true << "ANA"
            << int(Cuenta::Permiso::Captura);
        QTest::newRow("tres equivocadas") << QStringList{mala, mala, mala} << false << "" << 0;
    }
    void ingreso()
    {
        QFETCH(QStringList, cuentas);
        QFETCH(bool, arranca);
        QFETCH(QString, usuario);
        QFETCH(int, permiso);
        MensajesGuion guion;
        for (const QString &c : cuentas)
            guion.respondeIngreso(c.section('|', 0, 0), c.section('|', 1));
        QCOMPARE(iniciaModulos(dir.path()), arranca);
        QList<MensajesGuion::Registro> ingresos;
        for (const auto &r : guion.registro())
            if (r.tipo == MensajesGuion::Tipo::Ingreso)
                ingresos << r;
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
            QCOMPARE(Cuenta::puedeImportar(s->db()),
                     s->permiso() == Cuenta::Permiso::Encargado);
            TFrmPrincipal v;
            v.FormActivate();
            QCOMPARE(v.panelEstado[0]->text(), QStringLiteral("Tipo de conexión: RED 127.0.0.1"));
            QCOMPARE(v.panelEstado[2]->text(), QStringLiteral("Usuario: ") + usuario);
            QCOMPARE(v.panelEstado[1]->text(),
                     QStringLiteral("Respaldo del servidor: ninguno registrado"));
            terminaModulos();
            // The name is remembered for the next start; no password is.
            QCOMPARE(Configuracion::usuarioServidor(), usuario);
        } else {
            QCOMPARE(guion.registro().last().tipo, MensajesGuion::Tipo::Error);
            QCOMPARE(guion.ultimo(),
                     QStringLiteral("Error en la conexión a la Base de Datos\n\n") + kRechazo);
            QVERIFY(!DMcx);
        }
        QVERIFY(almacen.claves().isEmpty()); // nobody asked to remember it
        for (const QString &c : cuentas) {
            const QByteArray p = c.section('|', 1).toUtf8();
            QVERIFY(!lee(Rutas::configuracion()).contains(p));
            QVERIFY(!guion.textos().join('\n').toUtf8().contains(p));
        }
        QCOMPARE(guion.verifica(), QString());
    }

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
            QCOMPARE(almacen.lee(clave(QStringLiteral("ANA"))), std::optional<QString>(kClaveAna));
        }
        {
            MensajesGuion guion;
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
            guion.respondeIngreso(QStringLiteral("ANA"), nueva);
            QVERIFY(iniciaModulos(dir.path()));
            terminaModulos();
            QCOMPARE(guion.registro().size(), 1);
            QCOMPARE(guion.registro().first().texto, kRechazo);
            QCOMPARE(guion.registro().first().usuario, QStringLiteral("ANA"));
            QVERIFY(!almacen.lee(clave(QStringLiteral("ANA"))));
        }
        QVERIFY(srv->usuario({QStringLiteral("contrasena"), QStringLiteral("ANA")}, kClaveAna,
                             &salida) == 0);
        QVERIFY(!lee(Rutas::configuracion()).contains(nueva.toUtf8()));
    }

    // Without a password store nothing is offered nor kept: every start asks.
    void sinAlmacen_preguntaCadaVez()
    {
        instalaAlmacenClaves(nullptr);
        for (int i = 0; i < 2; ++i) {
            MensajesGuion guion;
            guion.respondeIngreso(QStringLiteral("ana"), kClaveAna, true);
            QVERIFY(iniciaModulos(dir.path()));
            terminaModulos();
            QCOMPARE(guion.registro().size(), 1);
            QVERIFY(!guion.registro().first().ofreceRecordar);
        }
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
        instalaAlmacenClaves(conAlmacen ? &almacen : nullptr);
        iniCliente(QStringLiteral("; la oficina\n[BASEDATOS]\nUsuario=SYSDBA\nContrasena=%1\n"
                                  "[INSTALACION]\nClaveEntidad=12\n")
                       .arg(srv->contrasena()));
        {
            MensajesGuion guion;
            QVERIFY(iniciaModulos(dir.path()));
            QCOMPARE(guion.registro().size(), 0);
            QCOMPARE(sesionAbierta()->usuario(), QStringLiteral("SYSDBA"));
            QVERIFY(sesionAbierta()->administradorEnRed());
            TFrmPrincipal v;
            v.FormActivate();
            QVERIFY2(v.panelEstado[2]->text().startsWith(QStringLiteral("Usuario: SYSDBA")),
                     qPrintable(v.panelEstado[2]->text()));
            QVERIFY(v.panelEstado[2]->text().contains(
                QStringLiteral("cuenta de administración del servidor en uso en esta PC")));
            QVERIFY(v.panelEstado[2]->styleSheet().contains(QStringLiteral("#c00000")));
            terminaModulos();
        }
        const QByteArray ini = lee(Rutas::configuracion());
        QVERIFY(!ini.contains(srv->contrasena().toUtf8()));
        QVERIFY(!ini.contains("Contrasena"));
        QVERIFY(ini.contains("; la oficina\n"));
        QVERIFY(ini.contains("ClaveEntidad=12\n"));
        QCOMPARE(almacen.lee(clave(QStringLiteral("SYSDBA"))),
                 conAlmacen ? std::optional<QString>(srv->contrasena()) : std::nullopt);
        // The next start takes it from the store, or asks.
        MensajesGuion guion;
        if (!conAlmacen)
            guion.respondeIngreso(QStringLiteral("SYSDBA"), srv->contrasena());
        QVERIFY(iniciaModulos(dir.path()));
        terminaModulos();
        QCOMPARE(guion.registro().size(), conAlmacen ? 0 : 1);
        instalaAlmacenClaves(&almacen);
        QCOMPARE(guion.verifica(), QString());
    }
};

QTEST_MAIN(TstIngreso)
#include "tst_ingreso.moc"
