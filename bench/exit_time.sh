#!/usr/bin/env bash
# How long the program lives on after its last window closes, with a busy
# loop on every core: bench_exit runs main() as the program does and closes
# the start window itself; the time from that close to the process's end is
# taken here, from outside the process.
#
#   bench/exit_time.sh [build-dir]        (default: build)
#   EXIT_TIME_RUNS=10                     runs
#   EXIT_TIME_AFTER="200 1000"            milliseconds from showing to closing,
#                                         taken in turn (early: the certificate
#                                         list is still loading)
#   EXIT_TIME_LIMIT=30                    seconds after the close before a run
#                                         is given up (and its process killed)
#   EXIT_TIME_BUSY=<cores>                busy loops beside it (0: a quiet run)
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(cd "${1:-${SENSAVO_BUILD_DIR:-build}}" && pwd)
runs=${EXIT_TIME_RUNS:-10}
read -r -a afters <<< "${EXIT_TIME_AFTER:-200 1000}"
limit=${EXIT_TIME_LIMIT:-30}
busy=${EXIT_TIME_BUSY:-$(nproc)}
program="$build/bench/bench_exit"
[ -x "$program" ] || { echo "missing $program: build first" >&2; exit 1; }

loops=()
pid=
cleanup() {
  [ -n "$pid" ] && kill -9 "$pid" 2>/dev/null || true
  for p in "${loops[@]}"; do kill "$p" 2>/dev/null || true; done
  rm -f "$out"
}
out=$(mktemp)
trap cleanup EXIT
for _ in $(seq "$busy"); do
  (while :; do :; done) &
  loops+=($!)
done
sleep 1
echo "exit after the last window closes: $busy busy loops on $(nproc) cores, load $(cut -d' ' -f1 /proc/loadavg)"

figures=()
for run in $(seq "$runs"); do
  after=${afters[$(( (run - 1) % ${#afters[@]} ))]}
  : > "$out"
  QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen} "$program" "$after" > "$out" 2>/dev/null &
  pid=$!
  # The close's moment, once printed; then the end, or the limit.
  while [ ! -s "$out" ] && kill -0 "$pid" 2>/dev/null; do sleep 0.01; done
  closed=$(head -1 "$out")
  ended=
  while kill -0 "$pid" 2>/dev/null; do
    now=$(date +%s.%N)
    if [ -n "$closed" ] && awk -v n="$now" -v c="$closed" -v l="$limit" 'BEGIN { exit !(n - c > l) }'; then
      kill -9 "$pid" 2>/dev/null || true
      ended=never
      break
    fi
    sleep 0.005
  done
  wait "$pid" 2>/dev/null || true
  [ -z "$ended" ] && ended=$(date +%s.%N)
  pid=
  if [ -z "$closed" ]; then
    echo "run $run: the window never closed (the program ended first)" >&2
    continue
  fi
  if [ "$ended" = never ]; then
    echo "run $run (closed ${after} ms after showing): still running ${limit} s after the close, killed"
    figures+=("$limit")
  else
    took=$(awk -v e="$ended" -v c="$closed" 'BEGIN { printf "%.3f", e - c }')
    echo "run $run (closed ${after} ms after showing): ended ${took} s after the close"
    figures+=("$took")
  fi
done
printf '%s\n' "${figures[@]}" | sort -n | awk '
  { v[NR] = $1 }
  END { if (NR) printf "close to end over %d runs: median %.3f s, max %.3f s (a run given up counts as the limit)\n", NR, v[int((NR + 1) / 2)], v[NR] }'
