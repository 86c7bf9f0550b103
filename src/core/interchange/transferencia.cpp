/*
 * Copies the unit-months of one month, year and jurisdiction from the main database into a new
 * transfer file, and builds the SQL and user texts for it. EscrituraEnvio needs its calls in
 * order: crea() makes a temporary database with both tables and opens a transaction, copia() fills
 * one table per call, and termina() commits, detaches and renames the file to its final name. An
 * open m_transaccion is what lets copia() and termina() run, and m_terminada keeps the destructor
 * from discarding a finished send.
 */
#include "core/interchange/transferencia.h"

#include "core/platform/archivos.h"
#include "core/model/almacenunidades.h"
#include "core/model/catalogos.h"
#include "core/firebird/conexion.h"
#include "core/platform/configuracion.h"
#include "core/model/esquema.h"
#include "core/model/meses.h"
#include "core/firebird/firebird.h"
#include "core/firebird/transaccion.h"

#include <QDir>
#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>

namespace Transferencia
{

namespace
{

// The one column that travels as text. listaLectura(), parametro() and valorCopiado() each treat
// it apart, so a change in one has to fit the other two.
const QString kFecmod = QStringLiteral("FECMOD");

// Firebird writes a timestamp as "YYYY-MM-DD HH:MM:SS.FFFF": 24 characters.
const QString kTextoFecha = QStringLiteral("VARCHAR(24)");

} // namespace

ErrorCopia::ErrorCopia(const Fallo &causa, const QString &tabla)
    : Fallo(causa.mensaje(), causa.sqlcode(), causa.gds()), m_tabla(tabla)
{
}

// An unknown month name gives an empty label, and nombreArchivo() inserts the label it gets
// without checking it.
QString etiquetaMes(const QString &nombreMes, const QString &anio)
{
    const Mes m = Mes::deNombre(nombreMes);
    return m.valido() ? m.abreviatura() + anio : QString();
}

QString Textos::falloCopia(const Fallo &e)
{
    return e.tipo() == Fallo::Tipo::Duplicado
               ? QStringLiteral("Hay registro duplicados, Verifique!")
               : QStringLiteral("Error al enviar el registro");
}

QString Textos::nadaIncorporado()
{
    return QStringLiteral(
        "No se incorporó ningún registro del archivo: la base de datos quedó como estaba.");
}

QString Textos::envioNoGenerado()
{
    return QStringLiteral(
        "No se generó el archivo de envío; uno anterior con el mismo nombre queda como estaba.");
}

QString Textos::faltaJurisdiccion()
{
    return QStringLiteral("Debe seleccionar Jurisdiccion");
}

QString Textos::faltaAnio()
{
    return QStringLiteral("Debe seleccionar Año");
}

QString Textos::faltaMes()
{
    return QStringLiteral("Debe seleccionar Mes");
}

QString Textos::nombreIncorrecto()
{
    return QStringLiteral("El nombre del Archivo de envío no es correcto");
}

// Key 01 and label ENE2024 give Biologico-DS01-ENE2024.FDB. The incorporation takes the
// jurisdiction from a name of this form, so the two must change together.
QString nombreArchivo(const QString &claveJurisdiccion, const QString &etiqueta)
{
    return QStringLiteral("Biologico-DS") + claveJurisdiccion + QLatin1Char('-') + etiqueta +
           QStringLiteral(".FDB");
}

// Whatever is not the influenza data table gives the biologicos one; tablaDatos() falls back the
// same way.
const Tabla &tablaEnvio(const Tabla &datos)
{
    return datos == Tabla::influenza() ? Tabla::influenzaTmp() : Tabla::biologicosTmp();
}

const Tabla &tablaDatos(const Tabla &envio)
{
    return envio == Tabla::influenzaTmp() ? Tabla::influenza() : Tabla::biologicos();
}

// Keeps the order of columnas, because copia() reads the values by position. The alias leaves the
// cast column with its own name in the result.
QString listaLectura(const QStringList &columnas)
{
    QStringList r;
    r.reserve(columnas.size());
    for (const QString &c : columnas)
        r << (c == kFecmod ? QStringLiteral("CAST(FECMOD AS %1) AS FECMOD").arg(kTextoFecha) : c);
    return r.join(QStringLiteral(", "));
}

QString parametro(const QString &columna)
{
    // The inner CAST makes the parameter a text for the driver; a bare
    // timestamp parameter would go through QDateTime and lose the fourth
    // decimal.
    if (columna == kFecmod)
        return QStringLiteral("CAST(CAST(:FECMOD AS %1) AS TIMESTAMP)").arg(kTextoFecha);
    return QLatin1Char(':') + columna;
}

// Writes one placeholder per column in the order of columnas, so that copia() can bind by index.
// For CLUES and FECMOD the values are :CLUES and CAST(CAST(:FECMOD AS VARCHAR(24)) AS TIMESTAMP).
QString sentenciaInserta(const QString &tabla, const QStringList &columnas)
{
    QStringList valores;
    valores.reserve(columnas.size());
    for (const QString &c : columnas)
        valores << parametro(c);
    return QStringLiteral("INSERT INTO ") + tabla + QStringLiteral(" (") +
           columnas.join(QStringLiteral(", ")) + QStringLiteral(")\nVALUES (") +
           valores.join(QStringLiteral(", ")) + QLatin1Char(')');
}

// Turns a null into an empty text except in FECMOD, whose null must stay: Firebird cannot cast an
// empty text to a timestamp.
QVariant valorCopiado(const QVariant &leido, bool esFecmod)
{
    // The driver binds a null QString as NULL; this one is an empty text.
    static const QString vacio = QString::fromLatin1("", 0);
    if (esFecmod || !leido.isNull())
        return leido;
    return vacio;
}

namespace
{

QString condicionOrigen(const Tabla &datos)
{
    return AlmacenUnidades::desdeMesEnviado(datos);
}

// Blanks around the number are ignored, so " 7 " gives 7. A text such as "-3" comes back negative,
// which parametros() treats like one that is no number.
int numero(const QString &texto)
{
    bool bien = false;
    const int n = texto.trimmed().toInt(&bien);
    return bien ? n : -1;
}

} // namespace

// Takes the column list from the transfer table although the rows come from the data table, so
// that each value lines up with its placeholder in sentenciaInserta().
QString sentenciaOrigen(const Tabla &datos)
{
    return QStringLiteral("SELECT ") + listaLectura(tablaEnvio(datos).columnas()) +
           condicionOrigen(datos);
}

Sql::Parametros parametros(const Envio &envio)
{
    // A key that is no number selects nothing (-1: no row has it).
    const int mes = numero(envio.claveMes), anio = numero(envio.anio);
    return {{QStringLiteral("MES"), envio.claveMes},
            {QStringLiteral("ANNIO"), envio.anio},
            {QStringLiteral("JS"), envio.claveJurisdiccion},
            {QStringLiteral("PERIODO"), mes < 0 || anio < 0 ? -1 : Sql::valorPeriodo(anio, mes)}};
}

Conteo cuenta(QSqlDatabase db, const Envio &envio)
{
    const auto filas = [&](const Tabla &t) {
        // mid(1) drops the leading separator of the condition, which only sentenciaOrigen() needs
        // after its column list.
        return Sql::cuentaFilas(db, condicionOrigen(t).mid(1), parametros(envio));
    };
    return {filas(Tabla::biologicos()), filas(Tabla::influenza())};
}

EscrituraEnvio::EscrituraEnvio(QSqlDatabase origen, const Envio &envio, Progreso progreso)
    : m_origen(std::move(origen)), m_envio(envio), m_progreso(std::move(progreso))
{
}

EscrituraEnvio::~EscrituraEnvio()
{
    if (!m_terminada)
        descarta();
}

void EscrituraEnvio::avisa(const Marcha &avance) const
{
    if (m_progreso)
        m_progreso(avance);
}

void EscrituraEnvio::crea()
{
    // Clears what an earlier crea() on this object left behind.
    descarta();
    m_ruta = Rutas::aseguraEnvios() + nombreArchivo(m_envio.claveJurisdiccion, m_envio.etiqueta);
    const Archivos::Revision revision = Archivos::revisaDestino(m_ruta);
    if (revision.destino == Archivos::Destino::Rechazado)
        throw Fallo::archivo(revision.motivo);
    const Configuracion::Credenciales cred = Configuracion::credenciales();
    // What a killed send left behind goes first; a live one holds its file
    // locked and is left alone.
    Archivos::limpiaTemporales(m_ruta);
    m_temporal = Archivos::nombreTemporal(m_ruta);
    // Qt connection names are shared by the whole process; the UUID keeps two sends from using the
    // same one.
    m_nombre = QStringLiteral("envio-") + QUuid::createUuid().toString();
    m_terminada = false;

    avisa({Paso::CreandoBase});
    Firebird::creaArchivo(m_temporal, cred.usuario, cred.contrasena);
    QString error;
    QSqlDatabase destino = TDMcx::abreArchivo(m_nombre, m_temporal, &error);
    if (!destino.isOpen())
        throw Fallo(error);
    // Set just before the notice, so that descarta() announces a disconnection only after a
    // connection.
    m_conectada = true;
    avisa({Paso::Conectada});
    avisa({Paso::CreandoTablas});
    {
        // The tables are created before the transaction of the rows begins, because Firebird
        // accepts rows in a new table only once its creation is committed.
        QSqlQuery q(destino);
        for (const Tabla *t : {&Tabla::biologicosTmp(), &Tabla::influenzaTmp()})
            if (!q.exec(Esquema::creaTabla(*t)))
                throw Fallo(q.lastError(), t->nombre());
    }
    // Every row in one transaction: the file is only named once whole, so
    // a commit per row would buy nothing.
    m_transaccion = std::make_unique<Transaccion>(destino);
    avisa({Paso::IniciaEnvio});
}

// Streams the rows of one data table from the main database into its transfer table and returns
// how many went in. They stay uncommitted until termina().
int EscrituraEnvio::copia(const Tabla &datos)
{
    if (!m_transaccion)
        throw Fallo(QStringLiteral("El archivo de envío no está abierto."));
    const QSqlDatabase destino = QSqlDatabase::database(m_nombre, false);
    const Tabla &tmp = tablaEnvio(datos);
    const QStringList &columnas = tmp.columnas();
    const int total = Sql::cuentaFilas(m_origen, condicionOrigen(datos).mid(1), parametros(m_envio));
    QSqlQuery lee(m_origen);
    lee.setForwardOnly(true);
    Sql::ejecuta(lee, sentenciaOrigen(datos), parametros(m_envio));
    avisa({Paso::IniciaTabla, &datos, 0, total});
    int hechas = 0;
    try {
        QSqlQuery inserta(destino);
        if (!inserta.prepare(sentenciaInserta(tmp.nombre(), columnas)))
            throw Fallo(inserta.lastError(), tmp.nombre());
        // Looked up once, so that the loop compares positions instead of names for each value.
        const int fecmod = int(columnas.indexOf(kFecmod));
        while (Sql::siguiente(lee)) {
            for (int i = 0; i < columnas.size(); ++i)
                inserta.bindValue(i, valorCopiado(lee.value(i), i == fecmod));
            if (!inserta.exec())
                throw Fallo(inserta.lastError(), tmp.nombre());
            ++hechas;
            // The total was counted by a separate query and the read may yield more rows. With a
            // count of 10, the 11th row is reported as 11 of 11.
            avisa({Paso::Fila, &datos, hechas, qMax(total, hechas)});
        }
    } catch (const Fallo &e) {
        // Failures while preparing, reading or inserting gain the table's name here; those of the
        // count and of opening the read leave as they are.
        throw ErrorCopia(e, tmp.nombre());
    }
    Sql::cierra(lee);
    avisa({Paso::TablaCopiada, &datos, hechas, qMax(total, hechas)});
    return hechas;
}

void EscrituraEnvio::termina()
{
    if (!m_transaccion)
        throw Fallo(QStringLiteral("El archivo de envío no está abierto."));
    m_transaccion->confirma();
    m_transaccion.reset();
    // Detached before the rename: the engine holds the file while it is
    // attached.
    {
        // The inner block ends this handle before removeDatabase(), since Qt wants no QSqlDatabase
        // object left on a connection being removed.
        QSqlDatabase destino = QSqlDatabase::database(m_nombre, false);
        destino.close();
    }
    QSqlDatabase::removeDatabase(m_nombre);
    m_conectada = false;
    avisa({Paso::Desconectada});
    QString error;
    if (!Archivos::reemplaza(m_temporal, m_ruta, &error))
        throw Fallo::archivo(QStringLiteral("No se pudo escribir el archivo \"%1\": %2")
                                   .arg(QDir::toNativeSeparators(m_ruta), error));
    // Set only after the rename. If that fails, the destructor still removes the temporary file.
    m_terminada = true;
}

// The order matters: the rollback needs the open connection, and the file can be deleted only once
// the engine has let go of it. A file already at m_ruta is not touched.
void EscrituraEnvio::descarta() noexcept
{
    m_transaccion.reset(); // rolls back
    if (!m_nombre.isEmpty()) {
        {
            QSqlDatabase abierta = QSqlDatabase::database(m_nombre, false);
            if (abierta.isOpen())
                abierta.close();
        }
        QSqlDatabase::removeDatabase(m_nombre);
    }
    if (!m_temporal.isEmpty())
        QFile::remove(m_temporal);
    m_temporal.clear();
    if (m_conectada) {
        m_conectada = false;
        // The function is noexcept, so an exception escaping from the progress callback would end
        // the process.
        try {
            avisa({Paso::Desconectada});
        } catch (...) {
            // The error that ended the send is the one to report.
        }
    }
}

// If any step throws, the destructor of escritura discards the unfinished file. The path is handed
// out only after termina() has put the file there.
Resultado envia(QSqlDatabase db, const Envio &envio, const Progreso &progreso)
{
    EscrituraEnvio escritura(db, envio, progreso);
    escritura.crea();
    Resultado r;
    r.biologicos = escritura.copia(Tabla::biologicos());
    r.influenza = escritura.copia(Tabla::influenza());
    escritura.termina();
    r.ruta = escritura.ruta();
    return r;
}

} // namespace Transferencia
