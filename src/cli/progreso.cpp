/*
 * Keeps one line of progress on the error output and rewrites it in place. muestra() decides
 * whether a call is worth drawing, builds the words with texto() and registers its object in the
 * file-wide pointer `actual`. limpia() erases the line and withdraws that pointer, so
 * limpiaActual() can clear the screen without knowing which object drew on it. deRespaldo() turns
 * the steps of a backup into calls of muestra().
 */
#include "progreso.h"

#include <QLocale>

#include <cstdio>

#ifdef Q_OS_UNIX
#include <unistd.h>
#else
#include <io.h>
#define isatty _isatty
#define STDERR_FILENO 2
#endif

namespace
{

LineaDeAvance *actual = nullptr; // the one whose line is on the screen

bool esTerminal()
{
    return isatty(STDERR_FILENO) == 1;
}

QString cifra(qint64 n)
{
    static const QLocale es(QLocale::Spanish, QLocale::Mexico);
    return es.toString(n);
}

} // namespace

LineaDeAvance::LineaDeAvance() : LineaDeAvance(esTerminal()) {}

LineaDeAvance::LineaDeAvance(bool activa) : m_activa(activa)
{
    m_reloj.start();
}

LineaDeAvance::~LineaDeAvance()
{
    limpia();
}

void LineaDeAvance::limpiaActual()
{
    if (actual)
        actual->limpia();
}

QString LineaDeAvance::texto(const QString &fase, qint64 hechas, qint64 total, const QString &que)
{
    if (hechas < 0)
        return fase + QStringLiteral("...");
    if (total <= 0)
        return QStringLiteral("%1: %2 %3").arg(fase, cifra(hechas), que);
    // Whole-number division drops the fraction: 1234 of 5678 gives 123400 / 5678 = 21. The bounds
    // hold the figure at 100 when the count passes the total.
    const qint64 por = qBound(qint64(0), hechas * 100 / total, qint64(100));
    return QStringLiteral("%1: %2 de %3 %4 (%5 %)")
        .arg(fase, cifra(hechas), cifra(total), que)
        .arg(por);
}

void LineaDeAvance::muestra(const QString &fase, qint64 hechas, qint64 total, const QString &que)
{
    if (!m_activa)
        return;
    const bool otraFase = fase != m_fase;
    // After limpia() m_escrita is false, so the next call draws at once whatever the clock says.
    if (!otraFase && m_escrita && m_reloj.elapsed() < 100 && (total <= 0 || hechas < total))
        return;
    const QString nuevo = texto(fase, hechas, total, que);
    // The clock is not restarted here, so the next text that differs needn't wait again.
    if (m_escrita && nuevo == m_texto)
        return;
    m_fase = fase;
    m_texto = nuevo;
    m_reloj.restart();
    // Back to the start of the line, the text, the rest of the line erased.
    const QByteArray linea = "\r" + nuevo.toLocal8Bit() + "\x1b[K";
    std::fwrite(linea.constData(), 1, std::size_t(linea.size()), stderr);
    std::fflush(stderr);
    m_escrita = true;
    actual = this;
}

void LineaDeAvance::limpia()
{
    if (!m_activa || !m_escrita)
        return;
    std::fputs("\r\x1b[K", stderr);
    std::fflush(stderr);
    m_escrita = false;
    m_fase.clear();
    m_texto.clear();
    // Another object may have drawn since; its claim on the screen must stay.
    if (actual == this)
        actual = nullptr;
}

Respaldos::Progreso LineaDeAvance::deRespaldo()
{
    if (!m_activa)
        return {};
    // The function holds `this`, so it must not be called after this object is gone.
    return [this](const Respaldos::Marcha &a) {
        using Respaldos::Paso;
        QString fase;
        switch (a.paso) {
        case Paso::Esperando:
            fase = QStringLiteral("Respaldo: esperando otro respaldo");
            break;
        case Paso::Respaldando:
            fase = QStringLiteral("Respaldo: copiando la base de datos");
            break;
        case Paso::Leyendo:
            fase = QStringLiteral("Respaldo: leyendo la base de datos");
            break;
        case Paso::Restaurando:
            fase = QStringLiteral("Respaldo: restaurando la copia aparte");
            break;
        case Paso::Comparando:
            fase = QStringLiteral("Respaldo: comparando la copia");
            break;
        }
        // Zero rows with a known total still show as "0 de 500"; with neither, -1 leaves the phase
        // alone.
        muestra(fase, a.filas > 0 || a.total > 0 ? a.filas : -1, a.total);
    };
}
