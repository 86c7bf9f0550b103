/*
 * Holds the fixed dictionary of vaccine variables: their codes, labels and groups, and the column
 * lists of the tables that store their counts. Everything derives from two constant arrays, one
 * for routine vaccines and one for influenza, whose row order is the numbering used throughout.
 * From them come the public variable lists, then the code lists for each set, then the position
 * indexes and the full column lists. Each result is a static built on first use and returned by
 * reference, so callers share one unchanging copy. Moving, adding or removing a row therefore
 * changes positions and column orders everywhere at once.
 */
#include "core/model/diccionario.h"

#include <QHash>

namespace Diccionario
{
namespace
{

// Source row of the routine set, kept as plain constants until biologicos turns it into strings.
// It carries no number of its own, because its place in the array is its number.
struct EntradaBiologico {
    // Serves both as the variable's identifier and as its column name in the lists built further
    // down, so changing one here renames a column as well.
    const char *codigo;
    const char *etiqueta;
    // Index into kVacunas, from 0 to 18. It is used without a range check, so a value with no
    // matching name would read past the end of that array.
    int vacuna;
};

// Source row of the influenza set. Its label is split in two because a count belongs to a cell,
// where a row and a column meet: BIE01 is "Primera dosis" by "6 a 11 meses" on page 0.
struct EntradaInfluenza {
    const char *codigo;
    // Index from 0 that follows the order of paginasInfluenza, so reordering the pages there means
    // renumbering this field.
    int pagina;
    // Variables of one row repeat exactly the same text, including any line break inside it, as
    // the three "Diabetes mellitus" entries do.
    const char *renglon;
    const char *columna;
};

// Routine-vaccine set: code, label exactly as the grid shows it, vaccine group.
const EntradaBiologico kBiologicos[] = {
    {"VBC01", "119 BCG-Total-Recién nacido (primeras 24 horas)", 0},
    {"VBC02", "119 BCG-Total-Recién nacido (de 2 a 28 días)", 0},
    {"BIO50", "119 BCG-Total-29 días a 11 meses", 0},
    {"BIO03", "119 BCG-Total-1 a 4 años", 0},
    {"VBC03", "119 BCG-Total-5 a 13 años", 0},
    {"VBC51", "119 BCG-Migrantes-Recién nacido (primeras 24 horas)", 0},
    {"VBC52", "119 BCG-Migrantes-Recién nacido (de 2 a 28 días)", 0},
    {"VBC53", "119 BCG-Migrantes-29 días a 11 meses", 0},
    {"VBC54", "119 BCG-Migrantes-1 a 4 años", 0},
    {"VBC55", "119 BCG-Migrantes-5 a 13 años", 0},
    {"VAC06", "121 Hepatitis B-Total-Única recién nacido (0 a 7 días)", 1},
    {"VHB01", "121 Hepatitis B-Total-Mayores de 11 años (sin antecedente vacunal) primera", 1},
    {"VHB02", "121 Hepatitis BTotalMayores de 11 años (sin antecedente vacunal) segunda", 1},
    {"VHB03", "121 Hepatitis B-Total-Población en riesgo primera", 1},
    {"VHB04", "121 Hepatitis B-Total-Población en riesgo segunda", 1},
    {"VHB05", "121 Hepatitis B-Total-Personal de salud primera", 1},
    {"VHB06", "121 Hepatitis B-Total-Personal de salud segunda", 1},
    {"VHB51", "121 Hepatitis B-Migrantes-Única recién nacido (0 a 7 días)", 1},
    {"VHB52", "121 Hepatitis B-Migrantes-Mayores de 11 años (sin antecedente vacunal) primera", 1},
    {"VHB53", "121 Hepatitis B-Migrantes-Mayores de 11 años (sin antecedente vacunal) segunda", 1},
    {"VHB54", "121 Hepatitis B-Migrantes-Población en riesgo primera", 1},
    {"VHB55", "121 Hepatitis B-Migrantes-Población en riesgo segunda", 1},
    {"VAC67", "275 Hexavalente acelular-Total-Primera 2 a 11 meses", 2},
    {"VAC68", "275 Hexavalente acelular-Total-Segunda 4 a 11 meses", 2},
    {"VAC69", "275 Hexavalente acelular-Total-Tercera 6 a 11 meses", 2},
    {"VAC70", "275 Hexavalente acelular-Total-Refuerzo 18 a 23 meses", 2},
    {"VHX01", "275 Hexavalente acelular-Total-Para iniciar o completar esquema 1 a 4 año primera",
     2},
    {"VHX02", "275 Hexavalente acelular-Total-Para iniciar o completar esquema 1 a 4 año segunda",
     2},
    {"VHX03", "275 Hexavalente acelular-Total-Para iniciar o completar esquema 1 a 4 año tercera",
     2},
    {"VHX04", "275 Hexavalente acelular-Total-Refuerzo (1 a 4 años)", 2},
    {"VHX51", "275 Hexavalente acelular-Migrantes-Primera 2 a 11 meses", 2},
    {"VHX52", "275 Hexavalente acelular-Migrantes-Segunda 4 a 11 meses", 2},
    {"VHX53", "275 Hexavalente acelular-Migrantes-Tercera 6 a 11 meses", 2},
    {"VHX54", "275 Hexavalente acelular-Migrantes-Refuerzo 18 a 23 meses", 2},
    {"VHX55",
     "275 Hexavalente acelular-Migrantes-Para iniciar o completar esquema 1 a 4 año primera", 2},
    {"VHX56",
     "275 Hexavalente acelular-Migrantes-Para iniciar o completar esquema 1 a 4 año segunda", 2},
    {"VHX57",
     "275 Hexavalente acelular-Migrantes-Para iniciar o completar esquema 1 a 4 año tercera", 2},
    {"VHX58", "275 Hexavalente acelular-Migrantes-Refuerzo (1 a 4 años)", 2},
    {"VAC12", "123 DPT-Total-Única 4 años", 3},
    {"VAC13", "123 DPT-Total-Para iniciar o completar esquema 5 a 6 años única", 3},
    {"VPD51", "123 DPT-Migrantes-Única 4 años", 3},
    {"VPD52", "123 DPT-Migrantes-Para iniciar o completar esquema 5 a 6 años única", 3},
    {"VRV01", "274 Rotavirus RV1-Total-Primera 2 meses", 4},
    {"VRV02", "274 Rotavirus RV1-Total-Segunda 4 meses", 4},
    {"VRV03", "274 Rotavirus RV1-Total-Para iniciar o completar esquema Primera 3 a 7 meses", 4},
    {"VRV04", "274 Rotavirus RV1-Total-Para iniciar o completar esquema Segunda 5 a 7 meses", 4},
    {"VRV51", "274 Rotavirus RV1-Migrantes-Primera 2 meses", 4},
    {"VRV52", "274 Rotavirus RV1-Migrantes-Segunda 4 a 11 meses", 4},
    {"VRV53", "274 Rotavirus RV1-Migrantes-Para iniciar o completar esquema Primera 3 a 7 meses",
     4},
    {"VRV54", "274 Rotavirus RV1-Migrantes-Para iniciar o completar esquema Segunda 5 a 7 meses",
     4},
    {"VAC17", "125 Neumocócica Conjugada (13 valente)-Total-Primera 2 a 11 meses", 5},
    {"VAC18", "125 Neumocócica Conjugada (13 valente)-Total-Segunda 4 a 11 meses", 5},
    {"VAC19", "125 Neumocócica Conjugada (13 valente)-Total-Tercera 12 a 23 meses", 5},
    {"VNC01",
     "125 Neumocócica Conjugada (13 valente)-Total-Para iniciar o completar esquema 1 a 4 año "
     "primera",
     5},
    {"VNC02",
     "125 Neumocócica Conjugada (13 valente)-Total-Para iniciar o completar esquema 1 a 4 año "
     "segunda",
     5},
    {"VNC03",
     "125 Neumocócica Conjugada (13 valente)-Total-Para iniciar o completar esquema 1 a 4 año "
     "tercera",
     5},
    {"VAC93",
     "125 Neumocócica Conjugada (13 valente)-Total-Personas de 60 años y más, sin factores de "
     "riesgo",
     5},
    {"VAC94",
     "125 Neumocócica Conjugada (13 valente)-Total-Personas de 60 años y más, con factores de "
     "riesgo",
     5},
    {"VNC51", "125 Neumocócica Conjugada (13 valente)-Migrantes-Primera 2 a 11 meses", 5},
    {"VNC52", "125 Neumocócica Conjugada (13 valente)-Migrantes-Segunda 4 a 11 meses", 5},
    {"VNC53", "125 Neumocócica Conjugada (13 valente)-Migrantes-Tercera 12 a 23 meses", 5},
    {"VNC54",
     "125 Neumocócica Conjugada (13 valente)-Migrantes-Para iniciar o completar esquema 1 a 4 año "
     "primera",
     5},
    {"VNC55",
     "125 Neumocócica Conjugada (13 valente)-Migrantes-Para iniciar o completar esquema 1 a 4 año "
     "segunda",
     5},
    {"VNC56",
     "125 Neumocócica Conjugada (13 valente)-Migrantes-Para iniciar o completar esquema 1 a 4 año "
     "tercera",
     5},
    {"VNC57",
     "125 Neumocócica Conjugada (13 valente)-Migrantes-Personas de 60 años y más, sin factores de "
     "riesgo",
     5},
    {"VNC58",
     "125 Neumocócica Conjugada (13 valente)-Migrantes-Personas de 60 años y más, con factores de "
     "riesgo",
     5},
    {"VNP01",
     "126 Neumocócica polisacarida (23 serotipos)-Total-Personas de 61 años y más con factores de "
     "riesgo (12 meses después de recibir la vacuna antineumocócica conjugada)",
     6},
    {"VNP51",
     "126 Neumocócica polisacarida (23 serotipos)-Migrantes-Personas de 61 años y más con factores "
     "de riesgo (12 meses después de recibir la vacuna antineumocócica conjugada)",
     6},
    {"VAC23", "127 S R P Triple viral-Total-Primera 12 meses", 7},
    {"VTV01", "127 S R P Triple viral-Total-Segunda 18 meses", 7},
    {"VAC81", "127 S R P Triple viral-Total-Segunda 6 años", 7},
    {"VTV02",
     "127 S R P Triple viral-Total-Para iniciar o completar esquema Primera 13 meses a 9 años", 7},
    {"VTV03",
     "127 S R P Triple viral-Total-Para iniciar o completar esquema Segunda 19 meses a 9 años", 7},
    {"VTV51", "127 S R P Triple viral-Migrantes-Primera 12 meses", 7},
    {"VTV52", "127 S R P Triple viral-Migrantes-Segunda 18 meses", 7},
    {"VTV53", "127 S R P Triple viral-Migrantes-Segunda 6 años", 7},
    {"VTV54",
     "127 S R P Triple viral-Migrantes-Para iniciar o completar esquema Primera 13 meses a 9 años",
     7},
    {"VTV55",
     "127 S R P Triple viral-Migrantes-Para iniciar o completar esquema Segunda 19 meses a 9 años",
     7},
    {"VAC82", "128 S R Doble viral-Total-Adicional 6 a 11 meses", 8},
    {"VAC91", "128 S R Doble viral-Total-Adicional 1 a 4 años", 8},
    {"VAC83", "128 S R Doble viral-Total-Para iniciar o completar esquema de 10 a 39 años", 8},
    {"VDV51", "128 S R Doble viral-Migrantes-Adicional 6 a 11 meses", 8},
    {"VDV52", "128 S R Doble viral-Migrantes-Adicional 1 a 4 años", 8},
    {"VDV53", "128 S R Doble viral-Migrantes-Para iniciar o completar esquema de 10 a 39 años", 8},
    {"VPH05",
     "129 VPH Mujeres-Total-Única: Niñas y/o adolescentes de quinto año de primaria o de 11 años "
     "no escolarizadas",
     9},
    {"VPH06", "129 VPH Mujeres-Total-Única: Niñas y/o adolescentes de 12 a 16 años (rezagadas)", 9},
    {"VPH07",
     "129 VPH Mujeres-Total-Única: Niñas y/o adolescentes víctimas de violación sexual de 9 a 14 "
     "años",
     9},
    {"VPH08",
     "129 VPH Mujeres-Total-Única: Niñas y/o adolescentes víctimas de violación sexual de 9 a 14 "
     "años",
     9},
    {"VAC84", "129 VPH Mujeres-Total-Mujeres cis y trans de 11 a 49 años que viven con VIH primera",
     9},
    {"VAC85", "129 VPH Mujeres-Total-Mujeres cis y trans de 11 a 49 años que viven con VIH segunda",
     9},
    {"VAC92", "129 VPH Mujeres-Total-Mujeres cis y trans de 11 a 49 años que viven con VIH tercera",
     9},
    {"VPH09", "129 VPH Mujeres-Total-Hombres cis y trans de 11 a 49 años que viven con VIH primera",
     9},
    {"VPH10", "129 VPH Mujeres-Total-Hombres cis y trans de 11 a 49 años que viven con VIH segunda",
     9},
    {"VPH11", "129 VPH Mujeres-Total-Hombres cis y trans de 11 a 49 años que viven con VIH tercera",
     9},
    {"VPH51",
     "129 VPH Mujeres-Migrantes-Única: Niñas y/o adolescentes de quinto año de primaria o de 11 "
     "años no escolarizadas",
     9},
    {"VPH52", "129 VPH Mujeres-Migrantes-Única: Niñas y/o adolescentes de 12 a 16 años (rezagadas)",
     9},
    {"VPH53",
     "129 VPH Mujeres-Migrantes-Única: Niñas y/o adolescentes víctimas de violación sexual de 9 a "
     "14 años",
     9},
    {"VPH54",
     "129 VPH Mujeres-Migrantes-Única: Niñas y/o adolescentes víctimas de violación sexual de 9 a "
     "14 años",
     9},
    {"VPH55",
     "129 VPH Mujeres-Migrantes-Mujeres cis y trans de 11 a 49 años que viven con VIH primera", 9},
    {"VPH56",
     "129 VPH Mujeres-Migrantes-Mujeres cis y trans de 11 a 49 años que viven con VIH segunda", 9},
    {"VPH57",
     "129 VPH Mujeres-Migrantes-Mujeres cis y trans de 11 a 49 años que viven con VIH tercera", 9},
    {"VPH58",
     "129 VPH Mujeres-Migrantes-Hombres cis y trans de 11 a 49 años que viven con VIH primera", 9},
    {"VPH59",
     "129 VPH Mujeres-Migrantes-Hombres cis y trans de 11 a 49 años que viven con VIH segunda", 9},
    {"VPH60",
     "129 VPH Mujeres-Migrantes-Hombres cis y trans de 11 a 49 años que viven con VIH tercera", 9},
    {"VAC36", "131 Varicela*-Total-Primera 1 a 3 años", 10},
    {"VAR01", "131 Varicela*-Total-Segunda 1 a 6 años", 10},
    {"VAC38", "131 Varicela*-Total-Población de riesgo", 10},
    {"VAR51", "131 Varicela*-Migrantes-Primera 1 a 3 años", 10},
    {"VAR52", "131 Varicela*-Migrantes-Segunda 1 a 6 años", 10},
    {"VAR53", "131 Varicela*-Migrantes-Población de riesgo", 10},
    {"VAC87", "122 Hepatitis A-Total-1 a 8 años", 11},
    {"BIO88", "122 Hepatitis A-Total-Población en riesgo", 11},
    {"VHA51", "122 Hepatitis A-Migrantes-1 a 8 años", 11},
    {"VHA52", "122 Hepatitis A-Migrantes-Población en riesgo", 11},
    {"VAC39", "132 Td embarazadas-Total-Primera 10 a 19 años", 12},
    {"VAC40", "133 Td embarazadas-Total-Primera 20 y más años", 12},
    {"VAC47", "134 Td embarazadas-Total-Segunda 10 a 19 años", 12},
    {"VAC48", "135 Td embarazadas-Total-Segunda 20 y más años", 12},
    {"VTD01", "136 Td embarazadas-Total-Tercera 10 a 19 años", 12},
    {"VTD02", "137 Td embarazadas-Total-Tercera 20 y más años", 12},
    {"VAC55", "138 Td embarazadas-Total-Refuerzo 10 a 19 años", 12},
    {"VAC56", "139 Td embarazadas-Total-Refuerzo 20 y más años", 12},
    {"VTD51", "140 Td embarazadas-Migrantes-Primera 10 a 19 años", 12},
    {"VTD52", "141 Td embarazadas-Migrantes-Primera 20 y más años", 12},
    {"VTD53", "142 Td embarazadas-Migrantes-Segunda 10 a 19 años", 12},
    {"VTD54", "143 Td embarazadas-Migrantes-Segunda 20 y más años", 12},
    {"VTD55", "144 Td embarazadas-Migrantes-Tercera 10 a 19 años", 12},
    {"VTD56", "145 Td embarazadas-Migrantes-Tercera 20 y más años", 12},
    {"VTD57", "146 Td embarazadas-Migrantes-Refuerzo 10 a 19 años", 12},
    {"VTD58", "147 Td embarazadas-Migrantes-Refuerzo 20 y más años", 12},
    {"VTD03", "132 Td Primera-Total-Mujeres No Embarazadas 15 a 19 años", 13},
    {"VTD19", "133 Td Primera-Total-Mujeres No Embarazadas 20 a 49 años", 13},
    {"VTD20", "134 Td Primera-Total-Mujeres No Embarazadas 50 a 59 años", 13},
    {"VAC43", "135 Td Primera-Total-Mujeres No Embarazadas 60 y más años", 13},
    {"VTD05", "136 Td Primera-Total-Hombres 15 a 19 años", 13},
    {"VTD21", "137 Td Primera-Total-Hombres 20 a 49 años", 13},
    {"VTD22", "138 Td Primera-Total-Hombres 50 a 59 años", 13},
    {"VAC46", "139 Td Primera-Total-Hombres  60 y más años", 13},
    {"VTD59", "140 Td Primera-Migrantes-Mujeres No Embarazadas 15 a 19 años", 13},
    {"VTD60", "141 Td Primera-Migrantes-Mujeres No Embarazadas 20 a 49 años", 13},
    {"VTD61", "142 Td Primera-Migrantes-Mujeres No Embarazadas 50 a 59 años", 13},
    {"VTD62", "143 Td Primera-Migrantes-Mujeres No Embarazadas 60 y más años", 13},
    {"VTD63", "144 Td Primera-Migrantes-Hombres 15 a 19 años", 13},
    {"VTD64", "145 Td Primera-Migrantes-Hombres 20 a 49 años", 13},
    {"VTD65", "146 Td Primera-Migrantes-Hombres 50 a 59 años", 13},
    {"VTD66", "147 Td Primera-Migrantes-Hombres  60 y más años", 13},
    {"VTD07", "132 Td Segunda-Total-Mujeres No Embarazadas 15 a 19 años", 14},
    {"VTD23", "133 Td Segunda-Total-Mujeres No Embarazadas 20 a 49 años", 14},
    {"VTD24", "134 Td Segunda-Total-Mujeres No Embarazadas 50 a 59 años", 14},
    {"VAC51", "135 Td Segunda-Total-Mujeres No Embarazadas 60 y más años", 14},
    {"VTD09", "136 Td Segunda-Total-Hombres 15 a 19 años", 14},
    {"VTD25", "137 Td Segunda-Total-Hombres 20 a 49 años", 14},
    {"VTD26", "138 Td Segunda-Total-Hombres 50 a 59 años", 14},
    {"VAC54", "139 Td Segunda-Total-Hombres  60 y más años", 14},
    {"VTD67", "140 Td Segunda-Migrantes-Mujeres No Embarazadas 15 a 19 años", 14},
    {"VTD68", "141 Td Segunda-Migrantes-Mujeres No Embarazadas 20 a 49 años", 14},
    {"VTD69", "142 Td Segunda-Migrantes-Mujeres No Embarazadas 50 a 59 años", 14},
    {"VTD70", "143 Td Segunda-Migrantes-Mujeres No Embarazadas 60 y más años", 14},
    {"VTD71", "144 Td Segunda-Migrantes-Hombres 15 a 19 años", 14},
    {"VTD72", "145 Td Segunda-Migrantes-Hombres 20 a 49 años", 14},
    {"VTD73", "146 Td Segunda-Migrantes-Hombres 50 a 59 años", 14},
    {"VTD74", "147 Td Segunda-Migrantes-Hombres  60 y más años", 14},
    {"VTD11", "132 Td Tercera-Total-Mujeres No Embarazadas 15 a 19 años", 15},
    {"VTD27", "133 Td Tercera-Total-Mujeres No Embarazadas 20 a 49 años", 15},
    {"VTD28", "134 Td Tercera-Total-Mujeres No Embarazadas 50 a 59 años", 15},
    {"VTD13", "135 Td Tercera-Total-Mujeres No Embarazadas 60 y más años", 15},
    {"VTD14", "136 Td Tercera-Total-Hombres 15 a 19 años", 15},
    {"VTD29", "137 Td Tercera-Total-Hombres 20 a 49 años", 15},
    {"VTD30", "138 Td Tercera-Total-Hombres 50 a 59 años", 15},
    {"VTD16", "139 Td Tercera-Total-Hombres  60 y más años", 15},
    {"VTD75", "140 Td Tercera-Migrantes-Mujeres No Embarazadas 15 a 19 años", 15},
    {"VTD76", "141 Td Tercera-Migrantes-Mujeres No Embarazadas 20 a 49 años", 15},
    {"VTD77", "142 Td Tercera-Migrantes-Mujeres No Embarazadas 50 a 59 años", 15},
    {"VTD78", "143 Td Tercera-Migrantes-Mujeres No Embarazadas 60 y más años", 15},
    {"VTD79", "144 Td Tercera-Migrantes-Hombres 15 a 19 años", 15},
    {"VTD80", "145 Td Tercera-Migrantes-Hombres 20 a 49 años", 15},
    {"VTD81", "146 Td Tercera-Migrantes-Hombres 50 a 59 años", 15},
    {"VTD82", "147 Td Tercera-Migrantes-Hombres  60 y más años", 15},
    {"VTD31",
     "132 Td Refuerzo (Cada 10 años, hasta completar 5 dosis)-Total-Mujeres No Embarazadas 15 a 19 "
     "años",
     16},
    {"VTD32",
     "133 Td Refuerzo (Cada 10 años, hasta completar 5 dosis)-Total-Mujeres No Embarazadas 20 a 49 "
     "años",
     16},
    {"VTD33",
     "134 Td Refuerzo (Cada 10 años, hasta completar 5 dosis)-Total-Mujeres No Embarazadas 50 a 59 "
     "años",
     16},
    {"VAC59",
     "135 Td Refuerzo (Cada 10 años, hasta completar 5 dosis)-Total-Mujeres No Embarazadas 60 y "
     "más años",
     16},
    {"VTD34", "136 Td Refuerzo (Cada 10 años, hasta completar 5 dosis)-Total-Hombres 15 a 19 años",
     16},
    {"VTD35", "137 Td Refuerzo (Cada 10 años, hasta completar 5 dosis)-Total-Hombres 20 a 49 años",
     16},
    {"VTD36", "138 Td Refuerzo (Cada 10 años, hasta completar 5 dosis)-Total-Hombres 50 a 59 años",
     16},
    {"VAC62",
     "139 Td Refuerzo (Cada 10 años, hasta completar 5 dosis)-Total-Hombres  60 y más años", 16},
    {"VAC63", "133 Tdpa Embarazada-Total-Embarazada a partir de la semana 20 de gestación", 17},
    {"VDP51", "133 Tdpa Embarazada-Migrantes-Embarazada a partir de la semana 20 de gestación", 17},
    {"VDP01", "133 Tdpa Embarazada-Total-Personal en riesgo**", 17},
    {"VCV22", "344 COVID-19 - Total-5 a 11 años -Primera", 18},
    {"VCV23", "344 COVID-19 - Total-5 a 11 años -Segunda", 18},
    {"VCV24", "344 COVID-19 - Total-5 a 11 años -Tercera", 18},
    {"VCV25", "344 COVID-19 - Total-5 a 59 años con factores de riesgo -Primera", 18},
    {"VCV26", "344 COVID-19 - Total-5 a 59 años con factores de riesgo -Segunda", 18},
    {"VCV27", "344 COVID-19 - Total-5 a 59 años con factores de riesgo -Tercera", 18},
    {"VCV28", "344 COVID-19 - Total-5 a 59 años con factores de riesgo -Refuerzo***", 18},
    {"VCV13", "344 COVID-19 - Total-60 años y más-Primera", 18},
    {"VCV14", "344 COVID-19 - Total-60 años y más-Segunda", 18},
    {"VCV15", "344 COVID-19 - Total-60 años y más-Tercera", 18},
    {"VCV16", "344 COVID-19 - Total-60 años y más-Refuerzo***", 18},
    {"VCV17", "344 COVID-19 - Total-Embarazadas-Primera", 18},
    {"VCV18", "344 COVID-19 - Total-Embarazadas-Segunda", 18},
    {"VCV19", "344 COVID-19 - Total-Embarazadas-Tercera", 18},
    {"VCV20", "344 COVID-19 - Total-Embarazadas-Refuerzo", 18},
    {"VCV29", "344 COVID-19 - Total-Personal de salud-Primera", 18},
    {"VCV30", "344 COVID-19 - Total-Personal de salud-Segunda", 18},
    {"VCV31", "344 COVID-19 - Total-Personal de salud-Tercera", 18},
    {"VCV21", "344 COVID-19 - Total-Personal de salud-Refuerzo", 18},
    {"VCV32", "344 COVID-19 - Total-Otros grupos de baja prioridad****-6 a 11 meses", 18},
    {"VCV33", "344 COVID-19 - Total-Otros grupos de baja prioridad****-6 a 11 meses", 18},
    {"VCV34", "344 COVID-19 - Total-Otros grupos de baja prioridad****-6 a 11 meses", 18},
    {"VCV35", "344 COVID-19 - Total-Otros grupos de baja prioridad****-12 a 59 meses", 18},
    {"VCV36", "344 COVID-19 - Total-Otros grupos de baja prioridad****-12 a 59 meses", 18},
    {"VCV37", "344 COVID-19 - Total-Otros grupos de baja prioridad****-12 a 59 meses", 18},
    {"VCV71", "344 COVID-19 - Migrantes-5 a 11 años -Primera", 18},
    {"VCV72", "344 COVID-19 - Migrantes-5 a 11 años -Segunda", 18},
    {"VCV73", "344 COVID-19 - Migrantes-5 a 11 años -Tercera", 18},
    {"VCV74", "344 COVID-19 - Migrantes-5 a 59 años con factores de riesgo -Primera", 18},
    {"VCV75", "344 COVID-19 - Migrantes-5 a 59 años con factores de riesgo -Segunda", 18},
    {"VCV76", "344 COVID-19 - Migrantes-5 a 59 años con factores de riesgo -Tercera", 18},
    {"VCV77", "344 COVID-19 - Migrantes-5 a 59 años con factores de riesgo -Refuerzo***", 18},
    {"VCV63", "344 COVID-19 - Migrantes-60 años y másPrimera", 18},
    {"VCV64", "344 COVID-19 - Migrantes-60 años y másSegunda", 18},
    {"VCV65", "344 COVID-19 - Migrantes-60 años y másTercera", 18},
    {"VCV66", "344 COVID-19 - Migrantes-60 años y másRefuerzo***", 18},
    {"VCV67", "344 COVID-19 - Migrantes-Embarazadas-Primera", 18},
    {"VCV68", "344 COVID-19 - Migrantes-Embarazadas-Segunda", 18},
    {"VCV69", "344 COVID-19 - Migrantes-Embarazadas-Tercera", 18},
    {"VCV70", "344 COVID-19 - Migrantes-Embarazadas-Refuerzo", 18},
};

// Names of the vaccine groups, found by the number at the end of each kBiologicos row: 0 gives
// "BCG" and 18 gives "COVID-19". A new group belongs at the end; inserting one in the middle would
// shift the names of all the groups after it unless their rows were renumbered too.
const char *const kVacunas[] = {
    "BCG",
    "Hepatitis B",
    "Hexavalente acelular",
    "DPT",
    "Rotavirus RV1",
    "Neumocócica Conjugada (13 valente)",
    "Neumocócica polisacarida (23 serotipos)",
    "S R P Triple viral",
    "S R Doble viral",
    "VPH Mujeres",
    "Varicela*",
    "Hepatitis A",
    "Td embarazadas",
    "Td Primera",
    "Td Segunda",
    "Td Tercera",
    "Td Refuerzo (Cada 10 años, hasta completar 5 dosis)",
    "Tdpa Embarazada",
    "COVID-19",
};

// Influenza set: code, page (0 "Población Blanco", 1 "Población de Riesgo"), row and column labels.
const EntradaInfluenza kInfluenza[] = {
    {"BIE01", 0, "Primera dosis", "6 a 11 meses"},
    {"BIE28", 0, "Primera dosis", "12 a 23 meses"},
    {"BIE29", 0, "Primera dosis", "24 a 35 meses"},
    {"BIE30", 0, "Primera dosis", "36 a 47 meses"},
    {"BIE31", 0, "Primera dosis", "48 a 59 meses"},
    {"BIE04", 0, "Segunda dosis", "7 a 11 meses"},
    {"BIE32", 0, "Segunda dosis", "12 a 23 meses"},
    {"BIE33", 0, "Segunda dosis", "34 a 35 años"},
    {"BIE34", 0, "Segunda dosis", "36 a 47 meses"},
    {"BIE35", 0, "Segunda dosis", "48 a 59 meses"},
    {"BIE36", 0, "Revacunación", "18 a 23 meses"},
    {"BIE37", 0, "Revacunación", "24 a 35 meses"},
    {"BIE38", 0, "Revacunación", "36 a 47 meses"},
    {"BIE39", 0, "Revacunación", "48 a 59 meses"},
    {"BIE40", 0, "Revacunación", "60 años y más"},
    {"BIO96", 1, "Grupo risego", "Embarazadas"},
    {"BIO97", 1, "Grupo risego", "Personal de U.M."},
    {"BIE09", 1, "Personas que viven con VIH/SIDA", "5 a 9 años"},
    {"BIE10", 1, "Personas que viven con VIH/SIDA", "10 a 19 años"},
    {"BIE41", 1, "Personas que viven con VIH/SIDA", "20 a 59 años"},
    {"BIE12", 1, "Diabetes mellitus", "5 a 9 años"},
    {"BIE13", 1, "Diabetes mellitus", "10 a 19 años"},
    {"BIE42", 1, "Diabetes mellitus", "20 a 59 años"},
    {"BIE15", 1, "Obesidad morbida", "5 a 9 años"},
    {"BIE16", 1, "Obesidad morbida", "10 a 19 años"},
    {"BIE43", 1, "Obesidad morbida", "20 a 59 años"},
    {"BIE18", 1, "Personas con cardiopatias agudas o crónicas", "5 a 9 años"},
    {"BIE19", 1, "Personas con cardiopatias agudas o crónicas", "10 a 19 años"},
    {"BIE44", 1, "Personas con cardiopatias agudas o crónicas", "20 a 59 años"},
    {"BIE48", 1, "Personas con enfermedad pulmonar crónica, incluye EPOC y asma", "5 a 9 años"},
    {"BIE49", 1, "Personas con enfermedad pulmonar crónica, incluye EPOC y asma", "10 a 19 años"},
    {"BIE50", 1, "Personas con enfermedad pulmonar crónica, incluye EPOC y asma", "20 a 59 años"},
    {"BIE24", 1, "Personas con cáncer", "5 a 9 años"},
    {"BIE25", 1, "Personas con cáncer", "10 a 19 años"},
    {"BIE46", 1, "Personas con cáncer", "20 a 59 años"},
    {"BIE51", 1,
     "Enfermedades cardiacas o pulmonares congénitas u otros padecimientos \ncrónicos que "
     "requieran consumo prolongado de salicilatos.",
     "5 a 9 años"},
    {"BIE52", 1,
     "Enfermedades cardiacas o pulmonares congénitas u otros padecimientos \ncrónicos que "
     "requieran consumo prolongado de salicilatos.",
     "10 a 19 años"},
    {"BIE53", 1, "Personas con insuficiencia renal", "5 a 9 años"},
    {"BIE54", 1, "Personas con insuficiencia renal", "10 a 19 años"},
    {"BIE55", 1, "Personas con insuficiencia renal", "20 a 59 años"},
    {"BIE56", 1,
     "Personas con inmunosupresión adquirida por enfermedades o \ntratamientos, excepto VIH/SIDA "
     "(referida previamente)",
     "5 a 9 años"},
    {"BIE57", 1,
     "Personas con inmunosupresión adquirida por enfermedades o \ntratamientos, excepto VIH/SIDA "
     "(referida previamente)",
     "10 a 19 años"},
    {"BIE58", 1,
     "Personas con inmunosupresión adquirida por enfermedades o \ntratamientos, excepto VIH/SIDA "
     "(referida previamente)",
     "20 a 59 años"},
    {"BIE59", 1, "Otro grupo", "5 a 9 años"},
    {"BIE60", 1, "Otro grupo", "10 a 19 años"},
    {"BIE61", 1, "Otro grupo", "20 a 59 años"},
};

// Columns of TBL_BIOLOGICOS that only the transfer database names: the
// earlier COVID block, kept so that transfer files of earlier releases load.
QStringList soloTransferencia()
{
    // These are the codes of bloqueCovidAnterior that the capture set lacks. The earlier block has
    // 41 codes and 17 of them, VCV13 to VCV21 and VCV63 to VCV70, are still captured, which leaves
    // the 24 built here.
    QStringList r;
    // Stops at 12 because VCV13 onwards is already among the capture codes; going further would
    // put the same column twice into columnasFisicasBiologicos. The arg call pads to two digits in
    // base 10, so 1 gives VCV01 and not VCV1.
    for (int i = 1; i <= 12; ++i)
        r << QStringLiteral("VCV%1").arg(i, 2, 10, QLatin1Char('0'));
    // Ends at 62 for the same reason, as VCV63 to VCV70 are capture codes. These numbers already
    // have two digits and need no padding.
    for (int i = 51; i <= 62; ++i)
        r << QStringLiteral("VCV%1").arg(i);
    return r;
}

// The earlier COVID block in its own order: VCV01..VCV21, VCV51..VCV70.
QStringList bloqueCovidAnterior()
{
    // The order is numeric, unlike that of the capture set, which opens its COVID rows with VCV22
    // and reaches VCV13 only after VCV28. The two orders must not be exchanged, because the
    // position of a code depends on the set it is looked up in.
    QStringList r;
    // The first run gives 21 codes and the second 20, so the block adds 41 to the transfer set.
    for (int i = 1; i <= 21; ++i)
        r << QStringLiteral("VCV%1").arg(i, 2, 10, QLatin1Char('0'));
    for (int i = 51; i <= 70; ++i)
        r << QStringLiteral("VCV%1").arg(i);
    return r;
}

// Must equal the number of kBiologicos rows before the first COVID one, which is VCV22 at row 190.
// If a row were added above it and this number stayed at 189, VDP01 would move to row 190 and drop
// out of the transfer columns. A new COVID row at the end of the array leaves it as it is.
constexpr int kComunes = 189; // rows VBC01..VDP01, shared by capture and transfer

} // namespace

// Converts kBiologicos into the public list, numbering the rows from 1 and replacing the group
// number by its name. VBC01 becomes row 1 of "BCG" and VCV70 row 229 of "COVID-19". The reference
// stays valid until the program ends, and buscaBiologico hands out pointers into this same list.
const QList<VariableBiologico> &biologicos()
{
    // The lambda runs once, on the first call, and C++ guarantees that this holds even when
    // several threads arrive together. Being const afterwards, the list never moves its elements.
    static const QList<VariableBiologico> lista = [] {
        QList<VariableBiologico> r;
        int fila = 0;
        // Codes are plain ASCII, so Latin-1 decoding is enough for them; labels and group names
        // carry accents and need UTF-8. Reading those as Latin-1 would turn each accented letter
        // into two characters.
        for (const auto &e : kBiologicos)
            r.append({++fila, QString::fromLatin1(e.codigo), QString::fromUtf8(e.etiqueta),
                      QString::fromUtf8(kVacunas[e.vacuna])});
        return r;
    }();
    return lista;
}

// Does for kInfluenza what biologicos does for its array, with numbering that runs on across both
// pages instead of restarting. Page 0 takes positions 1 to 15 and page 1 takes 16 to 46, so BIO96,
// the first variable of the second page, is number 16.
const QList<VariableInfluenza> &influenza()
{
    static const QList<VariableInfluenza> lista = [] {
        QList<VariableInfluenza> r;
        int pos = 0;
        for (const auto &e : kInfluenza)
            r.append({++pos, QString::fromLatin1(e.codigo), e.pagina, QString::fromUtf8(e.renglon),
                      QString::fromUtf8(e.columna)});
        return r;
    }();
    return lista;
}

// The order here gives meaning to the page number of each influenza variable: 0 selects the first
// entry and 1 the second. The two texts of an entry are separate strings and may differ in more
// than capitals, as they do for the second page.
const QList<PaginaInfluenza> &paginasInfluenza()
{
    static const QList<PaginaInfluenza> lista = {
        {QStringLiteral("Población Blanco"), QStringLiteral("Población blanco")},
        {QStringLiteral("Población de Riesgo"),
         QStringLiteral("Población de riesgo de 5 a 59 años")},
    };
    return lista;
}

// Returns the codes of one set in their fixed order, which is also the order of their columns. The
// three sets have 229, 46 and 230 codes. The routine and transfer sets share their first 189 and
// differ in the COVID part, so a code such as VCV22 belongs only to the first and VCV01 only to
// the second.
const QStringList &codigos(Conjunto conjunto)
{
    // Taken from biologicos() row by row, so index i here and index i there are the same variable.
    // The search functions count on that match.
    static const QStringList bio = [] {
        QStringList r;
        for (const auto &v : biologicos())
            r << v.codigo;
        return r;
    }();
    static const QStringList inf = [] {
        QStringList r;
        for (const auto &v : influenza())
            r << v.codigo;
        return r;
    }();
    // Has to stand after bio, from which it copies the 189 common codes before adding the 41 of
    // the earlier block. All three lists are built on the first call, whichever set was asked for.
    static const QStringList tra = bio.mid(0, kComunes) + bloqueCovidAnterior();
    switch (conjunto) {
    case Conjunto::Biologicos:
        return bio;
    case Conjunto::Influenza:
        return inf;
    // Leaves the switch for the return at the end, so that every path through the function yields
    // a list. A value outside the three named sets would also receive the transfer codes.
    case Conjunto::Transferencia:
        break;
    }
    return tra;
}

// Gives the place of a code within a set, counted from 1, so that 0 is free to mean that the code
// is not there. The same code can have different places: VCV13 is 197 in the capture set and 202
// in the transfer set, while VCV22 is 190 in the first and 0 in the second. Matching is exact, so
// a lower-case code or one with blanks around it is not found.
int posicion(Conjunto conjunto, const QString &codigo)
{
    using Indice = QHash<QString, int>;
    // Turns a code list into a hash from code to position, which spares a walk through some 230
    // strings on each search. Codes must be unique within a set: insert replaces an earlier entry,
    // so a repeated code would keep only its last position.
    auto indexa = [](Conjunto c) {
        Indice h;
        const QStringList &l = codigos(c);
        // The list index starts at 0 and the stored position at 1, hence the i + 1. Anyone going
        // back from a position to a list has to subtract it again.
        for (int i = 0; i < l.size(); ++i)
            h.insert(l.at(i), i + 1);
        return h;
    };
    // The three indexes are built together on the first search and then reused. They copy the
    // positions, so they stay right only because the code lists never change after being built.
    static const Indice bio = indexa(Conjunto::Biologicos);
    static const Indice inf = indexa(Conjunto::Influenza);
    static const Indice tra = indexa(Conjunto::Transferencia);
    // Transfer is the remaining case, the same choice that codigos makes, so both functions agree
    // on what each set value means.
    const Indice &h = conjunto == Conjunto::Biologicos  ? bio
                      : conjunto == Conjunto::Influenza ? inf
                                                        : tra;
    return h.value(codigo, 0);
}

// Finds a routine variable by its code, or returns nullptr when the capture set lacks it, as with
// the transfer-only VCV01. The pointer leads into the static list: it remains valid for the life
// of the program and must not be deleted.
const VariableBiologico *buscaBiologico(const QString &codigo)
{
    const int p = posicion(Conjunto::Biologicos, codigo);
    // The position starts at 1 and the list at 0. VCV13 has position 197 and so is element 196,
    // whose own row number is 197. Testing p first keeps a code that was not found from asking for
    // element -1.
    return p ? &biologicos().at(p - 1) : nullptr;
}

// The influenza counterpart of buscaBiologico, with the same nullptr for an unknown code and the
// same lifetime for the pointer. A routine code such as VBC01 is unknown here, because the two
// sets are searched separately.
const VariableInfluenza *buscaInfluenza(const QString &codigo)
{
    const int p = posicion(Conjunto::Influenza, codigo);
    // BIO96, for example, has position 16 and is read from element 15.
    return p ? &influenza().at(p - 1) : nullptr;
}

// The six columns that open every column list below. Their number fixes where the counts begin:
// the variable at position p of a set stands at index 5 + p of that set's list, counting from 0.
// Adding or removing a key here moves every count, which matters to code that reads rows by
// position.
const QStringList &columnasClave()
{
    static const QStringList l = {QStringLiteral("ID_UNIDAD"), QStringLiteral("CLUES"),
                                  QStringLiteral("JS"),        QStringLiteral("MPO"),
                                  QStringLiteral("MES"),       QStringLiteral("ANNIO")};
    return l;
}

// The two columns that close every column list below. Since they come after the counts, their
// index depends on the size of the set, so they are better found by name or from the end of the
// list than by a fixed number.
const QStringList &columnasBitacora()
{
    static const QStringList l = {QStringLiteral("MODIFICADO"), QStringLiteral("FECMOD")};
    return l;
}

const QStringList &columnasFisicasBiologicos()
{
    // The capture window reads a stored row by position, so the 229 capture
    // counts must stand right after the keys; the transfer-only columns follow.
    static const QStringList l =
        columnasClave() + codigos(Conjunto::Biologicos) + soloTransferencia() + columnasBitacora();
    // The list has 261 names: 6 keys, 229 capture counts, 24 transfer-only columns and 2 at the
    // end. From 0, the capture counts fill indexes 6 to 234, the transfer-only ones 235 to 258,
    // and MODIFICADO and FECMOD are 259 and 260.
    return l;
}

// The physical list without the transfer-only block, 237 names in all. Both lists agree up to
// index 234, where VCV70 stands; after that they part, as MODIFICADO is at 235 here and at 259 in
// the physical list.
const QStringList &columnasCaptura()
{
    static const QStringList l =
        columnasClave() + codigos(Conjunto::Biologicos) + columnasBitacora();
    return l;
}

// Columns for the transfer set, 238 names in all. Each of them also appears in
// columnasFisicasBiologicos, but the COVID part follows the earlier numeric order, so columns have
// to be paired by name and not by index: VCV13 is at 207 here and at 202 there. The 23 codes VCV22
// to VCV37 and VCV71 to VCV77 are absent.
const QStringList &columnasTransferencia()
{
    // Joining the lists makes a new one, so the shared key and code lists stay as they were. Each
    // part is built on demand by its own function, which means no start-up order has to be
    // respected.
    static const QStringList l =
        columnasClave() + codigos(Conjunto::Transferencia) + columnasBitacora();
    return l;
}

// Same layout for the influenza set, 54 names in all: the 46 counts run from BIE01 at index 6 to
// BIE61 at index 51, and MODIFICADO and FECMOD follow at 52 and 53. Both pages share this one
// list, so the page number has no part in the column order.
const QStringList &columnasInfluenza()
{
    static const QStringList l =
        columnasClave() + codigos(Conjunto::Influenza) + columnasBitacora();
    return l;
}

} // namespace Diccionario
