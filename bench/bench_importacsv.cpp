// Import of a SINBA-layout routine-vaccine file of 2,000 units (458,000
// lines) into a database that already holds every one of those unit-months,
// so each is replaced. ImportaCsv::importa() (read the file, check every
// line, look up each CLUES once, then delete and insert every row in one
// transaction) against a baseline that runs only the same deletes and
// inserts, with the rows already in memory, in one transaction through the
// same driver and connection, each statement prepared once. Medians of
// several runs, interleaved.
//
// Memory is measured in child processes of this program, one per workload:
// the empty process (the session open, nothing read), the import, and the
// baseline's database work alone. The import's peak is compared with three
// times the file's size plus the empty process.
//
// bench_importacsv [--unidades N] [--veces N]

#include "apoyobanco.h"

#include "core/interchange/importacsv.h"
#include "core/firebird/conexion.h"
#include "core/platform/configuracion.h"
#include "core/model/diccionario.h"
#include "core/platform/fallo.h"
#include "core/model/esquema.h"
#include "core/model/filas.h"
#include "core/sesion.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

namespace
{
using Banco::clues;
using Banco::escribe;
using Banco::mediana;

qint64 memoriaKb(const char *campo)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray prefijo = QByteArray(campo) + ':';
    for (const QByteArray &linea : f.readAll().split('\n'))
        if (linea.startsWith(prefijo))
            return linea.mid(prefijo.size()).trimmed().split(' ').value(0).toLongLong();
    return 0;
}

double mb(qint64 bytes)
{
    return bytes / (1024.0 * 1024.0);
}

// The rows the file carries: March 2024, counts mostly small, some empty.
QList<Filas::Fila> filas(int n)
{
    QRandomGenerator azar(2024);
    QList<Filas::Fila> r;
    for (int i = 0; i < n; ++i) {
        Filas::Fila f;
        f.clues = clues(i);
        f.js = QStringLiteral("01");
        f.mpo = QStringLiteral("001");
        f.mes = QStringLiteral("03");
        f.annio = QStringLiteral("2024");
        f.idUnidad = Filas::idUnidad(f.clues, f.mes, f.annio);
        f.modificado = QStringLiteral("I");
        f.fecmod = QDateTime(QDate(2024, 4, 2), QTime(9, 15));
        for (int k = 0; k < 229; ++k) {
            const quint32 v = azar.bounded(100u);
            f.conteos << (v < 2    ? QStringLiteral("")
                          : v < 60 ? QStringLiteral("0")
                                   : QString::number(azar.bounded(5000u)));
        }
        r << f;
    }
    return r;
}

QByteArray archivoSinba(const QList<Filas::Fila> &filas)
{
    const QStringList &codigos = Diccionario::codigos(Diccionario::Conjunto::Biologicos);
    QByteArray d;
    for (const Filas::Fila &f : filas)
        for (int k = 0; k < codigos.size(); ++k)
            d += (f.clues + QLatin1Char(',') + codigos.at(k) + QLatin1Char(',') + f.conteos.at(k) +
                  QStringLiteral(",03,2024\r\n"))
                     .toLatin1();
    return d;
}

