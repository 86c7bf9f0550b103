#include "argumentos.h"

Argumentos leeArgumentos(const QStringList &args, const QStringList &permitidas)
{
    Argumentos a;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString &arg = args.at(i);
        if (arg == QStringLiteral("--help") || arg == QStringLiteral("-h") ||
            arg == QStringLiteral("--ayuda") || arg == QStringLiteral("ayuda")) {
            a.ayuda = true;
            continue;
        }
        if (!arg.startsWith(QStringLiteral("--"))) {
            if (a.orden.isEmpty()) {
                a.orden = arg;
                continue;
            }
            a.error = QStringLiteral("Argumento inesperado: \"%1\".").arg(arg);
            return a;
        }
        QString nombre = arg.mid(2);
        QString valor;
        const qsizetype igual = nombre.indexOf(QLatin1Char('='));
        if (igual >= 0) {
            valor = nombre.mid(igual + 1);
            nombre.truncate(igual);
        } else if (i + 1 < args.size()) {
            valor = args.at(++i);
        } else {
            a.error = QStringLiteral("Falta el valor de la opción --%1.").arg(nombre);
            return a;
        }
        if (!permitidas.contains(nombre)) {
            a.error = QStringLiteral("Opción desconocida: --%1.").arg(nombre);
            return a;
        }
        if (a.valores.contains(nombre)) {
            a.error = QStringLiteral("La opción --%1 se dio más de una vez.").arg(nombre);
            return a;
        }
        a.valores.insert(nombre, valor);
    }
    return a;
}
