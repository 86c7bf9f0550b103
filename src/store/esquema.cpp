/*
 * Builds a new database file in one pass: construye creates the file, opens it through
 * TDMcx::abreArchivo, runs the statements from sentencias and then calls cargaCatalogo once for
 * each of three CSV catalogues. The tables are made before the transaction that loads the rows,
 * since the inserts need them in place. A failure after the file's creation reaches construye as
 * an exception; it closes the connection, deletes the file and throws the same error on.
 */
#include "store/esquema.h"

#include "store/configuracion.h"
#include "store/conexion.h"
#include "store/diccionario.h"
#include "store/errorbd.h"
#include "store/firebird.h"
#include "store/lectorcsv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>

namespace {

// Joins the parts in a fixed order: six identifying columns, conteos, extra, the two modification
// columns and the primary key. A count named X becomes "X VARCHAR(10) DEFAULT 0", so counts are
// stored as text, and TBL_INFLUENZA gets the constraint PK_TBL_INFLUENZA.
QString tablaDatos(const QString &nombre, const QStringList &conteos, const QStringList &extra)
{
    QStringList cols = {
        QStringLiteral("ID_UNIDAD VARCHAR(20) NOT NULL"), QStringLiteral("CLUES VARCHAR(11)"),
        QStringLiteral("JS VARCHAR(2)"),                  QStringLiteral("MPO VARCHAR(3)"),
        QStringLiteral("MES VARCHAR(2)"),                 QStringLiteral("ANNIO VARCHAR(4)"),
    };
    for (const QString &c : conteos + extra)
        cols << c + QStringLiteral(" VARCHAR(10) DEFAULT 0");
    cols << QStringLiteral("MODIFICADO CHAR(1)")
         << QStringLiteral("FECMOD TIMESTAMP DEFAULT CURRENT_TIMESTAMP")
         << QStringLiteral("CONSTRAINT PK_%1 PRIMARY KEY (ID_UNIDAD)").arg(nombre);
    return QStringLiteral("CREATE TABLE %1 (\n  %2\n)").arg(nombre, cols.join(QStringLiteral(",\n  ")));
}

} // namespace

QStringList Esquema::sentencias()
{
    using namespace Diccionario;
    // The counts of TBL_BIOLOGICOS in physical order: the 229 capture counts,
    // then the transfer-only ones.
    const QStringList &fisicas = columnasFisicasBiologicos();
    // Keeps the middle of the list: as many names as columnasClave has are cut from the front and
    // as many as columnasBitacora has from the end, because tablaDatos writes its own columns
    // there. With 20 columns, 6 and 2 of them at the ends, this is mid(6, 12).
    const QStringList conteosBio = fisicas.mid(columnasClave().size(),
                                               fisicas.size() - columnasClave().size() -
                                                   columnasBitacora().size());
    return {
        tablaDatos(QStringLiteral("TBL_BIOLOGICOS"), conteosBio, {}),
        tablaDatos(QStringLiteral("TBL_INFLUENZA"), codigos(Conjunto::Influenza), {}),
        QStringLiteral("CREATE INDEX IX_BIO_JS ON TBL_BIOLOGICOS (JS)"),
        QStringLiteral("CREATE INDEX IX_BIO_CLUES ON TBL_BIOLOGICOS (CLUES)"),
        QStringLiteral("CREATE INDEX IX_INF_JS ON TBL_INFLUENZA (JS)"),
        QStringLiteral("CREATE INDEX IX_INF_CLUES ON TBL_INFLUENZA (CLUES)"),
        QStringLiteral("CREATE TABLE CATJUR (\n"
                       "  JURISDICCION VARCHAR(80),\n"
                       "  CATALOG_KEY VARCHAR(2),\n"
                       "  JUR_EFE_KEY VARCHAR(2)\n)"),
        QStringLiteral("CREATE TABLE CATMESES (\n"
                       "  IDMES VARCHAR(2),\n"
                       "  DESCRIPCIONMES VARCHAR(20)\n)"),
        QStringLiteral("CREATE TABLE CATCLUES (\n"
                       "  CLUES VARCHAR(11) NOT NULL,\n"
                       "  NOMBREDELAENTIDAD VARCHAR(60),\n"
                       "  CLAVEDELAJURISDICCION VARCHAR(2),\n"
                       "  NOMBREDELAJURISDICCION VARCHAR(80),\n"
                       "  CLAVEDELMUNICIPIO VARCHAR(3),\n"
                       "  NOMBREDELMUNICIPIO VARCHAR(120),\n"
                       "  NOMBREDELALOCALIDAD VARCHAR(150),\n"
                       "  NOMBREDELAINSTITUCION VARCHAR(150),\n"
                       "  NOMBRETIPOESTABLECIMIENTO VARCHAR(100),\n"
                       "  NOMBREDETIPOLOGIA VARCHAR(150),\n"
                       "  NIVELATENCION VARCHAR(50),\n"
                       "  NOMBREDELAUNIDAD VARCHAR(250),\n"
                       "  CLAVEDEESTATUSDEOPERACION INTEGER,\n"
                       "  CONSTRAINT PK_CATCLUES PRIMARY KEY (CLUES)\n)"),
        QStringLiteral("CREATE INDEX IX_CATCLUES_JURIS ON CATCLUES (CLAVEDELAJURISDICCION)"),
    };
}

