#include "core/model/esquema.h"

#include "core/model/catalogocsv.h"
#include "core/model/historial.h"
#include "core/model/indices.h"
#include "core/firebird/conexion.h"
#include "core/platform/configuracion.h"
#include "core/platform/fallo.h"
#include "core/firebird/firebird.h"
#include "core/model/tabla.h"
#include "core/firebird/transaccion.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRandomGenerator>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>

#include <cerrno>
#include <cstring>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <unistd.h>
#endif

// Composes CREATE TABLE from the column list, so the physical order of the columns is that of
// tabla.columnas().
QString Esquema::creaTabla(const Tabla &tabla)
{
    static const QHash<QString, QString> tipos = {
        {QStringLiteral("ID_UNIDAD"), QStringLiteral("VARCHAR(20) NOT NULL")},
        {QStringLiteral("CLUES"), QStringLiteral("VARCHAR(11)")},
        {QStringLiteral("JS"), QStringLiteral("VARCHAR(2)")},
        {QStringLiteral("MPO"), QStringLiteral("VARCHAR(3)")},
        {QStringLiteral("MES"), QStringLiteral("VARCHAR(2)")},
        {QStringLiteral("ANNIO"), QStringLiteral("VARCHAR(4)")},
        {QStringLiteral("MODIFICADO"), QStringLiteral("CHAR(1)")},
        {QStringLiteral("FECMOD"), QStringLiteral("TIMESTAMP DEFAULT CURRENT_TIMESTAMP")},
    };
    QStringList cols;
    // A column missing from tipos is treated as a count and becomes VARCHAR(10) DEFAULT 0. A new
    // column of another kind therefore needs its own entry above, or it silently gets the count
    // type.
    for (const QString &c : tabla.columnas())
        cols << c + QLatin1Char(' ') + tipos.value(c, QStringLiteral("VARCHAR(10) DEFAULT 0"));
    // The constraint joins the same list as the columns, so it must come after them. For a table
    // named TBL_X it would be called PK_TBL_X.
    if (tabla.llavePrimaria())
        cols << QStringLiteral("CONSTRAINT PK_%1 PRIMARY KEY (%2)")
                    .arg(tabla.nombre(), Tabla::llave());
    return QStringLiteral("CREATE TABLE %1 (\n  %2\n)")
        .arg(tabla.nombre(), cols.join(QStringLiteral(",\n  ")));
}

QString Esquema::creaMetas()
{
    return QStringLiteral("CREATE TABLE TBL_METAS (\n"
                          "  CLUES VARCHAR(11) NOT NULL,\n"
                          "  ANNIO VARCHAR(4) NOT NULL,\n"
                          "  MENORES1 INTEGER,\n"
                          "  UNANIO INTEGER,\n"
                          "  FECMOD TIMESTAMP DEFAULT CURRENT_TIMESTAMP,\n"
                          "  CONSTRAINT PK_TBL_METAS PRIMARY KEY (CLUES, ANNIO)\n)");
}

QStringList Esquema::sentencias()
{
    QStringList r{
        creaTabla(Tabla::biologicos()),
        creaTabla(Tabla::influenza()),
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
        creaMetas(),
    };
    for (const Indice &i : indicesDelMes())
        r << i.sentencia;
    r += Historial::sentenciasEsquema();
    return r;
}

QStringList Esquema::roles()
{
    QFile f(QStringLiteral(":/esquema/roles.sql"));
    if (!f.open(QIODevice::ReadOnly))
        throw Fallo(QStringLiteral("Falta el archivo de los roles de la base."));
    // isql's format: "--" comment lines, ";" ends a statement except
    // between SET TERM ^ ; and SET TERM ; ^, where "^" does.
    QStringList r;
    QString terminador = QStringLiteral(";");
    QString actual;
    const QStringList lineas = QString::fromUtf8(f.readAll()).split(u'\n');
    for (const QString &linea : lineas) {
        const QString t = linea.trimmed();
        if (t.startsWith(QStringLiteral("--")) || (actual.isEmpty() && t.isEmpty()))
            continue;
        if (actual.isEmpty() && t.startsWith(QStringLiteral("SET TERM "), Qt::CaseInsensitive)) {
            terminador = t.mid(9, 1);
            continue;
        }
        actual += linea + u'\n';
        if (!t.endsWith(terminador))
            continue;
        QString s = actual.trimmed();
        s.chop(terminador.size());
        actual.clear();
        if (s.trimmed().compare(QStringLiteral("COMMIT"), Qt::CaseInsensitive) != 0)
            r << s.trimmed();
    }
    return r;
}

