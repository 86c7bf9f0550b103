#!/usr/bin/env bash
# The Debian package, built from this build tree and tried as an office would
# get it:
#   prueba.sh CARPETA_DE_CONSTRUCCION CARPETA_DE_LAS_PRUEBAS
# It builds the .deb (CPack), checks it with lintian (no error),
# desktop-file-validate and appstreamcli, unpacks it into a temporary root
# (dpkg -x) and runs it there as an ordinary user with a fresh home: the
# version, the first start of the window application (offscreen) that makes
# the user's data folder with the sample database, a count imported and the
# SINBA file written in that folder. Only with CI=true (a disposable machine)
# it also installs the package for real, installs it again over itself
# keeping the count, and removes it leaving the user's data in place.
set -euo pipefail

construccion="$1"
pruebas="$2"
tmp="$(mktemp -d /tmp/virko-paquete.XXXXXX)"
app=""
trap 'if [ -n "$app" ]; then kill -KILL "$app" 2>/dev/null; fi; rm -rf "$tmp"' EXIT
# The ordinary user must reach the unpacked tree and the files it is given.
chmod 755 "$tmp"

falla() {
  echo "FALLA: $*" >&2
  exit 1
}

# --- Build and validate -----------------------------------------------------
cpack --config "$construccion/CPackConfig.cmake" -G DEB -B "$tmp/cpack" >"$tmp/cpack.log" 2>&1 ||
  { cat "$tmp/cpack.log"; falla "cpack no construyó el paquete"; }
deb="$(ls "$tmp"/cpack/virko_*.deb)"
version="$(dpkg-deb -f "$deb" Version)"
echo "paquete: $(basename "$deb")"
echo "depende de: $(dpkg-deb -f "$deb" Depends)"
# From the binaries (dpkg-shlibdeps) and the plugins they load unlinked.
for necesario in libqt6core6 libqt6widgets6 libqt6sql6-ibase firebird3.0-server-core; do
  dpkg-deb -f "$deb" Depends | grep -qw "$necesario" || falla "el paquete no depende de $necesario"
done

echo "--- lintian: sin errores (avisos e informes a la vista)"
codigo=0
lintian --fail-on error --display-info "$deb" >"$tmp/lintian.out" 2>&1 || codigo=$?
grep -v '^running with root' "$tmp/lintian.out" || true
[ "$codigo" -eq 0 ] || falla "lintian encontró errores"

