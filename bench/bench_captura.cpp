// The routine-vaccine capture window, offscreen, driven through its handlers
// with the scripted messages answering, on a database holding a year of a
// state's rows (12 months × 2,000 units, three jurisdictions):
//  - opening: the window built and shown until its grid has painted;
//  - loading a unit-month: the magnifier (ImageBuscaUMClick) with the
//    question answered "Aceptar", until the grid shows the counts;
//  - saving a new one: BtnGuardarClick (INSERT) with 229 counts typed;
//  - saving a correction: BtnModificarClick (UPDATE) of a loaded one.
// Each against the bare statements through the same driver: prepare, bind
// and exec of the same SELECT / INSERT / UPDATE on a QSqlQuery, committed as
// the window's are (for opening, the two list SELECTs the window runs). The
// baseline of load, INSERT and UPDATE adds the least screen work of the
// click: filling the same grid once with its signals blocked (the loaded
// counts, or emptied after a save) and painting it; its ratio is the goal.
// Window and statements work on different unit-months of the same kind:
// every save is a unit-month not yet stored, every correction one stored
// once, every load one of the year's rows. Times are taken when the handler
// returns and again when the grid has painted. Choosing the unit in the four
// lists and typing the counts are not timed. Medians of 200 runs each,
// interleaved with the baseline, after one untimed run of each.
//
// bench_captura [--unidades N] [--veces N] [--sin-historia] [--solo-carga]
//               [--solo-guardado]

#include "apoyobanco.h"
#include "ventanabanco.h"
#include "ui/capture/ucapturabiologico.h"
#include "ui/capture/uhistoria.h"
#include <QCheckBox>
#include "mensajesguion.h"
#include "ui/kit/ucontroles.h"
#include "core/model/catalogos.h"
#include "core/firebird/conexion.h"
#include "core/model/filas.h"
#include "core/firebird/sql.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QPointer>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSqlRecord>
#include <QTableWidget>

#include <cstdio>
#include <memory>

using namespace Banco;

