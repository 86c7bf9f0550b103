/*
 * Compares a jurisdiction's unit catalogue with the rows stored for one month and renders the
 * result as text, CSV or .xls. calcula reads the catalogue, then both tables through lee, and
 * joins them by trimmed CLUES into unidades (open units) and cerradas (closed or uncatalogued
 * units that have a row). The functions after it take that result as const: columnas picks the
 * columns for a Tipo, texto and dato give the cells, and tablaTexto and guardaXls assemble the
 * output. The season flag affects influenza alone.
 */
#include "reports/avance.h"

#include "reports/reportes.h"
#include "store/configuracion.h"
#include "store/cursorfb.h"
#include "store/errorbd.h"
#include "store/sql.h"
#include "store/tabla.h"
#include "xls/libroxls.h"

#include <QHash>
#include <QSqlQuery>

#include <cmath>
#include <memory>

namespace Avance
{

// Positions 3 to 8 are out of season: 2 gives true, 3 and 8 give false, 9 gives true again.
bool enTemporada(int posicionEnLista)
{
    return posicionEnLista < 3 || posicionEnLista > 8;
}

// Counts over unidades alone, so the figure cannot exceed the total that resumenes takes from the
// same list; rows in cerradas are left out. Each comparison adds 0 or 1.
int Resultado::capturadasBiologicos() const
{
    int n = 0;
    for (const Renglon &r : unidades)
        n += r.biologicos == Estado::Capturado;
    return n;
}

// A row captured out of season still counts here; it is resumenes that then leaves the figure out.
int Resultado::capturadasInfluenza() const
{
    int n = 0;
    for (const Renglon &r : unidades)
        n += r.influenza == Estado::Capturado;
    return n;
}

namespace
{

// What one type's statement gives for one unit: the month's row and the
// months before it.
struct Lectura {
    // Stays false when the unit has rows in earlier months only; then previos is the only field
    // below that was filled.
    bool presente = false;
    QDateTime fecmod;
    // Sum over all rows of the month, not just the one kept in actual.
    double dosis = 0;
    Habitual::Conteos actual;
    // Index 0 is the month right before the target, index 1 the one before that.
    Habitual::Historia previos;
};

// The month and the months before it of every unit of the jurisdiction, in
// one statement; month and year compared as numbers, as the SINBA file
// selects its rows.
QString sentenciaMeses(const Tabla &tabla)
{
    // lee depends on this column order: CLUES, MES, ANNIO and FECMOD at 0 to 3, the counts from 4
    // on. Months are numbered year * 12 + month - 1, so March 2024 is 24290 and January follows
    // December without a gap. The bounds come from Habitual::indiceMes, so both must number months
    // alike.
    return QStringLiteral("SELECT CLUES, MES, ANNIO, FECMOD, ") +
           tabla.conteos().join(QStringLiteral(", ")) + QStringLiteral(" FROM ") + tabla.nombre() +
           QStringLiteral(" WHERE JS = ? AND ") + Sql::comoNumero(QStringLiteral("ANNIO")) +
           QStringLiteral(" * 12 + ") + Sql::comoNumero(QStringLiteral("MES")) +
           QStringLiteral(" - 1 BETWEEN ? AND ?");
}

// Blanks around the digits are dropped, so " 3" and "03" both give 3; text that is no number gives
// 0.
int entero(QByteArrayView b)
{
    return QLatin1StringView(b).trimmed().toInt();
}

// Read past the driver: a year of a jurisdiction is some 24,000 rows of
// 230 texts, and the counts are taken straight from the fetched bytes.
QHash<QString, Lectura> lee(QSqlDatabase db, const Tabla &tabla, const Opciones &o, int objetivo)
{
    QHash<QString, Lectura> r;
    // Bound by position: jurisdiction, first month, last month. BETWEEN includes both ends, so the
    // target month arrives along with the kMesesHistoria months before it.
    CursorFb q(db, sentenciaMeses(tabla),
               {o.claveJurisdiccion.toUtf8(),
                QByteArray::number(objetivo - Habitual::kMesesHistoria),
                QByteArray::number(objetivo)});
    const int n = int(tabla.conteos().size());
    while (q.siguiente()) {
        // Months back from the target: 0 is the month itself, at most kMesesHistoria. With March
        // 2024 (24290) as target, a row of December 2023 (24287) gives 3 and goes to previos[2].
        const int k = objetivo - Habitual::indiceMes(entero(q.bytes(2)), entero(q.bytes(1)));
        // Creates the entry on first sight, even for a unit with earlier months only. The key is
        // trimmed like the catalogue's, or lookups by CLUES would miss.
        Lectura &l = r[QString::fromUtf8(q.bytes(0)).trimmed()];
        Habitual::Conteos c(n);
        for (int v = 0; v < n; ++v)
            c[v] = Habitual::valor(q.bytes(v + 4));
        if (k > 0) {
            l.previos[k - 1] = std::move(c);
            continue;
        }
        // Two rows of one month (a month key written " 3" beside "03") are
        // both sent: both count, the last change shows.
        const QDateTime cuando = q.fechaHora(3);
        // The first row sets the date whatever it holds; a later row replaces it only when newer.
        if (!l.presente || cuando > l.fecmod)
            l.fecmod = cuando;
        // One NaN would turn the whole sum into NaN, so such counts are skipped. This has to run
        // before c is moved from below.
        for (float x : c)
            if (!std::isnan(x))
                l.dosis += x;
        // The first row read supplies the counts that anota compares with the history.
        if (!l.presente)
            l.actual = std::move(c);
        // Set last, because both tests above ask whether an earlier row of this month was already
        // seen.
        l.presente = true;
    }
    return r;
}

// A catalogue row with its texts trimmed; calcula keeps pointers to these, so the list must
// outlive them.
struct UnidadCat {
    QString clues, nombre, municipio;
    bool cerrada = false;
};

// Lists the jurisdiction's units whose CLUES begins with the configured prefix. The order by CLUES
// carries over to unidades, since calcula walks this list in sequence. The status is reduced to 1
// or 0 in the statement, so a null status reads as open.
QList<UnidadCat> catalogo(QSqlDatabase db, const QString &js)
{
    QSqlQuery q(db);
    // Declared after q, so it is destroyed before q on every way out, an exception included.
    Reportes::CierraAlSalir cierra(q);
    Reportes::abre(
        q,
        QStringLiteral("SELECT clues, nombredelaunidad, nombredelmunicipio, CASE WHEN "
                       "CLAVEDEESTATUSDEOPERACION = 3 THEN 1 ELSE 0 END FROM CATCLUES "
                       "WHERE clavedelajurisdiccion = :JS AND CLUES LIKE :PATRON "
                       "ORDER BY CLUES"),
        {{QStringLiteral("JS"), js},
         {QStringLiteral("PATRON"), QString(Configuracion::prefijoClues() + QLatin1Char('%'))}});
    QList<UnidadCat> r;
    while (Sql::siguiente(q))
        r.append({q.value(0).toString().trimmed(), q.value(1).toString().trimmed(),
                  q.value(2).toString().trimmed(), q.value(3).toInt() == 1});
    return r;
}

// Copies one table's reading into its half of the row. With no entry, or one holding only earlier
// months, the row keeps the state it came with. Doses are carried for biologicos only.
void anota(Renglon &r, const Lectura *l, bool biologicos)
{
    if (!l || !l->presente)
        return;
    const int marcas = int(Habitual::marcados(l->actual, l->previos).size());
    if (biologicos) {
        r.biologicos = Estado::Capturado;
        r.fecmodBiologicos = l->fecmod;
        r.dosis = l->dosis;
        r.marcadosBiologicos = marcas;
    } else {
        r.influenza = Estado::Capturado;
        r.fecmodInfluenza = l->fecmod;
        r.marcadosInfluenza = marcas;
    }
}

// The pointer aims into the hash and is good only while the hash lives unchanged; calcula holds
// both hashes as const locals for that span.
const Lectura *busca(const QHash<QString, Lectura> &h, const QString &clues)
{
    const auto it = h.constFind(clues);
    return it == h.cend() ? nullptr : &it.value();
}

} // namespace

Resultado calcula(QSqlDatabase db, const Opciones &o)
{
    // The target month as a single running number, so that going back through the history needs no
    // special case at the turn of a year.
    const int objetivo =
        Habitual::indiceMes(Reportes::numero(o.anio, QStringLiteral("El año")),
                            Reportes::numero(o.claveMes, QStringLiteral("La clave del mes")));
    const QList<UnidadCat> cat = catalogo(db, o.claveJurisdiccion);
    const QHash<QString, Lectura> bio = lee(db, Tabla::biologicos(), o, objetivo);
    const QHash<QString, Lectura> inf = lee(db, Tabla::influenza(), o, objetivo);

    Resultado r;
    r.temporada = o.temporada;
    // Holds pointers into cat, which is const and therefore never reallocates under them. Closed
    // units are included, so that they can be told from uncatalogued ones.
    QHash<QString, const UnidadCat *> porClues;
    for (const UnidadCat &u : cat)
        porClues.insert(u.clues, &u);
    // Builds one row for either list. A null u means the CLUES is not in the catalogue: name and
    // municipality stay empty and texto shows a note instead.
    const auto renglon = [&](const QString &clues, const UnidadCat *u) {
        Renglon x;
        x.clues = clues;
        if (u) {
            x.nombre = u->nombre;
            x.municipio = u->municipio;
            x.cerrada = u->cerrada;
        } else {
            x.enCatalogo = false;
        }
        anota(x, busca(bio, clues), true);
        anota(x, busca(inf, clues), false);
        // Out of season nothing is missing; a row that is there still shows.
        if (!o.temporada && x.influenza == Estado::Falta)
            x.influenza = Estado::NoAplica;
        return x;
    };
    // Open units get a row whether or not anything was captured; this list is the total behind the
    // percentages.
    for (const UnidadCat &u : cat)
        if (!u.cerrada)
            r.unidades << renglon(u.clues, &u);

    // Rows of the month that the list above does not account for.
    QStringList otras;
    // Takes units with a row in the target month that are closed or uncatalogued; history alone
    // does not qualify. The contains test matters because a unit can appear in both hashes: with
    // rows in bio and inf it must be listed once.
    for (const auto *h : {&bio, &inf})
        for (auto it = h->cbegin(); it != h->cend(); ++it) {
            const UnidadCat *u = porClues.value(it.key());
            if (it.value().presente && (!u || u->cerrada) && !otras.contains(it.key()))
                otras << it.key();
        }
    // QHash iterates in no fixed order, so without the sort the list could change from run to run.
    otras.sort();
    // value gives null for a CLUES outside the catalogue, the case renglon marks with enCatalogo =
    // false.
    for (const QString &c : otras)
        r.cerradas << renglon(c, porClues.value(c));
    return r;
}

// The sequence here is the column order of the text, CSV and .xls outputs, which all call this.
// Ambos leaves the switch for the last return, where a single Marcados column stands for both
// tables.
QList<Columna> columnas(Tipo tipo)
{
    switch (tipo) {
    case Tipo::Biologicos:
        return {Columna::Clues,      Columna::Unidad,           Columna::Municipio,
                Columna::Biologicos, Columna::FecmodBiologicos, Columna::Dosis,
                Columna::Marcados};
    case Tipo::Influenza:
        return {Columna::Clues,     Columna::Unidad,          Columna::Municipio,
                Columna::Influenza, Columna::FecmodInfluenza, Columna::Marcados};
    case Tipo::Ambos:
        break;
    }
    return {Columna::Clues,      Columna::Unidad,           Columna::Municipio,
            Columna::Biologicos, Columna::FecmodBiologicos, Columna::Dosis,
            Columna::Influenza,  Columna::FecmodInfluenza,  Columna::Marcados};
}

QString titulo(Columna c)
{
    switch (c) {
    case Columna::Clues:
        return QStringLiteral("CLUES");
    case Columna::Unidad:
        return QStringLiteral("Unidad");
    case Columna::Municipio:
        return QStringLiteral("Municipio");
    case Columna::Biologicos:
        return QStringLiteral("Biológicos");
    case Columna::FecmodBiologicos:
        return QStringLiteral("Modificado (biológicos)");
    case Columna::Dosis:
        return QStringLiteral("Dosis");
    case Columna::Influenza:
        return QStringLiteral("Influenza");
    case Columna::FecmodInfluenza:
        return QStringLiteral("Modificado (influenza)");
    case Columna::Marcados:
        return QStringLiteral("Fuera de lo habitual");
    }
    return {};
}

namespace
{

QString estado(Estado e)
{
    switch (e) {
    case Estado::Capturado:
        return QStringLiteral("Capturado");
    case Estado::Falta:
        return QStringLiteral("Falta");
    case Estado::NoAplica:
        return QStringLiteral("No aplica");
    }
    return {};
}

// An invalid date, as in a row with no capture, becomes an empty cell.
QString fecha(const QDateTime &f)
{
    return f.isValid() ? f.toString(QStringLiteral("yyyy-MM-dd HH:mm")) : QString();
}

// For Ambos the two counts are added: 2 in biologicos and 1 in influenza show as 3.
int marcados(const Renglon &r, Tipo tipo)
{
    switch (tipo) {
    case Tipo::Biologicos:
        return r.marcadosBiologicos;
    case Tipo::Influenza:
        return r.marcadosInfluenza;
    case Tipo::Ambos:
        break;
    }
    return r.marcadosBiologicos + r.marcadosInfluenza;
}

// Whole values print without decimals, others with two: 12 gives "12", 2.5 gives "2.50". The 1e15
// limit keeps the cast to qint64 within range; larger values take the two-decimal form.
QString numero(double x)
{
    return x == std::floor(x) && std::abs(x) < 1e15 ? QString::number(qint64(x))
                                                    : QString::number(x, 'f', 2);
}

} // namespace

QString texto(const Renglon &r, Columna c, Tipo tipo)
{
    switch (c) {
    case Columna::Clues:
        return r.clues;
    case Columna::Unidad:
        return r.enCatalogo ? r.nombre
                            : QStringLiteral("(no está en el catálogo de la jurisdicción)");
    case Columna::Municipio:
        return r.municipio;
    case Columna::Biologicos:
        return estado(r.biologicos);
    case Columna::FecmodBiologicos:
        return fecha(r.fecmodBiologicos);
    case Columna::Dosis:
        // Blank without a capture, so that a captured month adding up to 0 still reads "0" and can
        // be told apart.
        return r.biologicos == Estado::Capturado ? numero(r.dosis) : QString();
    case Columna::Influenza:
        return estado(r.influenza);
    case Columna::FecmodInfluenza:
        return fecha(r.fecmodInfluenza);
    case Columna::Marcados:
        return QString::number(marcados(r, tipo));
    }
    return {};
}

// Gives the typed value where the text would compare badly: as text "10" comes before "9". Columns
// without a typed value fall back to texto.
QVariant dato(const Renglon &r, Columna c, Tipo tipo)
{
    switch (c) {
    case Columna::Dosis:
        // A unit without a capture gets -1, which orders it below a captured 0.
        return r.biologicos == Estado::Capturado ? QVariant(r.dosis) : QVariant(-1.0);
    case Columna::Marcados:
        return marcados(r, tipo);
    case Columna::FecmodBiologicos:
        return r.fecmodBiologicos;
    case Columna::FecmodInfluenza:
        return r.fecmodInfluenza;
    default:
        return texto(r, c, tipo);
    }
}

// Only Falta counts as missing. NoAplica does not, so out of season Ambos depends on biologicos
// alone.
bool falta(const Renglon &r, Tipo tipo)
{
    const bool bio = r.biologicos == Estado::Falta;
    const bool inf = r.influenza == Estado::Falta;
    switch (tipo) {
    case Tipo::Biologicos:
        return bio;
    case Tipo::Influenza:
        return inf;
    case Tipo::Ambos:
        break;
    }
    return bio || inf;
}

QList<Renglon> filtra(const QList<Renglon> &renglones, Tipo tipo, bool soloFaltantes)
{
    if (!soloFaltantes)
        return renglones;
    QList<Renglon> r;
    for (const Renglon &x : renglones)
        if (falta(x, tipo))
            r << x;
    return r;
}

QString resumen(int capturadas, int total)
{
    // An empty list gives 0 instead of dividing by zero.
    const double p = total > 0 ? 100.0 * capturadas / total : 0;
    QString pt = QString::number(p, 'f', 1);
    // Drops a zero decimal: 8 of 8 gives "100.0" and then "100", while 3 of 8 stays "37.5".
    if (pt.endsWith(QStringLiteral(".0")))
        pt.chop(2);
    // The last percent sign is printed as it is, since arg replaces only a sign followed by
    // digits.
    return QStringLiteral("%1 de %2 unidades capturadas (%3 %)").arg(capturadas).arg(total).arg(pt);
}

// One line per table asked for, two for Ambos. The total is the open units, before any filter by
// missing ones, so the figures stay the same when soloFaltantes shortens the table.
QStringList resumenes(const Resultado &r, Tipo tipo)
{
    QStringList l;
    const int total = int(r.unidades.size());
    if (tipo != Tipo::Influenza)
        l << QStringLiteral("Biológicos: ") + resumen(r.capturadasBiologicos(), total);
    if (tipo != Tipo::Biologicos)
        l << QStringLiteral("Influenza: ") +
                 (r.temporada ? resumen(r.capturadasInfluenza(), total)
                              : QStringLiteral("no aplica, el mes está fuera de la temporada"));
    return l;
}

QString tituloCerradas()
{
    return QStringLiteral("Unidades cerradas con registros del mes (se enviarían a SINBA)");
}

namespace
{

// Quotes a field only when it holds a comma, a quote or a line break, and doubles the quotes
// inside: 5" becomes "5""". The text is copied first because replace works in place.
QString campoCsv(const QString &t)
{
    if (!t.contains(QLatin1Char(',')) && !t.contains(QLatin1Char('"')) &&
        !t.contains(QLatin1Char('\n')) && !t.contains(QLatin1Char('\r')))
        return t;
    return QLatin1Char('"') + QString(t).replace(QStringLiteral("\""), QStringLiteral("\"\"")) +
           QLatin1Char('"');
}

bool aLaDerecha(Columna c)
{
    return c == Columna::Dosis || c == Columna::Marcados;
}

// Turns all cells into text first, with the headings as row 0, so that the column widths take the
// headings into account. The CSV form needs no widths and returns before they are measured.
QString tabla(const QList<Renglon> &renglones, Tipo tipo, bool csv)
{
    const QList<Columna> cols = columnas(tipo);
    QList<QStringList> celdas;
    QStringList encabezado;
    for (Columna c : cols)
        encabezado << titulo(c);
    celdas << encabezado;
    for (const Renglon &r : renglones) {
        QStringList l;
        for (Columna c : cols)
            l << texto(r, c, tipo);
        celdas << l;
    }
    QString salida;
    if (csv) {
        for (const QStringList &l : celdas) {
            QStringList f;
            for (const QString &t : l)
                f << campoCsv(t);
            salida += f.join(QLatin1Char(',')) + QLatin1Char('\n');
        }
        return salida;
    }
    QList<qsizetype> anchos(cols.size(), 0);
    // The widest cell of each column, in QString characters, sets its width.
    for (const QStringList &l : celdas)
        for (qsizetype i = 0; i < l.size(); ++i)
            anchos[i] = std::max(anchos[i], l.at(i).size());
    for (const QStringList &l : celdas) {
        QStringList f;
        for (qsizetype i = 0; i < l.size(); ++i)
            f << (aLaDerecha(cols.at(i)) ? l.at(i).rightJustified(anchos[i])
                                         : l.at(i).leftJustified(anchos[i]));
        QString linea = f.join(QStringLiteral("  "));
        // Padding the last column leaves blanks at the end of a line; they are cut.
        while (linea.endsWith(QLatin1Char(' ')))
            linea.chop(1);
        salida += linea + QLatin1Char('\n');
    }
    return salida;
}

// Keeps the units with a row in a table that was asked for: a closed unit with influenza only is
// left out for Biologicos and kept for Ambos.
QList<Renglon> cerradasDe(const Resultado &r, Tipo tipo)
{
    QList<Renglon> l;
    for (const Renglon &x : r.cerradas)
        if ((tipo != Tipo::Influenza && x.biologicos == Estado::Capturado) ||
            (tipo != Tipo::Biologicos && x.influenza == Estado::Capturado))
            l << x;
    return l;
}

} // namespace

// The CSV form leaves the summaries out, so its first line is the heading row. soloFaltantes
// narrows only the first table; the closed units are listed regardless, with their own headings
// repeated.
QString tablaTexto(const Resultado &r, Tipo tipo, bool soloFaltantes, bool csv)
{
    QString s;
    if (!csv)
        s = resumenes(r, tipo).join(QLatin1Char('\n')) + QStringLiteral("\n\n");
    s += tabla(filtra(r.unidades, tipo, soloFaltantes), tipo, csv);
    const QList<Renglon> cerradas = cerradasDe(r, tipo);
    if (!cerradas.isEmpty()) {
        s += QLatin1Char('\n') +
             (csv ? campoCsv(tituloCerradas()) : tituloCerradas() + QLatin1Char(':')) +
             QLatin1Char('\n');
        s += tabla(cerradas, tipo, csv);
    }
    return s;
}

void guardaXls(const QString &ruta, const Resultado &r, Tipo tipo, bool soloFaltantes)
{
    const QList<Columna> cols = columnas(tipo);
    QStringList titulos;
    for (Columna c : cols)
        titulos << titulo(c);
    virko::LibroXls libro(QStringLiteral("Avance"), titulos);
    // Doses and marks go in as numbers so the sheet can calculate with them. Doses without a
    // capture fall through to texto, which gives an empty cell instead of a 0.
    const auto agrega = [&](const Renglon &x) {
        QList<QVariant> f;
        for (Columna c : cols) {
            if (c == Columna::Dosis && x.biologicos == Estado::Capturado)
                f << QVariant(x.dosis);
            else if (c == Columna::Marcados)
                f << QVariant(marcados(x, tipo));
            else
                f << QVariant(texto(x, c, tipo));
        }
        libro.agregaFila(f);
    };
    for (const Renglon &x : filtra(r.unidades, tipo, soloFaltantes))
        agrega(x);
    const QList<Renglon> cerradas = cerradasDe(r, tipo);
    if (!cerradas.isEmpty()) {
        // Below the list, after a blank line, under their own heading.
        libro.agregaFila({});
        libro.agregaFila({tituloCerradas()});
        for (const Renglon &x : cerradas)
            agrega(x);
    }
    // The summaries close the sheet, after a blank line.
    libro.agregaFila({});
    for (const QString &l : resumenes(r, tipo))
        libro.agregaFila({l});
    // guarda reports failure through its return value; it is turned into an exception here, as the
    // function returns nothing.
    if (!libro.guarda(ruta))
        throw ErrorBD::archivo(libro.error());
}

} // namespace Avance
