// The windows on a database served by a private Firebird server on a
// loopback port: the status of the main window, the settings window's test
// and save, and a capture that another clerk changed meanwhile.
#include "apoyocaptura.h"
#include "basedeprueba.h"
#include "mensajesguion.h"
#include "modulosprueba.h"
#include "servidorprueba.h"

#include "ui/app/uconexion.h"
#include "ui/app/uprincipal.h"
#include "ui/capture/uborraum.h"
#include "ui/capture/ucapturabiologico.h"
#include "ui/capture/uinfluenza.h"
#include "ui/reports/ucsv.h"
#include "ui/kit/ucontroles.h"
#include "core/firebird/conexion.h"
#include "core/platform/configuracion.h"
#include "core/model/filas.h"
#include "core/model/almacenunidades.h"
#include "core/firebird/sql.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSqlQuery>
#include <QSqlQueryModel>
#include <QTableView>
#include <QtTest>

#include <memory>

using namespace Apoyo;

namespace
{
// The key of one unit-month: CLUES, month number and year joined by hyphens. It names the same
// unit-month as kUnidad, where the month is written MAYO instead of 05.
const QString kId = QStringLiteral("GRSSA000120-05-2024");
// In the order in which the capture window's selectors are filled: jurisdiction, CLUES, month,
// year. The tests also take single values by these positions.
const QStringList kUnidad = {QStringLiteral("TIERRA CALIENTE"), QStringLiteral("GRSSA000120"),
                             QStringLiteral("MAYO"), QStringLiteral("2024")};

// Gives an empty array when the file can't be opened, so a missing file and an empty one look the
// same to the caller.
QByteArray lee(const QString &ruta)
{
    QFile f(ruta);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
} // namespace

// One server and one database serve the whole run, and the tests share the row kId: the
// biologicals test saves it, the deletion test lists it and leaves it in place, and the restart
// test inserts it if it isn't there. Edits by another clerk go through a second connection, so the
// windows under test keep the version they loaded and have to notice that it is stale.
class TstRed : public QObject
{
    Q_OBJECT
    std::unique_ptr<BaseDePrueba> base;
    // Members are destroyed in reverse order, which would stop the server before base lets go of
    // it; cleanupTestCase therefore resets both by hand.
    std::unique_ptr<ServidorPrueba> srv;

    // Another clerk's save of the unit-month kId, with this first count.
    void otraCapturistaGuarda(const Tabla &tabla, const QString &valor)
    {
        // Reads the row with its current version, changes the first count and saves with that
        // version, so this save succeeds and leaves a version held by a window out of date. A
        // failed check in here returns from this helper only; the calling test goes on.
        QString error;
        {
            // The inner scopes end the query and the QSqlDatabase before removeDatabase below; Qt
            // warns of a connection still in use if a copy of it is alive then.
            QSqlDatabase b =
                TDMcx::abreArchivo(QStringLiteral("B"), ServidorPrueba::alias(), &error,
                                   ServidorPrueba::host(), nullptr, srv->puerto());
            QVERIFY2(b.isOpen(), qPrintable(error));
            {
                QSqlQuery q(b);
                const auto g = AlmacenUnidades::leeGuardada(q, tabla, kId);
                QVERIFY(g);
                // Just the counts come from the stored row; the other columns are written with the
                // fixed values given here.
                Filas::Fila f{kId,
                              kUnidad.at(1),
                              QStringLiteral("01"),
                              QStringLiteral("050"),
                              QStringLiteral("05"),
                              QStringLiteral("2024"),
                              g->conteos,
                              QStringLiteral("S"),
                              ahora()};
                f.conteos[0] = valor;
                QCOMPARE(AlmacenUnidades(b).actualiza(tabla, f, g->version),
                         AlmacenUnidades::Resultado::Hecho);
            }
            b.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("B"));
    }

private slots:
    void initTestCase()
    {
        // The order matters: the database is created as a local file and closed, the server is
        // started on that file, the settings are pointed at the server, and only then is the
        // database opened again, now through the server.
        base = std::make_unique<BaseDePrueba>();
        base->cierra();
        srv = std::make_unique<ServidorPrueba>(Rutas::baseDatos());
        srv->configura(1);
        base->abre();
    }
    void cleanupTestCase()
    {
        // The connection is closed while its server is still running.
        base.reset();
        srv.reset();
    }

    void principal_muestraElServidor()
    {
        TFrmPrincipal v;
        v.FormActivate();
        QCOMPARE(v.panelEstado[0]->text(), QStringLiteral("Tipo de conexión: RED 127.0.0.1"));
    }

