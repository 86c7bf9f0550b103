#include "ui/kit/ugrafica.h"

#include "ui/kit/umensajes.h"
#include "ui/kit/uoperaciones.h"
#include "core/platform/archivos.h"

#include <QAction>
#include <QBuffer>
#include <QChart>
#include <QDir>
#include <QFileInfo>
#include <QPixmap>
#include <QValueAxis>

#include <cmath>

TGrafica::TGrafica(const QString &sugerido, QWidget *padre)
    : QChartView(new QChart, padre), m_sugerido(sugerido)
{
    setRenderHint(QPainter::Antialiasing);
    chart()->legend()->setAlignment(Qt::AlignBottom);
    chart()->setMargins(QMargins(4, 4, 4, 4));
    chart()->setBackgroundRoundness(0);
    AccGuardarImagen = new QAction(QStringLiteral("Guardar imagen…"), this);
    AccGuardarImagen->setObjectName(QStringLiteral("AccGuardarImagen"));
    addAction(AccGuardarImagen);
    setContextMenuPolicy(Qt::ActionsContextMenu);
    connect(AccGuardarImagen, &QAction::triggered, this, [this] { guardaImagen(); });
}

QByteArray TGrafica::png()
{
    QByteArray bytes;
    QBuffer b(&bytes);
    b.open(QIODevice::WriteOnly);
    grab().save(&b, "PNG");
    return bytes;
}

void TGrafica::guardaImagen()
{
    const QString ruta = eligeDestino(
        QStringLiteral("Guardar imagen"), QDir::home().filePath(m_sugerido),
        QStringLiteral("Imagen PNG (*.png)"), [](const QString &r) {
            return r.endsWith(QStringLiteral(".png"), Qt::CaseInsensitive)
                       ? r
                       : r + QStringLiteral(".png");
        });
    if (ruta.isEmpty())
        return;
    Archivos::Escritura e(ruta);
    if (!e.abre() || !e.escribe(png()) || !e.confirma())
        mensajes().informa(QStringLiteral("No se pudo guardar la imagen \"%1\": %2")
                               .arg(QDir::toNativeSeparators(ruta), e.error()));
}

void ponEjeRedondo(QValueAxis *eje, double maximo, int intervalos)
{
    const double tope = std::max(1.0, std::ceil(maximo));
    intervalos = std::max(1, intervalos);
    double paso = 1;
    for (double potencia = 1; tope / paso > intervalos; potencia *= 10) {
        for (const double f : {1.0, 2.0, 5.0}) {
            paso = f * potencia;
            if (tope / paso <= intervalos)
                break;
        }
    }
    const int pasos = int(std::ceil(tope / paso - 1e-9));
    eje->setLabelFormat(QStringLiteral("%d"));
    eje->setRange(0, pasos * paso);
    eje->setTickCount(pasos + 1);
    eje->setMinorTickCount(0);
}
