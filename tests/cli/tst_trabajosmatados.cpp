// virko-cli importa, incorpora and restaura killed with SIGKILL at staggered
// moments of their write, on a database of 475 CLUES x 12 months in both
// tables. After each kill the next start (virko-cli avance) finds the record
// of the job: a clean database is reported and used; a damaged one is left
// byte for byte as it was, and restoring the backup the message names mends
// it. Then the database is wholly the old one or wholly the new one, passes
// the read-only validation (virko-cli revisa) and later jobs work.
//
// The database is built once and copied for every run; the runs go four at
// a time, each process with a lock folder of its own (a process killed while
// it attaches may leave the folder's mutexes held).

#include "apoyoimporta.h"
#include "apoyorespaldos.h"
#include "apoyotransferencia.h"
#include "core/firebird/conexion.h"
#include "core/interchange/transferencia.h"
#include "core/respaldos/trabajoencurso.h"

#include <QDirIterator>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <mutex>
#include <thread>

namespace
{

constexpr int kUnidades = 475;
constexpr int kCorridas = 20;
constexpr int kAlaVez = 4;

QString cluesMatada(int u)
{
    return QStringLiteral("GRKIL%1").arg(u, 6, 10, QLatin1Char('0'));
}

struct Salida {
    int codigo = -1;
    QString salida;
    QString errores;
};

// virko-cli with a lock folder of its own; `mata` > 0 kills it that many
// milliseconds after `senal` exists (or after it starts, when "" ).
Salida corre(const QStringList &args, const QString &bloqueos, const QString &senal = {},
             int mata = -1, bool *matado = nullptr, qint64 *desdeSenal = nullptr)
{
    static std::atomic<int> n{0};
    const QString carpeta = bloqueos + QStringLiteral("/%1").arg(++n);
    QDir().mkpath(carpeta);
    QProcess p;
    QProcessEnvironment ambiente = QProcessEnvironment::systemEnvironment();
    ambiente.insert(QStringLiteral("FIREBIRD_LOCK"), carpeta);
    p.setProcessEnvironment(ambiente);
    p.start(QStringLiteral(VIRKO_DIR_BIN "/virko-cli"), args);
    p.waitForStarted();
    if (mata >= 0) {
        if (!senal.isEmpty())
            while (!QFileInfo::exists(senal) && p.state() == QProcess::Running)
                p.waitForFinished(2);
        if (p.state() == QProcess::Running)
            p.waitForFinished(mata);
        if (matado)
            *matado = p.state() == QProcess::Running;
        if (p.state() == QProcess::Running) {
            p.kill();
            p.waitForFinished(30000);
            return {};
        }
    }
    if (desdeSenal) {
        // How long it runs once `senal` exists.
        while (!QFileInfo::exists(senal) && p.state() == QProcess::Running)
            p.waitForFinished(1);
        QElapsedTimer reloj;
        reloj.start();
        p.waitForFinished(180000);
        *desdeSenal = reloj.elapsed();
    }
    if (!p.waitForFinished(180000)) {
        p.kill();
        p.waitForFinished();
    }
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
            QString::fromUtf8(p.readAllStandardOutput()),
            QString::fromUtf8(p.readAllStandardError())};
}

void copiaCarpeta(const QString &desde, const QString &hacia)
{
    QDirIterator it(desde, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString f = it.next();
        const QString destino = hacia + f.mid(desde.size());
        QDir().mkpath(QFileInfo(destino).absolutePath());
        QFile::copy(f, destino);
    }
}