namespace
{

// The baseline's statements: every column bound by name, the key quoted.
QString sentenciaInserta(const Tabla &tabla)
{
    const QStringList &cols = tabla.escritas();
    QStringList parametros;
    for (const QString &c : cols)
        parametros << QLatin1Char(':') + c;
    return QStringLiteral("INSERT INTO ") + tabla.nombre() + QStringLiteral("\n(") +
           cols.join(QStringLiteral(", ")) + QStringLiteral(")\nVALUES\n(") +
           parametros.join(QStringLiteral(", ")) + QLatin1Char(')');
}

QString sentenciaActualiza(const Tabla &tabla)
{
    QStringList asignaciones;
    for (const QString &c : tabla.conteos())
        asignaciones << c + QStringLiteral(" = :") + c;
    return QStringLiteral("UPDATE ") + tabla.nombre() +
           QStringLiteral(" SET ID_UNIDAD = :ID_UNIDAD, CLUES = :CLUES, JS = :JS, MPO = :MPO, "
                          "MES = :MES, ANNIO = :ANNIO, ") +
           asignaciones.join(QStringLiteral(", ")) +
           QStringLiteral(", MODIFICADO = :MODIFICADO, FECMOD = :FECMOD "
                          "WHERE ID_UNIDAD = :ID_UNIDAD");
}

QString sentenciaLee(const Tabla &tabla, const QString &id)
{
    return QStringLiteral("SELECT * FROM ") + tabla.nombre() +
           QStringLiteral(" WHERE ID_UNIDAD = ") + Sql::cita(id);
}

const QString kMes = QStringLiteral("MAYO");

QString idUnidad(int unidad)
{
    return clues(unidad) + QStringLiteral("-05-2024");
}

void falla(const QString &que)
{
    throw Fallo(que);
}

// Jurisdiction, CLUES, month and year, in the order the window checks them.
void eligeUnidad(TFrmCapturaBiologico &v, int unidad)
{
    const QList<QComboBox *> orden = {v.CbBnumJuris, v.CmbCLUES, v.CbBmeses, v.CbBanniocaptura};
    const QStringList textos = {jurisdiccion(unidad), clues(unidad), kMes, QStringLiteral("2024")};
    for (int i = 0; i < orden.size(); ++i) {
        const int j = orden.at(i)->findText(textos.at(i));
        if (j < 0)
            falla(QStringLiteral("no está en la lista: ") + textos.at(i));
        orden.at(i)->setCurrentIndex(j);
        emit orden.at(i)->activated(j);
    }
}

// Counts that differ from run to run, as the clerk's do.
QStringList conteos(int semilla)
{
    QStringList r;
    for (int i = 0; i < 229; ++i)
        r << QString::number((i * 7 + semilla) % 40 < 25 ? 0 : (i + semilla) % 500);
    r[0] = QString::number(semilla % 1000 + 1); // never all zeros
    return r;
}

void escribeConteos(TFrmCapturaBiologico &v, const QStringList &c)
{
    for (int r = 1; r <= c.size(); ++r)
        v.fijaConteo(r, c.at(r - 1));
}

// The row the window writes for a unit-month, each value by its column's name.
Sql::Parametros fila(int unidad, const QStringList &c, const QString &modificado)
{
    const QList<QVariant> claves{idUnidad(unidad),          clues(unidad),
                                 claveJurisdiccion(unidad), QStringLiteral("001"),
                                 QStringLiteral("05"),      QStringLiteral("2024")};
    Sql::Parametros r;
    for (int i = 0; i < claves.size(); ++i)
        r.append({Tabla::claves().at(i), claves.at(i)});
    const QStringList &conteos = Tabla::biologicos().conteos();
    for (int i = 0; i < conteos.size(); ++i)
        r.append({conteos.at(i), c.at(i)});
    r.append({QStringLiteral("MODIFICADO"), modificado});
    r.append({QStringLiteral("FECMOD"), QDateTime::currentDateTime()});
    return r;
}

struct Tiempos {
    QList<double> manejador; // when the handler returns
    QList<double> pintado;   // when the grid has painted
    QList<double> base;      // the statements alone
    QList<double> rejilla;   // the statements, then the grid filled once and painted
};

// The counts column of the grid set once, with its signals blocked, and
// painted; an empty list empties it.
bool llenaYPinta(QTableWidget *g, Pinturas &pinturas, const QStringList &conteos)
{
    {
        const QSignalBlocker bloqueo(g);
        for (int r = 0; r < g->rowCount(); ++r)
            g->item(r, TFrmCapturaBiologico::kColumnaConteo)->setText(conteos.value(r));
    }
    return pinturas.espera();
}

// Bare statements: prepare, bind by name, exec, on a fresh QSqlQuery (the
// driver commits each on its own). Returns the rows touched.
int ejecuta(const QString &sentencia, const Sql::Parametros &valores = {})
{
    QSqlQuery q(DMcx->Zcx());
    if (!q.prepare(sentencia))
        throw Fallo(q.lastError());
    for (const auto &[nombre, valor] : valores)
        q.bindValue(QLatin1Char(':') + nombre, valor);
    if (!q.exec())
        throw Fallo(q.lastError());
    return q.numRowsAffected();
}

// The texts of every row from column `primera` on, one after another.
QStringList leeTextos(const QString &sentencia, int primera = 0)
{
    QSqlQuery q(DMcx->Zcx());
    q.setForwardOnly(true);
    if (!q.prepare(sentencia) || !q.exec())
        throw Fallo(q.lastError());
    const int columnas = q.record().count();
    QStringList r;
    while (q.next()) {
        for (int i = primera; i < columnas; ++i)
            r << q.value(i).toString();
    }
    return r;
}

int leeTodo(const QString &sentencia, int primera = 0)
{
    return int(leeTextos(sentencia, primera).size());
}

void imprime(const char *que, const Tiempos &t, int veces)
{
    const double m = mediana(t.manejador), p = mediana(t.pintado), b = mediana(t.base);
    std::printf("%s (mediana de %d): manejador %.2f ms, hasta pintar %.2f ms; sentencias %.2f ms; "
                "razón %.2f / %.2f (meta < 1.5 y < 50 ms)\n",
                que, veces, m, p, b, m / b, p / b);
}

// A click against its statements alone and against the statements with the
// grid filled once and painted.
void imprimeClic(const char *que, const Tiempos &t, int veces)
{
    const double m = mediana(t.manejador), p = mediana(t.pintado), b = mediana(t.base),
                 r = mediana(t.rejilla);
    std::printf("%s (mediana de %d): manejador %.2f ms, hasta pintar %.2f ms; sentencias %.2f ms "
                "(razón %.2f / %.2f); sentencias + llenar la rejilla una vez y pintarla %.2f ms: "
                "razón %.2f (meta <= 1.3)\n",
                que, veces, m, p, b, m / b, p / b, r, p / r);
}

} // namespace

