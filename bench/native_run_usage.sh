#!/usr/bin/env bash
# CPU share, CPU per frame and peak memory of the native program during a run on a private
# Xvfb: the program draws every object (full-scene options) on the root window of a
# 1920 x 1080 screen (or the size given) for 30 s (or the seconds given), then gets SIGTERM as
# from XScreenSaver. Xvfb's CPU is reported beside it.
#   bash bench/native_run_usage.sh [--scale N] [--perf DIR] [program] [seconds] [WxH]
#   bash bench/native_run_usage.sh --compare-scale [--perf DIR] [program] [seconds]
# --scale N is handed to the program. --compare-scale runs 3840 x 2160 at scale 2 and then
# 1920 x 1080 at scale 1 (the same scene's pixels) and prints the ratio of their CPU per frame.
# --perf DIR also samples the program and Xvfb through the steady run (perf record, into DIR)
# and prints where their time went; the sampling costs a little of the figures it reports.
#
# The CPU per frame is that of the steady run, from the program's and Xvfb's own CPU time
# (/proc/PID/task/*/schedstat, in nanoseconds) between a first reading once the program has
# set up and the last before SIGTERM. Frames are counted as that wall time x 10: the program's
# timer is 100 ms and a frame goes out at each tick (an strace of a run showed one XCopyArea
# every 100.0 ms). Each figure is also given as a ratio to the two-frame memcpy of the screen's
# size (bench/two_frame_memcpy), measured on this machine just before and just after the run.
set -euo pipefail
compare=0
scale=""
perf_dir=""
while [ $# -gt 0 ]; do
  case $1 in
    --compare-scale) compare=1; shift ;;
    --scale) scale=${2:?--scale needs N}; shift 2 ;;
    --perf) perf_dir=${2:?--perf needs a folder}; shift 2 ;;
    *) break ;;
  esac
done
program=${1:-build/native/x11/vedadazeraz}
seconds=${2:-30}
size=${3:-1920x1080}
[ -x "$program" ] || { echo "native_run_usage: no program at $program" >&2; exit 1; }
if [ -n "$perf_dir" ]; then
  mkdir -p "$perf_dir"
  perf_dir=$(cd "$perf_dir" && pwd)
fi
baseline=$(dirname "$program")/../bench/two_frame_memcpy
[ -x "$baseline" ] || { echo "native_run_usage: no baseline program at $baseline" >&2; exit 1; }
# The set-up (the desktop snapshot, the sprites, the first whole frame) is over by then.
settle=2
awk "BEGIN { exit !($seconds > $settle + 1) }" ||
  { echo "native_run_usage: a run needs more than $((settle + 1)) s" >&2; exit 1; }

source "$(dirname "$0")/../tools/xvfb.sh"
work=$(mktemp -d)
program_pid=""
samplers=()
cleanup() {
  stop_samplers
  if [ -n "$program_pid" ]; then
    kill "$program_pid" 2>/dev/null || true
    wait "$program_pid" 2>/dev/null || true
  fi
  stop_xvfb
  rm -rf "$work"
}
trap cleanup EXIT

calc() { awk "BEGIN { print $1 }"; }