// Key and some columns of every row of both tables: enough to tell the old
// database, the new one and a mixture apart.
QByteArray huella(const QString &fdb)
{
    const QString nombre = QStringLiteral("huella-") + QUuid::createUuid().toString();
    QCryptographicHash h(QCryptographicHash::Sha256);
    {
        QString error;
        QSqlDatabase db = TDMcx::abreArchivo(nombre, fdb, &error);
        if (!db.isOpen())
            return "no abre: " + error.toUtf8();
        for (const Tabla *t : {&Tabla::biologicos(), &Tabla::influenza()}) {
            QSqlQuery q(db);
            q.setForwardOnly(true);
            // Not FECMOD: an import writes the time it ran.
            q.exec(QStringLiteral("SELECT ID_UNIDAD, %1, %2, %3, MODIFICADO FROM %4 ORDER BY "
                                  "ID_UNIDAD")
                       .arg(t->conteos().first(), t->conteos().at(t->conteos().size() / 2),
                            t->conteos().last(), t->nombre()));
            while (q.next())
                for (int i = 0; i < 5; ++i)
                    h.addData(QByteArray(q.value(i).toString().toUtf8() + '|'));
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(nombre);
    return h.result().toHex();
}

} // namespace

class TstTrabajosMatados : public QObject
{
    Q_OBJECT

    std::unique_ptr<BaseDePrueba> m_base;
    QString m_fixture;          // the application folder that every run copies
    QString m_respaldo;         // its verified backup (relative to the folder)
    QString m_importada;        // the database after the import
    QByteArray m_vieja, m_trasImportar, m_trasIncorporar;
    QTemporaryDir m_corridas;

    // One job killed kCorridas times at staggered points; the checks of the
    // header. `antes`, `despues`: digests of the old and the new database.
    void mataTrabajo(const QString &trabajo, const QByteArray &antes, const QByteArray &despues)
    {
        const auto args = [&](const QString &carpeta) {
            if (trabajo == QStringLiteral("importa"))
                return QStringList{"importa", carpeta + "marzo.csv", "--sin-respaldo", "--carpeta",
                                   carpeta};
            if (trabajo == QStringLiteral("incorpora"))
                return QStringList{"incorpora", carpeta + "Envios/Biologico-DS01-ENE2024.FDB",
                                   "--sin-respaldo", "--carpeta", carpeta};
            return QStringList{"restaura", carpeta + m_respaldo, "--carpeta", carpeta};
        };
        const auto prepara = [&](const QString &carpeta) {
            copiaCarpeta(m_fixture, carpeta);
            if (trabajo == QStringLiteral("restaura")) {
                QFile::remove(carpeta + "Datos/VIRKO24.FDB");
                QFile::copy(m_importada, carpeta + "Datos/VIRKO24.FDB");
            }
        };
        // An uninterrupted run first: how long it writes.
        const QString primera = m_corridas.filePath(trabajo + "-entera/");
        prepara(primera);
        QElapsedTimer reloj;
        reloj.start();
        const QString registro = primera + "Datos/VIRKO24.trabajo-en-curso";
        qint64 escribe = 0;
        Salida s = corre(args(primera), m_corridas.filePath("bloqueos"), registro, -1, nullptr,
                         &escribe);
        const qint64 total = reloj.elapsed();
        QVERIFY2(s.codigo == 0, qPrintable(s.errores));
        QVERIFY(!QFileInfo::exists(registro));
        QCOMPARE(huella(primera + "Datos/VIRKO24.FDB"), despues);

        struct Informe {
            bool matado = false, danada = false, nueva = false;
            QString falla, mensaje;
        };
        QList<Informe> informes(kCorridas);
        std::atomic<int> siguiente{0};
        const auto corrida = [&](int i) {
            Informe &inf = informes[i];
            const QString carpeta = m_corridas.filePath(QStringLiteral("%1-%2/").arg(trabajo).arg(i));
            const QString bloqueos = m_corridas.filePath(QStringLiteral("bloqueos-%1-%2").arg(trabajo).arg(i));
            prepara(carpeta);
            const QString fdb = carpeta + "Datos/VIRKO24.FDB";
            // Importa and incorpora: from the moment the record is written
            // (their write begins) to the end; restaura: half of the runs
            // over the whole run, half from the record on (its rename).
            const bool escritura = trabajo != QStringLiteral("restaura") || i % 2 == 1;
            const int demora = trabajo != QStringLiteral("restaura") ? int(escribe * 0.9 * i / kCorridas)
                               : escritura                          ? i / 2
                                                                    : int(total * 1.05 * i / kCorridas);
            corre(args(carpeta), bloqueos,
                  escritura ? carpeta + "Datos/VIRKO24.trabajo-en-curso" : QString(), demora,
                  &inf.matado);
            const QByteArray bytes = huellaArchivo(fdb);
            const bool conRegistro = QFileInfo::exists(carpeta + "Datos/VIRKO24.trabajo-en-curso");
            const QStringList avance{"avance", "--jurisdiccion", "TIERRA CALIENTE", "--mes",
                                     "MARZO", "--anio", "2024", "--carpeta", carpeta};
            Salida inicio = corre(avance, bloqueos);
            if (inicio.errores.contains("quedó dañada")) {
                inf.danada = true;
                inf.mensaje = inicio.errores;
                if (inicio.codigo != 3 || huellaArchivo(fdb) != bytes)
                    inf.falla = "el arranque escribió en la base dañada: " + inicio.errores;
                else if (!inicio.errores.contains(carpeta + m_respaldo))
                    inf.falla = "no nombra el respaldo: " + inicio.errores;
                // Again: refused without a new validation.
                else if (corre(avance, bloqueos).codigo != 3 || huellaArchivo(fdb) != bytes)
                    inf.falla = "el segundo arranque no se negó";
                else if (const Salida r = corre({"restaura", carpeta + m_respaldo, "--carpeta",
                                                 carpeta},
                                                bloqueos);
                         r.codigo != 0)
                    inf.falla = "restaura: " + r.errores;
                else
                    inicio = corre(avance, bloqueos);
            }
            if (!inf.falla.isEmpty())
                return;
            if (inicio.codigo != 0 || inicio.errores.contains("dañada"))
                inf.falla = QStringLiteral("arranque (%1): %2").arg(inicio.codigo).arg(inicio.errores);
            else if (QFileInfo::exists(carpeta + "Datos/VIRKO24.trabajo-en-curso"))
                inf.falla = "el registro sigue";
            else if (const Salida r = corre({"revisa", "--carpeta", carpeta}, bloqueos); r.codigo != 0)
                inf.falla = QStringLiteral("revisa (tras la muerte %1 registro; el arranque dijo "
                                           "\"%2\"): %3")
                                .arg(conRegistro ? "con" : "sin", inicio.errores.trimmed(),
                                     r.salida + r.errores);
            else if (i % 2 == 0) {
                // The same job again, whole.
                if (trabajo == QStringLiteral("restaura"))
                    inf.falla = QString(); // the restored file is the backup: nothing to redo
                else if (const Salida r = corre(args(carpeta), bloqueos); r.codigo != 0)
                    inf.falla = "el trabajo de nuevo: " + r.errores;
            }
        };
        std::vector<std::thread> hilos;
        for (int h = 0; h < kAlaVez; ++h)
            hilos.emplace_back([&] {
                for (int i; (i = siguiente++) < kCorridas;)
                    corrida(i);
            });
        for (std::thread &h : hilos)
            h.join();
        const qint64 todas = reloj.elapsed();

        int matados = 0, danadas = 0, nuevas = 0;
        for (int i = 0; i < kCorridas; ++i) {
            Informe &inf = informes[i];
            QVERIFY2(inf.falla.isEmpty(), qPrintable(QStringLiteral("corrida %1: %2").arg(i).arg(inf.falla)));
            const QString carpeta = m_corridas.filePath(QStringLiteral("%1-%2/").arg(trabajo).arg(i));
            const QByteArray h = huella(carpeta + "Datos/VIRKO24.FDB");
            // A run done again ends as the job's whole run does.
            const QByteArray esperada = (i % 2 == 0 && trabajo != QStringLiteral("restaura")) ? despues : QByteArray();
            if (esperada.isEmpty())
                QVERIFY2(h == antes || h == despues,
                         qPrintable(QStringLiteral("corrida %1: una mezcla").arg(i)));
            else
                QCOMPARE(h, esperada);
            if (inf.danada && danadas == 0)
                qInfo("corrida %d, lo que dijo el arranque: %s", i, qPrintable(inf.mensaje));
            matados += inf.matado;
            danadas += inf.danada;
            nuevas += h == despues;
            if (!qEnvironmentVariableIsSet("VIRKO_DEJA_CORRIDAS"))
                QDir(carpeta).removeRecursively();
        }
        qInfo("%s: entero %lld ms (%lld desde el registro); %d corridas en %lld ms, %d matadas a la mitad, %d dañadas "
              "(restauradas), %d quedaron con lo nuevo",
              qPrintable(trabajo), total, escribe, kCorridas, todas - total, matados, danadas, nuevas);
        QVERIFY2(matados >= kCorridas / 2, qPrintable(QString::number(matados)));
    }

private slots:
    void initTestCase()
    {
        QElapsedTimer reloj;
        reloj.start();
        // VIRKO_DEJA_CORRIDAS=1 keeps every run's folder, to look into one.
        if (qEnvironmentVariableIsSet("VIRKO_DEJA_CORRIDAS"))
            m_corridas.setAutoRemove(false);
        m_base = std::make_unique<BaseDePrueba>();
        BaseDePrueba &base = *m_base;
        m_fixture = base.carpeta();
        base.ejecuta(QStringLiteral(
            "EXECUTE BLOCK AS DECLARE i INTEGER = 0; BEGIN WHILE (i < %1) DO BEGIN "
            "INSERT INTO CATCLUES (CLUES, NOMBREDELAENTIDAD, CLAVEDELAJURISDICCION, "
            "NOMBREDELAJURISDICCION, CLAVEDELMUNICIPIO, CLAVEDEESTATUSDEOPERACION) VALUES "
            "('GRKIL' || LPAD(:i, 6, '0'), 'GUERRERO', '01', 'TIERRA CALIENTE', '050', 1); "
            "i = i + 1; END END").arg(kUnidades));
        {
            AlmacenUnidades almacen(base.db());
            AlmacenUnidades::Lote todo(almacen);
            for (const Tabla *t : {&Tabla::biologicos(), &Tabla::influenza()}) {
                for (int u = 0; u < kUnidades; ++u)
                    for (int m = 1; m <= 12; ++m) {
                        Filas::Fila f;
                        f.clues = cluesMatada(u);
                        f.js = QStringLiteral("01");
                        f.mpo = QStringLiteral("050");
                        f.mes = QStringLiteral("%1").arg(m, 2, 10, QLatin1Char('0'));
                        f.annio = QStringLiteral("2024");
                        f.idUnidad = Filas::idUnidad(f.clues, f.mes, f.annio);
                        for (int k = 0; k < t->conteos().size(); ++k)
                            f.conteos << QString::number((u * 31 + m * 7 + k) % 997);
                        f.modificado = QStringLiteral("A");
                        f.fecmod = QDateTime(QDate(2024, 4, 2), QTime(9, 15));
                        todo.inserta(*t, f);
                    }
            }
            todo.confirma();
        }
        // The inputs: a month of every unit in a CSV file, and a transfer
        // file of all 5,700 routine-vaccine unit-months with other counts.
        QByteArray csv;
        for (int u = 0; u < kUnidades; ++u)
            csv += bloque(Tabla::biologicos(), cluesMatada(u), QStringLiteral("03"),
                          QStringLiteral("2024"), u + 11);
        QFile f(m_fixture + "marzo.csv");
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(csv);
        f.close();
        const QString envio =
            Transferencia::envia(base.db(), {"01", "01", "2024", "ENE2024"}).ruta;
        QStringList cambia;
        QStringList columnas = Tabla::biologicosTmp().columnas();
        QStringList asignaciones;
        for (const QString &c : Tabla::biologicosTmp().conteos())
            asignaciones << c + " = '4321'";
        cambia << "UPDATE TBL_BIOLOGICOSTMP SET " + asignaciones.join(", ");
        for (int m = 2; m <= 12; ++m) {
            const QString mes = QStringLiteral("%1").arg(m, 2, 10, QLatin1Char('0'));
            QStringList lista = columnas;
            lista[columnas.indexOf("ID_UNIDAD")] = "CLUES || '-" + mes + "-' || ANNIO";
            lista[columnas.indexOf("MES")] = "'" + mes + "'";
            cambia << QStringLiteral("INSERT INTO TBL_BIOLOGICOSTMP (%1) SELECT %2 FROM "
                                     "TBL_BIOLOGICOSTMP WHERE MES = '01'")
                          .arg(columnas.join(", "), lista.join(", "));
        }
        alteraArchivo(envio, cambia);
        QCOMPARE(QDir(m_fixture).relativeFilePath(envio),
                 QStringLiteral("Envios/Biologico-DS01-ENE2024.FDB"));
        // The verified backup of the state before.
        m_respaldo = QDir(m_fixture).relativeFilePath(
            Respaldos::respalda(Respaldos::origenLocal(), Respaldos::ajustes()).respaldo.ruta);
        base.cierra();
        m_vieja = huella(Rutas::baseDatos());

        // What importa and incorpora leave, and the database a restore replaces.
        const QString bloqueos = m_corridas.filePath("bloqueos");
        for (const QString &trabajo : {QStringLiteral("importa"), QStringLiteral("incorpora")}) {
            const QString carpeta = m_corridas.filePath(trabajo + "-referencia/");
            copiaCarpeta(m_fixture, carpeta);
            const Salida s = corre(trabajo == "importa"
                                       ? QStringList{"importa", carpeta + "marzo.csv",
                                                     "--sin-respaldo", "--carpeta", carpeta}
                                       : QStringList{"incorpora",
                                                     carpeta + "Envios/Biologico-DS01-ENE2024.FDB",
                                                     "--sin-respaldo", "--carpeta", carpeta},
                                   bloqueos);
            QVERIFY2(s.codigo == 0, qPrintable(s.errores));
            (trabajo == "importa" ? m_trasImportar : m_trasIncorporar) =
                huella(carpeta + "Datos/VIRKO24.FDB");
            if (trabajo == "importa") {
                m_importada = m_corridas.filePath("importada.fdb");
                QVERIFY(QFile::copy(carpeta + "Datos/VIRKO24.FDB", m_importada));
            }
        }
        QVERIFY(m_trasImportar != m_vieja && m_trasIncorporar != m_vieja);
        qInfo("base de %d unidades x 12 meses (%lld bytes) y sus archivos: %lld ms", kUnidades,
              QFileInfo(Rutas::baseDatos()).size(), reloj.elapsed());
    }

    void importaMatada() { mataTrabajo("importa", m_vieja, m_trasImportar); }
    void incorporaMatada() { mataTrabajo("incorpora", m_vieja, m_trasIncorporar); }
    void restauraMatada() { mataTrabajo("restaura", m_trasImportar, m_vieja); }
};

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    // This process's own lock folder, shared with no other program.
    QTemporaryDir bloqueos;
    qputenv("FIREBIRD_LOCK", QFile::encodeName(bloqueos.path()));
    TstTrabajosMatados t;
    return QTest::qExec(&t, argc, argv);
}

#include "tst_trabajosmatados.moc"
