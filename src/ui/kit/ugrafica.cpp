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