int Esquema::cargaCatalogo(QSqlDatabase db, const CatalogoCsv::Catalogo &catalogo)
{
    QStringList marcas;
    for (qsizetype i = 0; i < catalogo.columnas.size(); ++i)
        marcas << QStringLiteral("?");
    // The column names are the table's own, checked against the header.
    QSqlQuery q(db);
    if (!q.prepare(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                       .arg(catalogo.tabla, catalogo.columnas.join(QStringLiteral(", ")),
                            marcas.join(QStringLiteral(", ")))))
        throw Fallo(q.lastError(), catalogo.tabla);
    int n = 0;
    for (const QStringList &fila : catalogo.filas) {
        for (qsizetype i = 0; i < fila.size(); ++i)
            q.bindValue(int(i), fila.at(i));
        if (!q.exec())
            throw Fallo(q.lastError(), catalogo.tabla);
        ++n;
    }
    return n;
}

namespace
{

// ".VIRKO24.FDB.<random>.tmp" beside the target: the file is built under
// this name and only gets the target's name once it is complete.
QString prefijoTemporal(const QString &ruta)
{
    // For a target "datos/VIRKO24.FDB" this gives ".VIRKO24.FDB.". The clean-up searches with the
    // same prefix that construye uses to name its file, so a change here affects both.
    return QLatin1Char('.') + QFileInfo(ruta).fileName() + QLatin1Char('.');
}

// Files left by a build that was killed: nobody has them open (the engine
// holds a lock on a file it has attached), so they are removed.
void borraTemporalesViejos(const QString &ruta)
{
    const QDir dir = QFileInfo(ruta).absoluteDir();
    // Hidden is needed because the leading dot hides these files on Unix.
    const QStringList viejos =
        dir.entryList({prefijoTemporal(ruta) + QStringLiteral("*.tmp")},
                      QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks);
    for (const QString &nombre : viejos) {
        const QString viejo = dir.filePath(nombre);
#ifdef Q_OS_UNIX
        // O_NOFOLLOW refuses a name that has become a symbolic link since the listing. A file that
        // cannot be opened is left alone.
        const int fd = open(QFile::encodeName(viejo).constData(), O_RDONLY | O_NOFOLLOW);
        if (fd < 0)
            continue;
        // LOCK_NB makes the attempt return at once: a failure means another process holds the
        // lock, and the file stays. Closing the descriptor releases a lock obtained here.
        if (flock(fd, LOCK_EX | LOCK_NB) == 0)
            QFile::remove(viejo);
        close(fd);
#else
        QFile::remove(viejo); // fails while another build has it open
#endif
    }
}

// Gives the finished file its name, never over an existing file.
void renombraSinReemplazar(const QString &desde, const QString &hacia)
{
    const auto falla = [&](const QString &motivo) {
        throw Fallo(QStringLiteral("No se pudo dar su nombre a la base de datos \"%1\": %2")
                          .arg(QDir::toNativeSeparators(hacia), motivo),
                      -902);
    };
#ifdef Q_OS_LINUX
    const QByteArray a = QFile::encodeName(desde);
    const QByteArray b = QFile::encodeName(hacia);
    if (renameat2(AT_FDCWD, a.constData(), AT_FDCWD, b.constData(), RENAME_NOREPLACE) != 0) {
        if (errno != EINVAL && errno != ENOSYS)
            falla(errno == EEXIST ? QStringLiteral("ya existe y no se sobrescribe.")
                                  : QString::fromLocal8Bit(std::strerror(errno)));
        // A file system without the flag: a hard link also fails on an
        // existing name.
        if (link(a.constData(), b.constData()) != 0)
            falla(errno == EEXIST ? QStringLiteral("ya existe y no se sobrescribe.")
                                  : QString::fromLocal8Bit(std::strerror(errno)));
        unlink(a.constData());
    }
    // The new name survives a power cut once the folder is on disk.
    const int dir = open(QFile::encodeName(QFileInfo(hacia).absolutePath()).constData(),
                         O_RDONLY | O_DIRECTORY);
    if (dir >= 0) {
        fsync(dir);
        close(dir);
    }
#else
    // QFile::rename never replaces an existing file.
    if (!QFile::rename(desde, hacia))
        falla(QFileInfo::exists(hacia) ? QStringLiteral("ya existe y no se sobrescribe.")
                                       : QStringLiteral("no se pudo renombrar."));
#endif
}

} // namespace