// Starts and ends no transaction, so the caller decides whether rows loaded before a failure are
// kept.
int Esquema::cargaCatalogo(QSqlDatabase db, const QString &tabla, const QString &archivoCsv)
{
    QFile f(archivoCsv);
    if (!f.open(QIODevice::ReadOnly))
        throw ErrorBD(QStringLiteral("No se pudo leer el catálogo \"%1\".")
                          .arg(QDir::toNativeSeparators(archivoCsv)));
    QList<QStringList> filas = LectorCsv::lee(f.readAll());
    if (filas.isEmpty())
        throw ErrorBD(QStringLiteral("El catálogo \"%1\" está vacío.").arg(archivoCsv));
    // Taking the header out leaves only data rows in filas; a file with just a header loads
    // nothing and returns 0.
    const QStringList columnas = filas.takeFirst();
    QStringList marcas;
    for (int i = 0; i < columnas.size(); ++i)
        marcas << QStringLiteral("?");
    // Column names come from the file's header: accept plain identifiers only.
    for (const QString &c : columnas)
        for (const QChar ch : c)
            if (!(ch.isLetterOrNumber() && ch.unicode() < 128) && ch != QLatin1Char('_'))
                throw ErrorBD(QStringLiteral("Encabezado no válido en \"%1\": %2").arg(archivoCsv, c));

    QSqlQuery q(db);
    // Names can't be bound as parameters, so they go into the text: columns A and B give "(A, B)
    // VALUES (?, ?)". The statement is prepared once and run again for each row.
    if (!q.prepare(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                       .arg(tabla, columnas.join(QStringLiteral(", ")),
                            marcas.join(QStringLiteral(", ")))))
        throw ErrorBD(q.lastError(), tabla);
    int n = 0;
    for (const QStringList &fila : std::as_const(filas)) {
        if (fila.size() != columnas.size())
            throw ErrorBD(QStringLiteral("Línea %1 de \"%2\": se esperaban %3 campos y hay %4.")
                              .arg(n + 2)
                              .arg(archivoCsv)
                              .arg(columnas.size())
                              .arg(fila.size()));
        for (int i = 0; i < fila.size(); ++i)
            q.bindValue(i, fila.at(i));
        if (!q.exec())
            throw ErrorBD(q.lastError(), tabla);
        ++n;
    }
    return n;
}

Esquema::Resumen Esquema::construye(const QString &ruta, const QString &carpetaCatalogos)
{
    // This check and the file's creation stay outside the try, since its handler deletes ruta and
    // would otherwise remove a file that was there before the call. The -902 makes clasifica
    // return Conexion.
    if (QFileInfo::exists(ruta))
        throw ErrorBD(QStringLiteral("El archivo \"%1\" ya existe; no se sobrescribe.")
                          .arg(QDir::toNativeSeparators(ruta)),
                      -902);
    QDir().mkpath(QFileInfo(ruta).absolutePath());
    const auto cred = Configuracion::credenciales();
    Firebird::creaArchivo(ruta, cred.usuario, cred.contrasena);

    const QString nombre = QStringLiteral("construye-") + QUuid::createUuid().toString();
    Resumen r;
    try {
        QString error;
        {
            // The inner block destroys db and q before removeDatabase, which must not run while a
            // copy or a query of the connection is alive.
            QSqlDatabase db = TDMcx::abreArchivo(nombre, ruta, &error);
            if (!db.isOpen())
                throw ErrorBD(error);
            QSqlQuery q(db);
            // No transaction has been started yet, so each CREATE commits on its own and the
            // tables exist for the inserts.
            for (const QString &s : sentencias())
                if (!q.exec(s))
                    throw ErrorBD(q.lastError());
            // The catalogue rows go in together, or not at all.
            db.transaction();
            const QDir dir(carpetaCatalogos);
            r.jurisdicciones = cargaCatalogo(db, QStringLiteral("CATJUR"),
                                             dir.filePath(QStringLiteral("catjur.csv")));
            r.meses = cargaCatalogo(db, QStringLiteral("CATMESES"),
                                    dir.filePath(QStringLiteral("catmeses.csv")));
            r.unidades = cargaCatalogo(db, QStringLiteral("CATCLUES"),
                                       dir.filePath(QStringLiteral("catclues.csv")));
            if (!db.commit())
                throw ErrorBD(db.lastError());
            db.close();
        }
        QSqlDatabase::removeDatabase(nombre);
    } catch (...) {
        {
            // By now the try block's db and q are gone. The false asks for the connection without
            // opening it, and an unregistered name gives one that isn't open.
            QSqlDatabase db = QSqlDatabase::database(nombre, false);
            if (db.isOpen()) {
                db.rollback();
                db.close();
            }
        }
        QSqlDatabase::removeDatabase(nombre);
        // Comes after the close, as the embedded engine holds the file open while connected.
        QFile::remove(ruta);
        throw;
    }
    return r;
}
