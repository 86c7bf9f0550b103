#pragma once
// Transfer files: a jurisdiction's month sent to another installation as a
// small Firebird database holding TBL_BIOLOGICOSTMP and TBL_INFLUENZATMP
// (their columns come from Tabla::biologicosTmp() and Tabla::influenzaTmp()).
// The window "Envio Datos FDB" and virko-cli envia write them through
// envia(); Incorpora reads them.
//
// FECMOD travels as text (CAST to VARCHAR(24) and back): Qt's QDateTime
// keeps milliseconds only, and Firebird keeps tenths of a millisecond.

#include "core/platform/fallo.h"
#include "core/firebird/sql.h"
#include "core/model/tabla.h"

#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>

class Transaccion;

namespace Transferencia
{

// "ENE2024" to "DIC2024": three letters of the month name and the year; ""
// when the name is not one of "ENERO" to "DICIEMBRE".
QString etiquetaMes(const QString &nombreMes, const QString &anio);

// "Biologico-DS" + jurisdiction key + "-" + month tag + ".FDB".
QString nombreArchivo(const QString &claveJurisdiccion, const QString &etiqueta);

// The transfer table of a data table (TBL_BIOLOGICOS -> TBL_BIOLOGICOSTMP).
const Tabla &tablaEnvio(const Tabla &datos);
// The data table a transfer table goes into.
const Tabla &tablaDatos(const Tabla &envio);

// The select list that reads these columns for a copy: each by name, FECMOD
// as its full text.
QString listaLectura(const QStringList &columnas);
// The parameter of a column in a copy's INSERT: ":COLUMNA", and for FECMOD
// the text converted back to a timestamp.
QString parametro(const QString &columna);
// The INSERT of a copy into a transfer file, its parameters in the order of
// the columns.
QString sentenciaInserta(const QString &tabla, const QStringList &columnas);
// Value of a column read by a copy as it is bound: a NULL becomes an empty
// text, except FECMOD, which stays NULL (an empty text is no timestamp).
QVariant valorCopiado(const QVariant &leido, bool esFecmod);

// What is sent: the keys the window looked up and the month tag.
struct Envio {
    QString claveJurisdiccion; // catalog_key of CatJur (JS of the rows)
    QString claveMes;          // idmes of CatMeses (MES of the rows)
    QString anio;              // ANNIO of the rows
    QString etiqueta;          // month tag of the file name
};

// The rows of a data table that a send copies: MES, ANNIO and JS equal to the
// keys as text (a month stored "3" is not the key "03"), the month found
// through the tables' index on it; every value bound.
QString sentenciaOrigen(const Tabla &datos);
Sql::Parametros parametros(const Envio &envio);

struct Conteo {
    int biologicos = 0;
    int influenza = 0;
};
// Rows a send would copy from each data table.
Conteo cuenta(QSqlDatabase db, const Envio &envio);

// Steps of a send, in order, for the window's labels and bar.
enum class Paso {
    CreandoBase,   // before the file is created
    Conectada,     // the file is created and open
    CreandoTablas, // before the two tables are created
    IniciaEnvio,   // the tables exist; copying starts
    IniciaTabla,   // a table's copy starts (hechas 0, total its rows)
    Fila,          // one more row copied
    TablaCopiada,  // every row of that table copied
    Desconectada,  // the file is closed (also after a failure)
};
struct Marcha {
    Paso paso;
    const Tabla *tabla = nullptr; // the source data table, for IniciaTabla/Fila/TablaCopiada
    int hechas = 0;
    int total = 0;
};
using Progreso = std::function<void(const Marcha &)>;

// A failure while the rows of a table were being copied (the window's
// notice), as opposed to one while the file was being made.
class ErrorCopia : public Fallo
{
public:
    ErrorCopia(const Fallo &causa, const QString &tabla);
    const QString &tabla() const { return m_tabla; }

private:
    QString m_tabla;
};

// Writes the transfer file of one jurisdiction, month and year into
// "Envios" (created when missing). The file is made under a temporary name
// beside the target, filled in one transaction, closed and only then renamed
// over the target, so a failure leaves no partial file and an earlier file
// of the same name as it was.
class EscrituraEnvio
{
public:
    EscrituraEnvio(QSqlDatabase origen, const Envio &envio, Progreso progreso = {});
    // A file that was not finished is removed.
    ~EscrituraEnvio();
    EscrituraEnvio(const EscrituraEnvio &) = delete;
    EscrituraEnvio &operator=(const EscrituraEnvio &) = delete;

    // The file it writes: "Envios" + nombreArchivo().
    const QString &ruta() const { return m_ruta; }
    // Creates the temporary file with its two empty tables. Throws Fallo.
    void crea();
    // Copies the selected rows of a data table into its transfer table and
    // returns how many. Throws ErrorCopia (Fallo for the row selection).
    int copia(const Tabla &datos);
    // Commits, closes the file and gives it its name. Throws Fallo.
    void termina();

private:
    void descarta() noexcept;
    void avisa(const Marcha &avance) const;

    QSqlDatabase m_origen;
    Envio m_envio;
    Progreso m_progreso;
    QString m_ruta;
    QString m_temporal;
    QString m_nombre;
    std::unique_ptr<Transaccion> m_transaccion;
    bool m_conectada = false;
    bool m_terminada = false;
};

struct Resultado {
    QString ruta;
    int biologicos = 0;
    int influenza = 0;
};

// The whole send: crea(), both copies, termina(). A month without rows gives
// a file with both tables empty.
Resultado envia(QSqlDatabase db, const Envio &envio, const Progreso &progreso = {});

// What the windows and virko-cli say about a transfer, written once.
namespace Textos
{
// "Hay registro duplicados, Verifique!" for a key already there, otherwise
// "Error al enviar el registro".
QString falloCopia(const Fallo &e);
// After a failed incorporation.
QString nadaIncorporado();
// After a failed send.
QString envioNoGenerado();
// A transfer file whose path is too short to be one.
QString nombreIncorrecto();
// The choices of a send, missing.
QString faltaJurisdiccion();
QString faltaAnio();
QString faltaMes();
} // namespace Textos

} // namespace Transferencia
