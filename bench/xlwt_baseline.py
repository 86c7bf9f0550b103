#!/usr/bin/python3
"""Baseline for bench_xls: python3-xlwt writing the same cells as LibroXls.

Usage: xlwt_baseline.py SALIDA MODO FILAS COLUMNAS
MODO is "texto" (every cell a text) or "numeros" (digit-only texts become
numbers, as LibroXls::celdaNumericaSiEsEntero does). The cells are built
before the clock starts; the result is one JSON line with the seconds spent.
Columns past 256 go on "Datos (2)", … after the row key, as LibroXls does.
"""
import json
import sys
import time

import xlwt

TEXTOS = ['Guerrero', 'Acapulco de Juárez', 'Jurisdicción Sanitaria 07 Acapulco',
          'Centro de Salud Urbano', 'Unidad Móvil Ñuu Savi', 'Hospital General',
          'Tlapa de Comonfort']


# Same formula as celda() in bench_xls.cpp.
def celda(r, c):
    if c == 0:
        return 'GRSSA%06d-%02d-2024' % (r + 1, r % 12 + 1)
    if c <= 4:
        return TEXTOS[(r * 7 + c * 3) % 7]
    v = (r * 7919 + c * 104729) % 1000
    if v < 30:
        return ''
    if v < 500:
        return '0'
    return str(v % 57)


def titulos(columnas):
    fijos = ['ID_UNIDAD', 'ENTIDAD', 'MUNICIPIO', 'JURISDICCION', 'UNIDAD']
    return [fijos[c] if c < len(fijos) else 'BIO%03d' % c for c in range(columnas)]


def numero_si_entero(s):
    if s.isascii() and s.isdigit() and len(s) <= 15 and (len(s) == 1 or s[0] != '0'):
        return int(s)
    return s


def destino(c):
    """(sheet, column) of grid column c; sheets after the first repeat the key."""
    if c < 256:
        return 0, c
    return 1 + (c - 256) // 255, 1 + (c - 256) % 255


def main():
    salida, modo, filas, columnas = sys.argv[1], sys.argv[2], int(sys.argv[3]), int(sys.argv[4])
    assert filas <= 65535
    datos = [[celda(r, c) for c in range(columnas)] for r in range(filas)]
    if modo == 'numeros':
        datos = [[numero_si_entero(v) for v in fila] for fila in datos]
    lugares = [destino(c) for c in range(columnas)]
    num_hojas = lugares[-1][0] + 1

    inicio = time.perf_counter()
    libro = xlwt.Workbook(encoding='utf-8')
    hojas = [libro.add_sheet('Datos' if i == 0 else 'Datos (%d)' % (i + 1))
             for i in range(num_hojas)]
    negrita = xlwt.easyxf('font: bold on')
    for c, t in enumerate(titulos(columnas)):
        h, col = lugares[c]
        hojas[h].row(0).set_cell_text(col, t, negrita)
        if c == 0:
            for otra in hojas[1:]:
                otra.row(0).set_cell_text(0, t, negrita)
    for r, fila in enumerate(datos, 1):
        renglones = [h.row(r) for h in hojas]
        for c, v in enumerate(fila):
            if v == '':
                continue
            h, col = lugares[c]
            destinos = renglones if c == 0 else (renglones[h],)
            for renglon in destinos:
                if isinstance(v, str):
                    renglon.set_cell_text(col, v)
                else:
                    renglon.set_cell_number(col, v)
        if r % 1000 == 0:
            for h in hojas:
                h.flush_row_data()
    libro.save(salida)
    print(json.dumps({'segundos': time.perf_counter() - inicio}))


if __name__ == '__main__':
    main()
