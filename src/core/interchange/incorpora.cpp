/*
 * Takes the rows of a transfer database into the installation's own vaccine and influenza tables,
 * replacing the unit-months already stored there. The check comes first: revisa() looks at the
 * declared columns, then at values too wide for their destination, then at the rows against the
 * destination's catalogue, and returns the columns to copy. Incorporacion keeps what the check
 * found (columns, jurisdiction, rows of other states) and passes it to incorporaTabla(), which
 * writes row by row. Both tables go into one batch, opened by the first incorpora() and closed by
 * termina(); without termina() nothing is kept. Engine errors met on the way can be put into words
 * a user understands by explicaFalla().
 */
#include "core/interchange/incorpora.h"

#include "core/model/historialconsultas.h"

#include "core/interchange/importacsv.h"
#include "core/firebird/conexion.h"
#include "core/platform/configuracion.h"
#include "core/model/diccionario.h"
#include "core/model/almacenunidades.h"
#include "core/model/filas.h"
#include "core/model/meses.h"
#include "core/firebird/firebird.h"
#include "core/firebird/paginasfb.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QMap>
#include <QRegularExpression>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QStorageInfo>
#include <QUuid>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace Incorpora
{

namespace
{

// The one column handled as a date: revisa() demands a timestamp for it and skips its width, and
// the copy marks it for valorCopiado().
const QString kFecmod = QStringLiteral("FECMOD");
// Starts with a blank because it is appended to a finished sentence.
const QString kNadaIncorporado = QStringLiteral(" No se incorporó ningún registro.");

// Field types of RDB$FIELDS.
enum TipoCampo {
    kSmallint = 7,
    kInteger = 8,
    kChar = 14,
    kBigint = 16,
    kTimestamp = 35,
    kVarchar = 37,
};

// The default value has largo 0, which revisa() reads as "no width to check". A column that the
// receiving table lacks gives that value too.
struct Columna {
    int tipo = 0;
    int largo = 0; // characters, for text
};

// The columns of a table as the database declares them, by name.
QHash<QString, Columna> columnasDe(QSqlDatabase db, const QString &tabla)
{
    QSqlQuery q(db);
    q.setForwardOnly(true);
    // System names come padded with blanks, so without TRIM the lookups by column name would miss.
    // The length is NULL for columns that are not text, hence the COALESCE to 0. A table that does
    // not exist gives no rows and so an empty hash, which revisa() takes as "table missing".
    Sql::ejecuta(q,
                 QStringLiteral("SELECT TRIM(RF.RDB$FIELD_NAME), F.RDB$FIELD_TYPE, "
                                "COALESCE(F.RDB$CHARACTER_LENGTH, 0) "
                                "FROM RDB$RELATION_FIELDS RF JOIN RDB$FIELDS F "
                                "ON F.RDB$FIELD_NAME = RF.RDB$FIELD_SOURCE "
                                "WHERE RF.RDB$RELATION_NAME = :TABLA"),
                 {{QStringLiteral("TABLA"), tabla}});
    QHash<QString, Columna> r;
    while (Sql::siguiente(q))
        r.insert(q.value(0).toString(), {q.value(1).toInt(), q.value(2).toInt()});
    return r;
}

// With 14 names the text has the first 12 and then " y 2 más"; with 12 or fewer it has them all
// and no tail.
QString listaCorta(const QStringList &nombres)
{
    constexpr int kMaximo = 12;
    if (nombres.size() <= kMaximo)
        return nombres.join(QStringLiteral(", "));
    return nombres.mid(0, kMaximo).join(QStringLiteral(", ")) +
           QStringLiteral(" y %1 más").arg(nombres.size() - kMaximo);
}

// A text of the file for a message, cut, with what can't be seen made visible.
QString visible(const QString &texto)
{
    return recortaParaMensaje(ImportaCsv::visible(texto.toUtf8()));
}

// The first row of the file whose value of the column does not fit in
// "ancho" characters (trailing blanks aside, as the engine itself ignores
// them), in file order.
void buscaValorLargo(QSqlDatabase archivo, const QString &tabla, const QString &columna, int ancho,
                     const QString &tablaDatos)
{
    // Returns quietly when every value fits and throws otherwise. The engine does the measuring,
    // so one row at most travels here. On a numeric column the length is that of the number
    // written as text, sign included: -12 counts as 3.
    QSqlQuery q(archivo);
    q.setForwardOnly(true);
    Sql::ejecuta(q, QStringLiteral("SELECT FIRST 1 %1, %2 FROM %3 "
                                   "WHERE CHAR_LENGTH(TRIM(TRAILING FROM %2)) > %4")
                        .arg(Tabla::llave(), columna, tabla)
                        .arg(ancho));
    if (!Sql::siguiente(q))
        return;
    // Both values are copied out before the query is closed, as they belong to its current row.
    const QString clave = q.value(0).toString();
    QString valor = q.value(1).toString();
    Sql::cierra(q);
    // The query measured the value without its trailing blanks, so they go here too; otherwise the
    // message would give a larger length than the one compared. "ABC  " in a column of 2 is
    // reported as 3 characters.
    while (valor.endsWith(QLatin1Char(' ')))
        valor.chop(1);
    const int largo = int(valor.size());
    // When the key itself is too long it is also the offending value, so this message quotes it
    // once instead of naming the unit and then the value.
    if (columna == Tabla::llave())
        throw Fallo::formato(
            QStringLiteral("La tabla %1 del archivo de envío tiene la clave %2 \"%3\", de %4 "
                           "caracteres; la columna %2 de %5 admite %6.")
                .arg(tabla, columna, visible(valor))
                .arg(largo)
                .arg(tablaDatos)
                .arg(ancho) +
            kNadaIncorporado);
    throw Fallo::formato(QStringLiteral("La tabla %1 del archivo de envío tiene en la columna "
                                          "%2 de la unidad \"%3\" el valor \"%4\", de %5 "
                                          "caracteres; la columna %2 de %6 admite %7.")
                               .arg(tabla, columna, visible(clave), visible(valor))
                               .arg(largo)
                               .arg(tablaDatos)
                               .arg(ancho) +
                           kNadaIncorporado);
}

// A value of the file for a message: quoted, with what can't be seen made
// visible; NULL as such.
QString muestra(const QVariant &v)
{
    if (v.isNull())
        return QStringLiteral("NULL");
    // Bytes are kept as they are instead of passing through QString, so that a byte that is not
    // UTF-8 can still be shown as "\xFF" rather than as a replacement character.
    const QByteArray bytes =
        v.metaType() == QMetaType::fromType<QByteArray>() ? v.toByteArray() : v.toString().toUtf8();
    return QLatin1Char('"') + recortaParaMensaje(ImportaCsv::visible(bytes)) + QLatin1Char('"');
}

// The bytes of a value as the CSV import's rules take them. A column of
// character set OCTETS comes as bytes; one of NONE holding bytes that are
// not UTF-8 comes with U+FFFD in their place, which no rule accepts.
QByteArray bytesDe(const QVariant &v)
{
    // NULL becomes an empty value: as a count it passes, since the rule accepts an empty one, and
    // as a CLUES it is refused for not having 11 characters.
    if (v.isNull())
        return {};
    if (v.metaType() == QMetaType::fromType<QByteArray>())
        return v.toByteArray();
    return v.toString().toUtf8();
}

// Every row of a transfer table, before anything is written: it must name
// its own unit-month (a row whose ID_UNIDAD is not CLUES-MES-ANNIO of its
// columns would replace another one, and one of a month or year no list
// offers could be neither seen, deleted nor sent), and each count must be
// one the SINBA file can carry, by the CSV import's rule.
void revisaFilas(QSqlDatabase archivo, QSqlDatabase destino, const Tabla &tmp,
                 const QStringList &copiadas, FueraDeTemporada *fuera, QString *jurisdiccion,
                 DeOtraEntidad *ajenas)
{
    // The checks run row by row and the first fault throws, so the order of the tests decides
    // which message the user gets. The results passed by pointer are optional. Rows of units of
    // another state are noted in "ajenas" and skip the remaining tests, because they will not be
    // written.
    const bool influenza = tmp == Tabla::influenzaTmp();
    // Months, years and units are judged by the receiving installation's catalogue, not by
    // anything the file brings.
    const ImportaCsv::Catalogo catalogo = ImportaCsv::catalogo(destino);
    // Only counts that the file has are selected, since naming an absent column would make the
    // query fail. Their order here fixes their position in the result.
    QStringList conteos;
    for (const QString &c : tmp.conteos())
        if (copiadas.contains(c))
            conteos << c;
    QSqlQuery q(archivo);
    q.setForwardOnly(true);
    // Six fixed columns take positions 0 to 5, so count i is read at position 6 + i below. Adding
    // a fixed column means changing that offset. The comma before the counts is left out when
    // there are none.
    Sql::ejecuta(q, QStringLiteral("SELECT ID_UNIDAD, CLUES, MES, ANNIO, JS, MPO%1%2 FROM %3")
                        .arg(conteos.isEmpty() ? QString() : QStringLiteral(", "),
                             conteos.join(QStringLiteral(", ")), tmp.nombre()));
    const QString tabla = tmp.nombre();
    const QString textoConteo =
        influenza ? QStringLiteral("un número de hasta 10 caracteres, con un punto entre dígitos "
                                   "si lleva decimales, o vacío")
                  : QStringLiteral("un número entero de hasta 10 dígitos, o vacío");
    QSet<QString> vistas;
    QHash<QString, int> filaDe; // ID_UNIDAD -> row where it came first
    QHash<QString, std::optional<ImportaCsv::Claves>> claves; // per CLUES, looked up once
    // The jurisdiction that the rows must share. It comes in from the file's name or from the
    // table checked before; if both gave nothing, the first row of this state sets it.
    QString propiaDelArchivo = jurisdiccion ? *jurisdiccion : QString();
    // Keyed by month number so that the names come out in calendar order, whatever the order of
    // the rows.
    QMap<int, QString> meses;
    int fila = 0;
    while (Sql::siguiente(q)) {
        ++fila;
        const QVariant id = q.value(0);
        const QString clues = q.value(1).toString();
        const QString mes = q.value(2).toString();
        const QString anio = q.value(3).toString();
        const QString deLaFila =
            QStringLiteral("La tabla %1 del archivo de envío tiene en la fila %2")
                .arg(tabla)
                .arg(fila);
        const QString unidad = QStringLiteral(" (ID_UNIDAD %1)").arg(muestra(id));
        // A NULL key also reads as empty text here. It is tested apart because the key can't
        // identify the row in the message, so the other columns do.
        if (id.toString().isEmpty())
            throw Fallo::formato(
                deLaFila +
                QStringLiteral(" (CLUES %1, MES %2, ANNIO %3) un ID_UNIDAD vacío: no nombra "
                               "ninguna unidad-mes.")
                    .arg(muestra(q.value(1)), muestra(q.value(2)), muestra(q.value(3))) +
                kNadaIncorporado);
        // The key is rebuilt from the row's own columns and compared as exact text. From here on
        // "propia" and the stored ID_UNIDAD are the same string, which lets the copy skip rows by
        // the keys collected here.
        const QString propia = Filas::idUnidad(clues, mes, anio);
        if (id.toString() != propia)
            throw Fallo::formato(deLaFila +
                                   QStringLiteral(" el ID_UNIDAD %1, que no es CLUES-MES-ANNIO "
                                                  "de sus columnas (%2).")
                                       .arg(muestra(id), muestra(propia)) +
                                   kNadaIncorporado);
        // Tested before the catalogue lookup, so busca() is only given a CLUES of the right form.
        if (!ImportaCsv::cluesValida(bytesDe(q.value(1))) ||
            clues.contains(QChar::ReplacementCharacter))
            throw Fallo::formato(deLaFila + unidad +
                                   QStringLiteral(" la CLUES %1; se esperaba una CLUES de 11 "
                                                  "letras y dígitos.")
                                       .arg(muestra(q.value(1))) +
                                   kNadaIncorporado);
        // Compared as text, not as a number: a month written otherwise than the catalogue's key is
        // refused even if its number is the same.
        if (!catalogo.meses.contains(mes.toUtf8()))
            throw Fallo::formato(deLaFila + unidad +
                                   QStringLiteral(" el mes %1; se esperaba una clave de mes del "
                                                  "catálogo.")
                                       .arg(muestra(q.value(2))) +
                                   kNadaIncorporado);
        // Also an exact comparison of text, with the years listed in the settings.
        if (!catalogo.anios.contains(anio))
            throw Fallo::formato(
                deLaFila + unidad +
                QStringLiteral(" el año %1, que no es de la instalación (INSTALACION/Anios: %2); "
                               "para incorporar datos de ese año, agregue primero el año a Anios "
                               "en virko.ini.")
                    .arg(muestra(q.value(3)), catalogo.anios.join(QStringLiteral(", "))) +
                kNadaIncorporado);
        // Two rows of one unit-month would replace one another when written, and the file doesn't
        // say which is right, so the file is refused. If rows 3 and 9 repeat a key, the message is
        // about row 9 and names row 3. Rows of another state are held to this as well, as the test
        // comes before they are set aside.
        if (const auto antes = filaDe.constFind(propia); antes != filaDe.cend())
            throw Fallo::formato(deLaFila + unidad +
                                   QStringLiteral(" una unidad-mes que ya viene en la fila %1; "
                                                  "cada unidad-mes debe venir una sola vez.")
                                       .arg(*antes) +
                                   kNadaIncorporado);
        filaDe.insert(propia, fila);
        auto delCatalogo = claves.constFind(clues);
        // A unit usually has a row per month, so the answer is kept by CLUES and the database is
        // asked once for it.
        if (delCatalogo == claves.cend())
            delCatalogo = claves.insert(clues, catalogo.busca(clues));
        // Must stay ahead of the dereference below: a CLUES outside the catalogue has no keys to
        // compare.
        if (!*delCatalogo)
            throw Fallo::formato(deLaFila + unidad +
                                   QStringLiteral(" la CLUES %1, que no está en el catálogo de "
                                                  "unidades de esta instalación.")
                                       .arg(muestra(q.value(1))) +
                                   kNadaIncorporado);
        const ImportaCsv::Claves &cat = **delCatalogo;
        const QString js = q.value(4).toString(), mpo = q.value(5).toString();
        if (cat.otraEntidad) {
            // Left out, whatever its keys say: not a unit of this state.
            if (ajenas) {
                if (!ajenas->clues.contains(clues))
                    ajenas->clues << clues;
                ++ajenas->filas;
                // Repeated keys were refused above, so the set grows by one with each row counted
                // in "filas". incorporaTabla() relies on this when it subtracts the size of the
                // set from the row count.
                ajenas->claves.insert(propia);
            }
            continue;
        }
        // The file's keys must agree with the catalogue's exactly; a NULL in the file counts as an
        // empty key.
        if (js != cat.js || mpo != cat.mpo)
            throw Fallo::formato(deLaFila + unidad +
                                   QStringLiteral(" JS %1 y MPO %2, y el catálogo da a la CLUES %3 "
                                                  "JS \"%4\" y MPO \"%5\".")
                                       .arg(muestra(q.value(4)), muestra(q.value(5)),
                                            muestra(q.value(1)), cat.js, cat.mpo) +
                                   kNadaIncorporado);
        // Rows of another state have already been left out, so they can't decide the jurisdiction
        // of the file.
        if (propiaDelArchivo.isEmpty())
            propiaDelArchivo = js;
        if (js != propiaDelArchivo)
            throw Fallo::formato(deLaFila + unidad +
                                   QStringLiteral(" una unidad de la jurisdicción %1, y el archivo "
                                                  "es de la jurisdicción \"%2\": un archivo de "
                                                  "envío lleva una sola jurisdicción.")
                                       .arg(muestra(q.value(4)), propiaDelArchivo) +
                                   kNadaIncorporado);
        for (int i = 0; i < conteos.size(); ++i) {
            const QVariant v = q.value(6 + i);
            // Checked as bytes, so that a value damaged in its encoding reaches the rule as it is
            // and is refused.
            const QByteArray bytes = bytesDe(v);
            if (!ImportaCsv::conteoValido(bytes, influenza))
                throw Fallo::formato(
                    QStringLiteral("La tabla %1 del archivo de envío tiene en la columna %2 de la "
                                   "unidad %3 el valor %4, que no es un conteo; se esperaba %5.")
                        .arg(tabla, conteos.at(i), muestra(id), muestra(v), textoConteo) +
                    kNadaIncorporado);
        }
        // A month outside the season is no fault: the row stays among those to write, and its key
        // and month name are only collected for the caller. Mes works on the number, while the
        // catalogue is asked for the name by the text key; if it has none, the key stands in.
        if (influenza && fuera && !Mes::deNumero(mes.toInt()).enTemporada() &&
            !vistas.contains(propia)) {
            vistas.insert(propia);
            fuera->claves << propia;
            meses.insert(mes.toInt(), catalogo.nombres.value(mes.toUtf8(), mes));
        }
    }
    // Names already in the caller's list are not added again.
    if (fuera)
        for (const QString &m : std::as_const(meses))
            if (!fuera->meses.contains(m))
                fuera->meses << m;
    // Handed back so that the next table of the same file is held to the same jurisdiction. A
    // check that throws leaves the caller's value untouched.
    if (jurisdiccion)
        *jurisdiccion = propiaDelArchivo;
}

} // namespace

// For an error the engine table below doesn't recognise, or one that isn't a database error, the
// original message is kept, so the result is not lost.
QString explicaFalla(const Fallo &e)
{
    const QString r = queDiceElMotor(e);
    return r.isEmpty() ? e.mensaje() : r;
}

namespace
{

} // namespace

// Gathers the known causes from two sources, the engine's numeric codes and the phrases in its
// text, and then picks one explanation. An empty result means that none was recognised;
// explicaFalla() depends on that.
QString queDiceElMotor(const Fallo &e)
{
    // The checks' own messages quote the file's values.
    if (e.clase() != Fallo::Clase::BaseDeDatos)
        return {};
    constexpr qint64 kNoEsBase = 335544323;     // isc_bad_db_format
    constexpr qint64 kOtraVersion = 335544379;  // isc_wrong_ods
    constexpr qint64 kDanada = 335544335;       // isc_db_corrupt
    constexpr qint64 kPagina = 335544405;       // isc_badpage
    constexpr qint64 kSuma = 335544649;         // isc_bad_checksum
    constexpr qint64 kCorto = 335544382;        // isc_random ("File size is less than expected")
    constexpr qint64 kLectura = 335544736;      // isc_io_read_err
    constexpr qint64 kConsistencia = 335544333; // isc_bug_check
    // The driver's errors carry the engine's text only: its known phrases
    // count as the numbers.
    QList<qint64> g = e.gds();
    // The phrases are added to the numbers and don't replace them, so an error that has both is
    // judged by all of them. Case is ignored in the search.
    const QString texto = e.mensaje();
    for (const auto &[frase, codigo] :
         {std::pair{"unsupported on-disk structure", kOtraVersion},
          std::pair{"consistency check", kConsistencia}, std::pair{"checksum", kSuma},
          std::pair{"wrong page type", kPagina}, std::pair{"is not a valid database", kNoEsBase},
          std::pair{"database file appears corrupt", kDanada}})
        if (texto.contains(QLatin1String(frase), Qt::CaseInsensitive))
            g << codigo;
    // One error may carry several codes, and the first test that matches gives the answer, so the
    // order is a ranking. A file reported both as of another version and as no valid database is
    // explained as being of another version.
    if (g.contains(kOtraVersion))
        return QStringLiteral("es una base de datos de otra versión de Firebird (su estructura en "
                              "disco no es la que usa esta instalación, Firebird 3); pida al "
                              "remitente que lo genere de nuevo con VIRKO.");
    if (g.contains(kSuma) || g.contains(kDanada) || g.contains(kPagina) ||
        g.contains(kConsistencia))
        return QStringLiteral("el archivo está dañado (sus páginas no pasan la revisión de "
                              "Firebird); pida al remitente que lo envíe de nuevo.");
    if (g.contains(kNoEsBase))
        return QStringLiteral("no es una base de datos de Firebird; pida al remitente el archivo "
                              "de envío que genera VIRKO.");
    // Comes last because isc_random is a general code that carries free text; a more precise code
    // beside it has already decided.
    if (g.contains(kCorto) || g.contains(kLectura))
        return QStringLiteral("el archivo está incompleto o cortado; pida al remitente que lo "
                              "envíe de nuevo.");
    return {};
}

namespace
{

// The callback is optional, and calling an empty std::function would throw.
void avisa(const Progreso &progreso, const Marcha &avance)
{
    if (progreso)
        progreso(avance);
}

// Copies one checked table into its data table through the open batch and reports the steps as it
// goes. It neither commits nor rolls back: that belongs to the owner of the batch. The columns and
// the keys to leave out must be those that revisa() gave for this same table.
ResultadoTabla incorporaTabla(QSqlDatabase destino, AlmacenUnidades::Lote &lote,
                              QSqlDatabase archivo, const Tabla &tmp,
                              const QStringList &columnas, const QSet<QString> &ajenas,
                              const Progreso &progreso)
{
    const Tabla &datos = Transferencia::tablaDatos(tmp);
    // Rows of another state are not written, so they don't count towards the progress: 120 rows
    // with 5 of them foreign give a total of 115.
    const int total =
        Sql::cuentaFilas(archivo, QStringLiteral("FROM ") + tmp.nombre()) - int(ajenas.size());
    // Counted before the first write, so it is the size of the table without the new rows.
    const int enDestino = Sql::cuentaFilas(destino, AlmacenUnidades::desdeTabla(datos));
    QSqlQuery lee(archivo);
    lee.setForwardOnly(true);
    Sql::ejecuta(lee, QStringLiteral("SELECT ") + Transferencia::listaLectura(columnas) +
                          QStringLiteral(" FROM ") + tmp.nombre());
    ResultadoTabla r;
    // One record serves for all the notices and is changed between them. It points to the column
    // list and to the local row buffer, so a callback that wants to keep a row must copy it.
    Marcha a;
    a.paso = Paso::IniciaTabla;
    a.tabla = &datos;
    a.total = total;
    a.destino = enDestino;
    a.columnas = &columnas;
    avisa(progreso, a);
    try {
        const AlmacenUnidades::Lote::Columnas escritura = lote.columnas(datos, columnas);
        const int n = int(columnas.size());
        // The position is -1 if the file has no such column, and then no column is treated as the
        // date.
        const int fecmod = int(columnas.indexOf(kFecmod));
        QVariantList valores(n);
        QStringList textos(n);
        a.valores = &valores;
        while (Sql::siguiente(lee)) {
            for (int i = 0; i < n; ++i) {
                valores[i] = Transferencia::valorCopiado(lee.value(i), i == fecmod);
                textos[i] = valores.at(i).toString();
            }
            // The key is read by position, so the list of columns has to begin with the key
            // column.
            a.clave = valores.at(0).toString();
            // Skipped before any notice, so the callback hears nothing of these rows.
            if (ajenas.contains(a.clave))
                continue;
            a.paso = Paso::Fila;
            avisa(progreso, a);
            // The row is replaced in place: the columns the file has take
            // its values and any other keeps the row's own.
            const bool existia = lote.incorpora(escritura, textos);
            // A replaced row is announced as Reemplazada and then goes through Inserta and
            // Incorporada like a new one. Replacements are therefore part of r.filas: 10 rows with
            // 4 replaced give filas 10 and reemplazadas 4.
            if (existia) {
                a.reemplazadas = ++r.reemplazadas;
                a.paso = Paso::Reemplazada;
                avisa(progreso, a);
            }
            a.paso = Paso::Inserta;
            avisa(progreso, a);
            a.hechas = ++r.filas;
            // Keeps the total from falling behind the rows done if more rows are read than were
            // counted at the start.
            a.total = qMax(total, r.filas);
            a.paso = Paso::Incorporada;
            avisa(progreso, a);
        }
    } catch (const Fallo &e) {
        // Adds the name of the receiving table to the error. A Fallo thrown by the progress
        // callback inside the loop is wrapped in the same way.
        throw Transferencia::ErrorCopia(e, datos.nombre());
    }
    Sql::cierra(lee);
    a.paso = Paso::TablaIncorporada;
    // The closing notice is about the whole table, so it carries no row.
    a.valores = nullptr;
    avisa(progreso, a);
    return r;
}

} // namespace

QString jurisdiccionDelNombre(const QString &ruta)
{
    // One or two characters between "DS" and the next hyphen: "Biologico-DS07-x" gives "07", while
    // "Biologico-DS123-x" doesn't match and gives an empty text, which leaves the choice to the
    // first row. Upper and lower case are equal in the match, but the captured text keeps its
    // spelling and is later compared exactly.
    static const QRegularExpression forma(QStringLiteral("^Biologico-DS([^-]{1,2})-"),
                                          QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = forma.match(QFileInfo(ruta).fileName());
    return m.hasMatch() ? m.captured(1) : QString();
}

// The number is of rows and the list is of units, so they may differ: three months of one unit
// read "3 unidades-mes" followed by a single CLUES. The verb follows the number. The list is the
// CSV import's, cut at 20 names and not at this file's 12.
QString avisoOtraEntidad(const DeOtraEntidad &ajenas)
{
    if (ajenas.filas == 0)
        return {};
    return QStringLiteral("El archivo trae %1 de unidades de otra entidad (así lo dice el "
                          "catálogo); no se %2: %3.")
        .arg(ajenas.filas == 1 ? QStringLiteral("1 unidad-mes")
                               : QStringLiteral("%1 unidades-mes").arg(ajenas.filas),
             ajenas.filas == 1 ? QStringLiteral("incorporó") : QStringLiteral("incorporaron"),
             ImportaCsv::listaCorta(ajenas.clues));
}

// Goes from the cheap checks to the costly one: the declared columns, then a search for long
// values only where the declarations allow them, then the reading of all the rows. The list
// returned is what incorporaTabla() must be given.
QStringList revisa(QSqlDatabase archivo, QSqlDatabase destino, const Tabla &tmp,
                   FueraDeTemporada *fuera, QString *jurisdiccion, DeOtraEntidad *ajenas)
{
    const QHash<QString, Columna> delArchivo = columnasDe(archivo, tmp.nombre());
    if (delArchivo.isEmpty())
        throw Fallo(QStringLiteral("El archivo de envío no tiene la tabla %1 (SQLCODE -204).")
                              .arg(tmp.nombre()) +
                          kNadaIncorporado,
                      -204);
    // The transfer layout proper; the capture counts after FECMOD are
    // copied when the file has them.
    const QStringList &requeridas =
        tmp == Tabla::biologicosTmp() ? Diccionario::columnasTransferencia() : tmp.columnas();
    // All the missing columns are gathered first, so that one message names them together.
    QStringList faltan;
    for (const QString &c : requeridas)
        if (!delArchivo.contains(c))
            faltan << c;
    if (!faltan.isEmpty())
        throw Fallo::formato(QStringLiteral("A la tabla %1 del archivo de envío le faltan "
                                              "columnas: %2.")
                                   .arg(tmp.nombre(), listaCorta(faltan)) +
                               kNadaIncorporado);

    const Tabla &datos = Transferencia::tablaDatos(tmp);
    const QHash<QString, Columna> receptoras = columnasDe(destino, datos.nombre());
    QStringList copiadas;
    // Walks the table's own column list and not the hash, which has no order, so the copied
    // columns keep the layout's order.
    for (const QString &c : tmp.columnas()) {
        if (!delArchivo.contains(c))
            continue;
        copiadas << c;
        const Columna de = delArchivo.value(c);
        if (c == kFecmod) {
            if (de.tipo != kTimestamp)
                throw Fallo::formato(QStringLiteral("La columna FECMOD de la tabla %1 del "
                                                      "archivo de envío no es de fecha y hora.")
                                           .arg(tmp.nombre()) +
                                       kNadaIncorporado);
            continue;
        }
        // Numeric columns are accepted because values are written as text. Their declared length
        // is 0 and says nothing about how many digits they hold, so they are searched whenever the
        // receiving column has a width.
        const Columna a = receptoras.value(c);
        const bool texto = de.tipo == kChar || de.tipo == kVarchar;
        const bool numero = de.tipo == kSmallint || de.tipo == kInteger || de.tipo == kBigint;
        if (!texto && !numero)
            throw Fallo::formato(QStringLiteral("La columna %1 de la tabla %2 del archivo de "
                                                  "envío no es de texto.")
                                       .arg(c, tmp.nombre()) +
                                   kNadaIncorporado);
        // A column declared no wider than the receiving one can't hold a
        // value that doesn't fit; only wider ones are read.
        if (a.largo > 0 && (numero || de.largo > a.largo))
            buscaValorLargo(archivo, tmp.nombre(), c, a.largo, datos.nombre());
    }
    // Left for last because its query names columns of the transfer layout, and a missing one
    // would show up as an engine error instead of the clear message above.
    revisaFilas(archivo, destino, tmp, copiadas, fuera, jurisdiccion, ajenas);
    return copiadas;
}

// The jurisdiction is taken from the member m_archivo because the parameter has been moved from by
// then. This needs m_archivo to be declared before m_jurisdiccion in the class, as members are
// initialised in order of declaration.
Incorporacion::Incorporacion(AlmacenUnidades &destino, QSqlDatabase archivo, bool simulacro,
                             Progreso progreso)
    : m_destino(destino.db()), m_archivo(std::move(archivo)), m_simulacro(simulacro),
      m_progreso(std::move(progreso)),
      m_jurisdiccion(jurisdiccionDelNombre(m_archivo.databaseName())), m_almacen(destino)
{
}

Incorporacion::~Incorporacion() = default; // the transaction rolls back

// Checking both tables before writing either means that a fault in the influenza table appears
// before any vaccine row is touched. The jurisdiction found in the first table carries over to the
// second.
void Incorporacion::revisa(bool biologicos, bool influenza)
{
    if (biologicos)
        revisaTabla(Tabla::biologicosTmp());
    if (influenza)
        revisaTabla(Tabla::influenzaTmp());
}

void Incorporacion::revisaTabla(const Tabla &tablaEnvio)
{
    const bool influenza = tablaEnvio == Tabla::influenzaTmp();
    // Started afresh, so that checking the table again doesn't add to the earlier findings.
    if (influenza)
        m_fuera = {};
    DeOtraEntidad ajenas;
    // The columns are stored only once the check has returned, and their presence is what tells
    // incorpora() that the table was checked.
    m_columnas.insert(tablaEnvio.nombre(),
                      Incorpora::revisa(m_archivo, m_destino, tablaEnvio,
                                        influenza ? &m_fuera : nullptr, &m_jurisdiccion, &ajenas));
    m_ajenasPorTabla.insert(tablaEnvio.nombre(), ajenas);
    // The sum is rebuilt from the findings per table and not added to, so a repeated check counts
    // nothing twice. Tables with 3 and 2 foreign rows give 5, and a CLUES in both is listed once.
    m_ajenas = {};
    for (const DeOtraEntidad &t : std::as_const(m_ajenasPorTabla)) {
        for (const QString &c : t.clues)
            if (!m_ajenas.clues.contains(c))
                m_ajenas.clues << c;
        m_ajenas.filas += t.filas;
    }
}

ResultadoTabla Incorporacion::incorpora(const Tabla &tablaEnvio)
{
    // A caller that skipped revisa() still gets the check, but then only for this table and just
    // before it is written.
    if (!m_columnas.contains(tablaEnvio.nombre()))
        revisaTabla(tablaEnvio);
    // Opened at the first table and reused for the second, so both stand or fall together. A run
    // that only checks opens no batch. The file's name goes with the batch as its origin.
    if (!m_lote)
        m_lote = std::make_unique<AlmacenUnidades::Lote>(
            m_almacen, Historial::Origen{Historial::kIncorporacion,
                                         QFileInfo(m_archivo.databaseName()).fileName()});
    return incorporaTabla(m_destino, *m_lote, m_archivo, tablaEnvio, m_columnas.value(tablaEnvio.nombre()),
                          m_ajenasPorTabla.value(tablaEnvio.nombre()).claves, m_progreso);
}

// Ends the batch, if one was opened, and drops it whatever happens; calling it again does nothing.
void Incorporacion::termina()
{
    if (!m_lote)
        return;
    try {
        if (m_simulacro) {
            // A simulation has carried out the same writes as a real run, so its counts of
            // replaced rows are real ones; undoing the batch here is what leaves the tables
            // unchanged.
            m_lote->deshace();
        } else {
            m_lote->confirma();
            // Looked up in the history after the commit. A number of 0 tells the caller that there
            // is no batch to show, and a simulation doesn't set it.
            m_numeroLote = m_lote->numero();
            // A batch that changed nothing left no row of its own.
            if (m_numeroLote > 0 && Historial::lote(m_destino, m_numeroLote).numero == 0)
                m_numeroLote = 0;
        }
    } catch (const Fallo &e) {
        // The batch is released before the error goes out, so nothing more can be written through
        // it. The table name is empty because a failed commit belongs to both tables.
        m_lote.reset();
        throw Transferencia::ErrorCopia(e, QString());
    }
    m_lote.reset();
}

// The whole run in its required order: check the chosen tables, write them, close the batch. An
// exception at any step before termina() destroys the Incorporacion with its batch unconfirmed. A
// table not chosen keeps the default result.
Resultado incorpora(AlmacenUnidades &destino, QSqlDatabase archivo, const Opciones &opciones,
                    const Progreso &progreso)
{
    Incorporacion incorporacion(destino, archivo, opciones.simulacro, progreso);
    incorporacion.revisa(opciones.biologicos, opciones.influenza);
    Resultado r;
    if (opciones.biologicos)
        r.biologicos = incorporacion.incorpora(Tabla::biologicosTmp());
    if (opciones.influenza)
        r.influenza = incorporacion.incorpora(Tabla::influenzaTmp());
    // Has to come before lote() is read, since the batch number is set when the batch is
    // confirmed.
    incorporacion.termina();
    r.fueraDeTemporada = incorporacion.fueraDeTemporada();
    r.deOtraEntidad = incorporacion.deOtraEntidad();
    r.lote = incorporacion.lote();
    return r;
}

} // namespace Incorpora
