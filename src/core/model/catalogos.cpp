#include "core/model/catalogos.h"

#include "core/firebird/conexion.h"
#include "core/platform/configuracion.h"
#include "core/firebird/sql.h"

// Starts null, and the destructor resets it when it points to the object being destroyed.
TMDcat *MDcat = nullptr;

QString Consultas::ListaJurisdicciones()
{
    // ClaveEntidad is validated as two digits at start-up. The key comes
    // with the name, so nothing chosen is looked up again.
    return QStringLiteral("Select jurisdiccion, catalog_key from CatJur where jur_efe_key = ") +
           Configuracion::claveEntidad();
}

QString Consultas::ListaMeses()
{
    // In calendar order whatever the order of the catalogue's rows: the
    // keys are two digits, "01" to "12", so they sort as text.
    return QStringLiteral("select descripcionmes, idmes from catmeses order by idmes");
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

QString Consultas::ClavesUnidad()
{
    return QStringLiteral("select clues, clavedelajurisdiccion, clavedelmunicipio from catclues "
                          "where clues = :clues");
}

QString Consultas::NoEsDeOtraEntidad(const QString &columnaClues)
{
    return QStringLiteral("NOT EXISTS (SELECT 1 FROM CATCLUES C_E JOIN CATJUR J_E ON "
                          "J_E.CATALOG_KEY = C_E.CLAVEDELAJURISDICCION AND J_E.JURISDICCION = "
                          "C_E.NOMBREDELAJURISDICCION WHERE C_E.CLUES = %1 AND "
                          "J_E.JUR_EFE_KEY <> %2)")
        .arg(columnaClues, Sql::cita(Configuracion::claveEntidad()));
}

QString Consultas::ClavesEntidadUnidad()
{
    return QStringLiteral("select c.clues, c.clavedelajurisdiccion, c.clavedelmunicipio, "
                          "(select first 1 j.jur_efe_key from catjur j where j.catalog_key = "
                          "c.clavedelajurisdiccion and j.jurisdiccion = "
                          "c.nombredelajurisdiccion) as entidad from catclues c "
                          "where c.clues = :clues");
}

TMDcat::TMDcat(QSqlDatabase db, QObject *parent)
    : QObject(parent), ZQBuscaClues(db), m_db(std::move(db))
{
    ZQBuscaClues.setForwardOnly(true);
}

TMDcat::~TMDcat()
{
    if (MDcat == this)
        MDcat = nullptr;
}

QStringList TMDcat::lista(const QString &sentencia)
{
    QSqlQuery q(m_db);
    q.setForwardOnly(true);
    Sql::ejecuta(q, sentencia);
    QStringList r;
    while (Sql::siguiente(q))
        r << q.value(0).toString();
    Sql::cierra(q);
    return r;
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

QList<TMDcat::Par> TMDcat::pares(const QString &sentencia)
{
    QSqlQuery q(m_db);
    q.setForwardOnly(true);
    Sql::ejecuta(q, sentencia);
    QList<Par> r;
    while (Sql::siguiente(q))
        r.append({q.value(0).toString(), q.value(1).toString().left(2)});
    Sql::cierra(q);
    return r;
}

QList<Jurisdiccion> TMDcat::jurisdicciones()
{
    QList<Jurisdiccion> r;
    for (const Par &p : pares(Consultas::ListaJurisdicciones()))
        r.append({p.clave, p.nombre});
    return r;
}

QList<Mes> TMDcat::meses()
{
    QList<Mes> r;
    for (const Par &p : pares(Consultas::ListaMeses())) {
        // The number (and with it the season) follows the key; the name is
        // the catalogue's.
        Mes m = Mes::deClave(p.clave);
        m.clave = p.clave;
        m.nombre = p.nombre;
        r.append(m);
    }
    return r;
}

QStringList TMDcat::cluesCaptura(const QString &claveJurisdiccion)
{
    return lista(Consultas::ListaCluesCaptura(claveJurisdiccion));
}

QStringList TMDcat::cluesReporte(const QString &claveJurisdiccion)
{
    return lista(Consultas::ListaCluesReporte(claveJurisdiccion));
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
