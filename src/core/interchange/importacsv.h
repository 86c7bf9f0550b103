#pragma once
// Import of files in the SINBA layout (CLUES,CODE,COUNT,MONTH,YEAR per line,
// one block of 229 routine-vaccine or 46 influenza lines per unit-month) into
// TBL_BIOLOGICOS or TBL_INFLUENZA, replacing the rows the file names.
//
// The whole file is checked before anything is written, and then written in
// one transaction: a wrong file, a database error or a killed process leaves
// the tables as they were. The window and virko-cli both run the job of
// trabajoimporta.h (check, ask, back up, write); importa() below is the check
// and the write alone. revisa() is the check alone, with the catalogue given
// as plain data, so that it runs without a database.

#include "core/model/filas.h"
#include "core/model/tabla.h"
#include "core/platform/lectorcsv.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <QList>
#include <QSet>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class AlmacenUnidades;

namespace ImportaCsv
{

// Titles of the five fields, as the grid shows them and messages name them.
const QStringList &titulos();

// The rules of a file's values, shared with the transfer import. A count is
// empty or a whole number of at most 10 characters; an influenza count may
// carry one "." between digits. A CLUES has the form of the national
// catalogue's codes: 11 ASCII letters and digits (so no formula, blank,
// comma, quote or control character reaches a SINBA file).
bool conteoValido(QByteArrayView v, bool influenza);
bool cluesValida(QByteArrayView v);
// A value for a message, with what can't be seen made visible: "\0", "\t",
// "\r", "\n", "U+202E" for control, format and separator characters other
// than the blank, "\xFF" for a byte that is not UTF-8.
QString visible(QByteArrayView v);
// The first `maximo` names joined by ", ", then " y N más".
QString listaCorta(const QStringList &nombres, qsizetype maximo = 20);
// The question asked before unit-months of influenza of months outside the
// season are written: "N unidades-mes de influenza son de meses fuera de la
// temporada (MAYO). ¿Desea importarlas?".
QString preguntaTemporada(qsizetype unidades, const QStringList &meses);

// The refusal of a file in UTF-16 (its bytes are no SINBA lines).
QString textoUtf16();

// A load file held in memory (the one CSV reader of the application).
using Archivo = LectorCsv::Archivo;

// What revisa() needs of the catalogues.
struct Claves {
    QString js;  // clavedelajurisdiccion, 2 characters at most
    QString mpo; // clavedelmunicipio, 3 characters at most
    // The catalogue places the unit in a jurisdiction of another state: its
    // rows are not written.
    bool otraEntidad = false;
};
struct Catalogo {
    QSet<QByteArray> meses;             // idmes of CatMeses
    QHash<QByteArray, QString> nombres; // idmes -> descripcionmes
    // The years of the installation (INSTALACION/Anios): a unit-month of
    // another year could not be chosen in any window.
    QStringList anios;
    // The keys of a CLUES; nothing when it is not in CATCLUES.
    std::function<std::optional<Claves>(const QString &clues)> busca;
};
// Read from the database (a prepared lookup per distinct CLUES) and the
// settings.
Catalogo catalogo(QSqlDatabase db);

enum class Falla {
    Ninguna,
    SinRegistros,   // no file or no lines
    NoEsVacunacion, // field 2 of the first line is no first code of a set
    Linea,          // a line breaks a rule: see linea, campo, encontrado, esperado
    Incongruente,   // the last block is short of lines
};

struct Revision {
    Falla falla = Falla::Ninguna;
    QString mensaje; // what the user is told about the fault

    const Tabla *tabla = nullptr; // the vaccine type of the first line
    qsizetype registros = 0;
    qsizetype porBloque = 0; // 229 or 46
    qsizetype unidades = 0;  // whole blocks ("UM encontradas")

    // The fault: record (from 0), line of the file, field (1 to 5; 0 for the
    // line as a whole), what the field holds and what was expected.
    qsizetype registro = -1;
    qsizetype linea = 0;
    int campo = 0;
    QString encontrado;
    QString esperado;

    // Catalogue keys of every CLUES of the file, looked up once each (empty
    // keys for a CLUES not in the catalogue), and those not in the catalogue
    // in the order they first appear.
    QHash<QByteArray, Claves> claves;
    QStringList fueraDeCatalogo;
    // CLUES of units of another state, in the order they first appear: their
    // blocks are not written.
    QStringList deOtraEntidad;
    // Unit-months (ID_UNIDAD) with more than one block in the file, once
    // each: the last block is the one written.
    QStringList repetidas;

    // Influenza unit-months of months outside the season, which the capture
    // window refuses: their keys, once each in file order, and the names of
    // those months in calendar order. They are written all the same (the
    // national system may take them), once the user was told.
    QStringList fueraDeTemporada;
    QStringList mesesFueraDeTemporada;

    bool bien() const { return falla == Falla::Ninguna; }
};

enum class Etapa { Revision, Escritura };
struct Marcha {
    Etapa etapa = Etapa::Revision;
    qsizetype lineas = 0; // lines worked
    qsizetype total = 0;  // lines of the file
    // Escritura: the row just written (or that a simulation would write)
    // and the rows replaced so far.
    const Filas::Fila *fila = nullptr;
    qsizetype reemplazadas = 0;
};
// Called now and then while the file is checked, and after every row
// written. May throw to stop the import (nothing is then written).
using Progreso = std::function<void(const Marcha &)>;

// Checks every line. Never touches a database: the catalogue comes as data.
Revision revisa(const Archivo &archivo, const Catalogo &catalogo, const Progreso &progreso = {});

// revisa() with the catalogue of the database, read in one transaction.
Revision revisa(QSqlDatabase db, const Archivo &archivo, const Progreso &progreso = {});

struct Resultado {
    Revision revision;
    bool simulacro = false;
    qsizetype escritas = 0;     // unit-months written (or that would be), each once
    qsizetype reemplazadas = 0; // of them, replacing a row stored before the import
    qsizetype omitidas = 0;     // blocks of units of another state, not written
    // The change history's batch of the write and the counts it changed (0
    // and 0 when nothing changed: "sin cambios").
    qint64 lote = 0;
    qint64 cambios = 0;
};

// Writes the file that revisa() found sound: one row per block, all in one
// transaction of the store given, the session's (AlmacenUnidades::Lote::reemplaza; MODIFICADO "I",
// FECMOD the clock's now). A simulation counts what would be written and replaced, and writes
// nothing. A database error throws Fallo and leaves the tables as they were.
// `nombre` is the file's name, which the change history keeps with the batch.
Resultado escribe(AlmacenUnidades &almacen, const Archivo &archivo, Revision revision,
                  bool simulacro, const Progreso &progreso = {}, const QString &nombre = {});

// revisa() with the database's catalogue, then escribe() when the file is
// sound; a fault of the file is returned in the revision, nothing written.
Resultado importa(AlmacenUnidades &almacen, const Archivo &archivo, bool simulacro,
                  const Progreso &progreso = {}, const QString &nombre = {});

// What the window and virko-cli say after an import about blocks not
// written (units of another state) and unit-months named twice; "" when
// there are none.
QString avisoOtraEntidad(const Revision &revision, qsizetype omitidas);
QString avisoRepetidas(const Revision &revision);

// The row of a block as the window lists it: key, CLUES, JS, MPO, month,
// year and the counts, joined by ",".
QString renglon(const Filas::Fila &fila);

// What the report says of the change history: "Historial: lote 12, 340
// conteos cambiados" or "Historial: sin cambios".
QString textoHistorial(const Resultado &resultado);

} // namespace ImportaCsv
