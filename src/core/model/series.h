#pragma once
// The dose series of the routine vaccines, read once from the labels of the
// dictionary: a label names its vaccine, its population (Total or
// Migrantes), the group or schedule it is for and its dose. Variables of one
// vaccine, population and schedule whose doses are numbered (primera,
// segunda, tercera) form a series, doses in order; a dose with several
// variables (one per age band) counts them together. No rule is written per
// variable.

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace Series
{

enum class Dosis { Unica, Primera, Segunda, Tercera, Refuerzo, Adicional };

// "1ª", "2ª", "3ª", "Única", "Refuerzo", "Adicional".
QString abreviatura(Dosis d);

// What a label says of its variable.
struct Lectura {
    QString vacuna;    // "Hexavalente acelular", "Td" (the dose taken out of "Td Primera")
    QString poblacion; // "Total" or "Migrantes"
    QString esquema;   // "" for the regular schedule, else the group or schedule named
    std::optional<Dosis> dosis;
};

// Reads a label of the routine set, given its vaccine group as the
// dictionary spells it; nullopt when it names no population.
std::optional<Lectura> lee(const QString &etiqueta, const QString &vacunaDelGrupo);

// Which annual target of the office a dose is measured against.
enum class Meta { Ninguna, MenoresDeUno, DeUnAnio };

struct DosisSerie {
    Dosis dosis;
    QStringList codigos; // counted together
};

struct Serie {
    QString vacuna, poblacion, esquema;
    QList<DosisSerie> dosis; // in order, at least two
    // The cross-vaccine pair (first doses of two vaccines) is no series of
    // the labels, but is read and shown like one.
    bool cruzada = false;
    Meta metaPrimera = Meta::Ninguna;
    Meta metaUltima = Meta::Ninguna;

    const DosisSerie &primera() const { return dosis.first(); }
    const DosisSerie &ultima() const { return dosis.last(); }
    // "Hexavalente acelular, Total: 1ª → 3ª"; the schedule, when there is
    // one, after the population.
    QString nombre() const;
    // Short name of the vaccine for messages: its first word ("Hexavalente",
    // "Td"), or "Hexavalente → SRP" for the cross pair.
    QString corto() const;
    // Every code read, first dose first.
    QStringList codigos() const;
};

// The series of the routine set in the order of their first variable, then
// the cross pairs (Hexavalente 1ª of 2 to 11 months → SRP 1ª of 12 months,
// Total and Migrantes).
const QList<Serie> &biologicos();

// Influenza: the first and second doses of one age band (the rows
// "Primera dosis" and "Segunda dosis" of a page, paired column by column).
struct ParInfluenza {
    QString grupo; // the first dose's column label ("6 a 11 meses")
    QString primera, segunda;
};
const QList<ParInfluenza> &influenza();

// The columns the series read, each once, in set order.
const QStringList &columnas();

} // namespace Series
