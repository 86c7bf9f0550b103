#pragma once
// Catalogue module: the named lookups shared by the windows and the console,
// the scratch queries they run on, and the keys resolved from the names the
// lists show.

#include <QObject>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QString>
#include <QStringList>

// Statement texts of the named catalogue lookups, used as they stand.
namespace Consultas
{
QString ListaJurisdicciones();
QString ListaMeses();
QString ClaveJurisdiccion();
QString ClaveMes();
QString ListaCluesCaptura(const QString &claveJurisdiccion);
QString ListaCluesReporte(const QString &claveJurisdiccion);
QString DatosUnidad();
QString DatosUnidadCaptura(); // the capture window's spelling (no blank before the last column)
QString DatosUnidadReporte();
QString ClavesUnidad();
} // namespace Consultas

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
    explicit TMDcat(QObject *parent = nullptr);
    ~TMDcat() override;

    QSqlQuery ZQtmp;
    QSqlQuery ZQBuscaClues;

    // First column of every row, in the order returned.
    QStringList lista(const QString &sentencia);
    // Named field of the first row with :paramtmp bound; "" when no row.
    QString buscaCampo(const QString &sentencia, const QString &paramtmp, const QString &campo);
    // True when the statement with :paramtmp bound returns a row.
    bool existeRegistro(const QString &sentencia, const QString &valor);
    // Row of a unit-details lookup with :clues bound; empty record when none.
    QSqlRecord datosUnidad(const QString &sentencia, const QString &clues);

    // Key lookups by the names the lists show; "" when the name is not there.
    // Month key (idmes), 2 characters at most.
    QString claveMes(const QString &nombreMes);
    // Jurisdiction key (catalog_key), 2 characters at most.
    QString claveJurisdiccion(const QString &jurisdiccion);
    // Name, municipality, type and keys of a unit.
    UnidadCatalogo unidad(const QString &clues);
};

extern TMDcat *MDcat;
