#!/bin/bash
# Times the quantizers on a 4-megapixel photo and compares the frequency-based
# ones with netpbm's `pnmquant 256` on the same file, in one run.
#
#   bench/bench_quantizers.sh [BUILD_DIR] [RUNS]
#
# BUILD_DIR holds the built project (default: build); RUNS per figure
# (default 5). Installs netpbm and the KDE wallpapers when missing (apt-get,
# through sudo when not root) and keeps the photo outside the repository.
set -euo pipefail

build_dir=${1:-build}
runs=${2:-5}
quantbench="$build_dir/bench/quantbench"
work=${TMPDIR:-/tmp}/lumivex-bench
wallpaper=/usr/share/wallpapers/ColorfulCups/contents/images/2560x1600.jpg
photo="$work/photo-2560x1600.ppm"

[ -x "$quantbench" ] || { echo "no $quantbench: build the project first" >&2; exit 1; }

install_packages() {
  local sudo=""
  [ "$(id -u)" -eq 0 ] || sudo=sudo
  $sudo apt-get update -qq
  $sudo apt-get install -y -qq "$@" >/dev/null
}

missing=()
command -v pnmquant >/dev/null && command -v jpegtopnm >/dev/null || missing+=(netpbm)
[ -f "$wallpaper" ] || missing+=(plasma-workspace-wallpapers)
[ ${#missing[@]} -eq 0 ] || install_packages "${missing[@]}"

mkdir -p "$work"
[ -s "$photo" ] || jpegtopnm "$wallpaper" >"$photo" 2>/dev/null

# "OP WxH min MIN median MED" from quantbench; prints "MIN MED".
time_op() {
  "$quantbench" "$1" "$photo" -n "$runs" 2>&1 >/dev/null | awk '/ min /{print $4, $6}'
}

# pnmquant's wall time over RUNS runs; prints "MIN MED".
time_pnmquant() {
  local times=()
  for _ in $(seq "$runs"); do
    local start end
    start=$(date +%s.%N)
    pnmquant 256 "$photo" >"$work/pnmquant.ppm" 2>/dev/null
    end=$(date +%s.%N)
    times+=("$(awk -v a="$start" -v b="$end" 'BEGIN{printf "%.6f", b - a}')")
  done
  printf '%s\n' "${times[@]}" | sort -g |
    awk '{t[NR]=$1} END{m = NR%2 ? t[(NR+1)/2] : (t[NR/2]+t[NR/2+1])/2; printf "%.6f %.6f\n", t[1], m}'
}

echo "photo: $photo (2560x1600), $runs runs each, seconds"
printf '%-10s %10s %10s\n' op min median
for op in unif-rgb unif-ycc roundtrip; do
  read -r min med < <(time_op "$op")
  printf '%-10s %10s %10s\n' "$op" "$min" "$med"
done
read -r pmin pmed < <(time_pnmquant)
printf '%-10s %10s %10s\n' pnmquant "$pmin" "$pmed"
for op in orv-rgb orv-ycc; do
  read -r min med < <(time_op "$op")
  printf '%-10s %10s %10s   pnmquant/%s: %.1fx (min) %.1fx (median)\n' "$op" "$min" "$med" "$op" \
    "$(awk -v a="$pmin" -v b="$min" 'BEGIN{print a/b}')" "$(awk -v a="$pmed" -v b="$med" 'BEGIN{print a/b}')"
done
