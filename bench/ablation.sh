#!/usr/bin/env bash
# What each of the reading path's savings saves: callgrind instructions of a
# reading into the real KQ257 window (main thread, the reading and the paint
# pass that follows it, at the program's pixel ratio) with one saving
# switched off, over the same with all on, at 1,000 and 100,000 rows. The
# rows before are fed with the window hidden (bench_reading_cost), so the
# count is of the readings alone; it is stable to about 0.1 % here.
#
# The switches are read only by a build configured with
# -DSENSAVO_BENCH_SWITCHES=ON: this script configures one in build-bench
# (or uses the directory given) and builds the bench there.
#
#   bench/ablation.sh [bench-build-dir]
#   ABLATION_ROWS="1000 100000 1000x5"   table lengths; xN: N readings come in
#                                        each event-loop pass (queued while busy)
#   ABLATION_READINGS=10             readings counted in each run
#   ABLATION_JOBS=3                  runs at once
#   ABLATION_README=1                also write the table into src/frame/README.md
#
# Needs valgrind. 30 runs, a few minutes at three at once.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-bench}
rows_list=${ABLATION_ROWS:-1000 100000 1000x5}
readings=${ABLATION_READINGS:-10}
jobs=${ABLATION_JOBS:-3}
command -v valgrind >/dev/null || { echo "valgrind missing (scripts/setup.sh installs it)" >&2; exit 1; }

if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSENSAVO_BENCH_SWITCHES=ON \
    -DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache >/dev/null
fi
grep -q '^SENSAVO_BENCH_SWITCHES:BOOL=ON' "$build/CMakeCache.txt" ||
  { echo "$build is not configured with -DSENSAVO_BENCH_SWITCHES=ON" >&2; exit 1; }
cmake --build "$build" -j4 --target bench_reading_cost >/dev/null

# name, what it is (as the table shows it)
mechanisms=(
  "cell_delegate|\`CellDelegate\`: a plain cell's text laid out once"
  "plot_painter|plot painter (\`paint_with_window\`): one opaque buffer copied pixel for pixel"
  "kept_background|\`keep_background\`: the table frame's style picture kept"
  "dial_face|dial face kept (\`PhasedPicture\`)"
  "steady_scroll_bar|\`SteadyScrollBar\`: repainted only when a pixel changes"
  "steady_label|label holding (\`set_steady_text\`)"
  "row_positions|\`keep_row_positions\`"
  "replot_soon|\`replot_soon\`: readings of one pass replotted once"
  "dial_partial|dial repaints only the needle and its texts"
)

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# One run: rows, the switch off ("" for none); writes the instructions,
# paints, layouts and painted pixels (thousands) of a reading.
run() {
  local rows=${1%x*} per=1 off=$2 tag="$1-${2:-all}"
  [ "$1" != "$rows" ] && per=${1#*x}
  SENSAVO_OFF=$off valgrind --tool=callgrind --instr-atstart=no --collect-atstart=no \
    --callgrind-out-file="$work/cg.$tag" "$build/bench/bench_reading_cost" "$rows" "$readings" "$per" \
    >"$work/out.$tag" 2>"$work/err.$tag" || { echo "run $tag failed:" >&2; tail "$work/err.$tag" >&2; return 1; }
  local ir events
  ir=$(awk '/^events:/ { for (i = 2; i <= NF; ++i) if ($i == "Ir") at = i - 1 } /^totals:/ { print $(at + 1) }' "$work/cg.$tag")
  events=$(sed -n 's/.*: \([0-9.]*\) paints, \([0-9.]*\) layouts, \([0-9]*\)k pixels a reading.*/\1 \2 \3/p' "$work/out.$tag")
  [ -n "$ir" ] && [ -n "$events" ] || { echo "run $tag gave no count" >&2; return 1; }
  echo "$(awk -v ir="$ir" -v n="$readings" 'BEGIN { printf "%.0f", ir / n }') $events" >"$work/res.$tag"
}

runs=()
for rows in $rows_list; do
  runs+=("$rows|")
  for m in "${mechanisms[@]}"; do runs+=("$rows|${m%%|*}"); done
done
pids=()
for r in "${runs[@]}"; do
  run "${r%%|*}" "${r#*|}" &
  pids+=($!)
  while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do wait -n || true; done
done
status=0
for p in "${pids[@]}"; do wait "$p" || status=1; done
[ "$status" = 0 ] || exit 1

res() { cat "$work/res.$1-${2:-all}"; }
table() {
  local header="| switched off |" rule="|---|" rows
  for rows in $rows_list; do
    header+=" $(awk -v s="$rows" 'BEGIN {
      n = split(s, p, "x"); r = p[1] + 0
      printf(r >= 1000 ? "%gk rows" : "%g rows", r >= 1000 ? r / 1000 : r)
      if (n > 1) printf(", %d a pass", p[2])
    }') |"
    rule+="---|"
  done
  echo "$header"
  echo "$rule"
  local line
  line="| nothing: instructions (paints, layouts, pixels) a reading |"
  for rows in $rows_list; do
    read -r ir p l px <<<"$(res "$rows")"
    line+=" $(awk -v ir="$ir" 'BEGIN { printf "%.2f M", ir / 1e6 }') ($p, $l, ${px}k) |"
  done
  echo "$line"
  for m in "${mechanisms[@]}"; do
    line="| ${m#*|} |"
    for rows in $rows_list; do
      read -r on pon lon xon <<<"$(res "$rows")"
      read -r off poff loff xoff <<<"$(res "$rows" "${m%%|*}")"
      line+=" $(awk -v a="$off" -v b="$on" 'BEGIN { printf "%.2f", a / b }')"
      [ "$poff" != "$pon" ] && line+="; paints $pon → $poff"
      [ "$loff" != "$lon" ] && line+="; layouts $lon → $loff"
      [ "$xoff" != "$xon" ] && line+="; pixels ${xon}k → ${xoff}k"
      line+=" |"
    done
    echo "$line"
  done
}
table | tee "$work/table"

if [ "${ABLATION_README:-0}" = 1 ]; then
  # Between the two marker lines of the frame's notes.
  awk -v tf="$work/table" '
    /<!-- ablation table: bench\/ablation.sh -->/ { print; while ((getline l < tf) > 0) print l; skip = 1; next }
    /<!-- end of ablation table -->/ { skip = 0 }
    !skip' src/frame/README.md >"$work/readme"
  cp "$work/readme" src/frame/README.md
fi
