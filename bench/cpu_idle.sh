#!/usr/bin/env bash
# The program's own CPU share, from /proc/<pid>/stat and its threads' stat
# files, over a stretch of idle time in two states:
#   start window: nothing plugged in, the start window waiting;
#   polling:      a simulated KQ257 preloaded, its window open and Start
#                 pressed (xdotool clicks the button), one reading a second.
# Prints the share of one core for each (from stat's ticks and from the
# threads' schedstat), the X server's share beside it (painting the window
# is work the program causes there), the busiest threads, and ratios against
# the 1 % goal and between the two states. Last, the machine's own toll on
# memory work done once a second (bench_paced_pass), which every reading
# pays: figures from runs whose toll differs are not comparable.
# So while polling, a plain Qt program doing the same updates at the same
# pace and size (bench_plain_window) runs beside it on an X server of its
# own, measured over the same stretches; each round prints the program's
# CPU over the plain program's, both with their X server's share.
#
#   bench/cpu_idle.sh [build-dir]        (default: build)
#   CPU_IDLE_SECONDS=60                  length of each measured stretch
#   CPU_IDLE_ROUNDS=3                    stretches measured while polling
#
# Needs xvfb-run, Xvfb, xdotool, the build's tests/libhidsim_preload.so,
# bench/bench_paced_pass and bench/bench_plain_window.
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(cd "${1:-${SENSAVO_BUILD_DIR:-build}}" && pwd)
seconds=${CPU_IDLE_SECONDS:-60}
rounds=${CPU_IDLE_ROUNDS:-3}
warmup=5

if [ -z "${CPU_IDLE_UNDER_X:-}" ]; then
  export CPU_IDLE_UNDER_X=1
  exec xvfb-run -a -s "-screen 0 1280x800x24" "$0" "$build"
fi

program="$build/Sensavo"
preload="$build/tests/libhidsim_preload.so"
peer="$build/bench/bench_paced_pass"
plain="$build/bench/bench_plain_window"
for f in "$program" "$preload" "$peer" "$plain"; do
  [ -e "$f" ] || { echo "missing $f: build first" >&2; exit 1; }
done
command -v xdotool >/dev/null || { echo "xdotool missing (scripts/setup.sh installs it)" >&2; exit 1; }

tck=$(getconf CLK_TCK)
log_file="$build/log/log_$(date +%F).txt"

# utime + stime of a stat file, in clock ticks (the name may hold blanks).
ticks() { sed 's/.*) //' "$1" | awk '{ print $12 + $13 }'; }

# "tid nanoseconds name" for each thread of a process: the scheduler's own
# count of time on a CPU. (The ticks of stat charge a whole tick to the
# thread running when it falls, which over-counts threads woken by timers.)
thread_ns() {
  local t ns rest
  for t in /proc/"$1"/task/*; do
    read -r ns rest < "$t/schedstat" 2>/dev/null || continue
    printf '%s %s %s\n' "${t##*/}" "$ns" "$(tr ' ' '_' < "$t/comm")"
  done
}

# The X server this script runs under: xvfb-run's lock file names its pid.
xserver=$(tr -d ' ' < "/tmp/.X${DISPLAY#:}-lock" 2>/dev/null || true)
[ -n "$xserver" ] && [ -e "/proc/$xserver/stat" ] || { echo "no X server pid for $DISPLAY" >&2; exit 1; }

# Measures the running program $1, on the X server $2 (default: this
# script's), for $seconds. Prints on stdout its share of one core as a
# percentage, from stat and from the threads' schedstat, then the X server's
# share (stat, then schedstat); on stderr the busiest threads.
measure() {
  local pid=$1 xserver=${2:-$xserver} before after t0 t1 threads_before threads_after x_before x_after x_ns
  threads_before=$(thread_ns "$pid")
  x_ns=$(thread_ns "$xserver" | awk '{ s += $2 } END { print s + 0 }')
  before=$(ticks /proc/"$pid"/stat)
  x_before=$(ticks /proc/"$xserver"/stat)
  t0=$(date +%s.%N)
  sleep "$seconds"
  after=$(ticks /proc/"$pid"/stat)
  x_after=$(ticks /proc/"$xserver"/stat)
  threads_after=$(thread_ns "$pid")
  x_ns=$(thread_ns "$xserver" | awk -v b="$x_ns" '{ s += $2 } END { print s - b }')
  t1=$(date +%s.%N)
  awk -v span="$(awk -v a="$t1" -v b="$t0" 'BEGIN { print a - b }')" '
    NR == FNR { was[$1] = $2; next }
    { used = $2 - ($1 in was ? was[$1] : 0); if (used > 0) printf "    %-16s %6.3f %%\n", $3, 100 * used / 1e9 / span }
  ' <(echo "$threads_before") <(echo "$threads_after") | sort -k2 -rn | head -6 >&2
  awk -v a="$after" -v b="$before" -v xa="$x_after" -v xb="$x_before" -v xn="$x_ns" -v tck="$tck" -v t1="$t1" -v t0="$t0" '
    NR == FNR { was[$1] = $2; next }
    { ns += $2 - ($1 in was ? was[$1] : 0) }
    END { printf "%.2f %.3f %.2f %.3f\n", 100 * (a - b) / tck / (t1 - t0), 100 * ns / 1e9 / (t1 - t0), 100 * (xa - xb) / tck / (t1 - t0), 100 * xn / 1e9 / (t1 - t0) }
  ' <(echo "$threads_before") <(echo "$threads_after")
}

