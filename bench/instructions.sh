#!/usr/bin/env bash
# The program's own work counted in instructions (callgrind), which the
# machine's load, frequency and time spent waking threads do not change:
#   start window: nothing plugged in, instructions a second;
#   polling:      a simulated KQ257 recognised, its window open and Start
#                 pressed, instructions a reading (one a second).
# Kernel work (system calls, waking) is not counted: bench/cpu_idle.sh
# measures that side. With a second build directory (a peer, e.g. an
# earlier commit built beside this one) both are counted in turn and the
# ratios printed.
#
#   bench/instructions.sh [build-dir [peer-build-dir]]   (default: build)
#   INSTRUCTIONS_SECONDS=30                              length of each count
#   INSTRUCTIONS_WARMUP=15                               seconds of polling before it
#                                                        (a longer table: 400 and more)
#
# Needs xvfb-run, xdotool, valgrind and the build's tests/libhidsim_preload.so.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${INSTRUCTIONS_SECONDS:-30}
warmup=${INSTRUCTIONS_WARMUP:-15}

if [ -z "${INSTRUCTIONS_UNDER_X:-}" ]; then
  export INSTRUCTIONS_UNDER_X=1
  exec xvfb-run -a -s "-screen 0 1280x800x24" "$0" "$@"
fi
for tool in valgrind callgrind_control callgrind_annotate xdotool; do
  command -v "$tool" >/dev/null || { echo "$tool missing (scripts/setup.sh installs it)" >&2; exit 1; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Counts one stretch of the program in $1 (a build directory) in state $2
# (start or polling); prints "instructions calls" where calls are the
# readings the window took (0 for the start window).
count() {
  local build=$1 state=$2 out="$work/cg.out" pid window
  rm -f "$out"*
  if [ "$state" = start ]; then
    env -u SENSAVO_SIM valgrind --tool=callgrind --instr-atstart=no --callgrind-out-file="$out" \
      "$build/Sensavo" >"$work/log" 2>&1 &
    pid=$!
    xdotool search --sync --name '^Main$' >/dev/null
    sleep 10
  else
    SENSAVO_SIM=KQ257 LD_PRELOAD="$build/tests/libhidsim_preload.so" \
      valgrind --tool=callgrind --instr-atstart=no --callgrind-out-file="$out" \
      "$build/Sensavo" >"$work/log" 2>&1 &
    pid=$!
    window=$(xdotool search --sync --name '^MainWindow$' | head -1)
    sleep 8
    # Start is the first button below the logo in the window's left column.
    xdotool mousemove --window "$window" 88 183 click 1
    sleep "$warmup"
  fi
  callgrind_control -i on "$pid" >/dev/null 2>&1
  sleep "$seconds"
  callgrind_control -i off "$pid" >/dev/null 2>&1
  callgrind_control -d "$pid" >/dev/null 2>&1
  sleep 2
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  local file total readings
  file=$(ls "$out".* 2>/dev/null | head -1)
  [ -n "$file" ] || { echo "no profile written for $build ($state)" >&2; exit 1; }
  total=$(callgrind_annotate "$file" 2>/dev/null | awk '/PROGRAM TOTALS/ { gsub(",", "", $1); print $1 }')
  # Calls into the window's reading slot: the callers listed above its line.
  readings=$(callgrind_annotate --tree=caller --inclusive=yes --threshold=100 "$file" 2>/dev/null | awk '
    /^$/ { n = 0; next }
    / < / { if (match($0, /[(][0-9,]+x[)]/)) { c = substr($0, RSTART + 1, RLENGTH - 3); gsub(",", "", c); n += c } next }
    / [*] .*KQ257_INTERFACE::get_rt_data[(]QQueue/ { print n; found = 1; exit }
    END { if (!found) print 0 }')
  echo "$total $readings"
}

report() {
  local build=$1 start polling
  read -r start _ <<< "$(count "$build" start)"
  read -r polling readings <<< "$(count "$build" polling)"
  [ "$readings" -gt 0 ] || { echo "polling: no reading arrived in $build (Start not pressed?)" >&2; exit 1; }
  awk -v b="$build" -v s="$start" -v p="$polling" -v n="$readings" -v t="$seconds" 'BEGIN {
    printf "%s: start window %.2f M instructions a second; polling %.2f M a reading (%d readings in %d s)\n", b, s / t / 1e6, p / n / 1e6, n, t
  }' >&2
  echo "$start $polling $readings"
}

build=$(cd "${1:-${SENSAVO_BUILD_DIR:-build}}" && pwd)
read -r s1 p1 n1 <<< "$(report "$build")"
if [ -n "${2:-}" ]; then
  peer=$(cd "$2" && pwd)
  read -r s2 p2 n2 <<< "$(report "$peer")"
  awk -v s1="$s1" -v p1="$p1" -v n1="$n1" -v s2="$s2" -v p2="$p2" -v n2="$n2" 'BEGIN {
    printf "against the peer: start window %.2fx, a reading %.2fx\n", s1 / s2, (p1 / n1) / (p2 / n2)
  }'
fi
