/*
 * Turns the texts typed in a capture into a row and passes it to the store, as a new row or as a
 * correction. Both ways first convert every count, and a refusal returns before the store is
 * called. A new row has one more check, that a routine-vaccine month is not empty. The store's
 * result is then translated into this class's own answer, and a Fallo thrown by it comes back
 * inside the answer as Error.
 */
#include "core/model/capturaunidad.h"

#include "core/model/filas.h"
#include "core/platform/reloj.h"

#include <QRegularExpression>

// Worked out at each call from the unit, month and year on screen, so changing any of them makes a
// correction aim at another key.
QString CapturaUnidad::Datos::idUnidad() const
{
    return Filas::idUnidad(clues, mes, annio);
}

QString CapturaUnidad::marcaNueva(const Tabla &tabla)
{
    return tabla == Tabla::influenza() ? QStringLiteral("N") : QStringLiteral("A");
}

QString CapturaUnidad::marcaCorreccion()
{
    return QStringLiteral("S");
}

bool CapturaUnidad::conteoInfluenzaValido(const QString &texto)
{
    // Anchored at the very end: "$" also matches before a final line break.
    static const QRegularExpression patron(
        QRegularExpression::anchoredPattern(QStringLiteral("[0-9]+(\\.[0-9]+)?")));
    return patron.match(texto).hasMatch();
}

std::optional<QString> CapturaUnidad::conteoGuardado(const Tabla &tabla, const QString &tecleado)
{
    if (!(tabla == Tabla::influenza()))
        return Filas::normalizaConteo(tecleado);
    // Must come before the pattern, which asks for at least one digit and would refuse an empty
    // text.
    if (tecleado.isEmpty())
        return QStringLiteral("0");
    if (!conteoInfluenzaValido(tecleado))
        return std::nullopt;
    return tecleado;
}

// Any character but "0" and "." counts as data, so "0.5" is data and " 0.0 " is not. An empty list
// holds no data.
bool CapturaUnidad::sinDatos(const QStringList &conteos)
{
    for (const QString &c : conteos)
        for (const QChar ch : c.trimmed())
            if (ch != QLatin1Char('0') && ch != QLatin1Char('.'))
                return false;
    return true;
}

CapturaUnidad::CapturaUnidad(AlmacenUnidades &almacen, const Tabla &tabla)
    : m_almacen(almacen), m_tabla(tabla)
{
}

std::optional<QStringList> CapturaUnidad::guardables(const QStringList &tecleados,
                                                     Respuesta &r) const
{
    QStringList conteos;
    conteos.reserve(tecleados.size());
    for (const QString &t : tecleados) {
        const auto c = conteoGuardado(m_tabla, t);
        if (!c) {
            // The counts accepted so far give the position of the refused one: for "3", "x", "5"
            // one was accepted, so `conteo` is 1. On success `r` is left untouched.
            r = {Resultado::ConteoNoValido, int(conteos.size()), std::nullopt};
            return std::nullopt;
        }
        conteos << *c;
    }
    return conteos;
}

std::optional<QStringList> CapturaUnidad::nuevos(const Datos &datos, Respuesta &r) const
{
    // After a refused count, `r` already says which one and the zero check is skipped.
    auto conteos = guardables(datos.conteos, r);
    // Only routine vaccines refuse an empty month; influenza stores its zeros.
    if (conteos && !(m_tabla == Tabla::influenza()) && sinDatos(*conteos)) {
        r.resultado = Resultado::SinDatos;
        return std::nullopt;
    }
    return conteos;
}

CapturaUnidad::Respuesta CapturaUnidad::revisa(const Datos &datos) const
{
    Respuesta r;
    // The converted counts are dropped. `r` starts as Hecho and changes only on a refusal.
    nuevos(datos, r);
    return r;
}

// The time is taken here, at the write, and not when revisa() checked the counts. The designated
// fields have to follow the order in which Filas::Fila declares them.
Filas::Fila CapturaUnidad::fila(const Datos &d, const QStringList &conteos,
                                const QString &modificado) const
{
    return {
        .idUnidad = d.idUnidad(),
        .clues = d.clues,
        .js = d.js,
        .mpo = d.mpo,
        .mes = d.mes,
        .annio = d.annio,
        .conteos = conteos,
        .modificado = modificado,
        .fecmod = Reloj::ahora(),
    };
}

CapturaUnidad::Respuesta CapturaUnidad::deGuarda(AlmacenUnidades::Resultado r) const
{
    // Without a default case, compilers can warn when the store gains a result that is not
    // translated here.
    switch (r) {
    case AlmacenUnidades::Resultado::Hecho:
        return {Resultado::Hecho};
    case AlmacenUnidades::Resultado::Duplicada:
        return {Resultado::Duplicada};
    case AlmacenUnidades::Resultado::Ocupada:
        return {Resultado::Ocupada};
    case AlmacenUnidades::Resultado::ModificadaPorOtro:
        return {Resultado::ModificadaPorOtro};
    case AlmacenUnidades::Resultado::Borrada:
        break;
    }
    return {Resultado::Borrada};
}

CapturaUnidad::Respuesta CapturaUnidad::guarda(const Datos &datos)
{
    Respuesta r;
    const auto conteos = nuevos(datos, r);
    if (!conteos)
        return r;
    const Filas::Fila f = fila(datos, *conteos, marcaNueva(m_tabla));
    try {
        // A key already stored comes back as Duplicada or Ocupada, not as Error, because inserta()
        // handles that failure itself. Exceptions other than Fallo pass through to the caller.
        return deGuarda(m_almacen.inserta(m_tabla, f));
    } catch (const Fallo &e) {
        return {Resultado::Error, -1, e};
    }
}

CapturaUnidad::Respuesta CapturaUnidad::modifica(const Datos &datos)
{
    Respuesta r;
    // Uses guardables() and not nuevos(), so a routine-vaccine row can be corrected down to all
    // zeros.
    const auto conteos = guardables(datos.conteos, r);
    if (!conteos)
        return r;
    const Filas::Fila f = fila(datos, *conteos, marcaCorreccion());
    try {
        // A successful update gives the row a new version that is not returned, so the row must be
        // loaded again before another correction, or that one ends as ModificadaPorOtro.
        return deGuarda(m_almacen.actualiza(m_tabla, f, datos.version));
    } catch (const Fallo &e) {
        return {Resultado::Error, -1, e};
    }
}
