// The change history's cost and size.
//
// 1. The import of a SINBA routine-vaccine file of 2,000 units (458,000
//    lines) over rows already stored, with the history's triggers on against
//    the same import with them off (the baseline: the same store, statements
//    and transaction, nothing recorded), when a tenth of the counts change
//    and when none does. Two files that differ in a tenth of their counts
//    are imported in turn, so every timed import changes the same share.
// 2. A capture save (CapturaUnidad::modifica of a 229-count unit-month with
//    3 counts changed, its own transaction and commit), history on and off.
// 3. With the history of a year in which every count of 475 units changes
//    once (475 x 12 x (253 + 46) = 1,704,300 entries, written by the database
//    in batches of one unit-month and table), one unit-month's history as the capture
//    window reads it and the first page of the whole-history window, against
//    a read of as many rows by the primary key of the batches.
// 4. The database's growth for that year.
//
// bench_historial [--unidades N] [--veces N] [--sin-anio]

#include "apoyobanco.h"

#include "core/firebird/conexion.h"
#include "core/interchange/importacsv.h"
#include "core/model/capturaunidad.h"
#include "core/model/diccionario.h"
#include "core/model/historial.h"
#include "core/model/historialconsultas.h"
#include "core/model/modulotablas.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFileInfo>

#include <cstdio>