raiz="$tmp/raiz"
dpkg -x "$deb" "$raiz"
desktop-file-validate "$raiz"/usr/share/applications/*.desktop || falla "desktop-file-validate"
appstreamcli validate --no-net "$raiz"/usr/share/metainfo/*.metainfo.xml ||
  falla "appstreamcli validate"
for lado in 16 32 48 128 256; do
  file "$raiz/usr/share/icons/hicolor/${lado}x${lado}/apps/virko.png" | grep -q "$lado x $lado" ||
    falla "falta el icono de ${lado}x${lado}"
done
[ -f "$raiz/usr/share/icons/hicolor/scalable/apps/virko.svg" ] || falla "falta el icono SVG"
zcat "$raiz/usr/share/man/man1/virko-cli.1.gz" | grep -q '^\.TH VIRKO-CLI' ||
  falla "falta la página de manual de virko-cli"

# --- Run as an ordinary user ------------------------------------------------
cp "$pruebas/paquete/unidad-marzo.csv" "$tmp/unidad-marzo.csv"
chmod 644 "$tmp/unidad-marzo.csv"
nueva_casa() {
  local casa
  casa="$(mktemp -d "$tmp/casa.XXXXXX")"
  if [ "$(id -u)" -eq 0 ]; then
    chown nobody:nogroup "$casa"
  fi
  echo "$casa"
}
# orden CASA ORDEN...: sets ORDEN to the command as nobody (or, not being
# root, as oneself) with nothing of this environment but a fresh HOME.
orden() {
  local casa="$1"
  shift
  ORDEN=(env -i "HOME=$casa" PATH=/usr/bin:/bin LANG=C.UTF-8 LC_ALL=C.UTF-8
         QT_QPA_PLATFORM=offscreen "${EXTRA[@]}" "$@")
  if [ "$(id -u)" -eq 0 ]; then
    ORDEN=(setpriv --reuid=nobody --regid=nogroup --clear-groups "${ORDEN[@]}")
  fi
}
usuario() {
  orden "$@"
  "${ORDEN[@]}"
}
EXTRA=()

casa="$(nueva_casa)"
datos="$casa/.local/share/virko"
bin="$raiz/usr/bin"

salida="$(usuario "$casa" "$bin/virko-cli" --version)"
[ "$salida" = "virko-cli $version" ] || falla "virko-cli --version dijo \"$salida\""
echo "virko-cli --version: $salida"

# The first start makes the data folder and reaches the main window, which
# starts the day's backup: its verification file says the window is up.
inicio=$(date +%s%N)
# exec: the PID is the application's own, which a TERM closes as "Salir".
orden "$casa" "$bin/virko"
(exec "${ORDEN[@]}") >"$tmp/virko.out" 2>&1 &
app=$!
for _ in $(seq 1 300); do
  ls "$datos"/Respaldos/*.verificacion >/dev/null 2>&1 && break
  kill -0 "$app" 2>/dev/null || break
  sleep 0.2
done
ls "$datos"/Respaldos/*.verificacion >/dev/null 2>&1 ||
  { cat "$tmp/virko.out"; falla "virko no llegó a su ventana principal"; }
echo "virko: primer inicio hasta la ventana principal y el respaldo del día en" \
  "$((($(date +%s%N) - inicio) / 1000000)) ms"
kill -TERM "$app"
codigo=0
wait "$app" || codigo=$?
app=""
[ "$codigo" -eq 0 ] || { cat "$tmp/virko.out"; falla "virko terminó con $codigo al recibir TERM"; }
[ -f "$datos/Datos/VIRKO24.FDB" ] || falla "no se creó la base de ejemplo en $datos"
[ "$(stat -c %a "$datos/virko.ini")" = 600 ] || falla "virko.ini no es solo de su dueño"
if [ "$(id -u)" -eq 0 ]; then
  [ "$(stat -c %U "$datos/Datos/VIRKO24.FDB")" = nobody ] || falla "la base no es del usuario"
fi

# sinba CASA: writes the March file of jurisdiction NORTE and prints its path.
sinba() {
  local casa="$1"
  shift
  usuario "$casa" "$@" sinba --jurisdiccion NORTE --mes MARZO --anio 2024 --tipo biologicos |
    sed -n 's/^Archivo: //p'
}
usuario "$casa" "$bin/virko-cli" importa "$tmp/unidad-marzo.csv" >"$tmp/importa.out" ||
  { cat "$tmp/importa.out"; falla "virko-cli importa"; }
archivo="$(sinba "$casa" "$bin/virko-cli")"
case "$archivo" in "$datos/Envios/"*) ;; *) falla "el archivo SINBA no quedó en $datos/Envios: $archivo" ;; esac
grep -q '^GRIMB000027,VBC01,7' "$archivo" || falla "el archivo SINBA no trae el conteo importado"
echo "SINBA: $archivo ($(wc -l <"$archivo") líneas)"

# XDG_DATA_HOME moves the data folder; --datos chooses another one.
EXTRA=("XDG_DATA_HOME=$casa/otra")
usuario "$casa" "$bin/virko-cli" avance --jurisdiccion NORTE --mes MARZO --anio 2024 >/dev/null ||
  falla "virko-cli con XDG_DATA_HOME"
[ -f "$casa/otra/virko/Datos/VIRKO24.FDB" ] || falla "XDG_DATA_HOME no movió la carpeta de datos"
# A used folder whose database went missing says so; no new sample hides it.
rm "$casa/otra/virko/Datos/VIRKO24.FDB"
codigo=0
usuario "$casa" "$bin/virko-cli" avance --jurisdiccion NORTE --mes MARZO --anio 2024 \
  >/dev/null 2>"$tmp/sin-base.err" || codigo=$?
[ "$codigo" -eq 3 ] && grep -q "Error en la conexión a la Base de Datos" "$tmp/sin-base.err" ||
  falla "sin su base, virko-cli dio $codigo: $(cat "$tmp/sin-base.err")"
[ ! -e "$casa/otra/virko/Datos/VIRKO24.FDB" ] || falla "se creó una base nueva en una carpeta usada"
[ -n "$(sinba "$casa" "$bin/virko-cli" --datos "$datos")" ] || falla "virko-cli --datos"
EXTRA=()

# --- For real, on a disposable machine only ---------------------------------
if [ "${CI:-}" != true ]; then
  echo "sin CI=true: no se instala nada en el sistema"
  exit 0
fi
SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
export DEBIAN_FRONTEND=noninteractive
(cd "$(dirname "$deb")" && $SUDO apt-get install -y -q "./$(basename "$deb")") >"$tmp/apt.log" 2>&1 ||
  { cat "$tmp/apt.log"; falla "apt-get install"; }
[ -x /usr/bin/virko ] && [ -x /usr/bin/virko-cli ] && [ -x /usr/bin/virko-creabd ] ||
  falla "los programas no quedaron en /usr/bin"
casa="$(nueva_casa)"
datos="$casa/.local/share/virko"
usuario "$casa" virko-cli importa "$tmp/unidad-marzo.csv" >/dev/null || falla "importa instalado"
antes="$(sinba "$casa" virko-cli)"
grep -q '^GRIMB000027,VBC01,7' "$antes" || falla "instalado: el conteo no está"
(cd "$(dirname "$deb")" && $SUDO apt-get install -y -q --reinstall "./$(basename "$deb")") \
  >"$tmp/apt.log" 2>&1 || { cat "$tmp/apt.log"; falla "apt-get install --reinstall"; }
rm -f "$antes"
despues="$(sinba "$casa" virko-cli)"
grep -q '^GRIMB000027,VBC01,7' "$despues" || falla "el conteo capturado no sobrevivió a la reinstalación"
echo "instalado de nuevo sobre sí mismo: el conteo sigue"
$SUDO apt-get remove -y -q virko >"$tmp/apt.log" 2>&1 || { cat "$tmp/apt.log"; falla "apt-get remove"; }
[ ! -e /usr/bin/virko ] || falla "apt-get remove dejó /usr/bin/virko"
[ -f "$datos/Datos/VIRKO24.FDB" ] && [ -f "$datos/virko.ini" ] && [ -f "$despues" ] ||
  falla "quitar el paquete borró datos del usuario"
echo "quitado: los datos del usuario siguen en $datos"