// The least work that leaves the same rows: per row one delete and one
// insert, both prepared once, in one transaction.
void base(const QList<Filas::Fila> &filas)
{
    QSqlDatabase db = DMcx->Zcx();
    const QStringList &codigos = Diccionario::codigos(Diccionario::Conjunto::Biologicos);
    if (!db.transaction())
        throw Fallo(db.lastError());
    QSqlQuery borra(db), inserta(db);
    QStringList marcas;
    for (const QString &c : codigos)
        marcas << QLatin1Char(':') + c;
    if (!borra.prepare(QStringLiteral("DELETE FROM TBL_BIOLOGICOS WHERE ID_UNIDAD = :ID")) ||
        !inserta.prepare(
            QStringLiteral("INSERT INTO TBL_BIOLOGICOS (ID_UNIDAD, CLUES, JS, MPO, MES, ANNIO, %1, "
                           "MODIFICADO, FECMOD) VALUES (:ID, :CLUES, :JS, :MPO, :MES, :ANNIO, %2, "
                           ":MODIFICADO, :FECMOD)")
                .arg(codigos.join(QStringLiteral(", ")), marcas.join(QStringLiteral(", ")))))
        throw Fallo(QStringLiteral("prepare"));
    for (const Filas::Fila &f : filas) {
        borra.bindValue(QStringLiteral(":ID"), f.idUnidad);
        if (!borra.exec())
            throw Fallo(borra.lastError());
        inserta.bindValue(QStringLiteral(":ID"), f.idUnidad);
        inserta.bindValue(QStringLiteral(":CLUES"), f.clues);
        inserta.bindValue(QStringLiteral(":JS"), f.js);
        inserta.bindValue(QStringLiteral(":MPO"), f.mpo);
        inserta.bindValue(QStringLiteral(":MES"), f.mes);
        inserta.bindValue(QStringLiteral(":ANNIO"), f.annio);
        for (int k = 0; k < marcas.size(); ++k)
            inserta.bindValue(marcas.at(k), f.conteos.at(k));
        inserta.bindValue(QStringLiteral(":MODIFICADO"), f.modificado);
        inserta.bindValue(QStringLiteral(":FECMOD"), f.fecmod);
        if (!inserta.exec())
            throw Fallo(inserta.lastError());
    }
    if (!db.commit())
        throw Fallo(db.lastError());
}

