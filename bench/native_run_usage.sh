#!/usr/bin/env bash
# CPU share and peak memory of the native program during a run on a private Xvfb: the program
# draws every object (full-scene options) on the root window of a 1920 x 1080 screen (or the
# size given) for 30 s (or the seconds given), then gets SIGTERM as from XScreenSaver.
#   bash bench/native_run_usage.sh [build/native/x11/vedadazeraz] [seconds] [WxH]
set -euo pipefail
program=${1:-build/native/x11/vedadazeraz}
seconds=${2:-30}
size=${3:-1920x1080}
[ -x "$program" ] || { echo "native_run_usage: no program at $program" >&2; exit 1; }

source "$(dirname "$0")/../tools/xvfb.sh"
work=$(mktemp -d)
cleanup() {
  stop_xvfb
  rm -rf "$work"
}
trap cleanup EXIT

start_xvfb "$size" -noreset
display=$DISPLAY

hz=$(getconf CLK_TCK)
xvfb_before=$(cpu_ticks "$xvfb_pid")
start=$(date +%s.%N)

# An empty settings home keeps the user's own settings out of the measurement; its XScreenSaver
# preferences let the desktop be shown, so that the ground is the desktop snapshot.
printf 'grabDesktopImages: True\n' > "$work/.xscreensaver"
env HOME="$work" XDG_CONFIG_HOME="$work" DISPLAY="$display" \
  /usr/bin/time -v -o "$work/time" timeout -s TERM "$seconds" \
  "$program" --root --planes 30 --clouds 30 --trees 100 --show-clouds --show-trees --big-plane \
  --no-music --seed 1700000000 || true

end=$(date +%s.%N)
xvfb_after=$(cpu_ticks "$xvfb_pid")
calc() { awk "BEGIN { print $1 }"; }
wall=$(calc "$end - $start")
program_cpu=$(awk -F': ' '/User time/ { u = $2 } /System time/ { s = $2 } END { print u + s }' "$work/time")
peak_kb=$(awk -F': ' '/Maximum resident set size/ { print $2 }' "$work/time")
xvfb_cpu=$(calc "($xvfb_after - $xvfb_before) / $hz")
printf 'run of %.1f s at %s\n' "$wall" "$size"
printf 'program CPU %.2f s = %.1f %% of one core\n' "$program_cpu" "$(calc "100 * $program_cpu / $wall")"
printf 'Xvfb CPU %.2f s = %.1f %% of one core\n' "$xvfb_cpu" "$(calc "100 * $xvfb_cpu / $wall")"
printf 'program peak memory %.1f MB\n' "$(calc "$peak_kb / 1024")"
