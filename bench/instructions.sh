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
#   INSTRUCTIONS_CACHE=1                                 also simulate the caches and print
#                                                        the data lines (64 bytes, read and
#                                                        written) a reading misses in the first
#                                                        level and the last: fills and copies of
#                                                        pixels cost few instructions but much
#                                                        memory traffic
#
# Needs xvfb-run, xdotool, valgrind and the build's tests/libhidsim_preload.so.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${INSTRUCTIONS_SECONDS:-30}
warmup=${INSTRUCTIONS_WARMUP:-15}
cache=()
settle=8
# The simulated caches slow the program's start: Start waits longer for it.
[ "${INSTRUCTIONS_CACHE:-0}" = 1 ] && cache=(--cache-sim=yes) && settle=20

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
# (start or polling); prints "instructions calls l1 ll" where calls are the
# readings the window took (0 for the start window), l1 and ll the data
# lines missed in the first-level and last-level caches (0 without
# INSTRUCTIONS_CACHE).
count() {
  local build=$1 state=$2 out="$work/cg.out" pid window
  rm -f "$out"*
  if [ "$state" = start ]; then
    env -u SENSAVO_SIM valgrind --tool=callgrind --instr-atstart=no "${cache[@]}" --callgrind-out-file="$out" \
      "$build/Sensavo" >"$work/log" 2>&1 &
    pid=$!
    xdotool search --sync --name '^Main$' >/dev/null
    sleep "$((settle + 2))"
  else
    SENSAVO_SIM=KQ257 LD_PRELOAD="$build/tests/libhidsim_preload.so" \
      valgrind --tool=callgrind --instr-atstart=no "${cache[@]}" --callgrind-out-file="$out" \
      "$build/Sensavo" >"$work/log" 2>&1 &
    pid=$!
    window=$(xdotool search --sync --name '^MainWindow$' | head -1)
    sleep "$settle"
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
  local file total readings l1 ll
  file=$(ls "$out".* 2>/dev/null | head -1)
  [ -n "$file" ] || { echo "no profile written for $build ($state)" >&2; exit 1; }
  # The file's own totals line, in the order of its events line.
  read -r total l1 ll <<< "$(awk '
    /^events:/ { for (i = 2; i <= NF; ++i) at[$i] = i - 1 }
    /^totals:/ {
      ir = $(at["Ir"] + 1)
      if ("DLmr" in at) { l1 = $(at["D1mr"] + 1) + $(at["D1mw"] + 1); ll = $(at["DLmr"] + 1) + $(at["DLmw"] + 1) }
    }
    END { print ir, l1 + 0, ll + 0 }' "$file")"
  # Calls into the window's reading slot: the callers listed above its line.
  readings=$(callgrind_annotate --tree=caller --inclusive=yes --threshold=100 "$file" 2>/dev/null | awk '
    /^$/ { n = 0; next }
    / < / { if (match($0, /[(][0-9,]+x[)]/)) { c = substr($0, RSTART + 1, RLENGTH - 3); gsub(",", "", c); n += c } next }
    / [*] .*KQ257_INTERFACE::get_rt_data[(]QQueue/ { print n; found = 1; exit }
    END { if (!found) print 0 }')
  echo "$total $readings $l1 $ll"
}

report() {
  local build=$1 start polling l1 ll
  read -r start _ _ _ <<< "$(count "$build" start)"
  read -r polling readings l1 ll <<< "$(count "$build" polling)"
  [ "$readings" -gt 0 ] || { echo "polling: no reading arrived in $build (Start not pressed?)" >&2; exit 1; }
  awk -v b="$build" -v s="$start" -v p="$polling" -v n="$readings" -v t="$seconds" -v l1="$l1" -v ll="$ll" 'BEGIN {
    printf "%s: start window %.2f M instructions a second; polling %.2f M a reading (%d readings in %d s)\n", b, s / t / 1e6, p / n / 1e6, n, t
    if (l1 > 0)
      printf "%s: data lines a reading missed in the first-level cache %.1f k, in the last-level %.1f k\n", b, l1 / n / 1e3, ll / n / 1e3
  }' >&2
  echo "$start $polling $readings $l1"
}

build=$(cd "${1:-${SENSAVO_BUILD_DIR:-build}}" && pwd)
read -r s1 p1 n1 l1 <<< "$(report "$build")"
if [ -n "${2:-}" ]; then
  peer=$(cd "$2" && pwd)
  read -r s2 p2 n2 l2 <<< "$(report "$peer")"
  awk -v s1="$s1" -v p1="$p1" -v n1="$n1" -v s2="$s2" -v p2="$p2" -v n2="$n2" -v l1="$l1" -v l2="$l2" 'BEGIN {
    printf "against the peer: start window %.2fx, a reading %.2fx", s1 / s2, (p1 / n1) / (p2 / n2)
    if (l1 > 0 && l2 > 0)
      printf "; first-level data misses a reading %.2fx", (l1 / n1) / (l2 / n2)
    printf "\n"
  }'
fi