int main(int argc, char *argv[])
{
    sinPantalla();
    QApplication app(argc, argv);
    QCommandLineParser par;
    Banco::agregaTamano(par, 200);
    par.addOption({QStringLiteral("sin-historia"),
                   QStringLiteral("La ventana sin la historia del conteo junto a la rejilla.")});
    par.addOption({QStringLiteral("solo-carga"),
                   QStringLiteral("Solo la carga de una unidad-mes (para perfilarla).")});
    par.addOption({QStringLiteral("solo-guardado"),
                   QStringLiteral("Solo guardar una nueva y guardar cambios (para perfilarlos).")});
    par.process(app);
    const bool soloCarga = par.isSet(QStringLiteral("solo-carga"));
    const bool soloGuardado = par.isSet(QStringLiteral("solo-guardado"));
    const auto [unidades, veces] = tamano(par);

    // Units 0..unidades-1 hold the year's rows; the window saves new
    // unit-months of the next veces+1 units, the statements of the ones after.
    const auto deVentana = [&](int i) { return unidades + i; };
    const auto deBase = [&](int i) { return unidades + veces + 1 + i; };
    // A stored unit-month to load: a year's row when there are some.
    const auto guardada = [&](int i, int otra) {
        return unidades > 0 ? (i * 7 + otra) % unidades : (otra ? deBase(i) : deVentana(i));
    };
    try {
        Carpeta carpeta(unidades + 3 * (veces + 1));
        MensajesGuion guion;
        QElapsedTimer reloj;
        reloj.start();
        if (unidades > 0)
            cargaAnio(carpeta.db(), unidades);
        std::printf("base de datos: %d filas de TBL_BIOLOGICOS cargadas en %.1f s\n", 12 * unidades,
                    reloj.elapsed() / 1000.0);

        const QString inserta = sentenciaInserta(Tabla::biologicos());
        const QString actualiza = sentenciaActualiza(Tabla::biologicos());
        const int primeraCuenta = int(Tabla::claves().size());
        QElapsedTimer t;

        // Opening.
        Tiempos abrir;
        for (int i = 0; i <= veces && !soloGuardado; ++i) { // the first of each is a warm-up
            t.start();
            auto v = std::make_unique<TFrmCapturaBiologico>(carpeta.sesion().almacen(),
                                                            carpeta.sesion().catalogos());
            Pinturas pinturas(v->sgBiologicos->viewport());
            v->show();
            const double m = ms(t);
            if (!pinturas.espera())
                falla(QStringLiteral("la ventana no se pintó"));
            const double p = ms(t);
            v.reset();
            t.start();
            leeTodo(Consultas::ListaJurisdicciones());
            leeTodo(Consultas::ListaMeses());
            const double b = ms(t);
            if (i > 0) {
                abrir.manejador << m;
                abrir.pintado << p;
                abrir.base << b;
            }
        }

        TFrmCapturaBiologico v(carpeta.sesion().almacen(), carpeta.sesion().catalogos());
        // The picture beside the grid redraws with each load; the baseline has none.
        if (par.isSet(QStringLiteral("sin-historia")))
            v.Historia->ChkHistoria->setChecked(false);
        Pinturas pinturas(v.sgBiologicos->viewport());
        v.show();
        pinturas.espera();

        // Saving a new unit-month.
        Tiempos nuevo;
        QList<double> eleccion;
        for (int i = 0; i <= veces && !soloCarga; ++i) {
            guion.limpia();
            t.start();
            eligeUnidad(v, deVentana(i));
            if (i > 0)
                eleccion << ms(t);
            const QStringList c = conteos(i);
            escribeConteos(v, c);
            QCoreApplication::processEvents();
            t.start();
            v.BtnGuardarClick();
            const double m = ms(t);
            if (!pinturas.espera())
                falla(QStringLiteral("la rejilla no se pintó al guardar"));
            const double p = ms(t);
            if (guion.ultimo() != QStringLiteral("Se ha guardado los Datos...."))
                falla(QStringLiteral("no se guardó: ") + guion.ultimo());
            const Sql::Parametros valores = fila(deBase(i), c, QStringLiteral("A"));
            t.start();
            ejecuta(inserta, valores);
            const double b = ms(t);
            // The same statement, then the grid emptied as after the save.
            const Sql::Parametros otros = fila(deBase(i) + veces + 1, c, QStringLiteral("A"));
            llenaYPinta(v.sgBiologicos, pinturas, c);
            t.start();
            ejecuta(inserta, otros);
            if (!llenaYPinta(v.sgBiologicos, pinturas, {}))
                falla(QStringLiteral("la rejilla de la base no se pintó"));
            const double r = ms(t);
            if (i > 0) {
                nuevo.manejador << m;
                nuevo.pintado << p;
                nuevo.base << b;
                nuevo.rejilla << r;
            }
        }

        // Loading a stored unit-month; the window is set back with Cancelar, untimed.
        Tiempos carga;
        for (int i = 0; i <= veces && !soloGuardado; ++i) {
            guion.limpia();
            eligeUnidad(v, guardada(i, 0));
            QCoreApplication::processEvents();
            guion.responde(MensajesGuion::Boton::Ok);
            t.start();
            v.ImageBuscaUMClick();
            const double m = ms(t);
            if (!pinturas.espera())
                falla(QStringLiteral("la rejilla no se pintó al cargar"));
            const double p = ms(t);
            if (v.modo() != QStringLiteral("Modificar"))
                falla(QStringLiteral("no se cargó la unidad: ") + guion.ultimo());
            v.BtnCancelarClick();
            QCoreApplication::processEvents();
            const QString lee = sentenciaLee(Tabla::biologicos(), idUnidad(guardada(i, 3)));
            t.start();
            if (leeTodo(lee, primeraCuenta) == 0)
                falla(QStringLiteral("la sentencia no leyó la unidad"));
            const double b = ms(t);
            // The same statement, then its counts into the grid.
            const QString leeOtra =
                sentenciaLee(Tabla::biologicos(), idUnidad(guardada(i, 5)));
            t.start();
            const QStringList leidos = leeTextos(leeOtra, primeraCuenta);
            if (leidos.isEmpty() || !llenaYPinta(v.sgBiologicos, pinturas, leidos))
                falla(QStringLiteral("la base no leyó ni pintó la unidad"));
            const double r = ms(t);
            if (i > 0) {
                carga.manejador << m;
                carga.pintado << p;
                carga.base << b;
                carga.rejilla << r;
            }
        }

        // Saving a correction of a unit-month saved above, loaded first (untimed).
        Tiempos cambio;
        for (int i = 0; i <= veces && !soloCarga; ++i) {
            guion.limpia();
            eligeUnidad(v, deVentana(i));
            guion.responde(MensajesGuion::Boton::Ok);
            v.ImageBuscaUMClick();
            if (v.modo() != QStringLiteral("Modificar"))
                falla(QStringLiteral("no se cargó la unidad guardada: ") + guion.ultimo());
            const QStringList c = conteos(1000 + i);
            escribeConteos(v, c);
            QCoreApplication::processEvents();
            t.start();
            v.BtnModificarClick();
            const double m = ms(t);
            if (!pinturas.espera())
                falla(QStringLiteral("la rejilla no se pintó al corregir"));
            const double p = ms(t);
            if (guion.ultimo() != QStringLiteral("Se ha guardado lo cambios...."))
                falla(QStringLiteral("no se corrigió: ") + guion.ultimo());
            const Sql::Parametros valores = fila(deBase(i), c, QStringLiteral("S"));
            t.start();
            const int tocadas = ejecuta(actualiza, valores);
            const double b = ms(t);
            if (tocadas != 1)
                falla(QStringLiteral("la sentencia no actualizó la unidad"));
            // The same statement, then the grid emptied as after the correction.
            const Sql::Parametros otros = fila(deBase(i) + veces + 1, c, QStringLiteral("S"));
            llenaYPinta(v.sgBiologicos, pinturas, c);
            t.start();
            const int otrasTocadas = ejecuta(actualiza, otros);
            if (otrasTocadas != 1 || !llenaYPinta(v.sgBiologicos, pinturas, {}))
                falla(QStringLiteral("la base no actualizó ni pintó la unidad"));
            const double r = ms(t);
            if (i > 0) {
                cambio.manejador << m;
                cambio.pintado << p;
                cambio.base << b;
                cambio.rejilla << r;
            }
        }
        if (!guion.verifica().isEmpty()) {
            std::fprintf(stderr, "%s\n", qPrintable(guion.verifica()));
            return 1;
        }

        if (!soloGuardado) {
            imprime("abrir la ventana", abrir, veces);
            imprimeClic("cargar una unidad-mes", carga, veces);
        }
        if (soloCarga)
            return 0;
        imprimeClic("guardar una nueva (INSERT)", nuevo, veces);
        imprimeClic("guardar cambios (UPDATE)", cambio, veces);
        std::printf(
            "elegir la unidad en las cuatro listas, sin medir arriba (mediana de %d): %.2f ms\n",
            veces, mediana(eleccion));
    } catch (const Fallo &e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.mensaje()));
        return 1;
    }
    return 0;
}
