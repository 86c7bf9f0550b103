#pragma once
// Reading the change history: the batches with their entries, filtered as
// the window and virko-cli offer, and one unit-month's changes. Every value
// is bound; the filters never change what a statement does.

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

namespace Historial
{

struct Entrada {
    qint64 lote = 0;
    qint64 id = 0; // of the row of the history that holds it (in the order written)
    QString idUnidad;
    QString tabla;
    QString codigo; // "" for a unit-month created or deleted
    QString antes;  // "" for none
    QString despues;
    QString que; // kAlta, kCambio, kBorrado
    // Of its batch.
    QString origen;
    QString detalle;
    QString usuario;
    QString equipo;
    QDateTime fecha;
};

struct LoteHistorial {
    qint64 numero = 0;
    QString origen;
    QString detalle;
    QString usuario;
    QString equipo;
    QDateTime fecha;
    qint64 deshace = 0;    // the batch it undid
    qint64 deshechoPor = 0; // the batch that undid it
    qint64 entradas = 0;
    qint64 unidades = 0; // unit-months it touched
    // Whether "Deshacer" applies to it: an import or incorporation not yet undone.
    bool deshacible() const;
};

// What to show. Empty members do not filter. Dates are the days of the
// database's clock, both included.
struct Filtro {
    QString unidad;       // ID_UNIDAD
    QString clues;
    QString jurisdiccion; // key of a jurisdiction of the installation's state
    QString mes;          // "01".."12"
    QString annio;
    QString usuario;
    QString origen;       // kCaptura, kImportacion...
    QDate desde;
    QDate hasta;
    QString tabla;        // TBL_BIOLOGICOS or TBL_INFLUENZA
};

// The batches that have an entry the filter lets through, newest first, at
// most `maximo`, older than batch `antesDe` when it is not 0 (the next page).
QList<LoteHistorial> lotes(QSqlDatabase db, const Filtro &filtro, int maximo = 100,
                           qint64 antesDe = 0);
// One batch, or numero 0 when there is none.
LoteHistorial lote(QSqlDatabase db, qint64 numero);
// The entries of a batch the filter lets through, in the order written.
QList<Entrada> entradasDeLote(QSqlDatabase db, qint64 lote, const Filtro &filtro = {});
// Every entry the filter lets through, newest first, at most `maximo`.
QList<Entrada> entradas(QSqlDatabase db, const Filtro &filtro, int maximo = 100000);
// One unit-month's changes, newest first (a batch's entries in the order written).
QList<Entrada> deUnidad(QSqlDatabase db, const QString &tabla, const QString &idUnidad);

// A value as it is shown: "" is "(nada)".
QString textoValor(const QString &valor);
// "12/03/2024 09:15".
QString textoFecha(const QDateTime &fecha);
// The source with its detail: "importación CSV carga.csv".
QString textoOrigen(const QString &origen, const QString &detalle);

} // namespace Historial