    // A loads, B saves, A modifies: A's counts stay on screen, B's in the
    // database.
    void biologicos_otroUsuarioModifico()
    {
        // The first count goes through 1 (saved by A), 2 (saved by B) and 3 (typed by A). The
        // refused save must leave 2 stored and 3 on screen; after a new load the same 3 is
        // accepted.
        MensajesGuion guion;
        TFrmCapturaBiologico v(base->almacen(), base->catalogosSesion());
        eligeEnOrden(v, kUnidad);
        v.fijaConteo(1, QStringLiteral("1"));
        v.BtnGuardarClick();
        QVERIFY(elige(v.CmbCLUES, kUnidad.at(1)));
        // The answer is queued before the click because the message appears, and must be answered,
        // inside the click.
        guion.responde(MensajesGuion::Boton::Ok);
        v.ImageBuscaUMClick();
        QCOMPARE(v.modo(), QStringLiteral("Modificar"));
        // The window holds the version read by the search above; this save moves the stored one
        // on, so the next click has to be refused.
        otraCapturistaGuarda(Tabla::biologicos(), QStringLiteral("2"));
        v.fijaConteo(1, QStringLiteral("3"));
        v.BtnModificarClick();
        QCOMPARE(guion.ultimo(),
                 QStringLiteral("Otro usuario modificó esta unidad; cargue los datos de nuevo"));
        QCOMPARE(v.conteo(1), QStringLiteral("3"));
        QCOMPARE(v.modo(), QStringLiteral("Modificar"));
        // Column 6 is the first count: the key, the CLUES and four more columns come before it, at
        // positions 0 to 5.
        QCOMPARE(filaGuardada(*base, QStringLiteral("TBL_BIOLOGICOS"), kId).at(6),
                 QStringLiteral("2"));
        // Loaded again, the same change goes through.
        v.BtnCancelarClick();
        eligeEnOrden(v, kUnidad);
        guion.responde(MensajesGuion::Boton::Ok);
        v.ImageBuscaUMClick();
        QCOMPARE(v.conteo(1), QStringLiteral("2"));
        v.fijaConteo(1, QStringLiteral("3"));
        v.BtnModificarClick();
        QCOMPARE(guion.ultimo(), QStringLiteral("Se ha guardado lo cambios...."));
        QCOMPARE(filaGuardada(*base, QStringLiteral("TBL_BIOLOGICOS"), kId).at(6),
                 QStringLiteral("3"));
        QCOMPARE(guion.verifica(), QString());
    }

    // The listed row changed before F3: it is kept.
    void borraUM_otroUsuarioModifico()
    {
        // The filter reads the row together with its version, and the deletion compares that
        // version with the stored one. The single row expected here is the one left by the
        // previous test.
        MensajesGuion guion;
        TFrmBorraUM v(base->almacen(), base->catalogosSesion());
        QVERIFY(elige(v.CbNumJuris, kUnidad.at(0)));
        QVERIFY(elige(v.CbMes, kUnidad.at(2)));
        QVERIFY(elige(v.CbAnio, kUnidad.at(3)));
        v.setItemIndex(0);
        v.BCButtonFiltrarClick();
        QCOMPARE(v.DS->rowCount(), 1);
        QCOMPARE(v.DS->columnCount(), 261); // the version is kept aside
        otraCapturistaGuarda(Tabla::biologicos(), QStringLiteral("4"));
        // The clerk confirms the deletion, so what keeps the row is the version check and not a
        // refusal in the dialog.
        guion.responde(true);
        v.BorraUnidaMedica();
        QCOMPARE(guion.ultimo(),
                 QStringLiteral("Otro usuario modificó esta unidad; cargue los datos de nuevo"));
        QCOMPARE(filaGuardada(*base, QStringLiteral("TBL_BIOLOGICOS"), kId).at(6),
                 QStringLiteral("4"));
        QCOMPARE(guion.verifica(), QString());
    }

