/*
 * Works out which units of a jurisdiction have rows for a month, for routine vaccines and for
 * influenza, and presents the outcome as text, CSV or a spreadsheet. The calculation reads the
 * catalogue, then each unit's recent history from both tables, and joins them by trimmed CLUES.
 * Open units form the main list; closed or unknown units with rows of the month form a second one.
 * Everything after that works on the finished result without the database, and one list of columns
 * per type sets the order of headings and cells alike.
 */
#include "core/reports/avance.h"

#include "core/model/almacenunidades.h"
#include "core/model/catalogos.h"

#include "core/reports/reportes.h"
#include "core/firebird/conexion.h"
#include "core/platform/configuracion.h"
#include "core/firebird/cursorfb.h"
#include "core/platform/fallo.h"
#include "core/model/filas.h"
#include "core/model/meses.h"
#include "core/firebird/sql.h"
#include "core/model/tabla.h"
#include "core/xls/libro.h"

#include <QHash>
#include <QMap>
#include <QSqlQuery>

#include <array>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <memory>
#include <optional>
#include <thread>

namespace AvanceCaptura
{

// With no units the answer is 0, where the division would give NaN.
double porcentaje(int capturadas, int total)
{
    return total > 0 ? 100.0 * capturadas / total : 0.0;
}

// Each comparison adds 0 or 1. Closed units are not in `unidades`, so they count neither here nor
// in the total.
int Resultado::capturadasBiologicos() const
{
    int n = 0;
    for (const Renglon &r : unidades)
        n += r.biologicos == Estado::Capturado;
    return n;
}

int Resultado::capturadasInfluenza() const
{
    int n = 0;
    for (const Renglon &r : unidades)
        n += r.influenza == Estado::Capturado;
    return n;
}

namespace
{

// What one type's rows give for one unit: the month's counts, what the
// months before it say, and the counts flagged.
struct Lectura {
    bool presente = false;
    std::uint16_t previas = 0; // bit k - 1: a row k months before
    QDateTime fecmod;
    double dosis = 0;
    int marcados = 0;
    Habitual::Conteos actual;
    Habitual::Resumen previos;

