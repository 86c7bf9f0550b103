#!/usr/bin/env python3
"""The folders of src/ are the layers: this reads every #include of src/ (and
tools/) and fails on one that a folder may not make.

    capas.py RAIZ_DEL_PROYECTO [CARPETA_DE_CABECERAS_DE_QT]

Inside the core, includes point down only: platform <- firebird <- model <-
reports, respaldos <- interchange <- sesion; xls uses platform only. The core
includes nothing of Qt Gui or Widgets, and Firebird's own headers stay in
core/firebird (libxlsxwriter's and zlib's in core/xls). The toolkit (ui/kit)
runs no SQL: nothing of core/firebird or core/model. A window folder uses its
own core folder, core/model, core/platform, the connection of core/firebird
and the toolkit, plus the few edges between features named below with their
reason; ui/app, above them all, may use all.
"""
import os
import re
import sys

CORE = ['core/platform', 'core/firebird', 'core/model', 'core/reports', 'core/interchange',
        'core/respaldos', 'core/xls', 'core']
UI = ['ui/kit', 'ui/capture', 'ui/reports', 'ui/interchange', 'ui/respaldos', 'ui/historial',
      'ui/app']
CONEXION = 'core/firebird/conexion.h'

# What each folder may include of the project, by the folder of the included
# file (a file name where only that file may be used).
PERMITIDO = {
    'core/platform': {'core/platform'},
    'core/firebird': {'core/platform', 'core/firebird'},
    'core/model': {'core/platform', 'core/firebird', 'core/model'},
    'core/reports': {'core/platform', 'core/firebird', 'core/model', 'core/reports', 'core/xls'},
    # An import backs the database up and leaves the record of its job
    # before it writes: interchange stands on respaldos.
    'core/interchange': {'core/platform', 'core/firebird', 'core/model', 'core/respaldos',
                         'core/interchange'},
    'core/respaldos': {'core/platform', 'core/firebird', 'core/model', 'core/respaldos'},
    'core/xls': {'core/platform', 'core/xls'},
    'core': set(CORE),
    'ui/kit': {'core/platform', 'ui/kit'},
    'ui/capture': {'core/platform', 'core/model', CONEXION, 'ui/kit', 'ui/capture'},
    'ui/reports': {'core/platform', 'core/model', CONEXION, 'core/reports', 'ui/kit',
                   'ui/reports',
                   # "Avance de Captura" opens the capture of a unit-month.
                   'ui/capture'},
    'ui/interchange': {'core/platform', 'core/model', CONEXION, 'core/interchange', 'ui/kit',
                       'ui/interchange',
                       # An import backs the database up before it writes.
                       'ui/respaldos'},
    'ui/respaldos': {'core/platform', 'core/model', CONEXION, 'core/respaldos', 'ui/kit',
                     'ui/respaldos'},
    # The change history: its workbook is written with core/xls; an undo
    # backs the database up before it writes, as an import.
    'ui/historial': {'core/platform', 'core/model', CONEXION, 'core/xls', 'core/respaldos',
                     'ui/kit', 'ui/respaldos', 'ui/historial'},
    'ui/app': set(CORE + UI),
    'cli': set(CORE) | {'cli'},
    'tools': set(CORE),
    '': {'ui/app'},  # main.cpp
}

# Headers of the Firebird client library: only core/firebird speaks Firebird.
FIREBIRD = re.compile(r'^(ibase\.h|iberror\.h|ib_util\.h|firebird/.*)$')
# libxlsxwriter, and zlib that reads its workbooks back: only the workbook
# writers of core/xls.
LIBROS = re.compile(r'^(xlsxwriter\.h|xlsxwriter/.*|zlib\.h)$')
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]', re.M)


def carpeta(ruta_relativa):
    """The layer folder of a file, relative to src/ (or 'tools')."""
    partes = ruta_relativa.split('/')
    if partes[0] == 'tools':
        return 'tools'
    if len(partes) == 1:
        return ''
    if partes[0] in ('core', 'ui') and len(partes) > 2:
        return partes[0] + '/' + partes[1]
    return partes[0]


def cabeceras_qt(dir_qt, modulos):
    nombres = set()
    for m in modulos:
        d = os.path.join(dir_qt, m)
        if os.path.isdir(d):
            nombres.update(os.listdir(d))
    return nombres


def permitido(origen, incluido):
    reglas = PERMITIDO[origen]
    return incluido in reglas or carpeta(incluido) in reglas


def main():
    raiz = sys.argv[1]
    dir_qt = sys.argv[2] if len(sys.argv) > 2 else '/usr/include/x86_64-linux-gnu/qt6'
    ventanas = cabeceras_qt(dir_qt, ['QtGui', 'QtWidgets', 'QtSvg', 'QtSvgWidgets',
                                     'QtCharts', 'QtPrintSupport'])
    if not ventanas:
        print(f'capas: no se encontraron las cabeceras de Qt en {dir_qt}')
        return 2
    src = os.path.join(raiz, 'src')
    archivos = []
    for base, origen in ((src, None), (os.path.join(raiz, 'tools'), 'tools')):
        for d, _, nombres in os.walk(base):
            for n in nombres:
                if n.endswith(('.h', '.cpp')):
                    ruta = os.path.join(d, n)
                    rel = os.path.relpath(ruta, src if origen is None else raiz)
                    archivos.append((ruta, rel))
    faltas = []
    for ruta, rel in sorted(archivos):
        origen = carpeta(rel)
        if origen not in PERMITIDO:
            faltas.append(f'{rel}: la carpeta "{origen}" no está en la tabla de capas')
            continue
        texto = open(ruta, encoding='utf-8').read()
        for m in INCLUDE.finditer(texto):
            forma, nombre = m.group(1), m.group(2)
            if forma == '"':
                if '/' not in nombre:
                    continue  # a file of its own folder (cli)
                if not os.path.isfile(os.path.join(src, nombre)):
                    faltas.append(f'{rel}: incluye "{nombre}", que no está en src/')
                elif not permitido(origen, nombre):
                    faltas.append(f'{rel}: "{origen}" no puede incluir "{nombre}"')
                continue
            if origen.startswith('core') or origen in ('cli', 'tools'):
                base = nombre.split('/')[-1]
                if nombre.startswith(('QtGui/', 'QtWidgets/', 'QtSvg', 'QtCharts/')) or \
                        (nombre.startswith('Q') and base in ventanas and '/' not in nombre):
                    faltas.append(f'{rel}: el núcleo no usa ventanas ni Qt Gui (<{nombre}>)')
            if FIREBIRD.match(nombre) and origen != 'core/firebird':
                faltas.append(f'{rel}: solo core/firebird habla con Firebird (<{nombre}>)')
            if LIBROS.match(nombre) and origen != 'core/xls':
                faltas.append(f'{rel}: solo core/xls escribe libros con libxlsxwriter (<{nombre}>)')
    for f in faltas:
        print(f)
    print(f'capas: {len(archivos)} archivos revisados, {len(faltas)} faltas')
    return 1 if faltas else 0


if __name__ == '__main__':
    sys.exit(main())