    // Drives test and save against the running server, then looks at the bytes of the settings
    // file: the new keys must be there and the clerk's own comment line must survive. A second
    // window repeats the test with a wrong password.
    void conexion_pruebaYGrabaContraElServidor()
    {
        // Kept to put the file back at the end, since the other tests connect with the same
        // settings.
        const QByteArray antes = lee(Rutas::configuracion());
        QFile ini(Rutas::configuracion());
        QVERIFY(ini.open(QIODevice::Append));
        ini.write(QStringLiteral("; comentario\nHostRed=127.0.0.1\nRutaRed=virko\n").toUtf8());
        ini.close();
        MensajesGuion guion;
        {
            TFrmConexion v;
            v.grupoConexion->button(1)->click();
            QCOMPARE(v.puerto(), srv->puerto());
            QVERIFY(v.LblDestino->text().contains(QString::number(srv->puerto())));
            QCOMPARE(v.usuario(), QStringLiteral("SYSDBA"));
            // The user and password are queued first: the login is asked for inside the click on
            // the box.
            guion.respondeIngreso(QStringLiteral("SYSDBA"), srv->contrasena());
            v.ChkPruebaCx->click();
            QCOMPARE(guion.ultimo(), QStringLiteral("Conexión exitosa a la BD"));
            QVERIFY(v.conexionAbierta());
            v.ButtonGrabaCfg->click();
        }
        const QByteArray despues = lee(Rutas::configuracion());
        // The line breaks on both sides make these whole-line matches, so a longer key ending in
        // the same word, or a longer value, doesn't pass.
        QVERIFY(despues.contains("\nServidor=127.0.0.1\n"));
        QVERIFY(despues.contains(QStringLiteral("\nPuerto=%1\n").arg(srv->puerto()).toUtf8()));
        QVERIFY(despues.contains("\nRutaBD=virko\n"));
        QVERIFY(despues.contains("; comentario\n"));
        QVERIFY(
            despues.contains(QByteArray(QByteArray("Contrasena=") + srv->contrasena().toUtf8())));

        // The same test with a wrong password fails and says why elsewhere.
        QVERIFY(ini.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // The saved file with nothing but the password changed, so the failure below can only come
        // from it.
        ini.write(QByteArray(despues).replace(srv->contrasena().toUtf8(), "equivocada"));
        ini.close();
        {
            TFrmConexion v;
            v.grupoConexion->button(1)->click();
            guion.respondeIngreso(QStringLiteral("SYSDBA"), QStringLiteral("equivocada"));
            v.ChkPruebaCx->click();
            QCOMPARE(guion.ultimo(), QStringLiteral("Error al conectar a la BD"));
            QVERIFY(!v.ChkPruebaCx->isChecked());
            // The message shown is a general one; the reason is read separately from
            // ultimaCausa().
            QVERIFY2(v.ultimaCausa().contains(QStringLiteral("contraseña")),
                     qPrintable(v.ultimaCausa()));
        }
        QVERIFY(ini.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ini.write(antes);
        ini.close();
        QCOMPARE(guion.verifica(), QString());
    }
    // The office server is stopped and started again while the windows sit
    // idle: while it is down a command says so in Spanish and writes
    // nothing; once it is back the next command of any window works on a
    // new attachment, with no English driver text on the way.
    void servidorReiniciado_ventanasOciosas()
    {
        // Earlier tests leave this row behind, but the test also has to work when it is run alone.
        if (!Sql::cuentaFilas(base->db(), QStringLiteral("FROM TBL_BIOLOGICOS WHERE ID_UNIDAD = ") +
                                              Sql::cita(kId))) {
            Filas::Fila f{kId,
                          kUnidad.at(1),
                          QStringLiteral("01"),
                          QStringLiteral("050"),
                          QStringLiteral("05"),
                          QStringLiteral("2024"),
                          QStringList(Tabla::biologicos().conteos().size(), QStringLiteral("3")),
                          QStringLiteral("A"),
                          ahora()};
            QCOMPARE(AlmacenUnidades(base->db()).inserta(Tabla::biologicos(), f),
                     AlmacenUnidades::Resultado::Hecho);
        }
        MensajesGuion guion;
        TFrmCSV csv(modulosDePrueba());
        // Built before the first stop and not touched until the second restart, so it sits idle
        // through both.
        TFrmCapturaBiologico captura(base->almacen(), base->catalogosSesion());
        elige(csv.CbBJuris, QStringLiteral("TIERRA CALIENTE"));
        elige(csv.CbBAnio, QStringLiteral("2024"));
        elige(csv.CmbMes, QStringLiteral("MAYO"));
        csv.RadioGroupVacuna->boton(0)->click();
        csv.BCButtonAceptar->click();
        // Kept as the reference: the same export after each restart must end with this same text.
        const QString antes = csv.Lblregaextra->text();
        QVERIFY2(antes.contains(QStringLiteral("Unidades Exportadas")), qPrintable(antes));
        QCOMPARE(guion.textos(), QStringList());

        const int puerto = srv->puerto();
        srv->detiene();
        csv.Lblregaextra->clear();
        csv.BCButtonAceptar->click();
        // One message for the whole command, however many reads it would have made.
        QCOMPARE(guion.textos().size(), 1);
        QVERIFY2(guion.ultimo().startsWith(QStringLiteral(
                     "Se perdió la conexión con el servidor 127.0.0.1; se intentará de nuevo")),
                 qPrintable(guion.ultimo()));
        guion.limpia();

        srv->inicia();
        // The windows reconnect to the configured port. If the server came back on a different
        // one, their failure would say nothing about reconnecting, so the test is skipped.
        if (srv->puerto() != puerto)
            QSKIP("el puerto del servidor se ocupó mientras estaba detenido");
        csv.BCButtonAceptar->click();
        QCOMPARE(guion.textos(), QStringList());
        QCOMPARE(csv.Lblregaextra->text(), antes);

        // A restart with nothing run in between: the capture window's next
        // step reconnects by itself.
        srv->detiene();
        srv->inicia();
        if (srv->puerto() != puerto)
            QSKIP("el puerto del servidor se ocupó mientras estaba detenido");
        eligeEnOrden(captura, kUnidad);
        guion.responde(MensajesGuion::Boton::Ok);
        captura.ImageBuscaUMClick();
        QCOMPARE(captura.modo(), QStringLiteral("Modificar"));
        csv.BCButtonAceptar->click();
        QCOMPARE(csv.Lblregaextra->text(), antes);
        for (const QString &t : guion.textos())
            QVERIFY2(!t.contains(QStringLiteral("Error reading")) &&
                         !t.contains(QStringLiteral("SQLCODE")),
                     qPrintable(t));
        QCOMPARE(guion.verifica(), QString());
    }
};

QTEST_MAIN(TstRed)
#include "tst_red.moc"
