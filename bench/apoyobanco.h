#pragma once
// What the whole-job benchmarks share: a year of routine-vaccine rows loaded
// into the test database, medians, and the process's memory as the kernel
// and the allocator count it.

#include "core/reports/exportaxls.h"
#include "core/platform/configuracion.h"
#include "core/model/diccionario.h"
#include "core/platform/fallo.h"
#include "core/model/esquema.h"
#include "core/sesion.h"
#include "core/model/tabla.h"

#include <QCommandLineParser>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QList>
#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QTemporaryDir>

#include <algorithm>
#include <functional>
#include <malloc.h>
#include <memory>

namespace Banco
{

inline QString clues(int i)
{
    return QStringLiteral("GRBEN%1").arg(i, 6, 10, QLatin1Char('0'));
}

// Writes a file whole; throws Fallo.
inline void escribe(const QString &ruta, const QByteArray &datos)
{
    QFile f(ruta);
    if (!f.open(QIODevice::WriteOnly) || f.write(datos) != datos.size())
        throw Fallo(QStringLiteral("No se pudo escribir %1").arg(ruta));
}

// The months catalogue, "01" ENERO to "12" DICIEMBRE.
inline void escribeMeses(const QString &carpeta)
{
    QByteArray meses = "idmes,descripcionmes\n";
    const char *nombres[] = {"ENERO", "FEBRERO", "MARZO",      "ABRIL",   "MAYO",      "JUNIO",
                             "JULIO", "AGOSTO",  "SEPTIEMBRE", "OCTUBRE", "NOVIEMBRE", "DICIEMBRE"};
    for (int m = 0; m < 12; ++m)
        meses += QByteArray::number(m + 1).rightJustified(2, '0') + ',' + nombres[m] + '\n';
    escribe(carpeta + QStringLiteral("/catmeses.csv"), meses);
}

// The catalogue CSVs of one jurisdiction, BANCO (key 01), with n units in
// the folder, for the builder; cerrada(i) marks unit i closed (estatus 3).
inline void escribeCatalogoBanco(
    const QString &carpeta, int n, bool (*cerrada)(int) = [](int) { return false; })
{
    escribe(carpeta + QStringLiteral("/catjur.csv"),
            "jurisdiccion,catalog_key,jur_efe_key\nBANCO,01,12\n");
    escribeMeses(carpeta);
    QByteArray unidades =
        "clues,nombredelaentidad,clavedelajurisdiccion,nombredelajurisdiccion,"
        "clavedelmunicipio,nombredelmunicipio,nombredelalocalidad,nombredelainstitucion,"
        "nombretipoestablecimiento,nombredetipologia,nivelatencion,nombredelaunidad,"
        "clavedeestatusdeoperacion\n";
    for (int i = 0; i < n; ++i)
        unidades += clues(i).toLatin1() +
                    ",GUERRERO,01,BANCO,001,ACAPULCO,ACAPULCO,SECRETARIA DE SALUD,"
                    "DE CONSULTA EXTERNA,RURAL,PRIMER NIVEL,CENTRO DE SALUD," +
                    (cerrada(i) ? "3" : "1") + "\n";
    escribe(carpeta + QStringLiteral("/catclues.csv"), unidades);
}

inline QString jurisdiccion(int unidad)
{
    static const QStringList nombres{QStringLiteral("BANCO UNO"), QStringLiteral("BANCO DOS"),
                                     QStringLiteral("BANCO TRES")};
    return nombres.at(unidad % 3);
}

inline QString claveJurisdiccion(int unidad)
{
    return QStringLiteral("0%1").arg(unidad % 3 + 1);
}

// The catalogue CSVs of n operating units spread over three jurisdictions
// of the installation's state.
inline void escribeCatalogoTres(const QString &carpeta, int unidades)
{
    escribe(carpeta + QStringLiteral("/catjur.csv"),
            "jurisdiccion,catalog_key,jur_efe_key\n" +
                QStringLiteral("%1,01,12\n%2,02,12\n%3,03,12\n")
                    .arg(jurisdiccion(0), jurisdiccion(1), jurisdiccion(2))
                    .toUtf8());
    escribeMeses(carpeta);
    QByteArray catalogo =
        "clues,nombredelaentidad,clavedelajurisdiccion,nombredelajurisdiccion,"
        "clavedelmunicipio,nombredelmunicipio,nombredelalocalidad,nombredelainstitucion,"
        "nombretipoestablecimiento,nombredetipologia,nivelatencion,nombredelaunidad,"
        "clavedeestatusdeoperacion\n";
    for (int i = 0; i < unidades; ++i)
        catalogo += (clues(i) + QStringLiteral(",GUERRERO,%1,%2,001,ACAPULCO DE JUÁREZ,ACAPULCO,"
                                               "SECRETARIA DE SALUD,DE CONSULTA EXTERNA,URBANO,"
                                               "PRIMER NIVEL,CENTRO DE SALUD %3,1\n")
                                    .arg(claveJurisdiccion(i), jurisdiccion(i))
                                    .arg(i))
                        .toUtf8();
    escribe(carpeta + QStringLiteral("/catclues.csv"), catalogo);
}

// A fresh application folder made as the tests make theirs (BaseDePrueba),
// with the catalogues that `escribeCatalogos` writes into it (by default
// escribeCatalogoTres), for work that needs more units than the tests'
// catalogue holds. Connection and modules open, as after start-up.
class Carpeta
{
public:
    explicit Carpeta(const std::function<void(const QString &carpeta)> &escribeCatalogos)
    {
        if (!m_dir.isValid())
            throw Fallo(QStringLiteral("No se pudo crear la carpeta temporal"));
        fijaRutaAplicacion(m_dir.path());
        escribeCatalogos(m_dir.path());
        Esquema::construye(Rutas::baseDatos(), m_dir.path());
        m_sesion = std::make_unique<Sesion>(m_dir.path());
        if (!m_sesion->abierta())
            throw Fallo(m_sesion->error());
    }
    explicit Carpeta(int unidades)
        : Carpeta([unidades](const QString &c) { escribeCatalogoTres(c, unidades); })
    {
    }
    Carpeta(const Carpeta &) = delete;
    Carpeta &operator=(const Carpeta &) = delete;

