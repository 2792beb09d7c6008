#!/bin/bash
# Times tervik end to end on a 4 MP photo beside `cat IN > OUT` and netpbm's
# `pnmquant 256` on the same file, and prints the ratios. Each command runs
# several times; the median wall-clock time counts.
set -euo pipefail
cd "$(dirname "$0")/.."
photo=$(sh bench/photo.sh)
cmake -S . -B build -DCMAKE_BUILD_TYPE= >/dev/null
cmake --build build -j"$(nproc)" --target tervik >/dev/null
tervik=$(pwd)/build/reducer/tervik
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The reduction must be right before its time means anything.
"$tervik" "$photo" "$work/check.ppm" >/dev/null
colours=$(ppmhist -noheader "$work/check.ppm" | wc -l)
[ "$colours" -le 256 ] || { echo "tervik produced $colours colours" >&2; exit 1; }

median() {  # median seconds of N runs of a shell command
  local runs=$1; shift
  local times=()
  for _ in $(seq "$runs"); do
    local t0 t1
    t0=$(date +%s%N); bash -c "$*" >/dev/null 2>&1; t1=$(date +%s%N)
    times+=($(( t1 - t0 )))
  done
  printf '%s\n' "${times[@]}" | sort -n | awk '{a[NR]=$1} END {printf "%.6f", a[int((NR+1)/2)]/1e9}'
}

cat "$photo" > /dev/null  # warm the page cache
t_cat=$(median 11 "cat '$photo' > '$work/cat.ppm'")
t_tervik=$(median 11 "'$tervik' '$photo' '$work/tervik.ppm'")
t_pnmquant=$(median 3 "pnmquant 256 '$photo' > '$work/pnmquant.ppm'")

echo "photo: $photo ($(head -c 20 "$photo" | sed -n 2p)), tervik result: $colours colours"
printf 'cat          %s s\n' "$t_cat"
printf 'tervik       %s s\n' "$t_tervik"
printf 'pnmquant 256 %s s\n' "$t_pnmquant"
awk -v c="$t_cat" -v t="$t_tervik" -v p="$t_pnmquant" 'BEGIN {
  printf "tervik / cat          = %.2f (target: at most 5)\n", t / c
  printf "pnmquant 256 / tervik = %.1f (target: at least 20)\n", p / t }'
