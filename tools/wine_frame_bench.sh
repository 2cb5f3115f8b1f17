#!/usr/bin/env bash
# Times the saver's whole frame under Wine on Xvfb screens of 1024x768, 1920x1080 and 3840x2160,
# then measures the CPU share of a /s run with every object shown (the program, Xvfb and the
# wineserver) at each size, and the CPU per frame (at the saver's ten frames a second) of the
# program and the wineserver together, and of Xvfb, as ratios to the two-frame memcpy the frame
# bench measured just before.
#   tools/wine_frame_bench.sh [win32|win64] [--reps N] [--cpu-seconds S] [--sizes "WxH ..."]
#                             [--build DIR]
# Uses the build of that preset (build it first; or the build folder DIR) and a Wine prefix of
# its own under it.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

arch=win32
reps=30
cpu_seconds=30
build=""
sizes="1024x768 1920x1080 3840x2160"
while [ $# -gt 0 ]; do
  case "$1" in
    win32|win64) arch=$1 ;;
    --reps) reps=$2; shift ;;
    --cpu-seconds) cpu_seconds=$2; shift ;;
    --sizes) sizes=$2; shift ;;
    --build) build=$(realpath "$2"); shift ;;
    *) echo "usage: $0 [win32|win64] [--reps N] [--cpu-seconds S] [--sizes \"WxH ...\"] [--build DIR]" >&2
       exit 2 ;;
  esac
  shift
done

[ -n "$build" ] || build="$root/build/$arch"
bench="$build/bench/saver_frame_bench.exe"
scr="$build/app/vedadazeraz.scr"
for f in "$bench" "$scr"; do
  [ -f "$f" ] || { echo "wine_frame_bench: $f is missing; build the $arch preset" >&2; exit 1; }
done

export WINEARCH=$arch
export WINEPREFIX="$build/bench-prefix"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
# Debian's `wine` hands a 64-bit program to a detached process; its own loader keeps the pid.
# That loader has no preloader to keep its fixed addresses free: it runs without address
# randomisation, which setarch sets and then executes it in place.
wine=(wine)
[ "$arch" = win32 ] || wine=(setarch x86_64 -R /usr/lib/wine/wine64)

source tools/xvfb.sh
server_pid=""
scr_pid=""
stop_all() {
  [ -z "$scr_pid" ] || kill "$scr_pid" 2>/dev/null || true
  [ -z "$server_pid" ] || wineserver -k 2>/dev/null || true
  stop_xvfb
  wait 2>/dev/null || true
  scr_pid="" server_pid=""
}
trap stop_all EXIT

start_display() {
  start_xvfb "$1"
  wineserver -f -p 2>/dev/null &
  server_pid=$!
}

if [ ! -f "$WINEPREFIX/system.reg" ]; then
  mkdir -p "$WINEPREFIX"
  wineboot -i >/dev/null 2>&1
  wineserver -w
fi
key='HKCU\Software\NimbraScreenSaver\VedadaZeraz'
settings=(BSpeed=10 PNum=30 KNum=30 WNum=100 Desktop=0 Fills=0 Bitmap=1 Wood=1 Kumo=1
          Bigplane=1 Music=0)

# CPU time of a process in nanoseconds, over its threads (the clock ticks of /proc/PID/stat are
# 10 ms, a third of a frame's share over 30 s).
cpu_ns() { cat /proc/"$1"/task/*/schedstat 2>/dev/null | awk '{ ns += $1 } END { printf "%d", ns }'; }

for size in $sizes; do
  start_display "$size"
  wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /t REG_SZ /d N /f >/dev/null 2>&1
  for s in "${settings[@]}"; do
    wine reg add "$key" /v "${s%%=*}" /t REG_SZ /d "${s#*=}" /f >/dev/null 2>&1
  done
  frame=$("${wine[@]}" "$bench" --reps "$reps" 2>/dev/null | tr -d '\r' | tail -n 1)
  echo "$arch $size frame: $frame"
  memcpy2=$(sed -n 's/.*"memcpy2_ms":\([0-9.]*\).*/\1/p' <<<"$frame")

  if [ "$cpu_seconds" -gt 0 ]; then
    "${wine[@]}" "$scr" /s >/dev/null 2>&1 &
    scr_pid=$!
    sleep 5  # set-up and the first frames stay out of the measured span
    pids=("$scr_pid" "$xvfb_pid" "$server_pid")
    before=(); for p in "${pids[@]}"; do before+=("$(cpu_ns "$p")"); done
    sleep "$cpu_seconds"
    after=(); for p in "${pids[@]}"; do after+=("$(cpu_ns "$p")"); done
    share() { awk -v t=$(($2 - $1)) -v s="$cpu_seconds" 'BEGIN { printf "%.2f", 100 * t / (s * 1e9) }'; }
    echo "$arch $size cpu over ${cpu_seconds}s: scr $(share "${before[0]}" "${after[0]}")%," \
         "Xvfb $(share "${before[1]}" "${after[1]}")%, wineserver $(share "${before[2]}" "${after[2]}")%"
    if [ -n "$memcpy2" ]; then
      # ms of CPU per frame at the timer's 100 ms, and that over the two-frame memcpy.
      per_frame() { awk -v t="$1" -v s="$cpu_seconds" -v m="$memcpy2" \
        'BEGIN { ms = t / 1e6 / (10 * s); printf "%.2f ms = %.2f x", ms, ms / m }'; }
      own=$(( after[0] - before[0] + after[2] - before[2] ))
      echo "$arch $size cpu per frame (two-frame memcpy $memcpy2 ms): scr+wineserver" \
           "$(per_frame "$own") (wineserver $(per_frame $(( after[2] - before[2] )))), Xvfb" \
           "$(per_frame $(( after[1] - before[1] )))"
    fi
  fi
  stop_all
done
