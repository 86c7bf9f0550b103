#pragma once
// The line of progress of virko-cli's long jobs: on a terminal, one line on
// the error output that is rewritten in place (phase, rows, percent) and
// cleared when the job ends; nothing at all when the error output is not a
// terminal (a script or a log gets only the job's own lines).

#include "core/respaldos/respaldos.h"

#include <QElapsedTimer>
#include <QString>

class LineaDeAvance
{
public:
    // Active when the error output is a terminal; `activa` forces it either
    // way (for tests).
    LineaDeAvance();
    explicit LineaDeAvance(bool activa);
    ~LineaDeAvance(); // clears the line
    LineaDeAvance(const LineaDeAvance &) = delete;
    LineaDeAvance &operator=(const LineaDeAvance &) = delete;

    bool activa() const { return m_activa; }
    // "Fase: 1.234 de 5.678 unidades (21 %)"; without a total, the rows
    // alone; without rows either, the phase. Drawn at most ten times a
    // second, and always when the phase changes or the count reaches the
    // total.
    void muestra(const QString &fase, qint64 hechas = -1, qint64 total = 0,
                 const QString &que = QStringLiteral("filas"));
    void limpia();

    // Clears the line being shown, if any: before a message is printed.
    static void limpiaActual();

    // What muestra() writes, without the terminal's controls.
    static QString texto(const QString &fase, qint64 hechas, qint64 total, const QString &que);

    // A backup's steps, for Respaldos::respalda.
    Respaldos::Progreso deRespaldo();

private:
    bool m_activa;
    bool m_escrita = false;
    QString m_fase;
    QString m_texto; // the line on the screen
    QElapsedTimer m_reloj;
};
