#pragma once
// "Historial" of a loaded unit-month in the capture windows: a button and
// an entry of a count's context menu open a window with that count's
// changes, newest first (fecha, usuario, de → a, origen), and every change
// of the unit-month; a change made since the clerk loaded it is marked.

#include <QDialog>
#include <QObject>
#include <QString>

class AlmacenUnidades;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;
class Tabla;

class TFrmHistorialUnidad : public QDialog
{
    Q_OBJECT
public:
    // `desde`: the newest entry of the unit-month when it was loaded; later
    // ones are marked.
    TFrmHistorialUnidad(AlmacenUnidades &almacen, const Tabla &tabla, const QString &idUnidad,
                        const QString &codigo, qint64 desde, QWidget *parent = nullptr);

    QLabel *LblConteo;
    QTableWidget *TblConteo; // the count's changes
    QLabel *LblUnidad;
    QTableWidget *TblUnidad; // every change of the unit-month
    QPushButton *BtnCerrar;
};

// What a capture window adds for it: the button, the context menus, and the
// unit-month loaded.
class HistorialCaptura : public QObject
{
    Q_OBJECT
public:
    HistorialCaptura(QWidget *ventana, AlmacenUnidades &almacen, const Tabla &tabla);

    // The "Historial" button, disabled until a unit-month is loaded.
    QPushButton *BtnHistorial;
    // The context menu of the count cells (one row per count, in set order)
    // and of a count's own box.
    void enRejilla(QTableWidget *rejilla);
    void enCampo(QLineEdit *campo, const QString &codigo);

    void cargada(const QString &idUnidad);
    void olvida();
    const QString &idUnidad() const { return m_id; }
    // Opens the window on the count (or, with "", the unit-month alone).
    void muestra(const QString &codigo = {});

private:
    QWidget *m_ventana;
    AlmacenUnidades &m_almacen;
    const Tabla &m_tabla;
    QString m_id;
    qint64 m_desde = 0;
};
