#pragma once
// Incorporating a transfer file into this installation's database: each
// unit-month of the file replaces the row with the same ID_UNIDAD, or is
// added when there is none. The window "Importar Datos FDB" and virko-cli
// incorpora both run the job of trabajoincorpora.h over it.
//
// The whole file goes in one transaction on the main connection: a bad row,
// a duplicate key or a killed process leaves the database as it was. The
// file's tables are checked before anything is written: the columns of the
// transfer layout must be there, every key and count must fit the receiving
// column, every row must name its own unit-month (ID_UNIDAD is CLUES-MES-
// ANNIO of its columns, with a month of the catalogue and a year of the
// installation) and every count must be one by the CSV import's rule. A file written with the older
// layout (without the 23 capture counts that follow FECMOD) keeps the receiving rows' own values of
// those counts.

#include "core/interchange/transferencia.h"
#include "core/model/almacenunidades.h"

#include <QHash>
#include <QSet>
#include <QSqlDatabase>
#include <QString>
#include <QTemporaryDir>
#include <QVariantList>

#include <functional>
#include <memory>

namespace Incorpora
{

// A chosen path with fewer characters than this (the whole path, folder
// included) is not taken for a transfer file.
inline constexpr int kLargoMinimoRuta = 40;
bool rutaAceptable(const QString &ruta);

// The connection to one transfer file, opened on demand and closed by
// cierra() or when the object goes.
class ArchivoEnvio
{
public:
    explicit ArchivoEnvio(const QString &ruta);
    ~ArchivoEnvio();
    ArchivoEnvio(const ArchivoEnvio &) = delete;
    ArchivoEnvio &operator=(const ArchivoEnvio &) = delete;

    const QString &ruta() const { return m_ruta; }
    // Attaches the file; it is never created nor written: the engine gets a
    // private copy (made once, removed with the object), so a read-only file
    // incorporates and the sender's file stays as it came. Throws Fallo,
    // whose tipo() is NoEsBase for a file that is not a database or is
    // damaged and EnUso for one that another program holds (with a Spanish
    // message then); clase() Archivo for a path that is no regular file.
    void abre();
    void cierra();
    bool abierto() const;
    // The connection, attached again when it was closed. Throws as abre().
    QSqlDatabase db();
    // Rows of a transfer table; a file without it throws Fallo with
    // SQLCODE -204 (Fallo::Tipo::TablaInexistente).
    int cuenta(const Tabla &tablaEnvio);

private:
    void copia();

