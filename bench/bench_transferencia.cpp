// The transfer file of one jurisdiction-month of N units (N routine-vaccine
// rows and N influenza rows, every count filled), against baselines that
// do the least work with the same driver and the same commit policy:
//
// - sending: Transferencia::envia() against a freshly created file with the
//   two tables filled by the same SELECT and the same INSERTs, in one
//   transaction (no counts, no progress, no fsync and rename);
// - incorporating the file over a database that already holds every one of
//   those unit-months: Incorpora::incorpora() against the same rows read
//   from the file and written as DELETE + INSERT, in one transaction.
//
// Medians of several runs, interleaved.
//
// bench_transferencia [--unidades N] [--veces N]

#include "apoyobanco.h"

#include "core/interchange/incorpora.h"
#include "core/interchange/transferencia.h"
#include "core/firebird/conexion.h"
#include "core/platform/configuracion.h"
#include "core/platform/fallo.h"
#include "core/model/esquema.h"
#include "core/firebird/firebird.h"
#include "core/sesion.h"
#include "core/firebird/sql.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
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

// A catalogue of one jurisdiction with the n units the rows name (an
// incorporation checks every row's keys against it), in the builder's CSV
// columns.
void escribeCatalogos(const QString &carpeta, int n)
{
    // The codes come from the same clues(i) that cargaFilas uses, and 01 and 001 are the values it
    // writes in JS and MPO, so the rows find their keys here. Each line ends in a newline because
    // it is appended straight after the header.
    QByteArray unidades;
    for (int i = 0; i < n; ++i)
        unidades += clues(i).toLatin1() +
                    ",GUERRERO,01,BANCO,001,ACAPULCO,ACAPULCO,SECRETARIA DE SALUD,"
                    "DE CONSULTA EXTERNA,RURAL,PRIMER NIVEL,CENTRO DE SALUD,1\n";
    escribe(carpeta + QStringLiteral("/catjur.csv"),
            "jurisdiccion,catalog_key,jur_efe_key\nBANCO,01,12\n");
    // March is the only month in this catalogue. Moving the benchmark to another month means
    // changing this line, the rows of cargaFilas and kEnvio together.
    escribe(carpeta + QStringLiteral("/catmeses.csv"), "idmes,descripcionmes\n03,MARZO\n");
    escribe(carpeta + QStringLiteral("/catclues.csv"),
            "clues,nombredelaentidad,clavedelajurisdiccion,nombredelajurisdiccion,"
            "clavedelmunicipio,nombredelmunicipio,nombredelalocalidad,nombredelainstitucion,"
            "nombretipoestablecimiento,nombredetipologia,nivelatencion,nombredelaunidad,"
            "clavedeestatusdeoperacion\n" +
                unidades);
}

// n rows of March 2024 in each data table, every column filled, in one
// transaction.
void cargaFilas(int n)
{
    QSqlDatabase db = DMcx->Zcx();
    if (!db.transaction())
        throw Fallo(db.lastError());
    // The fixed seed gives the same counts in each execution, so times taken with the same
    // --unidades compare the same data.
    QRandomGenerator azar(2024);
    for (const Tabla *t : {&Tabla::biologicos(), &Tabla::influenza()}) {
        const QStringList &cols = t->columnas();
        QSqlQuery q(db);
        if (!q.prepare(Transferencia::sentenciaInserta(t->nombre(), cols)))
            throw Fallo(q.lastError());
        for (int i = 0; i < n; ++i) {
            // Values are bound by position: column c of columnas() goes to placeholder c of the
            // statement prepared from that same list. The key columns are set by name and whatever
            // is left is taken as a count, so a new non-count column needs a branch of its own.
            for (int c = 0; c < cols.size(); ++c) {
                const QString &col = cols.at(c);
                QString v;
                if (col == QStringLiteral("ID_UNIDAD"))
                    v = clues(i) + QStringLiteral("-03-2024");
                else if (col == QStringLiteral("CLUES"))
                    v = clues(i);
                else if (col == QStringLiteral("JS"))
                    v = QStringLiteral("01");
                else if (col == QStringLiteral("MPO"))
                    v = QStringLiteral("001");
                else if (col == QStringLiteral("MES"))
                    v = QStringLiteral("03");
                else if (col == QStringLiteral("ANNIO"))
                    v = QStringLiteral("2024");
                else if (col == QStringLiteral("MODIFICADO"))
                    v = QStringLiteral("A");
                else if (col == QStringLiteral("FECMOD"))
                    v = QStringLiteral("2024-03-05 10:11:12.3456");
                else {
                    // About 60 in 100 counts are zero: r = 59 stores 0, while r = 60 draws a
                    // second number from 0 to 4999, which may itself be 0.
                    const quint32 r = azar.bounded(100u);
                    v = QString::number(r < 60 ? 0 : azar.bounded(5000u));
                }
                q.bindValue(c, v);
            }
            if (!q.exec())
                throw Fallo(q.lastError());
        }
    }
    if (!db.commit())
        throw Fallo(db.lastError());
}

