#pragma once
// The rows of "Calidad de Datos": one per unit, the counts of problems and
// the chosen series' indicators; tints and tooltips say in words what is
// wrong, as the capture windows do for counts out of the usual range.

#include "core/reports/calidad.h"

#include <QAbstractTableModel>

class ModeloCalidad : public QAbstractTableModel
{
public:
    enum Columna {
        Clues,
        Unidad,
        Meses,
        Datos,
        Programa,
        Primera,
        Ultima,
        Abandono,
        CobPrimera,
        CobUltima,
        NumColumnas
    };

    using QAbstractTableModel::QAbstractTableModel;

    void pon(QList<Calidad::Unidad> unidades, int serie, int hasta, bool conMetas);
    const Calidad::Unidad &unidad(int fila) const { return m_unidades.at(fila); }

    int rowCount(const QModelIndex &padre = {}) const override;
    int columnCount(const QModelIndex &padre = {}) const override;
    QVariant data(const QModelIndex &i, int rol) const override;
    QVariant headerData(int s, Qt::Orientation o, int rol) const override;

    static QColor colorDatos();    // a later dose above an earlier one
    static QColor colorPrograma(); // dropout above 10 %

private:
    QString texto(const Calidad::Unidad &u, int c) const;
    QVariant valor(const Calidad::Unidad &u, int c) const;
    QString globo(const Calidad::Unidad &u, int c) const;

    QList<Calidad::Unidad> m_unidades;
    int m_serie = 0;
    int m_hasta = 12;
    bool m_conMetas = false;
};
