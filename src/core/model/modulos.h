#pragma once
// What the session hands to each window that reads or writes unit-months:
// its connection, its store of unit-months and its catalogues. Whoever opens
// the window passes them on; no window finds them through a global.

class AlmacenUnidades;
class TDMcx;
class TMDcat;

struct ModulosSesion {
    TDMcx &conexion;
    AlmacenUnidades &almacen;
    TMDcat &catalogos;
};
