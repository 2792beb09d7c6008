#!/bin/bash
# Times tervik end to end on each benchmark photo (bench/photo.sh) beside
# `cat IN > OUT` and netpbm's `pnmquant 256` on the same file, as a user
# meets them: every timed run a new process, the three taking turns, the
# median counting. Prints one line per photo with the ratios.
#
#   bench/bench_tervik.sh [RUNS]    (default 11 runs of cat and tervik, 3 of pnmquant)
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-11}
mapfile -t photos < <(sh bench/photo.sh)
cmake -S . -B build -DCMAKE_BUILD_TYPE= >/dev/null
cmake --build build -j"$(nproc)" --target tervik >/dev/null
tervik=$(pwd)/build/reducer/tervik
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
source bench/timing.sh

for photo in "${photos[@]}"; do
  # The reduction must be right before its time means anything.
  "$tervik" "$photo" "$work/check.ppm" >/dev/null
  colours=$(ppmhist -noheader "$work/check.ppm" | wc -l)
  [ "$colours" -le 256 ] || { echo "tervik produced $colours colours" >&2; exit 1; }

  cat "$photo" >/dev/null  # warm the page cache
  cats=() tervs=() pnms=()
  for i in $(seq "$runs"); do
    cats+=("$(seconds_to "$work/cat.ppm" cat "$photo")")
    tervs+=("$(seconds_to /dev/null "$tervik" "$photo" "$work/tervik.ppm")")
    if [ "$i" -le 3 ]; then pnms+=("$(seconds_to "$work/pnmquant.ppm" pnmquant 256 "$photo")"); fi
  done
  c=$(median_of "${cats[@]}") t=$(median_of "${tervs[@]}") p=$(median_of "${pnms[@]}")
  awk -v name="$(basename "$photo" .ppm)" -v c="$c" -v t="$t" -v p="$p" -v k="$colours" 'BEGIN {
    printf "%-40s cat %.3f s  tervik %.3f s  pnmquant %.3f s  tervik/cat %.2f (<= 4)  pnmquant/tervik %.1f (>= 25)  %d colours\n",
           name, c, t, p, t / c, p / t, k }'
done
