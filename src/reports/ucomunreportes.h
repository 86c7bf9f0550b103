#pragma once
// Pieces shared by the report windows.

#include <QDialog>
#include <QGroupBox>
#include <QList>
#include <QStringList>

class QButtonGroup;
class QLabel;
class QLayout;
class QRadioButton;
class QToolButton;

// Gives a control its object name where it is created.
template <typename T> T *con_nombre(T *w, const char *nombre)
{
    w->setObjectName(QLatin1String(nombre));
    return w;
}

// The coloured title panel that stands in for the title bar, with the
// window's close glyph button at its right (returned through salir).
QLabel *creaPanelTitulo(QWidget *ventana, const QString &texto, QToolButton **salir);

// The window's whole area: the title panel on top of the content, edge to edge.
void colocaBajoTitulo(QWidget *ventana, QLabel *titulo, QLayout *contenido);

// A report window that works on the UI thread, processing events once per
// row: while it works its commands wait and it cannot be closed.
class TFrmReporte : public QDialog
{
    Q_OBJECT
public:
    using QDialog::QDialog;

    // True while a file is generated or rows are loaded or saved.
    bool ocupado() const { return m_ocupado; }

protected:
    void reject() override;
    void closeEvent(QCloseEvent *evento) override;

    bool m_ocupado = false;
};

// Sets the busy flag and locks the choices while the window works; undone
// however the work ends. The wait cursor shows too when asked for.
class Ocupado
{
public:
    enum class Cursor { Normal, Espera };
    Ocupado(bool &bandera, QList<QWidget *> entradas, Cursor cursor = Cursor::Normal);
    ~Ocupado();
    Ocupado(const Ocupado &) = delete;
    Ocupado &operator=(const Ocupado &) = delete;

private:
    bool &m_bandera;
    QList<QWidget *> m_entradas;
    Cursor m_cursor;
};

// The vaccine-type chooser: a titled box of radio buttons in columns, with no
// item chosen at start; a double-click on it clears the choice.

class TRadioGroup : public QGroupBox
{
    Q_OBJECT
public:
    TRadioGroup(const QString &titulo, const QStringList &elementos, int columnas,
                QWidget *parent = nullptr);

    int itemIndex() const;         // -1 when nothing is chosen
    void setItemIndex(int indice); // -1 clears the choice
    QRadioButton *boton(int indice) const;

signals:
    void dobleClic();

protected:
    bool eventFilter(QObject *objeto, QEvent *evento) override;
    void mouseDoubleClickEvent(QMouseEvent *evento) override;

private:
    QButtonGroup *m_grupo;
};

// The vaccine-type chooser of the report windows (RadioGroupVacuna): routine
// vaccines or influenza side by side, its title in bold.
TRadioGroup *creaTipoVacuna(const QString &titulo, QWidget *padre);
