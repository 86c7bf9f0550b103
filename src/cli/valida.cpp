// virko-valida: Firebird's check-only validation of one database file in a
// process of its own, for a program whose engine is already running (a child
// forked from it would inherit the engine's locks) or that must survive an
// engine that a damaged file brings down. Writes to its output "L" and each
// line of the report, then "B" when the validation ended, or "E" and the
// engine's error.
//
//   virko-valida ARCHIVO USUARIO

#include "core/firebird/firebird.h"
#include "core/firebird/servicios.h"
#include "core/platform/fallo.h"

#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 3)
        return 2;
    QTextStream salida(stdout);
    ServiciosFb::Acceso acceso;
    acceso.usuario = args.at(2);
    try {
        Firebird::prepara();
        ServiciosFb::valida(acceso, args.at(1), [&salida](const QString &l) {
            if (!l.isEmpty())
                salida << 'L' << l << '\n';
        });
        salida << "B\n";
    } catch (const Fallo &e) {
        QString t = e.mensaje();
        t.replace(QLatin1Char('\n'), QLatin1Char(' '));
        salida << 'E' << t << '\n';
        // The codes the caller tells apart.
        salida << 'C' << (ServiciosFb::tiene(e, ServiciosFb::kConsistencia) ? 1 : 0)
               << (ServiciosFb::tiene(e, ServiciosFb::kErrorES) ? 1 : 0)
               << (e.tipo() == Fallo::Tipo::NoEsBase ? 1 : 0) << '\n';
    }
    salida.flush();
    try {
        ServiciosFb::apagaMotor();
    } catch (...) {
    }
    return 0;
}