# perf record of the process $1 into $2 until stop_samplers.
start_sampler() {
  [ -n "$perf_dir" ] || return 0
  perf record -q -e cpu-clock -F 10000 -g -p "$1" -o "$2" >/dev/null 2>&1 &
  samplers+=("$!")
}
stop_samplers() {
  local sampler
  for sampler in "${samplers[@]}"; do
    kill -INT "$sampler" 2>/dev/null || true
    wait "$sampler" 2>/dev/null || true
  done
  samplers=()
}
# The functions that took most of the samples in $1, with the library they are in.
print_profile() {
  echo "where $2's time went (share of its samples, perf report -i $1):"
  perf report -i "$1" --no-children --sort dso --stdio 2>/dev/null |
    awk '/^ +[0-9.]+%/ { printf "%s %s %s", (n++ ? "," : " "), $1, $2 } END { print "" }'
  perf report -i "$1" --no-children --sort dso,symbol --stdio -g none 2>/dev/null |
    awk '/^ +[0-9.]+%/ {
      share = $1; library = $2; $1 = $2 = $3 = ""; sub(/^ +/, ""); sub(/[ -]+$/, "")
      if (n++ < 12) printf "  %7s %s %s\n", share, library, $0 }'
}
# Nanoseconds on a CPU of every thread the process has now.
cpu_ns() { cat /proc/"$1"/task/*/schedstat | awk '{ ns += $1 } END { printf "%d\n", ns }'; }
# The milliseconds of the baseline's line "two-frame memcpy WxH: M ms (...)", and of its line
# "two-frame memcpy after a 100 ms pause WxH: M ms".
memcpy_ms() { awk '/^two-frame memcpy [0-9]/ { print $4 }' <<<"$1"; }
paused_ms() { awk '/^two-frame memcpy after/ { print $9 }' <<<"$1"; }

# One run of the program at $1 (WxH) with the extra options after it; sets run_program_ms and
# run_xvfb_ms (CPU per frame) and prints the run's figures.
measure() {
  local run_size=$1 before after
  shift
  before=$("$baseline" "$run_size" 2>/dev/null)
  local load
  load=$(cut -d' ' -f1-3 /proc/loadavg)
  start_xvfb "$run_size" -noreset
  # An empty settings home keeps the user's own settings out of the measurement; its
  # XScreenSaver preferences let the desktop be shown, so that the ground is the desktop
  # snapshot.
  printf 'grabDesktopImages: True\n' > "$work/.xscreensaver"
  local start
  start=$(date +%s.%N)
  env HOME="$work" XDG_CONFIG_HOME="$work" DISPLAY="$DISPLAY" \
    "$program" --root --planes 30 --clouds 30 --trees 100 --show-clouds --show-trees \
    --big-plane --no-music --seed 1700000000 "$@" &
  program_pid=$!
  sleep "$settle"
  [ -d "/proc/$program_pid" ] || { echo "native_run_usage: the program ended early" >&2; exit 1; }
  local first_at first_program first_xvfb
  first_at=$(date +%s.%N)
  first_program=$(cpu_ns "$program_pid")
  first_xvfb=$(cpu_ns "$xvfb_pid")
  local label=$run_size
  [ $# -eq 0 ] || label+=$(printf -- '-%s' "$@" | tr -d ' ' | sed 's/--*/-/g')
  start_sampler "$program_pid" "$perf_dir/program-$label.data"
  start_sampler "$xvfb_pid" "$perf_dir/xvfb-$label.data"
  sleep "$(calc "$seconds - $settle")"
  local last_at last_program last_xvfb program_ticks peak_kb
  last_at=$(date +%s.%N)
  last_program=$(cpu_ns "$program_pid")
  last_xvfb=$(cpu_ns "$xvfb_pid")
  stop_samplers
  program_ticks=$(cpu_ticks "$program_pid")
  peak_kb=$(awk '/^VmHWM/ { print $2 }' "/proc/$program_pid/status")
  kill -TERM "$program_pid"
  wait "$program_pid" || true
  program_pid=""
  local xvfb_ticks end
  xvfb_ticks=$(cpu_ticks "$xvfb_pid")
  end=$(date +%s.%N)
  stop_xvfb
  after=$("$baseline" "$run_size" 2>/dev/null)

  local hz wall steady frames base paused
  hz=$(getconf CLK_TCK)
  wall=$(calc "$end - $start")
  steady=$(calc "$last_at - $first_at")
  frames=$(calc "$steady * 10")
  base=$(calc "($(memcpy_ms "$before") + $(memcpy_ms "$after")) / 2")
  paused=$(calc "($(paused_ms "$before") + $(paused_ms "$after")) / 2")
  run_program_ms=$(calc "($last_program - $first_program) / 1e6 / $frames")
  run_xvfb_ms=$(calc "($last_xvfb - $first_xvfb) / 1e6 / $frames")
  printf 'run of %.1f s at %s %s(load %s)\n' "$wall" "$run_size" "${*:+$* }" "$load"
  printf 'program CPU %.2f s = %.1f %% of one core\n' \
    "$(calc "$program_ticks / $hz")" "$(calc "100 * $program_ticks / $hz / $wall")"
  # Xvfb's whole life: it started just before the program and stopped just after it.
  printf 'Xvfb CPU %.2f s = %.1f %% of one core\n' \
    "$(calc "$xvfb_ticks / $hz")" "$(calc "100 * $xvfb_ticks / $hz / $wall")"
  printf 'program peak memory %.1f MB\n' "$(calc "$peak_kb / 1024")"
  head -n 1 <<<"$before"
  printf 'two-frame memcpy %s: %s ms before, %s ms after %s\n' "$run_size" \
    "$(memcpy_ms "$before")" "$(memcpy_ms "$after")" "$(grep -o '(3 buffers.*' <<<"$before")"
  printf 'two-frame memcpy after a 100 ms pause %s: %s ms before, %s ms after\n' "$run_size" \
    "$(paused_ms "$before")" "$(paused_ms "$after")"
  printf 'steady run of %.1f s from %d s on: %.0f frames (wall time x 10)\n' \
    "$steady" "$settle" "$frames"
  printf 'program CPU per frame %.3f ms = %.2f x the two-frame memcpy (%.2f x after the pause)\n' \
    "$run_program_ms" "$(calc "$run_program_ms / $base")" "$(calc "$run_program_ms / $paused")"
  printf 'Xvfb CPU per frame %.3f ms = %.2f x the two-frame memcpy (%.2f x after the pause)\n' \
    "$run_xvfb_ms" "$(calc "$run_xvfb_ms / $base")" "$(calc "$run_xvfb_ms / $paused")"
  if [ -n "$perf_dir" ]; then
    print_profile "$perf_dir/program-$label.data" program
    print_profile "$perf_dir/xvfb-$label.data" Xvfb
  fi
}

if [ "$compare" = 1 ]; then
  measure 3840x2160 --scale 2
  high_program=$run_program_ms high_xvfb=$run_xvfb_ms
  echo
  measure 1920x1080 --scale 1
  echo
  printf 'ratio 3840x2160 at scale 2 / 1920x1080 at scale 1: program %.2f, Xvfb %.2f\n' \
    "$(calc "$high_program / $run_program_ms")" "$(calc "$high_xvfb / $run_xvfb_ms")"
else
  measure "$size" ${scale:+--scale "$scale"}
fi
