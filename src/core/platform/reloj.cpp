/*
 * Gives the current time from a replaceable function, or from the system clock while none is set.
 */
#include "core/platform/reloj.h"

namespace
{
std::function<QDateTime()> &fuente()
{
    static std::function<QDateTime()> f;
    return f;
}
} // namespace

QDateTime Reloj::ahora()
{
    return fuente() ? fuente()() : QDateTime::currentDateTime();
}

void Reloj::fija(std::function<QDateTime()> f)
{
    fuente() = std::move(f);
}
