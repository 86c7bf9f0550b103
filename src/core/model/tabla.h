#pragma once
// The shape of a unit-month table: its name, key columns, count columns and
// every column in order. One description per table (the two data tables and
// the two tables of a transfer file), all built from the variable
// dictionary, so that statements, the schema and readers can't drift apart.

#include <QString>
#include <QStringList>

class Tabla
{
public:
    // TBL_BIOLOGICOS: writes name the 229 capture counts; the table also keeps
    // the transfer-only counts (261 columns in all, the 229 right after the keys).
    static const Tabla &biologicos();
    // TBL_INFLUENZA: the 46 influenza counts (54 columns).
    static const Tabla &influenza();
    // TBL_BIOLOGICOSTMP of a transfer file: the 238 columns of the transfer
    // order first, then the 23 capture counts the transfer set lacks (after
    // FECMOD), so a reader of the older 238-column layout still works.
    static const Tabla &biologicosTmp();
    // TBL_INFLUENZATMP: the same columns as TBL_INFLUENZA.
    static const Tabla &influenzaTmp();
    // The table of the vaccine type chosen in a two-item radio group
    // ("Biologicos", "Anti-influenza"): 0 routine vaccines, otherwise influenza.
    static const Tabla &deTipoVacuna(int indice);

    const QString &nombre() const { return m_nombre; }
    // ID_UNIDAD, CLUES, JS, MPO, MES, ANNIO.
    static const QStringList &claves();
    // The key of a row (ID_UNIDAD).
    static QString llave();
    // MODIFICADO, FECMOD.
    static const QStringList &bitacora();
    // The counts a row carries, in set order (what a write binds).
    const QStringList &conteos() const { return m_conteos; }
    // The columns a write names: keys, counts, bookkeeping.
    const QStringList &escritas() const { return m_escritas; }
    // Every column of the table in its physical order ("SELECT *", CREATE TABLE).
    const QStringList &columnas() const { return m_columnas; }
    // Count columns of the table in physical order (may be more than conteos()).
    QStringList columnasConteo() const;
    // The data tables have a primary key on ID_UNIDAD; transfer tables have none.
    bool llavePrimaria() const { return m_llavePrimaria; }

    // The same table, with writes binding these counts instead (for example
    // every count column of TBL_BIOLOGICOS, transfer-only ones included).
    Tabla escribiendo(const QStringList &conteos) const;

    bool operator==(const Tabla &otra) const { return m_nombre == otra.m_nombre; }

private:
    Tabla(QString nombre, QStringList conteos, QStringList columnas, bool llavePrimaria);

    QString m_nombre;
    QStringList m_conteos;
    QStringList m_escritas;
    QStringList m_columnas;
    bool m_llavePrimaria;
};
