#!/usr/bin/env bash
# Builds the screen saver and runs it under Wine in a prefix of its own.
#   tools/run.sh [switch...]     default switch /s
# With DISPLAY set it runs on the current display. Without one it runs on a private Xvfb for a
# few seconds, writes screenshots and says where.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

bash tools/build.sh win32
scr="$root/build/win32/app/vedadazeraz.scr"

export WINEPREFIX="${XDG_DATA_HOME:-$HOME/.local/share}/vedadazeraz/wine"
# A 32-bit prefix for the 32-bit build, whichever Wine loaders are installed.
export WINEARCH=win32
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
export LANG=ja_JP.UTF-8 LC_ALL=ja_JP.UTF-8

args=("$@")
[ "${#args[@]}" -gt 0 ] || args=(/s)

source tools/xvfb.sh
trap stop_xvfb EXIT

headless=0
if [ -z "${DISPLAY:-}" ]; then
  headless=1
  start_xvfb 1024x768
fi

prepare_prefix() {
  mkdir -p "$WINEPREFIX"
  if [ ! -f "$WINEPREFIX/system.reg" ]; then
    echo "run: creating the Wine prefix $WINEPREFIX"
    wineboot -i >/dev/null 2>&1
  fi
  local fonts='HKCU\Software\Wine\Fonts\Replacements'
  wine reg add "$fonts" /v "ＭＳ Ｐゴシック" /t REG_SZ /d IPAPGothic /f >/dev/null 2>&1
  wine reg add "$fonts" /v "MS UI Gothic" /t REG_SZ /d IPAPGothic /f >/dev/null 2>&1
}
prepare_prefix

if [ "$headless" -eq 0 ]; then
  echo "run: wine $scr ${args[*]} (prefix $WINEPREFIX, display $DISPLAY)"
  set +e
  wine "$scr" "${args[@]}" 2> >(grep -v -i 'alsa' >&2)
  code=$?
  set -e
  echo "run: exit code $code"
  exit "$code"
fi

# No display: run a few seconds on the private one and take pictures.
shots="$root/build/run-screenshots"
mkdir -p "$shots"
rm -f "$shots"/*.png
echo "run: no display; running on Xvfb $DISPLAY for a few seconds"
wine "$scr" "${args[@]}" >/dev/null 2>&1 &
scr_pid=$!
for i in 1 2 3; do
  sleep 2
  import -window root "$shots/screen-$i.png"
done
kill "$scr_pid" 2>/dev/null || true
wait "$scr_pid" 2>/dev/null || true
wineserver -k || true
echo "run: screenshots written to $shots:"
ls -1 "$shots"
