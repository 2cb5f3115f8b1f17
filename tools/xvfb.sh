# A private X server for the scripts that need one; sourced, not run:
#   start_xvfb WxH [Xvfb arguments...]  starts one of that size (24 bits) and exports its DISPLAY;
#                                       its pid is in xvfb_pid
#   stop_xvfb                           stops the one started here, by its pid
#   cpu_ticks PID                       the process's user + system time, in clock ticks
xvfb_pid=""

start_xvfb() {
  local size=$1 fifo number=""
  shift
  fifo=$(mktemp -u)
  mkfifo "$fifo"
  # Xvfb picks a free display itself and writes its number once it listens.
  Xvfb -displayfd 4 -screen 0 "${size}x24" -nolisten tcp "$@" 4>"$fifo" >/dev/null 2>&1 &
  xvfb_pid=$!
  read -r -t 30 number <"$fifo" || true
  rm -f "$fifo"
  if [ -z "$number" ]; then
    echo "Xvfb did not say which display it took" >&2
    return 1
  fi
  export DISPLAY=":$number"
}

stop_xvfb() {
  if [ -n "$xvfb_pid" ]; then
    kill "$xvfb_pid" 2>/dev/null || true
    wait "$xvfb_pid" 2>/dev/null || true
  fi
  xvfb_pid=""
}

cpu_ticks() { awk '{ sub(/.*\) /, ""); print $12 + $13 }' "/proc/$1/stat"; }