// Jurisdiction, month and year match what cargaFilas writes, so a sending must pick up all n rows
// of each table; main checks that count.
const Transferencia::Envio kEnvio{QStringLiteral("01"), QStringLiteral("03"),
                                  QStringLiteral("2024"), QStringLiteral("MAR2024")};

// The least work that writes the same two tables from the same statements.
void envioBase(const QString &ruta)
{
    // Starting without the previous run's file makes each run pay for creating the database. On
    // the first run there is nothing to remove, and the false result is ignored.
    QFile::remove(ruta);
    const Configuracion::Credenciales cred = Configuracion::credenciales();
    Firebird::creaArchivo(ruta, cred.usuario, cred.contrasena);
    const QString nombre = QStringLiteral("base-envio");
    {
        // This block ends the life of the connection handle and its queries before removeDatabase
        // below, since Qt requires that none be left when a connection is removed.
        QString error;
        QSqlDatabase destino = TDMcx::abreArchivo(nombre, ruta, &error);
        if (!destino.isOpen())
            throw Fallo(error);
        {
            // The tables are created before transaction() is called, because Firebird does not let
            // a transaction insert into a table whose creation is still uncommitted.
            QSqlQuery ddl(destino);
            for (const Tabla *t : {&Tabla::biologicosTmp(), &Tabla::influenzaTmp()})
                if (!ddl.exec(Esquema::creaTabla(*t)))
                    throw Fallo(ddl.lastError());
        }
        if (!destino.transaction())
            throw Fallo(destino.lastError());
        for (const Tabla *t : {&Tabla::biologicos(), &Tabla::influenza()}) {
            const Tabla &tmp = Transferencia::tablaEnvio(*t);
            QSqlQuery lee(DMcx->Zcx());
            // Set before the query runs, this spares Qt from caching rows already read; the loop
            // below only moves forward.
            lee.setForwardOnly(true);
            Sql::ejecuta(lee, Transferencia::sentenciaOrigen(*t),
                         Transferencia::parametros(kEnvio));
            QSqlQuery inserta(destino);
            if (!inserta.prepare(Transferencia::sentenciaInserta(tmp.nombre(), tmp.columnas())))
                throw Fallo(inserta.lastError());
            const int n = int(tmp.columnas().size());
            while (lee.next()) {
                // Copies by position, so sentenciaOrigen must return its columns in the order of
                // tmp.columnas().
                for (int i = 0; i < n; ++i)
                    inserta.bindValue(i, lee.value(i));
                if (!inserta.exec())
                    throw Fallo(inserta.lastError());
            }
        }
        if (!destino.commit())
            throw Fallo(destino.lastError());
        destino.close();
    }
    // Frees the name so that the next call can register the same connection again.
    QSqlDatabase::removeDatabase(nombre);
}

// The same rows read from the file and written as DELETE + INSERT in one
// transaction.
void incorporaBase(QSqlDatabase archivo)
{
    QSqlDatabase db = DMcx->Zcx();
    if (!db.transaction())
        throw Fallo(db.lastError());
    // Goes the opposite way to envioBase: from each table of the file to its data table, using the
    // file table's column list for both the read and the insert.
    for (const Tabla *tmp : {&Tabla::biologicosTmp(), &Tabla::influenzaTmp()}) {
        const Tabla &datos = Transferencia::tablaDatos(*tmp);
        const QStringList &cols = tmp->columnas();
        QSqlQuery lee(archivo);
        lee.setForwardOnly(true);
        Sql::ejecuta(lee, QStringLiteral("SELECT ") + Transferencia::listaLectura(cols) +
                              QStringLiteral(" FROM ") + tmp->nombre());
        QSqlQuery borra(db);
        if (!borra.prepare(QStringLiteral("DELETE FROM ") + datos.nombre() +
                           QStringLiteral(" WHERE ID_UNIDAD = :ID_UNIDAD")))
            throw Fallo(borra.lastError());
        QSqlQuery inserta(db);
        if (!inserta.prepare(Transferencia::sentenciaInserta(datos.nombre(), cols)))
            throw Fallo(inserta.lastError());
        const int n = int(cols.size());
        while (lee.next()) {
            // Value 0 must be ID_UNIDAD, so that column has to stay first in the list. The delete
            // goes before the insert so that the unit-month is replaced and not added twice;
            // deleting a key that is absent is no error.
            borra.bindValue(0, lee.value(0));
            if (!borra.exec())
                throw Fallo(borra.lastError());
            for (int i = 0; i < n; ++i)
                inserta.bindValue(i, lee.value(i));
            if (!inserta.exec())
                throw Fallo(inserta.lastError());
        }
    }
    if (!db.commit())
        throw Fallo(db.lastError());
}