    QString m_ruta;
    QString m_nombre;
    std::unique_ptr<QTemporaryDir> m_carpeta; // holds the copy the engine opens
    QString m_copia;
};

struct Opciones {
    bool biologicos = true; // TBL_BIOLOGICOSTMP into TBL_BIOLOGICOS
    bool influenza = true;  // TBL_INFLUENZATMP into TBL_INFLUENZA
    bool simulacro = false; // everything is done and then undone: nothing stays
};

// Steps of an incorporation, for the window's labels, bar and boxes.
enum class Paso {
    IniciaTabla, // a table starts: total its rows, destino the data table's rows
    Fila,        // a row was read (clave, valores)
    Reemplazada, // the row's unit-month existed and was replaced
    Inserta,     // the row is about to be written (after Reemplazada, if any)
    Incorporada, // the row is in (hechas counts it)
    TablaIncorporada,
};
struct Marcha {
    Paso paso = Paso::IniciaTabla;
    const Tabla *tabla = nullptr; // the data table
    int hechas = 0;
    int total = 0;
    int destino = 0;
    int reemplazadas = 0;
    QString clave;
    const QStringList *columnas = nullptr; // IniciaTabla and Fila: the columns read
    const QVariantList *valores = nullptr; // Fila: the row as read
};
using Progreso = std::function<void(const Marcha &)>;

struct ResultadoTabla {
    int filas = 0;
    int reemplazadas = 0;
    int insertadas() const { return filas - reemplazadas; }
};
// Influenza unit-months of months outside the season, which the capture
// window refuses: incorporated all the same (the national system may take
// them) once the user was told. Their keys once each in file order, and the
// names of those months in calendar order.
struct FueraDeTemporada {
    QStringList claves;
    QStringList meses;
};
// Rows of units that the catalogue places in another state: checked like
// every row, then left out (never written). Their CLUES once each in file
// order, and how many rows.
struct DeOtraEntidad {
    QStringList clues;
    int filas = 0;
    QSet<QString> claves; // ID_UNIDAD of the rows left out, per table
};
struct Resultado {
    ResultadoTabla biologicos;
    ResultadoTabla influenza;
    FueraDeTemporada fueraDeTemporada;
    DeOtraEntidad deOtraEntidad;
    qint64 lote = 0; // the change history's batch (0 when nothing changed)
};

// What the engine's status numbers say of a transfer file it could not open
// or read (another on-disk version, a damaged or cut file, no database), in
// the user's words; "" when they say nothing known. explicaFalla() gives
// the engine's own text then.
QString queDiceElMotor(const Fallo &e);
QString explicaFalla(const Fallo &e);

// The jurisdiction key a transfer file's name carries ("01" of
// "Biologico-DS01-ENE2024.FDB"); "" when the name has not that form.
QString jurisdiccionDelNombre(const QString &ruta);
// What the window and virko-cli say about rows left out; "" when none.
QString avisoOtraEntidad(const DeOtraEntidad &ajenas);

// The columns of a transfer table that an incorporation copies, in table
// order, after checking them against the receiving table and every row's
// key and counts. Throws Fallo::formato (naming the table, the column or
// row and the first value that does not fit) or Fallo with SQLCODE -204
// when the table is missing. Every row's JS and MPO must be the catalogue's
// for its CLUES, and its JS the file's jurisdiction (`jurisdiccion`; when
// empty, it becomes the JS of the first row); a unit-month may come only
// once. `fuera` receives the table's influenza unit-months of months outside
// the season, `ajenas` the rows of units of another state.
QStringList revisa(QSqlDatabase archivo, QSqlDatabase destino, const Tabla &tablaEnvio,
                   FueraDeTemporada *fuera = nullptr, QString *jurisdiccion = nullptr,
                   DeOtraEntidad *ajenas = nullptr);

// One incorporation: the tables are checked first, then incorporated one
// after the other in one transaction of the store given (the session's, on
// the main connection), which termina() commits. Undone unless terminated.
class Incorporacion
{
public:
    Incorporacion(AlmacenUnidades &destino, QSqlDatabase archivo, bool simulacro = false,
                  Progreso progreso = {});
    ~Incorporacion();
    Incorporacion(const Incorporacion &) = delete;
    Incorporacion &operator=(const Incorporacion &) = delete;

    // Checks the tables to incorporate before anything is written; throws
    // as Incorpora::revisa().
    void revisa(bool biologicos, bool influenza);
    // What the checks found of influenza outside the season.
    const FueraDeTemporada &fueraDeTemporada() const { return m_fuera; }
    // The change history's batch, once termina() confirmed it (0 before, in
    // a simulation, or when nothing changed).
    qint64 lote() const { return m_numeroLote; }
    // The rows left out as units of another state.
    const DeOtraEntidad &deOtraEntidad() const { return m_ajenas; }
    // Incorporates the rows of one transfer table. Throws ErrorCopia when a
    // row fails (the whole incorporation is then undone).
    ResultadoTabla incorpora(const Tabla &tablaEnvio);
    // Commits, or undoes a trial run. Throws ErrorCopia.
    void termina();

private:
    void revisaTabla(const Tabla &tablaEnvio);

    QSqlDatabase m_destino;
    QSqlDatabase m_archivo;
    bool m_simulacro;
    Progreso m_progreso;
    QHash<QString, QStringList> m_columnas; // per transfer table, once checked
    FueraDeTemporada m_fuera;
    QString m_jurisdiccion; // of the file's name, or of its first row
    QHash<QString, DeOtraEntidad> m_ajenasPorTabla;
    DeOtraEntidad m_ajenas;
    // The writes, in one transaction of the store until termina().
    AlmacenUnidades &m_almacen;
    std::unique_ptr<AlmacenUnidades::Lote> m_lote;
    qint64 m_numeroLote = 0;
};

// The whole incorporation of the tables the options name. Throws
// Fallo::formato from the checks (nothing written), ErrorCopia when a row
// or the commit fails (everything undone) and Fallo otherwise.
Resultado incorpora(AlmacenUnidades &destino, QSqlDatabase archivo, const Opciones &opciones = {},
                    const Progreso &progreso = {});

} // namespace Incorpora
