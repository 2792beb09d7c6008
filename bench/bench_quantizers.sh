#!/bin/bash
# Times the quantizers on a 4 MP photo (bench/photo.sh) and compares the
# frequency-based ones, whole command sequence, with netpbm's `pnmquant 256`
# on the same file, side by side in one run. quantbench checks every result
# against the plain per-pixel rule before it reports a time.
#
#   bench/bench_quantizers.sh [RUNS]    (default 5 runs per figure)
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-5}
photo=$(sh bench/photo.sh)
cmake -S . -B build -DCMAKE_BUILD_TYPE= >/dev/null
cmake --build build -j"$(nproc)" --target quantbench >/dev/null
quantbench=$(pwd)/build/bench/quantbench
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# quantbench's "OP WxH min MIN median MED"; prints "MIN MED". A failed
# run or check ends the script with quantbench's own message.
time_op() {
  local report
  if ! report=$("$quantbench" "$1" "$photo" -n "$runs" 2>&1 >/dev/null); then
    echo "$report" >&2
    exit 1
  fi
  echo "$report" | awk '/ min /{print $4, $6}'
}

# pnmquant's wall-clock seconds over the runs; prints "MIN MED".
time_pnmquant() {
  local times=()
  for _ in $(seq "$runs"); do
    local t0 t1
    t0=$(date +%s%N)
    pnmquant 256 "$photo" >"$work/pnmquant.ppm" 2>/dev/null
    t1=$(date +%s%N)
    times+=($(( t1 - t0 )))
  done
  printf '%s\n' "${times[@]}" | sort -n |
    awk '{t[NR]=$1} END{m = NR%2 ? t[(NR+1)/2] : (t[NR/2]+t[NR/2+1])/2; printf "%.6f %.6f\n", t[1]/1e9, m/1e9}'
}

cat "$photo" >/dev/null  # warm the page cache
echo "photo: $photo, $runs runs each, seconds"
printf '%-10s %10s %10s\n' op min median
for op in unif-rgb unif-ycc roundtrip; do
  read -r min med < <(time_op "$op")
  printf '%-10s %10s %10s\n' "$op" "$min" "$med"
done
read -r pmin pmed < <(time_pnmquant)
printf '%-10s %10s %10s\n' pnmquant "$pmin" "$pmed"
for op in orv-rgb orv-ycc; do
  read -r min med < <(time_op "$op")
  awk -v op="$op" -v min="$min" -v med="$med" -v pmin="$pmin" -v pmed="$pmed" 'BEGIN {
    printf "%-10s %10s %10s   pnmquant / %s: %.1fx (min), %.1fx (median)\n",
           op, min, med, op, pmin / min, pmed / med }'
done