// Sorts its own copy, so the caller's list keeps its order. Needs at least one value. With an even
// count it takes the upper of the two middle ones: of 4 values, index 2, the third smallest.
double mediana(QList<double> v)
{
    std::sort(v.begin(), v.end());
    return v.at(v.size() / 2);
}

double segundos(const QElapsedTimer &t)
{
    return double(t.nsecsElapsed()) / 1e9;
}

} // namespace

// Loads the database, then times sending and incorporation in turn, each alternating with its
// baseline. A Fallo thrown at any step ends the run with code 1.
int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCommandLineParser opciones;
    Banco::agregaTamano(opciones);
    opciones.process(app);
    const auto [unidades, veces] = Banco::tamano(opciones);

    try {
        // Declared first inside the try, so it outlives the transfer file opened further down,
        // which is destroyed before it.
        const Banco::Carpeta carpeta(
            [unidades](const QString &c) { escribeCatalogos(c, unidades); });
        QElapsedTimer t;
        t.start();
        cargaFilas(unidades);
        std::printf("base de datos: %d filas en cada tabla cargadas en %.2f s\n", unidades,
                    segundos(t));

        // The baseline writes to a path of its own, apart from the file that envia() returns and
        // that is incorporated later.
        const QString rutaBase = carpeta.archivo(QStringLiteral("base.FDB"));
        // One untimed run of each warms the engine's cache.
        const QString ruta = Transferencia::envia(carpeta.db(), kEnvio).ruta;
        envioBase(rutaBase);

        QList<double> envio, envioRef;
        for (int i = 0; i < veces; ++i) {
            t.restart();
            const Transferencia::Resultado r = Transferencia::envia(carpeta.db(), kEnvio);
            envio << segundos(t);
            // Checked after the time is taken, so it adds nothing to the measurement. A run that
            // copied fewer rows would otherwise pass for a faster one.
            if (r.biologicos != unidades || r.influenza != unidades)
                throw Fallo(QStringLiteral("el envío no copió todas las filas"));
            t.restart();
            envioBase(rutaBase);
            envioRef << segundos(t);
        }
        // The printed ratio is project over baseline: 3.0 s against 2.0 s gives 1.50, and above 1
        // the project is slower.
        const double e = mediana(envio), er = mediana(envioRef);
        std::printf("envío: proyecto %.3f s, base %.3f s, razón %.2f (medianas de %d)\n", e, er,
                    e / er, veces);

        // Opened once and shared by both sides, so neither timing includes opening the file.
        Incorpora::ArchivoEnvio archivo(ruta);
        // An untimed pair again. The database already holds these unit-months from cargaFilas, so
        // even this first pass replaces rows.
        Incorpora::incorpora(carpeta.almacen(), archivo.db());
        incorporaBase(archivo.db());
        QList<double> incorpora, incorporaRef;
        for (int i = 0; i < veces; ++i) {
            t.restart();
            const Incorpora::Resultado r = Incorpora::incorpora(carpeta.almacen(), archivo.db());
            incorpora << segundos(t);
            // Holds in each round because both sides put back the rows they take out, leaving the
            // same unit-months for the next one to replace.
            if (r.biologicos.reemplazadas != unidades || r.influenza.reemplazadas != unidades)
                throw Fallo(QStringLiteral("la incorporación no reemplazó todas las filas"));
            t.restart();
            incorporaBase(archivo.db());
            incorporaRef << segundos(t);
        }
        const double c = mediana(incorpora), cr = mediana(incorporaRef);
        std::printf("incorporación: proyecto %.3f s, base %.3f s, razón %.2f (medianas de %d)\n",
                    c, cr, c / cr, veces);
    } catch (const Fallo &e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.mensaje()));
        return 1;
    }
    return 0;
}
