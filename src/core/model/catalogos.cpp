/*
 * Builds the statements that read the catalogue tables and runs them for the rest of the program.
 * Consultas only returns text; TMDcat executes it on one of two reusable queries, copies out what
 * was asked and closes the query again. Callers thus receive plain values that do not depend on an
 * open cursor. The connection object DMcx must exist before a TMDcat is constructed.
 */
#include "core/model/catalogos.h"

#include "core/firebird/conexion.h"
#include "core/platform/configuracion.h"
#include "core/firebird/sql.h"

// Starts null, and the destructor resets it when it points to the object being destroyed.
TMDcat *MDcat = nullptr;

QString Consultas::ListaJurisdicciones()
{
    // ClaveEntidad is validated as two digits at start-up.
    return QStringLiteral("Select jurisdiccion from CatJur where jur_efe_key = ") +
           Configuracion::claveEntidad();
}

QString Consultas::ListaMeses()
{
    // There is no order by, so the sequence of the months is whatever the database returns.
    return QStringLiteral("select descripcionmes from catmeses");
}

QString Consultas::ClaveJurisdiccion()
{
    // The parameter must be called paramtmp, the name that buscaCampo and existeRegistro bind.
    return QStringLiteral(
        "SELECT jurisdiccion, catalog_key FROM CatJur where jurisdiccion = :paramtmp");
}

QString Consultas::ClaveMes()
{
    return QStringLiteral(
        "SELECT DESCRIPCIONMES, IDMES FROM CATMESES where DESCRIPCIONMES = :paramtmp");
}

static QString patronPrefijo()
{
    // The % goes in before quoting, so it ends up inside the literal as the LIKE wildcard.
    return Sql::cita(Configuracion::prefijoClues() + QLatin1Char('%'));
}

QString Consultas::ListaCluesCaptura(const QString &claveJurisdiccion)
{
    // Leaves out units whose status is 3. A null status is left out too, because in SQL null <> 3
    // is not true.
    return QStringLiteral("select clues from CATCLUES Where CLAVEDEESTATUSDEOPERACION <> 3 and "
                          "clavedelajurisdiccion = ") +
           Sql::cita(claveJurisdiccion) + QStringLiteral(" and CLUES Like ") + patronPrefijo() +
           QStringLiteral("order by CLUES ");
}

QString Consultas::ListaCluesReporte(const QString &claveJurisdiccion)
{
    // Without the status condition, this list also includes the units that ListaCluesCaptura
    // drops.
    return QStringLiteral("select clues from CATCLUES Where clavedelajurisdiccion = ") +
           Sql::cita(claveJurisdiccion) + QStringLiteral(" and CLUES Like ") + patronPrefijo();
}

QString Consultas::DatosUnidad()
{
    return QStringLiteral(
        "select clues, nombredelmunicipio, clavedelmunicipio, nombredelalocalidad,"
        "nombredelainstitucion, nombredelaunidad, nivelatencion,nombredetipologia, "
        "nombretipoestablecimiento, nombredelaentidad,nombredelajurisdiccion, "
        "clavedelajurisdiccion from catclues where clues = :clues");
}

QString Consultas::DatosUnidadCaptura()
{
    return QStringLiteral(
        "select clues, nombredelmunicipio, clavedelmunicipio, nombredelalocalidad,"
        "nombredelainstitucion, nombredelaunidad, nivelatencion,nombredetipologia, "
        "nombretipoestablecimiento, nombredelaentidad,nombredelajurisdiccion,"
        "clavedelajurisdiccion from catclues where clues = :clues");
}

QString Consultas::DatosUnidadReporte()
{
    return QStringLiteral(
        "select clues, nombredelmunicipio, nombredelalocalidad,nombredelainstitucion, "
        "nombredelaunidad, nivelatencion,nombredetipologia, nombretipoestablecimiento, "
        "nombredelaentidad,nombredelajurisdiccion from catclues where clues = :clues");
}

QString Consultas::ClavesUnidad()
{
    return QStringLiteral("select clues, clavedelajurisdiccion, clavedelmunicipio from catclues "
                          "where clues = :clues");
}

TMDcat::TMDcat(QObject *parent) : QObject(parent), ZQtmp(DMcx->Zcx()), ZQBuscaClues(DMcx->Zcx())
{
    // Forward-only has to be set before a statement runs; it suits these methods, which read each
    // result once from the start.
    ZQtmp.setForwardOnly(true);
    ZQBuscaClues.setForwardOnly(true);
}

TMDcat::~TMDcat()
{
    if (MDcat == this)
        MDcat = nullptr;
}

// Uses ZQtmp, as do buscaCampo and existeRegistro, so running any of them replaces whatever a
// caller left open on it.
QStringList TMDcat::lista(const QString &sentencia)
{
    Sql::ejecuta(ZQtmp, sentencia);
    QStringList r;
    while (Sql::siguiente(ZQtmp))
        r << ZQtmp.value(0).toString();
    Sql::cierra(ZQtmp);
    return r;
}

QString TMDcat::buscaCampo(const QString &sentencia, const QString &paramtmp, const QString &campo)
{
    Sql::ejecuta(ZQtmp, sentencia, {{QStringLiteral("paramtmp"), paramtmp}});
    QString r;
    // Only the first row counts. QSqlRecord finds fields without regard to case, so "catalog_key"
    // matches a column reported in capitals.
    if (Sql::siguiente(ZQtmp))
        r = ZQtmp.record().value(campo).toString();
    Sql::cierra(ZQtmp);
    return r;
}

bool TMDcat::existeRegistro(const QString &sentencia, const QString &valor)
{
    Sql::ejecuta(ZQtmp, sentencia, {{QStringLiteral("paramtmp"), valor}});
    // The answer is kept in a variable because the query is closed before returning.
    const bool hay = Sql::siguiente(ZQtmp);
    Sql::cierra(ZQtmp);
    return hay;
}

// Runs on its own query, so a unit lookup does not disturb a result open on ZQtmp.
QSqlRecord TMDcat::datosUnidad(const QString &sentencia, const QString &clues)
{
    Sql::ejecuta(ZQBuscaClues, sentencia, {{QStringLiteral("clues"), clues}});
    QSqlRecord r;
    if (Sql::siguiente(ZQBuscaClues))
        r = ZQBuscaClues.record();
    Sql::cierra(ZQBuscaClues);
    return r;
}

QString TMDcat::claveMes(const QString &nombreMes)
{
    return buscaCampo(Consultas::ClaveMes(), nombreMes, QStringLiteral("IDMES")).left(2);
}

QString TMDcat::claveJurisdiccion(const QString &jurisdiccion)
{
    return buscaCampo(Consultas::ClaveJurisdiccion(), jurisdiccion, QStringLiteral("catalog_key"))
        .left(2);
}

UnidadCatalogo TMDcat::unidad(const QString &clues)
{
    const QSqlRecord r = datosUnidad(Consultas::DatosUnidad(), clues);
    UnidadCatalogo u;
    // An empty record means the CLUES was not found; the default unit goes back with existe still
    // false.
    if (r.isEmpty())
        return u;
    u.existe = true;
    u.nombre = r.value(QStringLiteral("nombredelaunidad")).toString();
    u.municipio = r.value(QStringLiteral("nombredelmunicipio")).toString();
    u.tipologia = r.value(QStringLiteral("nombredetipologia")).toString();
    u.js = r.value(QStringLiteral("clavedelajurisdiccion")).toString().left(2);
    u.mpo = r.value(QStringLiteral("clavedelmunicipio")).toString().left(3);
    return u;
}