    QSqlDatabase db() const { return m_sesion->db(); }
    AlmacenUnidades &almacen() const { return m_sesion->almacen(); }
    Sesion &sesion() const { return *m_sesion; }
    // A file of the folder.
    QString archivo(const QString &nombre) const { return m_dir.filePath(nombre); }

private:
    QTemporaryDir m_dir;
    std::unique_ptr<Sesion> m_sesion;
};

// "Exportar XLS" of the routine vaccines of January to December 2024.
inline ExportaXls::Opciones exportaAnio()
{
    ExportaXls::Opciones o;
    o.tabla = &Tabla::biologicos();
    o.claveMesInicial = QStringLiteral("01");
    o.claveMesFinal = QStringLiteral("12");
    o.anio = QStringLiteral("2024");
    return o;
}

// Which rows cargaAnio writes.
struct Filas {
    int primerMes = 1;
    int ultimoMes = 12;
    QString (*jurisdiccion)(int unidad) = claveJurisdiccion; // JS of a unit
    bool (*falta)(int unidad, int mes) = nullptr; // a unit-month left without a row
    quint32 tope = 5000; // counts that are not "0" are below it
    int primerAnio = 2024; // the years, each with the months above
    int ultimoAnio = 2024;
};

// Rows of TBL_BIOLOGICOS for 2024 (or the years given), unit by unit for
// each month of each year, every one of
// its 253 count columns filled as a clerk's month looks: most counts "0",
// some up to the top, a few NULL; units in their Carpeta jurisdiction unless
// told otherwise. One transaction.
inline void cargaAnio(QSqlDatabase db, int unidades, const Filas &filas = {})
{
    const QStringList conteos = Tabla::biologicos().columnasConteo();
    const QStringList marcas(conteos.size(), QStringLiteral("?"));
    QSqlQuery q(db);
    if (!db.transaction())
        throw Fallo(db.lastError());
    if (!q.prepare(
            QStringLiteral("INSERT INTO TBL_BIOLOGICOS (ID_UNIDAD, CLUES, JS, MPO, MES, ANNIO, %1, "
                           "MODIFICADO, FECMOD) VALUES (?, ?, ?, '001', ?, ?, %2, 'A', ?)")
                .arg(conteos.join(QStringLiteral(", ")), marcas.join(QStringLiteral(", ")))))
        throw Fallo(q.lastError());
    QRandomGenerator azar(2024);
    const QDateTime fecmod(QDate(2024, 12, 20), QTime(9, 15, 0));
    for (int a = filas.primerAnio; a <= filas.ultimoAnio; ++a)
    for (int m = filas.primerMes; m <= filas.ultimoMes; ++m) {
        const QString mes = QStringLiteral("%1").arg(m, 2, 10, QLatin1Char('0'));
        const QString anio = QString::number(a);
        for (int i = 0; i < unidades; ++i) {
            if (filas.falta && filas.falta(i, m))
                continue;
            q.bindValue(0, QString(clues(i) + QLatin1Char('-') + mes + QLatin1Char('-') + anio));
            q.bindValue(1, clues(i));
            q.bindValue(2, filas.jurisdiccion(i));
            q.bindValue(3, mes);
            q.bindValue(4, anio);
            for (int c = 0; c < int(conteos.size()); ++c) {
                const quint32 r = azar.bounded(100u);
                q.bindValue(5 + c,
                            r < 2 ? QVariant()
                                  : QVariant(QString::number(r < 60 ? 0 : azar.bounded(filas.tope))));
            }
            q.bindValue(5 + int(conteos.size()), fecmod.addSecs(i));
            if (!q.exec())
                throw Fallo(q.lastError());
        }
    }
    if (!db.commit())
        throw Fallo(db.lastError());
}

// A table `nombre` holding the ID_UNIDAD of the rows of TBL_BIOLOGICOS that
// `donde` chooses, for a baseline that fetches just those rows by their key
// (the PRIMARY KEY index): what reading the answer alone costs, whatever
// else the table holds.
inline void guardaClaves(QSqlDatabase db, const QString &nombre, const QString &donde)
{
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("CREATE TABLE %1 (ID_UNIDAD VARCHAR(20) NOT NULL)").arg(nombre)) ||
        !q.exec(QStringLiteral("INSERT INTO %1 SELECT ID_UNIDAD FROM TBL_BIOLOGICOS WHERE %2")
                    .arg(nombre, donde)))
        throw Fallo(q.lastError());
}

