/*
 * Keeps the annual targets of each unit in TBL_METAS: it reads back those of one year and imports
 * new ones from a CSV file. An import checks the whole file in memory, creates the table if it
 * isn't there, and then writes the rows in one transaction, so a bad line stops it before the
 * database is touched. Reading works without the table and gives an empty list. Both the search
 * for repeated lines and the count of replaced targets use the same text key, CLUES and year
 * joined by a bar.
 */
#include "core/reports/metas.h"

#include "core/firebird/sql.h"
#include "core/firebird/transaccion.h"
#include "core/model/esquema.h"
#include "core/platform/configuracion.h"
#include "core/platform/fallo.h"
#include "core/platform/reloj.h"
#include "core/reports/reportes.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>

namespace Metas
{

bool hayTabla(QSqlDatabase db)
{
    // Asks Firebird's own list of relations, where a name created without quotes is stored in
    // upper case; the name bound here has to be in that form.
    return Sql::cuentaFilas(db,
                            QStringLiteral("FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = :NOMBRE"),
                            {{QStringLiteral("NOMBRE"), QStringLiteral("TBL_METAS")}}) > 0;
}

QList<Meta> delAnio(QSqlDatabase db, const QString &anio)
{
    QList<Meta> r;
    // Selecting from a table that doesn't exist would be an error, so it is checked first. The
    // caller sees no difference between a missing table and a year without targets.
    if (!hayTabla(db))
        return r;
    QSqlQuery q(db);
    Reportes::CierraAlSalir cierra(q);
    Reportes::abre(q,
                   QStringLiteral("SELECT CLUES, ANNIO, MENORES1, UNANIO FROM TBL_METAS "
                                  "WHERE ANNIO = :ANNIO ORDER BY CLUES"),
                   {{QStringLiteral("ANNIO"), anio}});
    while (Sql::siguiente(q))
        r.append({q.value(0).toString().trimmed(), q.value(1).toString().trimmed(),
                  q.value(2).toLongLong(), q.value(3).toLongLong()});
    return r;
}

QString encabezado()
{
    // revisa accepts only this heading and reads the fields by position, so a change of order here
    // needs the same change in its indexes.
    return QStringLiteral("CLUES,ANIO,MENORES_DE_1,DE_1_ANIO");
}

namespace
{

// A target: digits only (blanks around them allowed), at most ten million.
std::optional<qint64> meta(const QByteArray &campo)
{
    const QByteArray t = campo.trimmed();
    // Ten million has eight figures, so a longer field is refused, which also rules out an
    // overflow in the conversion. Leading zeros count: "000000005" is refused.
    if (t.isEmpty() || t.size() > 8)
        return std::nullopt;
    // Signs, decimal points and thousands separators are refused as well: "+5" and "1.5" give
    // none.
    for (char c : t)
        if (c < '0' || c > '9')
            return std::nullopt;
    const qint64 v = t.toLongLong();
    // Eight figures can still be too many: 10000000 passes, 99999999 doesn't.
    return v <= 10'000'000 ? std::optional(v) : std::nullopt;
}

// The CLUES of the installation's catalogue (every status: a closed unit's
// target is kept, it simply has no doses).
QSet<QString> cluesDelCatalogo(QSqlDatabase db)
{
    // Only the units whose key starts with the configured prefix are read, so a target for a unit
    // outside it is refused as not in the catalogue.
    QSqlQuery q(db);
    Reportes::CierraAlSalir cierra(q);
    Reportes::abre(
        q, QStringLiteral("SELECT clues FROM CATCLUES WHERE CLUES LIKE :PATRON"),
        {{QStringLiteral("PATRON"), QString(Configuracion::prefijoClues() + QLatin1Char('%'))}});
    QSet<QString> r;
    while (Sql::siguiente(q))
        r.insert(q.value(0).toString().trimmed());
    return r;
}

} // namespace

// Stops at the first fault and writes nothing. What it returns is in file order, trimmed, and has
// no CLUES and year twice, which importa relies on for its counts.
QList<Meta> revisa(QSqlDatabase db, const LectorCsv::Archivo &archivo)
{
    // Only builds the error; each caller has to throw it.
    const auto falla = [](qsizetype linea, const QString &que) {
        return Fallo::formato(QStringLiteral("Línea %1: %2").arg(linea).arg(que));
    };
    if (archivo.pareceUtf16())
        throw Fallo::formato(QStringLiteral("El archivo de metas está en UTF-16; guárdelo como "
                                              "CSV en UTF-8."));
    const QList<LectorCsv::Registro> regs =
        LectorCsv::registros(archivo, QStringLiteral("El archivo de metas"));
    if (regs.isEmpty())
        throw Fallo::formato(QStringLiteral("El archivo de metas está vacío."));
    // Blanks around the titles and their case don't matter, but their order and number do.
    QStringList titulos;
    for (const QByteArray &c : regs.first().campos)
        titulos << QString::fromUtf8(c).trimmed().toUpper();
    if (titulos.join(u',') != encabezado())
        throw falla(regs.first().linea,
                    QStringLiteral("se esperaba el encabezado \"%1\".").arg(encabezado()));
    if (regs.size() == 1)
        throw Fallo::formato(QStringLiteral("El archivo de metas no tiene ninguna meta."));
    // Read once and kept as a set, so the lines below need no query each.
    const QSet<QString> catalogo = cluesDelCatalogo(db);
    QHash<QString, qsizetype> vistas; // CLUES|año -> line
    QList<Meta> r;
    for (qsizetype i = 1; i < regs.size(); ++i) {
        const LectorCsv::Registro &g = regs.at(i);
        if (g.campos.size() != 4)
            throw falla(g.linea, QStringLiteral("tiene %1 campos; se esperaban 4 (%2).")
                                     .arg(g.campos.size())
                                     .arg(encabezado()));
        const QString clues = QString::fromUtf8(g.campos.at(0)).trimmed();
        if (clues.isEmpty())
            throw falla(g.linea, QStringLiteral("falta la CLUES."));
        // Compared exactly as typed apart from outer blanks; unlike the headings, a CLUES isn't
        // upper-cased.
        if (!catalogo.contains(clues))
            throw falla(g.linea, QStringLiteral("la CLUES \"%1\" no está en el catálogo de la "
                                                "instalación.")
                                     .arg(recortaParaMensaje(clues, 20)));
        const QByteArray anio = g.campos.at(1).trimmed();
        bool esAnio = anio.size() == 4;
        for (char c : anio)
            esAnio = esAnio && c >= '0' && c <= '9';
        if (!esAnio)
            throw falla(g.linea, QStringLiteral("el año \"%1\" no es un año de cuatro cifras.")
                                     .arg(recortaParaMensaje(QString::fromUtf8(anio), 20)));
        // A target of 0 is valid, which is why the test below asks whether there is a value and
        // not whether it is zero.
        const auto menores = meta(g.campos.at(2));
        const auto unAnio = meta(g.campos.at(3));
        if (!menores || !unAnio)
            throw falla(
                g.linea,
                QStringLiteral("la meta \"%1\" no es un número entero de 0 a 10000000.")
                    .arg(recortaParaMensaje(
                        QString::fromUtf8((!menores ? g.campos.at(2) : g.campos.at(3)).trimmed()),
                        20)));
        // The same unit may appear once for each year: only the pair is refused. The stored line
        // number lets the message point to the first occurrence.
        const QString clave = clues + u'|' + QString::fromLatin1(anio);
        if (const auto ya = vistas.constFind(clave); ya != vistas.cend())
            throw falla(g.linea, QStringLiteral("la CLUES %1 y el año %2 ya están en la línea %3.")
                                     .arg(clues, QString::fromLatin1(anio))
                                     .arg(ya.value()));
        vistas.insert(clave, g.linea);
        r.append({clues, QString::fromLatin1(anio), *menores, *unAnio});
    }
    return r;
}

Resultado importa(QSqlDatabase db, const QString &ruta)
{
    const LectorCsv::Archivo archivo =
        LectorCsv::Archivo::lee(ruta, 64 << 20, QStringLiteral("el archivo de metas"),
                                QStringLiteral("un archivo de metas"));
    // Comes before any change, the creation of the table included, so a refused file leaves the
    // database as it was.
    const QList<Meta> metas = revisa(db, archivo);
    if (!hayTabla(db)) {
        // DDL commits on its own; the targets then go in together.
        QSqlQuery q(db);
        // A failed creation is accepted if the table is there by now, as when another connection
        // made it in between.
        if (!q.exec(Esquema::creaMetas()) && !hayTabla(db))
            throw Fallo(q.lastError(), QStringLiteral("TBL_METAS"));
    }
    QSet<QString> existentes;
    {
        // The inner block closes this reading before the transaction below begins. The keys serve
        // only to count; the statement itself decides between update and insert.
        QSqlQuery q(db);
        Reportes::CierraAlSalir cierra(q);
        Reportes::abre(q, QStringLiteral("SELECT CLUES, ANNIO FROM TBL_METAS"), {});
        while (Sql::siguiente(q))
            existentes.insert(q.value(0).toString().trimmed() + u'|' +
                              q.value(1).toString().trimmed());
    }
    Resultado r;
    Transaccion t(db);
    QSqlQuery q(db);
    // Prepared once and run for each target. MATCHING makes CLUES and year the key, so importing a
    // file again replaces its targets instead of duplicating them.
    if (!q.prepare(
            QStringLiteral("UPDATE OR INSERT INTO TBL_METAS (CLUES, ANNIO, MENORES1, "
                           "UNANIO, FECMOD) VALUES (?, ?, ?, ?, ?) MATCHING (CLUES, ANNIO)")))
        throw Fallo(q.lastError(), QStringLiteral("TBL_METAS"));
    // Taken once, so all the rows of an import carry the same time.
    const QDateTime ahora = Reloj::ahora();
    for (const Meta &m : metas) {
        q.bindValue(0, m.clues);
        q.bindValue(1, m.anio);
        q.bindValue(2, m.menoresDeUno);
        q.bindValue(3, m.deUnAnio);
        q.bindValue(4, ahora);
        if (!q.exec())
            throw Fallo(q.lastError(), QStringLiteral("TBL_METAS"));
        if (existentes.contains(m.clues + u'|' + m.anio))
            ++r.reemplazadas;
        else
            ++r.insertadas;
    }
    // Ends the statement's work before the commit. A failed row throws earlier, so confirma is
    // reached only when every target went in.
    q.finish();
    t.confirma();
    return r;
}

} // namespace Metas