namespace
{
using Banco::clues;
using Banco::mediana;
using Banco::ms;

// The counts of unit i; with `otra`, a tenth of them differ.
QStringList conteos(int i, bool otra)
{
    QStringList r;
    for (int k = 0; k < 229; ++k) {
        const int v = (i * 31 + k * 7) % 500;
        r << QString::number(otra && (i + k) % 10 == 0 ? v + 1 : v);
    }
    return r;
}

QByteArray archivo(int unidades, bool otra)
{
    const QStringList &codigos = Diccionario::codigos(Diccionario::Conjunto::Biologicos);
    QByteArray d;
    for (int i = 0; i < unidades; ++i) {
        const QStringList c = conteos(i, otra);
        const QByteArray u = clues(i).toLatin1();
        for (int k = 0; k < codigos.size(); ++k)
            d += u + ',' + codigos.at(k).toLatin1() + ',' + c.at(k).toLatin1() + ",03,2024\r\n";
    }
    return d;
}

double importa(AlmacenUnidades &almacen, const QString &ruta)
{
    const ImportaCsv::Archivo a = ImportaCsv::Archivo::lee(ruta);
    QElapsedTimer t;
    t.start();
    const ImportaCsv::Resultado r = ImportaCsv::importa(almacen, a, false);
    if (!r.revision.bien())
        throw Fallo(r.revision.mensaje);
    return ms(t);
}

// Pages this connection has written so far (a commit's pages included: the
// database writes them through to the disk before the commit returns).
qint64 paginasEscritas(QSqlDatabase db)
{
    QSqlQuery q(db);
    Sql::ejecuta(q, QStringLiteral("SELECT I.MON$PAGE_WRITES FROM MON$ATTACHMENTS A JOIN MON$IO_STATS I "
                                   "ON I.MON$STAT_ID = A.MON$STAT_ID WHERE A.MON$ATTACHMENT_ID = "
                                   "CURRENT_CONNECTION"));
    const qint64 r = Sql::siguiente(q) ? q.value(0).toLongLong() : 0;
    Sql::cierra(q);
    return r;
}

qint64 bytesDeLaBase(QSqlDatabase db)
{
    QSqlQuery q(db);
    Sql::ejecuta(q, QStringLiteral("SELECT MON$PAGES * MON$PAGE_SIZE FROM MON$DATABASE"));
    const qint64 r = Sql::siguiente(q) ? q.value(0).toLongLong() : 0;
    Sql::cierra(q);
    return r;
}

// A year of changes stored as the triggers store them: per unit-month and
// table one batch whose rows list every count (cut as the triggers cut a long
// list), in one transaction.
void llenaAnio(QSqlDatabase db, int unidades)
{
    const auto tramos = [](const QStringList &c) {
        QList<QPair<QString, int>> r{{QString(), 0}};
        for (const QString &x : c) {
            if (r.last().first.size() > 700)
                r.append({QString(), 0});
            r.last().first += x + QStringLiteral("\x1f") + QStringLiteral("7") +
                              QStringLiteral("\x1f") + QStringLiteral("8") + QStringLiteral("\x1e");
            ++r.last().second;
        }
        return r;
    };
    const QList<QPair<QString, int>> bio = tramos(Tabla::biologicos().columnasConteo());
    const QList<QPair<QString, int>> inf = tramos(Tabla::influenza().conteos());
    if (!db.transaction())
        throw Fallo(db.lastError());
    QSqlQuery lote(db), fila(db);
    if (!lote.prepare(QStringLiteral("INSERT INTO TBL_LOTES (LOTE, ORIGEN, USUARIO, EQUIPO) VALUES "
                                     "(?, 'captura', 'CAPTURISTA', 'PC-OFICINA')")) ||
        !fila.prepare(QStringLiteral("INSERT INTO TBL_HISTORIAL (ID, LOTE, ID_UNIDAD, TABLA, QUE, "
                                     "CUANTAS, CAMBIOS) VALUES (GEN_ID(GEN_HISTORIAL, 1), ?, ?, ?, "
                                     "'cambio', ?, ?)")))
        throw Fallo(lote.lastError());
    qint64 numero = Historial::nuevoLote(db) + 1000000;
    for (int u = 0; u < unidades; ++u)
        for (int m = 1; m <= 12; ++m) {
            const QString id = QStringLiteral("%1-%2-2024").arg(clues(u)).arg(m, 2, 10, QLatin1Char('0'));
            for (const auto &[tabla, partes] :
                 {std::pair{Tabla::biologicos().nombre(), &bio}, std::pair{Tabla::influenza().nombre(), &inf}}) {
                ++numero;
                lote.addBindValue(numero);
                if (!lote.exec())
                    throw Fallo(lote.lastError());
                for (const auto &[texto, cuantas] : *partes) {
                    fila.addBindValue(numero);
                    fila.addBindValue(id);
                    fila.addBindValue(tabla);
                    fila.addBindValue(cuantas);
                    fila.addBindValue(texto);
                    if (!fila.exec())
                        throw Fallo(fila.lastError());
                }
            }
        }
    if (!db.commit())
        throw Fallo(db.lastError());
}

template <typename F> double medianaDe(int veces, F &&f)
{
    QList<double> v;
    for (int i = 0; i < veces; ++i) {
        QElapsedTimer t;
        t.start();
        f();
        v << ms(t);
    }
    return mediana(v);
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCommandLineParser opciones;
    Banco::agregaTamano(opciones);
    opciones.addOption({QStringLiteral("sin-anio"), QStringLiteral("Sin el año de historial.")});
    opciones.addOption({QStringLiteral("antes"),
                        QStringLiteral("Sentencias (separadas por ;;) que cambian el esquema antes de medir."),
                        QStringLiteral("sql")});
    opciones.process(app);
    const auto [unidades, veces] = Banco::tamano(opciones);

    try {
        QTemporaryDir dir;
        fijaRutaAplicacion(dir.path());
        Banco::escribeCatalogoBanco(dir.path(), std::max(unidades, 475));
        Esquema::construye(Rutas::baseDatos(), dir.path());
        const QString a = dir.filePath(QStringLiteral("a.csv")),
                      b = dir.filePath(QStringLiteral("b.csv"));
        Banco::escribe(a, archivo(unidades, false));
        Banco::escribe(b, archivo(unidades, true));
        const Sesion sesion(dir.path());
        if (!sesion.abierta())
            throw Fallo(sesion.error());
        QSqlDatabase db = sesion.db();
        for (const QString &x : opciones.value(QStringLiteral("antes")).split(QStringLiteral(";;"), Qt::SkipEmptyParts)) {
            QSqlQuery q(db);
            if (!q.exec(x))
                throw Fallo(q.lastError());
        }

        // 1. The import.
        importa(sesion.almacen(), a); // creates the rows
        importa(sesion.almacen(), b); // warms the cache
        QList<double> con10, sin10, con0, sin0;
        bool siguienteA = true;
        for (int i = 0; i < veces; ++i) {
            for (const bool activo : {true, false}) {
                Historial::activa(db, activo);
                const double t = importa(sesion.almacen(), siguienteA ? a : b);
                siguienteA = !siguienteA;
                (activo ? con10 : sin10) << t;
                const double t0 = importa(sesion.almacen(), siguienteA ? b : a); // the same file again
                (activo ? con0 : sin0) << t0;
            }
        }
        Historial::activa(db, true);
        QSqlQuery cuenta(db);
        Sql::ejecuta(cuenta, QStringLiteral("SELECT SUM(CUANTAS), COUNT(*) FROM TBL_HISTORIAL"));
        Sql::siguiente(cuenta);
        const qint64 entradas = cuenta.value(0).toLongLong();
        Sql::cierra(cuenta);
        std::printf("importación de %d unidades (%d líneas) sobre filas guardadas, mediana de %d:\n",
                    unidades, unidades * 229, veces);
        std::printf("  un décimo de los conteos cambia: con historial %.0f ms, sin él %.0f ms, "
                    "razón %.3f (meta <= 1.3)\n",
                    mediana(con10), mediana(sin10), mediana(con10) / mediana(sin10));
        std::printf("  ningún conteo cambia:            con historial %.0f ms, sin él %.0f ms, "
                    "razón %.3f (meta <= 1.05)\n",
                    mediana(con0), mediana(sin0), mediana(con0) / mediana(sin0));
        std::printf("  entradas escritas por esas importaciones: %lld\n",
                    static_cast<long long>(entradas));

        // 2. A capture save.
        {
            CapturaUnidad captura(sesion.almacen(), Tabla::biologicos());
            CapturaUnidad::Datos d{clues(0), QStringLiteral("01"), QStringLiteral("001"),
                                   QStringLiteral("03"), QStringLiteral("2024"),
                                   conteos(0, false), 0};
            int vuelta = 0;
            const auto guarda = [&] {
                d.version = sesion.almacen().carga(Tabla::biologicos(), d.idUnidad())->version;
                for (int k : {3, 50, 200})
                    d.conteos[k] = QString::number(++vuelta);
                if (captura.modifica(d).resultado != CapturaUnidad::Resultado::Hecho)
                    throw Fallo(QStringLiteral("la captura no se guardó"));
            };
            QList<double> con, sin;
            for (int i = 0; i < 5; ++i) {
                for (const bool activo : {true, false}) {
                    Historial::activa(db, activo);
                    guarda();
                    (activo ? con : sin) << medianaDe(40, guarda);
                }
            }
            // Where a save's time goes: the pages it writes through to the disk.
            double paginas[2] = {0, 0};
            for (const bool activo : {true, false}) {
                Historial::activa(db, activo);
                guarda();
                const qint64 antes = paginasEscritas(db);
                for (int i = 0; i < 40; ++i)
                    guarda();
                paginas[activo] = (paginasEscritas(db) - antes) / 40.0;
            }
            Historial::activa(db, true);
            std::printf("guardar una captura (3 de 229 conteos cambian), mediana: con historial "
                        "%.2f ms, sin él %.2f ms, razón %.3f (meta <= 1.2)\n",
                        mediana(con), mediana(sin), mediana(con) / mediana(sin));
            std::printf("  páginas escritas por guardado: con historial %.1f, sin él %.1f\n",
                        paginas[1], paginas[0]);
        }
        if (opciones.isSet(QStringLiteral("sin-anio")))
            return 0;

        // 3 and 4. A year of history.
        const qint64 antes = bytesDeLaBase(db);
        QSqlQuery suma(db);
        Sql::ejecuta(suma, QStringLiteral("SELECT SUM(CUANTAS) FROM TBL_HISTORIAL"));
        const qint64 entradasAntes = Sql::siguiente(suma) ? suma.value(0).toLongLong() : 0;
        Sql::cierra(suma);
        QElapsedTimer t;
        t.start();
        llenaAnio(db, 475);
        const qint64 despues = bytesDeLaBase(db);
        const auto entradasGuardadas = [&] {
            QSqlQuery q(db);
            Sql::ejecuta(q, QStringLiteral("SELECT SUM(CUANTAS) FROM TBL_HISTORIAL"));
            const qint64 r = Sql::siguiente(q) ? q.value(0).toLongLong() : 0;
            Sql::cierra(q);
            return r;
        };
        const qint64 nuevas = entradasGuardadas() - entradasAntes;
        std::printf("un año de historial: %lld entradas en %lld lotes escritas en %.1f s\n",
                    static_cast<long long>(nuevas), 475LL * 12 * 2, t.elapsed() / 1000.0);
        std::printf("  crecimiento de la base: %.1f MB (%.0f bytes por entrada)\n",
                    (despues - antes) / (1024.0 * 1024.0), double(despues - antes) / nuevas);

        // The other end: every count changed by a save of its own (one batch
        // and one row per entry), measured on 100,000 and per entry.
        {
            const qint64 antesUno = bytesDeLaBase(db);
            QSqlQuery q(db);
            if (!q.exec(QStringLiteral(
                    "EXECUTE BLOCK AS DECLARE N INTEGER = 0; DECLARE L BIGINT; BEGIN "
                    "WHILE (N < 100000) DO BEGIN L = GEN_ID(GEN_LOTES, 1) + 100000000; "
                    "INSERT INTO TBL_LOTES (LOTE, ORIGEN, USUARIO, EQUIPO) VALUES (:L, 'captura', "
                    "'CAPTURISTA', 'PC-OFICINA'); INSERT INTO TBL_HISTORIAL (ID, LOTE, ID_UNIDAD, "
                    "TABLA, QUE, CUANTAS, CAMBIOS) VALUES (GEN_ID(GEN_HISTORIAL, 1), :L, 'GRBEN' || "
                    "LPAD(MOD(:N, 475), 6, '0') || '-' || LPAD(MOD(:N, 12) + 1, 2, '0') || '-2024', "
                    "'TBL_BIOLOGICOS', 'cambio', 1, 'VAC' || MOD(:N, 229) || ASCII_CHAR(31) || '7' || "
                    "ASCII_CHAR(31) || '8' || ASCII_CHAR(30)); N = N + 1; END END")))
                throw Fallo(q.lastError());
            const double porEntrada = double(bytesDeLaBase(db) - antesUno) / 100000;
            std::printf("  si cada conteo cambia en un guardado propio: %.0f bytes por entrada "
                        "(el mismo año: %.0f MB)\n",
                        porEntrada, porEntrada * 1704300 / (1024.0 * 1024.0));
        }

        const QString id = QStringLiteral("GRBEN000237-06-2024");
        Historial::deUnidad(db, Tabla::biologicos().nombre(), id); // warm
        const double unidad =
            medianaDe(veces * 4, [&] { Historial::deUnidad(db, Tabla::biologicos().nombre(), id); });
        const qsizetype deLaUnidad = Historial::deUnidad(db, Tabla::biologicos().nombre(), id).size();
        const double pagina = medianaDe(veces * 4, [&] { Historial::lotes(db, {}, 100); });
        Historial::Filtro f;
        f.jurisdiccion = QStringLiteral("01");
        f.origen = Historial::kCaptura;
        const double filtrada = medianaDe(veces * 4, [&] { Historial::lotes(db, f, 100); });
        const double base = medianaDe(veces * 4, [&] {
            QSqlQuery q(db);
            q.setForwardOnly(true);
            Sql::ejecuta(q, QStringLiteral("SELECT FIRST 100 * FROM TBL_LOTES ORDER BY LOTE DESC"));
            while (Sql::siguiente(q)) {
            }
        });
        std::printf("con %lld entradas guardadas, mediana de %d:\n",
                    static_cast<long long>(entradasAntes + nuevas + 100000), veces * 4);
        std::printf("  historial de una unidad-mes (%lld entradas): %.1f ms (meta < 100 ms)\n",
                    static_cast<long long>(deLaUnidad), unidad);
        std::printf("  primera página de la ventana (100 lotes con sus recuentos): %.1f ms "
                    "(meta < 300 ms); filtrada por jurisdicción y origen: %.1f ms\n",
                    pagina, filtrada);
        std::printf("  base: los mismos 100 lotes leídos por su llave, sin recuentos: %.1f ms "
                    "(razón de la página %.1f)\n",
                    base, pagina / base);
    } catch (const Fallo &e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.mensaje()));
        return 1;
    }
    return 0;
}
