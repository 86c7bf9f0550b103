#pragma once
// The filter of a grid of loaded rows: a bar that adds conditions on
// columns (all must hold) and a quick filter bar that keeps the rows whose
// cell of one column contains what is typed, as it is typed. The grid then
// shows, and a save writes, only the rows that pass.

#include "core/reports/modelofilas.h"

#include <QObject>

#include <functional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;
class QWidget;

class TFiltroRejilla : public QObject
{
    Q_OBJECT
public:
    TFiltroRejilla(QTableView *rejilla, ModeloFilas *modelo, QWidget *padre);

    QWidget *PnlFiltro;
    QComboBox *CbFiltroColumna;
    QComboBox *CbFiltroCondicion;
    QLineEdit *EdFiltroValor;
    QPushButton *BtnFiltroAplicar;
    QPushButton *BtnFiltroQuitar;

    QWidget *PnlFiltroRapido;
    QComboBox *CbRapidoColumna;
    QLineEdit *EdRapido;

    // Shows the filter bar on the current cell's column.
    void muestraFiltro();
    // Adds the bar's condition to the filter.
    void aplica();
    // Shows the quick filter bar, or hides it and drops its condition.
    void alternaRapido();
    bool rapidoVisible() const;
    // Drops every condition and the quick filter; the bars stay as they are.
    void quita();
    // After a load: no filter, both bars hidden.
    void olvida();

    bool activo() const;
    // "CLUES contiene GRSSA; MES es igual a 3"
    QString resumen() const;

    static QString textoOperador(ModeloFilas::Operador operador);

signals:
    void cambiado();

private:
    void actualiza();
    void llenaColumnas(QComboBox *combo, int columna);
    int columnaActual() const;

    QTableView *m_rejilla;
    ModeloFilas *m_modelo;
    QList<ModeloFilas::Condicion> m_condiciones;
};
