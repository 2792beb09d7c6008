#!/bin/bash
# Times Lumivex's quantizers as a user meets them, the first run in a new
# process (`quantbench OP IN -n 1`, run repeatedly), on each benchmark photo
# (bench/photo.sh), beside `cat IN > OUT` and netpbm's `pnmquant 256` on the
# same file in the same run. quantbench checks the result against the plain
# per-pixel rule before it reports a time (the first run of each operation
# on each photo; later runs of the same input skip the check). Prints one
# line per photo: the medians and the ratios to the peers.
#
#   bench/bench_quantizers.sh [RUNS]    (default 7 runs of each, 3 of pnmquant)
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-7}
mapfile -t photos < <(sh bench/photo.sh)
cmake -S . -B build -DCMAKE_BUILD_TYPE= >/dev/null
cmake --build build -j"$(nproc)" --target quantbench >/dev/null
quantbench=$(pwd)/build/bench/quantbench
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
source bench/timing.sh

# The seconds quantbench reports for one first run of OP on PHOTO (further
# arguments go to quantbench); a failed run or check ends the script with
# quantbench's own message.
first_run() {
  local report
  if ! report=$("$quantbench" "$1" "$2" -n 1 "${@:3}" 2>&1 >/dev/null); then
    echo "$report" >&2
    exit 1
  fi
  echo "$report" | awk '/ min /{print $4}'
}

ops=(unif-rgb unif-ycc orv-rgb orv-ycc)
for photo in "${photos[@]}"; do
  cat "$photo" >/dev/null  # warm the page cache
  declare -A times=()
  cats=() pnms=()
  for i in $(seq "$runs"); do
    cats+=("$(seconds_to "$work/cat.ppm" cat "$photo")")
    # The first run of each is checked against the plain rule; the same
    # input gives the same bytes, so the later runs are timed unchecked.
    check=()
    [ "$i" -gt 1 ] && check=(--unchecked)
    for op in "${ops[@]}"; do times[$op]+="$(first_run "$op" "$photo" "${check[@]}") "; done
    if [ "$i" -le 3 ]; then pnms+=("$(seconds_to "$work/pnmquant.ppm" pnmquant 256 "$photo")"); fi
  done
  c=$(median_of "${cats[@]}") p=$(median_of "${pnms[@]}")
  line=$(printf '%-40s cat %.3f  pnmquant %.3f' "$(basename "$photo" .ppm)" "$c" "$p")
  for op in "${ops[@]}"; do
    # shellcheck disable=SC2086
    m=$(median_of ${times[$op]})
    case "$op" in
      unif-*) line+=$(awk -v op="$op" -v m="$m" -v c="$c" 'BEGIN { printf "  %s %.4f (%.2fx cat)", op, m, m / c }') ;;
      orv-*) line+=$(awk -v op="$op" -v m="$m" -v p="$p" 'BEGIN { printf "  %s %.4f (pnmquant %.1fx slower)", op, m, p / m }') ;;
    esac
  done
  echo "$line"
  unset times
done