// A child's workload: "vacio", "importa" or "base". Prints "RSS HWM" in kB.
int hijo(const QString &carpeta, const QString &trabajo, const QString &archivo, int unidades)
{
    const Sesion sesion(carpeta);
    if (!sesion.abierta())
        throw Fallo(sesion.error());
    if (trabajo == QStringLiteral("importa")) {
        const ImportaCsv::Resultado r =
            ImportaCsv::importa(sesion.almacen(), ImportaCsv::Archivo::lee(archivo), false);
        if (r.reemplazadas != unidades)
            throw Fallo(
                QStringLiteral("reemplazadas: %1 %2").arg(r.reemplazadas).arg(r.revision.mensaje));
    } else if (trabajo == QStringLiteral("base")) {
        base(filas(unidades));
    }
    std::printf("%lld %lld\n", memoriaKb("VmRSS"), memoriaKb("VmHWM"));
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCommandLineParser opciones;
    Banco::agregaTamano(opciones);
    opciones.addOption({QStringLiteral("hijo"), QStringLiteral("(interna)"), QStringLiteral("T")});
    opciones.addOption(
        {QStringLiteral("carpeta"), QStringLiteral("(interna)"), QStringLiteral("DIR")});
    opciones.addOption(
        {QStringLiteral("archivo"), QStringLiteral("(interna)"), QStringLiteral("RUTA")});
    opciones.process(app);
    const auto [unidades, veces] = Banco::tamano(opciones);

    try {
        if (opciones.isSet(QStringLiteral("hijo")))
            return hijo(opciones.value(QStringLiteral("carpeta")),
                        opciones.value(QStringLiteral("hijo")),
                        opciones.value(QStringLiteral("archivo")), unidades);

        QTemporaryDir dir;
        fijaRutaAplicacion(dir.path());
        Banco::escribeCatalogoBanco(dir.path(), unidades);
        Esquema::construye(Rutas::baseDatos(), dir.path());
        const QList<Filas::Fila> lasFilas = filas(unidades);
        const QString ruta = dir.filePath(QStringLiteral("carga.csv"));
        const QByteArray bytes = archivoSinba(lasFilas);
        escribe(ruta, bytes);

        QList<double> proyecto, referencia;
        {
            const Sesion sesion(dir.path());
            if (!sesion.abierta())
                throw Fallo(sesion.error());
            QElapsedTimer t;
            t.start();
            base(lasFilas); // every unit-month is there before each run
            std::printf("base de datos: %d filas de TBL_BIOLOGICOS cargadas en %.2f s\n", unidades,
                        t.elapsed() / 1000.0);
            // One untimed run of each warms the engine's cache.
            ImportaCsv::importa(sesion.almacen(), ImportaCsv::Archivo::lee(ruta), false);
            base(lasFilas);
            for (int i = 0; i < veces; ++i) {
                t.restart();
                const ImportaCsv::Resultado r =
                    ImportaCsv::importa(sesion.almacen(), ImportaCsv::Archivo::lee(ruta), false);
                proyecto << t.nsecsElapsed() / 1e6;
                if (r.reemplazadas != unidades || !r.revision.bien()) {
                    std::fprintf(stderr, "resultado inesperado: %lld reemplazadas; %s\n",
                                 static_cast<long long>(r.reemplazadas),
                                 qPrintable(r.revision.mensaje));
                    return 1;
                }
                t.restart();
                base(lasFilas);
                referencia << t.nsecsElapsed() / 1e6;
            }
        }

        // Memory, each workload in a process of its own (the session is closed:
        // one process at a time attaches the file).
        const auto mide = [&](const QString &trabajo) {
            QProcess p;
            p.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--hijo"), trabajo, QStringLiteral("--carpeta"), dir.path(),
                     QStringLiteral("--archivo"), ruta, QStringLiteral("--unidades"),
                     QString::number(unidades)});
            p.waitForFinished(-1);
            const QList<QByteArray> v = p.readAllStandardOutput().trimmed().split(' ');
            if (p.exitCode() != 0 || v.size() != 2)
                throw Fallo(QStringLiteral("el proceso hijo (%1) falló: %2")
                                  .arg(trabajo, QString::fromUtf8(p.readAllStandardError())));
            return std::pair{v.at(0).toLongLong() * 1024, v.at(1).toLongLong() * 1024};
        };
        const auto vacio = mide(QStringLiteral("vacio"));
        const auto importa = mide(QStringLiteral("importa"));
        const auto soloBase = mide(QStringLiteral("base"));

        const double p = mediana(proyecto), b = mediana(referencia);
        std::printf("archivo SINBA: %d unidades, %lld líneas, %lld bytes (%.1f MB)\n", unidades,
                    static_cast<long long>(bytes.count('\n')), static_cast<long long>(bytes.size()),
                    mb(bytes.size()));
        std::printf("ImportaCsv::importa, todas reemplazadas (mediana de %d): %.1f ms\n", veces, p);
        std::printf("base, mismos DELETE e INSERT preparados una vez, una transacción (mediana de "
                    "%d): %.1f ms\n",
                    veces, b);
        std::printf("razón proyecto/base: %.3f (meta <= 1.2)\n", p / b);
        std::printf("tiempos del proyecto (ms):");
        for (double x : proyecto)
            std::printf(" %.0f", x);
        std::printf("\ntiempos de la base (ms):");
        for (double x : referencia)
            std::printf(" %.0f", x);
        std::printf("\nmemoria: proceso vacío (sesión abierta) %.1f MB (pico %.1f MB)\n",
                    mb(vacio.first), mb(vacio.second));
        std::printf("         importación: pico %.1f MB; límite 3 x archivo + proceso vacío = %.1f "
                    "MB\n",
                    mb(importa.second), mb(3 * bytes.size() + vacio.second));
        std::printf("         pico - proceso vacío = %.1f MB = %.2f x archivo\n",
                    mb(importa.second - vacio.second),
                    double(importa.second - vacio.second) / bytes.size());
        std::printf("         base sola (el mismo trabajo en la base, con sus filas ya en memoria, "
                    "sin archivo): pico %.1f MB\n",
                    mb(soloBase.second));
    } catch (const Fallo &e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.mensaje()));
        return 1;
    }
    return 0;
}
