#pragma once
// What every job of virko-cli writes with: the two console streams, the
// refusal that ends a job with its exit code, and the stop of a job when a
// termination signal arrives.

#include <QString>
#include <QTextStream>

namespace Consola
{

// Exit codes of every job.
enum Salida { Bien = 0, SinRegistros = 1, Rechazo = 2, Falla = 3, Interrumpido = 4 };

QTextStream &salida();
QTextStream &errores();

// Clears the progress line, writes the message to the error stream and
// returns the code.
int rechaza(const QString &mensaje, int codigo = Rechazo);

// A choice that is not in its list: the message, naming the value given.
QString noEsta(const QString &mensaje, const QString &valor);

// Thrown from the per-row callbacks when a termination signal arrived: the
// job stops before any file is committed.
struct Interrupcion {
};
void revisaInterrupcion();

} // namespace Consola
