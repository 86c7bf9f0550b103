// virko-iconopng, a build helper of the package (never installed): renders
// the application's SVG icon as the PNG sizes of the hicolor theme
// (SALIDA/NxN/apps/virko.png), so the PNGs never drift from the SVG.

#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <QTextStream>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    QTextStream errores(stderr);
    if (args.size() < 4) {
        errores << "Uso: virko-iconopng ICONO.svg CARPETA TAMAÑO...\n";
        return 2;
    }
    QSvgRenderer svg(args.at(1));
    if (!svg.isValid()) {
        errores << "No se pudo leer el icono " << args.at(1) << "\n";
        return 1;
    }
    for (const QString &texto : args.mid(3)) {
        const int lado = texto.toInt();
        const QString carpeta = QStringLiteral("%1/%2x%2/apps").arg(args.at(2)).arg(lado);
        QImage imagen(lado, lado, QImage::Format_ARGB32_Premultiplied);
        imagen.fill(Qt::transparent);
        {
            QPainter p(&imagen);
            p.setRenderHint(QPainter::Antialiasing);
            svg.render(&p);
        }
        if (lado <= 0 || !QDir().mkpath(carpeta) ||
            !imagen.save(carpeta + QStringLiteral("/virko.png"), "PNG")) {
            errores << "No se pudo escribir el icono de " << texto << " en " << carpeta << "\n";
            return 1;
        }
    }
    return 0;
}