stop_program() {
  kill "$1" 2>/dev/null || true
  wait "$1" 2>/dev/null || true
}

log_lines() { if [ -f "$log_file" ]; then grep -c "$1" "$log_file" || true; else echo 0; fi; }

echo "CPU share of one core over ${seconds} s (after ${warmup} s settling), $(nproc) cores, load $(cut -d' ' -f1 /proc/loadavg)"

# Start window, nothing plugged in.
env -u SENSAVO_SIM "$program" >/dev/null 2>&1 &
pid=$!
xdotool search --sync --name '^Main$' >/dev/null
sleep "$warmup"
echo "start window: busiest threads (schedstat)"
read -r idle idle_ns idle_x _ <<< "$(measure "$pid")"
stop_program "$pid"
echo "start window: ${idle} % of a core (stat), ${idle_ns} % (schedstat); X server ${idle_x} %"

# The plain program's own X server, a screen as large as this one's.
plain_x_log=$(mktemp)
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$plain_x_log" >/dev/null 2>&1 &
plain_xserver=$!
plain_pid=
trap 'kill $plain_pid $plain_xserver 2>/dev/null; rm -f "$plain_x_log"' EXIT
for _ in $(seq 50); do [ -s "$plain_x_log" ] && break; sleep 0.1; done
plain_display=:$(head -1 "$plain_x_log")
[ "$plain_display" != ":" ] || { echo "the plain program's X server did not start" >&2; exit 1; }

# A simulated KQ257 recognised, its window polling.
starts_before=$(log_lines "rt start time")
SENSAVO_SIM=KQ257 LD_PRELOAD="$preload" "$program" >/dev/null 2>&1 &
pid=$!
window=$(xdotool search --sync --name '^MainWindow$' | head -1)
sleep 2
# Start is the first button below the logo in the window's left column.
xdotool mousemove --window "$window" 88 183 click 1
sleep "$warmup"
if [ "$(log_lines "rt start time")" -le "$starts_before" ]; then
  stop_program "$pid"
  echo "polling: Start was not pressed (no first reading logged in $log_file)" >&2
  exit 1
fi
# The plain program at the window's size, started as late: as many rows.
read -r width height <<< "$(xdotool getwindowgeometry --shell "$window" | awk -F= '/WIDTH|HEIGHT/ { printf "%s ", $2 }')"
DISPLAY=$plain_display "$plain" "${width}x${height}" >/dev/null 2>&1 &
plain_pid=$!
sleep "$warmup"
echo "polling, against the plain program (${width}x${height}) on its own X server, load $(cut -d' ' -f1-3 /proc/loadavg):"
polling=0 polling_ns=0 polling_x=0
for round in $(seq "$rounds"); do
  measure "$plain_pid" "$plain_xserver" 2>/dev/null > "$plain_x_log.round" &
  beside=$!
  [ "$round" = 1 ] && echo "polling: busiest threads (schedstat)"
  read -r p p_ns p_x p_xns <<< "$(measure "$pid" 2>"$plain_x_log.threads")"
  [ "$round" = 1 ] && cat "$plain_x_log.threads"
  wait "$beside"
  read -r q q_ns q_x q_xns < "$plain_x_log.round"
  # schedstat counts nanoseconds; stat whole ticks, coarse over a minute.
  awk -v r="$round" -v p="$p_ns" -v px="$p_xns" -v q="$q_ns" -v qx="$q_xns" -v ps="$p" -v pxs="$p_x" -v qs="$q" -v qxs="$q_x" \
      -v l="$(cut -d' ' -f1 /proc/loadavg)" 'BEGIN {
    printf "round %d (load %s): program %.3f %% + its X %.3f %%, plain %.3f %% + its X %.3f %% (schedstat); program / plain %.2f (by stat %.2f)\n",
           r, l, p, px, q, qx, (q + qx > 0 ? (p + px) / (q + qx) : 0), (qs + qxs > 0 ? (ps + pxs) / (qs + qxs) : 0)
  }'
  read -r polling polling_ns polling_x <<< "$(awk -v a="$polling" -v b="$polling_ns" -v c="$polling_x" -v p="$p" -v pn="$p_ns" -v px="$p_x" -v n="$round" \
    'BEGIN { printf "%.4f %.4f %.4f\n", a + (p - a) / n, b + (pn - b) / n, c + (px - c) / n }')"
done
rm -f "$plain_x_log.round" "$plain_x_log.threads"
stop_program "$plain_pid"
stop_program "$pid"
echo "polling: ${polling} % of a core (stat), ${polling_ns} % (schedstat); X server ${polling_x} % (mean of ${rounds})"

awk -v a="$idle" -v b="$polling" -v an="$idle_ns" -v bn="$polling_ns" -v ax="$idle_x" -v bx="$polling_x" -v s="$seconds" 'BEGIN {
  printf "stat against the 1 %% goal: start window %.2fx, polling %.2fx; polling / start window %.2f\n", a / 1, b / 1, (a > 0 ? b / a : 0)
  # One reading a second: the share above the start window is CPU per reading.
  printf "a reading (polling - start window, schedstat): %.2f ms of the program, %.2f ms of the X server\n", 10 * (bn - an), 10 * (bx - ax)
}'
peer_seconds=$(( seconds < 20 ? seconds : 20 ))
echo "the machine now, ${peer_seconds} s: $("$peer" "$peer_seconds")"