// The columns `columnas` of the rows whose keys `claves` holds, joined on
// the key: "SELECT b.X, ... FROM claves k JOIN TBL_BIOLOGICOS b ...".
inline QString sentenciaPorClaves(const QString &claves, const QStringList &columnas)
{
    QStringList cols;
    for (const QString &c : columnas)
        cols << QStringLiteral("b.") + c;
    return QStringLiteral("SELECT %1 FROM %2 k JOIN TBL_BIOLOGICOS b ON b.ID_UNIDAD = k.ID_UNIDAD")
        .arg(cols.join(QStringLiteral(", ")), claves);
}

// The size of a run, from the command line: --unidades (units of each
// month, 2000) and --veces (timed runs).
struct Tamano {
    int unidades;
    int veces;
};
inline void agregaTamano(QCommandLineParser &p, int veces = 5)
{
    p.addOptions({{QStringLiteral("unidades"), QStringLiteral("Unidades de cada mes."),
                   QStringLiteral("n"), QStringLiteral("2000")},
                  {QStringLiteral("veces"), QStringLiteral("Corridas medidas."),
                   QStringLiteral("n"), QString::number(veces)}});
}
inline Tamano tamano(const QCommandLineParser &p)
{
    return {std::max(0, p.value(QStringLiteral("unidades")).toInt()),
            std::max(1, p.value(QStringLiteral("veces")).toInt())};
}

inline double mediana(QList<double> v)
{
    if (v.isEmpty())
        return 0;
    std::sort(v.begin(), v.end());
    const qsizetype n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

inline double ms(const QElapsedTimer &t)
{
    return double(t.nsecsElapsed()) / 1e6;
}

// Kilobytes of a /proc/self/status line (VmRSS, VmHWM).
inline qint64 memoriaKb(const char *campo)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray prefijo = QByteArray(campo) + ':';
    for (const QByteArray &linea : f.readAll().split('\n')) {
        if (linea.startsWith(prefijo))
            return linea.mid(prefijo.size()).trimmed().split(' ').value(0).toLongLong();
    }
    return 0;
}

// Starts a new peak: VmHWM falls back to the current VmRSS (Linux 4.0+).
inline bool reiniciaPico()
{
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    return f.open(QIODevice::WriteOnly) && f.write("5") == 1;
}

// Bytes the allocator has handed out and not taken back, mapped blocks
// included: what a structure holds, without the pages it left behind.
inline qint64 montonEnUso()
{
    const struct mallinfo2 m = mallinfo2();
    return qint64(m.uordblks + m.hblkhd);
}

inline double mb(qint64 bytes)
{
    return double(bytes) / (1024.0 * 1024.0);
}

} // namespace Banco