    // A row of the month (or what another reading found of it). Two rows of
    // one month (a month key written " 3" beside "03") are both sent: both
    // count, the last change shows.
    void agregaMes(const QDateTime &cuando, double dosisFila, Habitual::Conteos &&c)
    {
        // The first row sets the date even when that date is invalid; later rows replace it only
        // with a newer one.
        if (!presente || cuando > fecmod)
            fecmod = cuando;
        dosis += dosisFila;
        // Doses of several rows add up, but the counts judged for flags are those of the first row
        // read.
        if (!presente)
            actual = std::move(c);
        // Set last, because both tests above ask whether this is the first row.
        presente = true;
    }
    // Joins two readings of one unit. The flags are worked out again instead of added up, since
    // the joined history may judge the same counts differently. `otra` is left moved from.
    void junta(Lectura &&otra)
    {
        if (otra.presente)
            agregaMes(otra.fecmod, otra.dosis, std::move(otra.actual));
        previos.junta(otra.previos);
        previas |= otra.previas;
        marca();
    }
    // Needs the whole history in `previos`, so it runs after the last row. Without a row of the
    // month the number of flags stays as it was, 0 from the start.
    void marca()
    {
        if (presente)
            marcados = int(Habitual::marcados(actual, previos).size());
    }
};

using Lecturas = QHash<QString, Lectura>;

// Which units a reading takes: all, or those whose CLUES sorts before a
// given one, or the rest.
using Parte = AlmacenUnidades::Mitad;

// Blanks around the digits are dropped; text that is no number gives 0.
int entero(QByteArrayView b)
{
    return QLatin1StringView(b).trimmed().toInt();
}

// Read past the driver: a year of a jurisdiction is some 24,000 rows of
// 230 texts, and the counts are taken straight from the fetched bytes. The
// flags of each unit are worked out here, where its months are.
Lecturas lee(QSqlDatabase db, const Tabla &tabla, const QString &js, int objetivo, Parte parte,
             const QString &pivote)
{
    Lecturas r;
    const int n = int(tabla.conteos().size());
    // One buffer serves all the rows. agregaMes() is handed a copy, because it may move its
    // argument away while the next row is written here.
    Habitual::Conteos cuenta(n);
    const AlmacenUnidades::Consulta c =
        AlmacenUnidades::historiaDeJurisdiccion(tabla, js, objetivo, parte, pivote);
    CursorFb q(db, c.sql, c.valores);
    while (q.siguiente()) {
        // How many months the row lies before the target: 0 for the month itself, 2 for a row of
        // January when the target is March of that year.
        const int k = objetivo - Habitual::indiceMes(entero(q.bytes(2)), entero(q.bytes(1)));
        // Rows after the target month or older than the history window take no part.
        if (k < 0 || k > Habitual::kMesesHistoria)
            continue;
        // Creates the entry on first sight, so a unit that has only earlier months is in the
        // result too, with `presente` false. Users of the map must test that flag, not mere
        // membership.
        Lectura &l = r[QString::fromUtf8(q.bytes(0)).trimmed()];
        double dosis = 0;
        for (int v = 0; v < n; ++v) {
            cuenta[v] = Habitual::valor(q.bytes(v + 4));
            // A count without a number comes as NaN; adding a single one would turn the whole sum
            // into NaN.
            if (!std::isnan(cuenta[v]))
                dosis += cuenta[v];
        }
        if (k > 0) {
            l.previos.agrega(k, cuenta);
            // One month before sets bit 0, two months before bit 1; calcula() reads them back with
            // the same k - 1.
            l.previas |= std::uint16_t(1u << (k - 1));
        }
        else
            l.agregaMes(q.fechaHora(3), dosis, Habitual::Conteos(cuenta));
    }
    // Only now, since nothing here relies on a unit's earlier months being read before the target
    // month.
    for (Lectura &l : r)
        l.marca();
    return r;
}

// Both types' readings of a part of the units: routine vaccines, influenza.
using Tipos = std::array<Lecturas, 2>;

// The order matters: calcula() takes index 0 as routine vaccines and 1 as influenza.
Tipos leeParte(QSqlDatabase db, const QString &js, int objetivo, Parte parte, const QString &pivote)
{
    return {lee(db, Tabla::biologicos(), js, objetivo, parte, pivote),
            lee(db, Tabla::influenza(), js, objetivo, parte, pivote)};
}

// The units split at a CLUES of the middle of the catalogue: the second half
// is read on a second attachment in a thread of its own while this one reads
// the first. Reading the history is most of the work and the engine serves
// both at once. When the second attachment can't be opened or its read
// fails, this one reads that half too; the result is the same either way.
Tipos leeTodo(QSqlDatabase db, const QString &js, int objetivo, const QString &pivote)
{
    // An empty catalogue gives no CLUES to split at. The rows are still read, since units outside
    // the catalogue may have some.
    if (pivote.isEmpty())
        return leeParte(db, js, objetivo, Parte::Todas, pivote);
    // Qt keeps connections by name in one registry for the whole process; the counter keeps two
    // calls from using the same name, even at the same time.
    static std::atomic<int> serie{0};
    const QString nombre = db.connectionName() + QStringLiteral("-avance-%1").arg(++serie);
    // Written by the thread and read here only after join(), so it needs no lock. Empty means that
    // half was not read. It must be declared before the thread: if the read below throws, the
    // jthread is joined on the way out while this still exists.
    std::optional<Tipos> desde;
    std::jthread hilo([&] {
        try {
            // Opened inside the thread because a Qt connection may only be used in the thread that
            // created it.
            QSqlDatabase d = TDMcx::abreCopia(db.connectionName(), nombre);
            if (d.isOpen())
                desde = leeParte(d, js, objetivo, Parte::Desde, pivote);
            d.close();
        } catch (...) {
            // An exception that left the thread's function would end the program. The failure
            // isn't lost: the empty result makes the calling thread read this half itself, and a
            // lasting error surfaces there.
            desde.reset();
        }
        // Stands outside the try block so that `d` is gone by then; Qt wants no copy of a
        // connection left when its name is removed.
        QSqlDatabase::removeDatabase(nombre);
    });
    Tipos r = leeParte(db, js, objetivo, Parte::Antes, pivote);
    hilo.join();
    // Runs on the caller's own connection, after the first half is finished, so the two reads
    // never share it at once.
    if (!desde)
        desde = leeParte(db, js, objetivo, Parte::Desde, pivote);
    for (std::size_t t = 0; t < r.size(); ++t)
        for (auto it = (*desde)[t].begin(); it != (*desde)[t].end(); ++it) {
            // The halves normally have no unit in common, so most entries just move over.
            const auto ya = r[t].find(it.key());
            if (ya == r[t].end())
                r[t].insert(it.key(), std::move(it.value()));
            else // a CLUES stored with a leading blank sorts apart from the same CLUES
                ya->junta(std::move(it.value()));
        }
    return r;
}

struct UnidadCat {
    QString clues, nombre, municipio;
    bool cerrada = false;
};

QList<UnidadCat> catalogo(QSqlDatabase db, const QString &js)
{
    QSqlQuery q(db);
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
    // The texts are trimmed so that CLUES equal the trimmed keys of lee(). The query's order by
    // CLUES matters twice: calcula() takes the middle entry as the split point, and the main list
    // keeps this order.
    while (Sql::siguiente(q))
        r.append({q.value(0).toString().trimmed(), q.value(1).toString().trimmed(),
                  q.value(2).toString().trimmed(), q.value(3).toInt() == 1});
    return r;
}

void anota(Renglon &r, const Lectura *l, bool biologicos)
{
    // A unit without rows, or with earlier months only, leaves the line as it was. calcula() calls
    // this once for each type, and each call touches only its own fields; doses exist for routine
    // vaccines alone.
    if (!l || !l->presente)
        return;
    const int marcas = l->marcados;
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

const Lectura *busca(const Lecturas &h, const QString &clues)
{
    // constFind() adds nothing to the map. The pointer returned holds only while the map is
    // unchanged.
    const auto it = h.constFind(clues);
    return it == h.cend() ? nullptr : &it.value();
}

} // namespace

Resultado calcula(QSqlDatabase db, const Opciones &o)
{
    const int anio = Reportes::numero(o.anio, QStringLiteral("El año"));
    const int mes = Reportes::numero(o.claveMes, QStringLiteral("La clave del mes"));
    // A year that the four-character column can't hold, or a month outside
    // the twelve, has no rows: every unit is missing.
    const bool posible = anio >= 0 && anio <= 9999 && mes >= 1 && mes <= 12;
    // The 0 is a mere filler: nothing is read when the month is impossible.
    const int objetivo = posible ? Habitual::indiceMes(anio, mes) : 0;
    const QList<UnidadCat> cat = catalogo(db, o.claveJurisdiccion);
    // With five units this is the third, index 2; it belongs to the second half, as the first
    // takes only what sorts before it.
    const QString pivote = cat.isEmpty() ? QString() : cat.at(cat.size() / 2).clues;
    const Tipos leido = posible ? leeTodo(db, o.claveJurisdiccion, objetivo, pivote) : Tipos{};
    const Lecturas &bio = leido[0], &inf = leido[1];

    Resultado r;
    r.temporada = o.temporada;
    // Holds pointers into `cat`, which must therefore stay unchanged until the end of the
    // function.
    QHash<QString, const UnidadCat *> porClues;
    for (const UnidadCat &u : cat)
        porClues.insert(u.clues, &u);
    // Builds a line for both lists. A null `u` stands for a CLUES that the catalogue doesn't have;
    // such a line gets no name or municipality.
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
    // Closed units are expected to send nothing, so they are neither listed nor counted as
    // missing; if they do have rows, they appear in `cerradas` below.
    for (const UnidadCat &u : cat)
        if (!u.cerrada)
            r.unidades << renglon(u.clues, &u);

    // The year up to the month: k months before is a bit of each reading.
    if (posible)
        for (int m = 1; m <= mes; ++m) {
            // For March (mes = 3), January gives k = 2 and is looked up in bit 1, while March
            // itself gives k = 0 and is looked up in `presente`.
            const int k = mes - m;
            // The case k = 0 must be split off first: it has no bit, and a shift by -1 is
            // undefined.
            const auto tiene = [k](const Lectura *l) {
                return l && (k == 0 ? l->presente : (l->previas >> (k - 1)) & 1u);
            };
            MesDelAnio x;
            x.mes = m;
            // Asked for each month, since the year crosses in and out of the season; o.temporada
            // speaks only of the chosen month.
            x.temporada = Mes::deNumero(m).enTemporada();
            for (const UnidadCat &u : cat) {
                // Skipped as in the main list, so that these counts compare with the same total.
                if (u.cerrada)
                    continue;
                x.biologicos += tiene(busca(bio, u.clues));
                x.influenza += tiene(busca(inf, u.clues));
            }
            r.anio << x;
        }

    // Rows of the month that the list above does not account for.
    QStringList otras;
    for (const auto *h : {&bio, &inf})
        for (auto it = h->cbegin(); it != h->cend(); ++it) {
            const UnidadCat *u = porClues.value(it.key());
            // A unit with rows of both types is in both maps but must be listed once. The test of
            // `presente` leaves out those known only from earlier months.
            if (it.value().presente && (!u || u->cerrada) && !otras.contains(it.key()))
                otras << it.key();
        }
    // The order of a QHash is arbitrary; sorting gives the same list at every run.
    otras.sort();
    for (const QString &c : otras)
        r.cerradas << renglon(c, porClues.value(c));
    return r;
}

// The order given here is that of the printed columns: headings and cells are both made by walking
// this list, so a column added here appears in text, CSV and sheet together.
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

QString fecha(const QDateTime &f)
{
    // A unit without a row has no date, and its cell stays empty.
    return f.isValid() ? f.toString(QStringLiteral("yyyy-MM-dd HH:mm")) : QString();
}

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
    // For both types together the flags of the two are added.
    return r.marcadosBiologicos + r.marcadosInfluenza;
}

QString numero(double x)
{
    // Whole numbers show no decimals and others show two: 12 gives "12", 12.5 gives "12.50". The
    // limit keeps the conversion to qint64 within its range.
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
        // An empty cell means no row; a row whose counts add up to nothing shows "0".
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

// Gives numbers and dates as such where texto() gives strings, so that they compare by value: as
// text, "10" would come before "9".
QVariant dato(const Renglon &r, Columna c, Tipo tipo)
{
    switch (c) {
    case Columna::Dosis:
        // A unit without a row gets -1, which sets it apart from a row with 0 doses and places it
        // below that in numeric order.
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
    // With both types, one missing is enough. "No aplica" is not missing, so out of season only
    // routine vaccines decide.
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
    const double p = total > 0 ? 100.0 * capturadas / total : 0;
    QString pt = QString::number(p, 'f', 1);
    // One decimal, dropped when it is zero: 7 of 9 gives "77.8", 9 of 9 gives "100.0" and so
    // "100".
    if (pt.endsWith(QStringLiteral(".0")))
        pt.chop(2);
    return QStringLiteral("%1 de %2 unidades capturadas (%3 %)").arg(capturadas).arg(total).arg(pt);
}

QStringList resumenes(const Resultado &r, Tipo tipo)
{
    QStringList l;
    // The total is that of the open units, whatever filter the list shown may have.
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


bool aLaDerecha(Columna c)
{
    return c == Columna::Dosis || c == Columna::Marcados;
}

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
    // The lambda refers to `cols`, which lives until the call returns; it turns a column's
    // position into its alignment, numbers to the right.
    return Reportes::tablaDeTexto(celdas, csv,
                                  [&cols](qsizetype i) { return aLaDerecha(cols.at(i)); });
}

QList<Renglon> cerradasDe(const Resultado &r, Tipo tipo)
{
    QList<Renglon> l;
    // r.cerradas mixes both types, so a report of one type keeps only the units with a row of that
    // type.
    for (const Renglon &x : r.cerradas)
        if ((tipo != Tipo::Influenza && x.biologicos == Estado::Capturado) ||
            (tipo != Tipo::Biologicos && x.influenza == Estado::Capturado))
            l << x;
    return l;
}

} // namespace

QString tablaTexto(const Resultado &r, Tipo tipo, bool soloFaltantes, bool csv)
{
    QString s;
    // CSV leaves the summaries out so that its first line is the headings.
    if (!csv)
        s = resumenes(r, tipo).join(QLatin1Char('\n')) + QStringLiteral("\n\n");
    s += tabla(filtra(r.unidades, tipo, soloFaltantes), tipo, csv);
    // Not subject to `soloFaltantes`: these units have rows to look at, not rows that are missing.
    // Their table repeats the headings, in CSV too.
    const QList<Renglon> cerradas = cerradasDe(r, tipo);
    if (!cerradas.isEmpty()) {
        s += QLatin1Char('\n') +
             (csv ? Reportes::campoCsv(tituloCerradas()) : tituloCerradas() + QLatin1Char(':')) +
             QLatin1Char('\n');
        s += tabla(cerradas, tipo, csv);
    }
    return s;
}

QString encabezadoXls(const QString &jurisdiccion, const QString &mes, const QString &anio,
                      const QDateTime &hecho)
{
    return QStringLiteral("Avance de Captura - Jurisdicción: %1 - Mes: %2 - Año: %3 - "
                          "Elaborado el %4")
        .arg(jurisdiccion, mes, anio, hecho.toString(QStringLiteral("dd/MM/yyyy HH:mm")));
}

// `lista` is written as given, filtered and ordered by the caller, while the closed units and the
// summaries come from `r` and cover the whole result.
void guardaXls(const QString &ruta, const Resultado &r, Tipo tipo, const QList<Renglon> &lista,
               const QString &encabezado)
{
    const QList<Columna> cols = columnas(tipo);
    QStringList titulos;
    for (Columna c : cols)
        titulos << titulo(c);
    const auto libro = virko::Libro::nuevo(ruta, QStringLiteral("Avance"), titulos, encabezado);
    const auto agrega = [&](const Renglon &x) {
        QList<QVariant> f;
        for (Columna c : cols) {
            // Doses and flags go in as numbers, so the sheet can add them up; dates go in as text.
            // Doses without a row fall through to texto() and give an empty cell, not the -1 of
            // dato().
            if (c == Columna::Dosis && x.biologicos == Estado::Capturado)
                f << QVariant(x.dosis);
            else if (c == Columna::Marcados)
                f << QVariant(marcados(x, tipo));
            else
                f << QVariant(texto(x, c, tipo));
        }
        libro->agregaFila(f);
    };
    for (const Renglon &x : lista)
        agrega(x);
    const QList<Renglon> cerradas = cerradasDe(r, tipo);
    if (!cerradas.isEmpty()) {
        // Below the list, after a blank line, under their own heading.
        libro->agregaFila(QList<QVariant>());
        libro->agregaFila(QList<QVariant>{tituloCerradas()});
        for (const Renglon &x : cerradas)
            agrega(x);
    }
    // The summaries close the sheet, after a blank line.
    libro->agregaFila(QList<QVariant>());
    for (const QString &l : resumenes(r, tipo))
        libro->agregaFila(QList<QVariant>{l});
    // A failure to finish the file becomes an exception here, carrying the book's own message.
    if (!libro->termina())
        throw Fallo::archivo(libro->error());
}

} // namespace AvanceCaptura