Esquema::Resumen Esquema::construye(const QString &ruta, const QString &carpetaCatalogos)
{
    const auto yaExiste = [&] {
        return Fallo(QStringLiteral("El archivo \"%1\" ya existe; no se sobrescribe.")
                           .arg(QDir::toNativeSeparators(ruta)),
                       -902);
    };
    const QFileInfo destino(ruta);
    if (destino.exists() || destino.isSymLink())
        throw yaExiste();
    // An unsafe lock folder stops the build before anything is made.
    Firebird::prepara();
    // Every catalogue is read and checked before a file is made.
    const QDir dir(carpetaCatalogos);
    const CatalogoCsv::Catalogo jur =
        CatalogoCsv::lee(QStringLiteral("CATJUR"), dir.filePath(QStringLiteral("catjur.csv")));
    const CatalogoCsv::Catalogo meses =
        CatalogoCsv::lee(QStringLiteral("CATMESES"), dir.filePath(QStringLiteral("catmeses.csv")));
    const CatalogoCsv::Catalogo clues =
        CatalogoCsv::lee(QStringLiteral("CATCLUES"), dir.filePath(QStringLiteral("catclues.csv")));

    const auto cred = Configuracion::credenciales();
    if (!QDir().mkpath(destino.absolutePath()))
        throw Fallo(QStringLiteral("No se pudo crear la carpeta \"%1\".")
                          .arg(QDir::toNativeSeparators(destino.absolutePath())));
    borraTemporalesViejos(ruta);
    const QString temporal = destino.absoluteDir().filePath(
        prefijoTemporal(ruta) + QString::number(QRandomGenerator::global()->generate64(), 36) +
        QStringLiteral(".tmp"));
    const QString nombre = QStringLiteral("construye-") + QUuid::createUuid().toString();
    Resumen r;
    try {
        Firebird::creaArchivo(temporal, cred.usuario, cred.contrasena);
        QString error;
        {
            QSqlDatabase db = TDMcx::abreArchivo(nombre, temporal, &error);
            if (!db.isOpen())
                throw Fallo(error);
            QSqlQuery q(db);
            for (const QString &s : sentencias())
                if (!q.exec(s))
                    throw Fallo(q.lastError());
            {
                // The catalogue rows go in together, or not at all.
                Transaccion t(db);
                r.jurisdicciones = cargaCatalogo(db, jur);
                r.meses = cargaCatalogo(db, meses);
                r.unidades = cargaCatalogo(db, clues);
                t.confirma();
            }
            // Each statement of the roles sees the tables committed.
            for (const QString &s : roles()) {
                QSqlQuery rq(db);
                if (!rq.exec(s))
                    throw Fallo(rq.lastError());
            }
            db.close();
        }
        QSqlDatabase::removeDatabase(nombre);
        renombraSinReemplazar(temporal, ruta);
    } catch (...) {
        {
            QSqlDatabase db = QSqlDatabase::database(nombre, false);
            if (db.isOpen())
                db.close(); // the guard has rolled back what was loaded
        }
        QSqlDatabase::removeDatabase(nombre);
        QFile::remove(temporal);
        throw;
    }
    return r;
}
