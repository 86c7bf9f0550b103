#pragma once
// A chart of a window: a Qt Charts view whose context menu offers
// "Guardar imagen…", which saves what it shows as a PNG file.

#include <QChartView>
#include <QString>

class QAction;
class QValueAxis;

// A value axis from 0 to a round top, marked in whole, round steps (1, 2 or
// 5 times a power of ten: 0, 10, 20… and never 0, 8, 17, 26), at most
// `intervalos` of them; the top is at least `maximo` and at least 1.
void ponEjeRedondo(QValueAxis *eje, double maximo, int intervalos = 5);

class TGrafica : public QChartView
{
    Q_OBJECT
public:
    // `sugerido`: the file name the save dialog proposes (without folder).
    explicit TGrafica(const QString &sugerido, QWidget *padre = nullptr);

    void setSugerido(const QString &sugerido) { m_sugerido = sugerido; }
    // Asks where (through the messages seam), refuses the application's own
    // files, asks before replacing, and writes the picture in one step.
    void guardaImagen();
    // The PNG bytes of what the chart shows now.
    QByteArray png();

    QAction *AccGuardarImagen;

private:
    QString m_sugerido;
};
