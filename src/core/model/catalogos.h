#pragma once
// Catalogue module: the named lookups shared by the windows and the console
// and the scratch queries they run on. The lists come with their keys, so a
// window keeps the key of what the clerk chose and never looks a name up
// again.

#include "core/model/meses.h"

#include <QObject>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QString>
#include <QStringList>

// Statement texts of the named catalogue lookups, used as they stand.
namespace Consultas
{
QString ListaJurisdicciones();
QString ListaMeses();
QString ListaCluesCaptura(const QString &claveJurisdiccion);
QString ListaCluesReporte(const QString &claveJurisdiccion);
QString DatosUnidad();
QString ClavesUnidad();
// A condition on the rows of a data table: the CATCLUES row of the CLUES in
// `columnaClues` does not belong to another state. A unit's state is the
// one of its jurisdiction, found in CatJur by the unit's jurisdiction key
// and name (keys repeat between states: "01" is TIERRA CALIENTE and
// CUERNAVACA); a CLUES the catalogue does not place in another state passes.
QString NoEsDeOtraEntidad(const QString &columnaClues);
// The keys of a unit with the state of its jurisdiction (ENTIDAD, NULL when
// CatJur has no jurisdiction of that key and name), :clues bound.
QString ClavesEntidadUnidad();
} // namespace Consultas

// A jurisdiction of the installation's state.
struct Jurisdiccion {
    QString clave;  // catalog_key, 2 characters at most (JS of the rows)
    QString nombre; // jurisdiccion
};

// A unit of the catalogue, as the windows show it and the rows key it.
struct UnidadCatalogo {
    bool existe = false; // false when the CLUES is not (or no longer) in the catalogue
    QString nombre;      // nombredelaunidad
    QString municipio;   // nombredelmunicipio
    QString tipologia;   // nombredetipologia
    QString js;          // clavedelajurisdiccion, 2 characters at most
    QString mpo;         // clavedelmunicipio, 3 characters at most
};

class TMDcat : public QObject
{
    Q_OBJECT
public:
    // Runs its lookups on the session's connection.
    explicit TMDcat(QSqlDatabase db, QObject *parent = nullptr);
    ~TMDcat() override;

    QSqlQuery ZQBuscaClues;

    // Row of a unit-details lookup with :clues bound; empty record when none.
    QSqlRecord datosUnidad(const QString &sentencia, const QString &clues);

    // The installation's jurisdictions, in the catalogue's order.
    QList<Jurisdiccion> jurisdicciones();
    // The months of the catalogue in calendar order (by key), whatever the
    // order of its rows.
    QList<Mes> meses();
    // CLUES of the operating units of a jurisdiction, in order (capture).
    QStringList cluesCaptura(const QString &claveJurisdiccion);
    // CLUES of every unit of a jurisdiction, closed ones too (reports).
    QStringList cluesReporte(const QString &claveJurisdiccion);
    // Name, municipality, type and keys of a unit.
    UnidadCatalogo unidad(const QString &clues);

private:
    // First column of every row, in the order returned.
    QStringList lista(const QString &sentencia);
    // Name and key (cut to 2 characters) of every row of a two-column list.
    struct Par {
        QString nombre, clave;
    };
    QList<Par> pares(const QString &sentencia);

    QSqlDatabase m_db;
};

extern TMDcat *MDcat;
