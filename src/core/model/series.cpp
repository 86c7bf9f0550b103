/*
 * Groups the dictionary's variables into dose series, so that a first dose can be compared with
 * the later ones of the same vaccine, population and scheme. lee splits a variable's label into
 * those parts, deriva gathers the numbered doses and adds a series that crosses two vaccines, and
 * biologicos keeps the result. Influenza is paired separately, by row and page. The lists are
 * built at the first call and kept.
 */
#include "core/model/series.h"

#include "core/model/diccionario.h"

#include <QHash>

#include <array>

namespace Series
{

QString abreviatura(Dosis d)
{
    switch (d) {
    case Dosis::Unica:
        return QStringLiteral("Única");
    case Dosis::Primera:
        return QStringLiteral("1ª");
    case Dosis::Segunda:
        return QStringLiteral("2ª");
    case Dosis::Tercera:
        return QStringLiteral("3ª");
    case Dosis::Refuerzo:
        return QStringLiteral("Refuerzo");
    case Dosis::Adicional:
        return QStringLiteral("Adicional");
    }
    return {};
}

namespace
{

struct Palabra {
    const char16_t *texto;
    Dosis dosis;
};
const std::array<Palabra, 6> kPalabras{{{u"Única", Dosis::Unica},
                                        {u"Primera", Dosis::Primera},
                                        {u"Segunda", Dosis::Segunda},
                                        {u"Tercera", Dosis::Tercera},
                                        {u"Refuerzo", Dosis::Refuerzo},
                                        {u"Adicional", Dosis::Adicional}}};

// The first dose word of a text, as a word: "primera" after a blank, or
// "Primera" also glued to the word before it ("60 años y másPrimera").
struct Hallazgo {
    qsizetype donde = -1;
    Dosis dosis = Dosis::Unica;
};
// Looks for each dose word in turn and keeps the match nearest the start, whatever the order of
// kPalabras; donde stays -1 when there is none.
Hallazgo buscaDosis(const QString &t)
{
    Hallazgo h;
    for (const Palabra &p : kPalabras) {
        const QString w = QString::fromUtf16(p.texto);
        for (qsizetype i = t.indexOf(w, 0, Qt::CaseInsensitive); i >= 0;
             i = t.indexOf(w, i + 1, Qt::CaseInsensitive)) {
            const qsizetype fin = i + w.size();
            // A letter right after the word means it is part of a longer one, so "Primeras" is no
            // match.
            const bool finBien = fin >= t.size() || !t.at(fin).isLetter();
            // After a letter the match counts just when it begins with a capital: "másPrimera" is
            // accepted, "másprimera" is not.
            const bool inicioBien = i == 0 || !t.at(i - 1).isLetter() || t.at(i).isUpper();
            if (finBien && inicioBien) {
                if (h.donde < 0 || i < h.donde)
                    h = {i, p.dosis};
                // Later matches of the same word can't be nearer the start.
                break;
            }
        }
    }
    return h;
}

// Strips blanks, hyphens and colons from both ends, then reduces inner runs of blanks to one: " -
// Total:  " becomes "Total".
QString sinSeparadores(QString t)
{
    static const QString kSeparadores = QStringLiteral(" -:");
    while (!t.isEmpty() && kSeparadores.contains(t.front()))
        t.remove(0, 1);
    while (!t.isEmpty() && kSeparadores.contains(t.back()))
        t.chop(1);
    return t.simplified();
}

// Single, booster and additional doses form no sequence, so deriva leaves them out.
bool numerada(Dosis d)
{
    return d == Dosis::Primera || d == Dosis::Segunda || d == Dosis::Tercera;
}

// The vaccines whose regular schedule the office's annual targets measure.
Meta metaDe(const QString &vacuna, bool primera)
{
    // The names are compared whole, asterisk included; a vaccine renamed in the dictionary would
    // silently lose its target.
    if (vacuna == QStringLiteral("Hexavalente acelular") ||
        vacuna == QStringLiteral("Rotavirus RV1"))
        return Meta::MenoresDeUno;
    // The one vaccine here whose first and last dose are measured against different groups.
    if (vacuna == QStringLiteral("Neumocócica Conjugada (13 valente)"))
        return primera ? Meta::MenoresDeUno : Meta::DeUnAnio; // the third at 12 months
    if (vacuna == QStringLiteral("S R P Triple viral") || vacuna == QStringLiteral("Varicela*"))
        return Meta::DeUnAnio;
    return Meta::Ninguna;
}

QList<Serie> deriva()
{
    // indice maps a key to a position in r, not to a pointer, because r can move its elements as
    // it grows.
    QList<Serie> r;
    QHash<QString, qsizetype> indice;
    for (const Diccionario::VariableBiologico &v : Diccionario::biologicos()) {
        // Labels that don't follow the pattern, and doses without a number, are passed over
        // without an error.
        const std::optional<Lectura> l = lee(v.etiqueta, v.vacuna);
        if (!l || !l->dosis || !numerada(*l->dosis))
            continue;
        const QString clave = l->vacuna + u'|' + l->poblacion + u'|' + l->esquema;
        if (!indice.contains(clave)) {
            indice.insert(clave, r.size());
            r.append(Serie{l->vacuna, l->poblacion, l->esquema, {}});
        }
        // Taken after the append above, which could have invalidated an earlier reference.
        Serie &s = r[indice.value(clave)];
        qsizetype i = 0;
        // Finds the place that keeps the doses ascending, whatever order the dictionary lists them
        // in.
        while (i < s.dosis.size() && s.dosis.at(i).dosis < *l->dosis)
            ++i;
        // Several variables can hold the same dose of a series; their codes are gathered under one
        // entry.
        if (i < s.dosis.size() && s.dosis.at(i).dosis == *l->dosis)
            s.dosis[i].codigos << v.codigo;
        else
            s.dosis.insert(i, DosisSerie{*l->dosis, {v.codigo}});
    }
    QList<Serie> series;
    // A single dose has nothing to be compared with.
    for (Serie &s : r)
        if (s.dosis.size() >= 2) {
            // The targets cover the regular schedule of the whole population, so migrants and
            // special schemes get none.
            if (s.poblacion == QStringLiteral("Total") && s.esquema.isEmpty()) {
                s.metaPrimera = metaDe(s.vacuna, true);
                s.metaUltima = metaDe(s.vacuna, false);
            }
            series << s;
        }
    // Hexavalente 1ª (2 a 11 meses) → SRP 1ª (12 meses): who started the
    // infant schedule and came back at one year.
    for (const QString &poblacion : {QStringLiteral("Total"), QStringLiteral("Migrantes")}) {
        // The pointer goes into series, so it is good just until the next append; both doses are
        // copied into c before c is added.
        const auto primeraDe = [&](const QString &vacuna) -> const DosisSerie * {
            for (const Serie &s : std::as_const(series))
                if (s.vacuna == vacuna && s.poblacion == poblacion && s.esquema.isEmpty())
                    return &s.primera();
            return nullptr;
        };
        const DosisSerie *hexa = primeraDe(QStringLiteral("Hexavalente acelular"));
        const DosisSerie *srp = primeraDe(QStringLiteral("S R P Triple viral"));
        // If either vaccine has no series of its own for this population, there is no crossed one.
        if (!hexa || !srp)
            continue;
        Serie c{QStringLiteral("Hexavalente acelular → S R P Triple viral"),
                poblacion,
                {},
                {*hexa, *srp}};
        c.cruzada = true;
        if (poblacion == QStringLiteral("Total")) {
            c.metaPrimera = Meta::MenoresDeUno;
            c.metaUltima = Meta::DeUnAnio;
        }
        series << c;
    }
    return series;
}

} // namespace

std::optional<Lectura> lee(const QString &etiqueta, const QString &vacunaDelGrupo)
{
    // Reads number, vaccine, population and the rest, in that order. For "12 Rotavirus RV1 - Total
    // - Primera" the rest shrinks to "Total - Primera" and then "Primera", which gives population
    // Total, first dose and no scheme.
    qsizetype i = 0;
    while (i < etiqueta.size() && etiqueta.at(i).isDigit())
        ++i;
    QString resto = etiqueta.mid(i).trimmed();
    if (!resto.startsWith(vacunaDelGrupo))
        return std::nullopt;
    resto = sinSeparadores(resto.mid(vacunaDelGrupo.size()));
    Lectura l;
    for (const QString &p : {QStringLiteral("Total"), QStringLiteral("Migrantes")})
        if (resto.startsWith(p)) {
            l.poblacion = p;
            resto = sinSeparadores(resto.mid(p.size()));
        }
    // Without a known population the label can't be placed in a series.
    if (l.poblacion.isEmpty())
        return std::nullopt;
    // "Td Primera": the dose is in the vaccine's name and the rest is the group.
    const Hallazgo enVacuna = buscaDosis(vacunaDelGrupo);
    // Greater than 0, since a dose word at the very start would leave no vaccine name. "Td
    // Primera" matches at 3, and the three characters before it give "Td".
    if (enVacuna.donde > 0) {
        l.vacuna = sinSeparadores(vacunaDelGrupo.left(enVacuna.donde));
        l.dosis = enVacuna.dosis;
        l.esquema = resto;
        return l;
    }
    l.vacuna = vacunaDelGrupo;
    const Hallazgo h = buscaDosis(resto);
    if (h.donde >= 0) {
        l.dosis = h.dosis;
        l.esquema = sinSeparadores(resto.left(h.donde)); // what follows is the age it is due at
    } else {
        l.esquema = resto;
    }
    return l;
}

QString Serie::nombre() const
{
    QString r = vacuna + QStringLiteral(", ") + poblacion;
    if (!esquema.isEmpty())
        r += QStringLiteral(", ") + esquema;
    return r + QStringLiteral(": ") + abreviatura(primera().dosis) + QStringLiteral(" → ") +
           abreviatura(ultima().dosis);
}

QString Serie::corto() const
{
    // Shortens a vaccine's name to its initials if it starts with at least two one-letter words,
    // else to its first word without asterisk: "Varicela*" gives "Varicela".
    const auto corta = [](const QString &vacuna) {
        const QStringList p = vacuna.split(u' ', Qt::SkipEmptyParts);
        QString siglas; // "S R P Triple viral" → "SRP"
        for (const QString &w : p) {
            if (w.size() != 1)
                break;
            siglas += w;
        }
        if (siglas.size() > 1)
            return siglas;
        QString r = p.value(0);
        r.remove(u'*');
        // "Td embarazadas" is not "Td".
        if (r.size() <= 3 && p.size() > 1 && p.at(1).front().isLower())
            r += u' ' + p.at(1);
        return r;
    };
    // A crossed series has two vaccines in its name, and shortening that would leave just the
    // first.
    const QString r = cruzada ? QStringLiteral("Hexavalente → SRP") : corta(vacuna);
    QStringList detalle;
    // Total is the usual case and is left unsaid; "(Migrantes)" is shown.
    if (poblacion != QStringLiteral("Total"))
        detalle << poblacion;
    if (!esquema.isEmpty())
        detalle << esquema;
    return detalle.isEmpty() ? r
                             : r + QStringLiteral(" (") + detalle.join(QStringLiteral(", ")) + u')';
}

QStringList Serie::codigos() const
{
    QStringList r;
    for (const DosisSerie &d : dosis)
        r += d.codigos;
    return r;
}

const QList<Serie> &biologicos()
{
    static const QList<Serie> s = deriva();
    return s;
}

const QList<ParInfluenza> &influenza()
{
    static const QList<ParInfluenza> p = [] {
        QList<ParInfluenza> r;
        const QList<Diccionario::VariableInfluenza> &v = Diccionario::influenza();
        QList<const Diccionario::VariableInfluenza *> primeras, segundas;
        for (const Diccionario::VariableInfluenza &x : v) {
            if (x.renglon == QStringLiteral("Primera dosis"))
                primeras << &x;
            else if (x.renglon == QStringLiteral("Segunda dosis"))
                segundas << &x;
        }
        // The n-th first dose is paired with the n-th second dose, so both rows must list their
        // columns in the same order. A pair from different pages is dropped, and so is what one
        // row has beyond the other.
        for (qsizetype i = 0; i < std::min(primeras.size(), segundas.size()); ++i)
            if (primeras.at(i)->pagina == segundas.at(i)->pagina)
                r.append({primeras.at(i)->columna, primeras.at(i)->codigo, segundas.at(i)->codigo});
        return r;
    }();
    return p;
}

const QStringList &columnas()
{
    static const QStringList c = [] {
        QStringList r;
        // The crossed series repeats codes of the two it was made from, so a code already taken is
        // skipped.
        for (const Serie &s : biologicos())
            for (const QString &x : s.codigos())
                if (!r.contains(x))
                    r << x;
        // Series order follows vaccines, not the dictionary; sorting by position restores the
        // dictionary's order.
        std::sort(r.begin(), r.end(), [](const QString &a, const QString &b) {
            return Diccionario::posicion(Diccionario::Conjunto::Biologicos, a) <
                   Diccionario::posicion(Diccionario::Conjunto::Biologicos, b);
        });
        return r;
    }();
    return c;
}

} // namespace Series
