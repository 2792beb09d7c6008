#!/usr/bin/env bash
# Reads and writes one PPM row wider than 715827882 pixels (3 x width passes
# 2^31) with clang and UBSan: the pixel index of such a row must not
# overflow. gcc happens to widen the index, so only a clang build shows the
# fault. Heavy: about 4.5 GB of memory and 2 minutes, hence not in ctest.
#
#   bash tests/reliability/wide_row_check.sh
#
# Prints "skipped" and exits 0 when the machine has less than 6 GiB available.
# Needs clang.
set -euo pipefail

root=$(cd "$(dirname "$0")/../.." && pwd)
available_kib=$(awk '/^MemAvailable:/ {print $2}' /proc/meminfo)
if (( available_kib < 6 * 1024 * 1024 )); then
  echo "wide_row_check: skipped, only $(( available_kib / 1024 )) MiB available"
  exit 0
fi

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
width=715827883

cat > "$scratch/wide_row.cpp" <<'CPP'
// Reads argv[1], checks its size and last pixel, writes it to argv[2].
#include <cstdio>
#include <cstdlib>
#include "image/ppm.h"
int main(int, char **argv) {
  Image *image = imageReadPpm(argv[1]);
  if (!image) return 1;
  const int32_t last = imageWidth(image) - 1;
  const bool right = imageWidth(image) == std::atoi(argv[3]) && imageHeight(image) == 1 &&
                     imageRed(image, last, 0) == 'r' && imageGreen(image, last, 0) == 'g' &&
                     imageBlue(image, last, 0) == 'b';
  const int written = imageWritePpm(image, argv[2]);
  imageDestroy(image);
  return right && written ? 0 : 1;
}
CPP
clang++ -std=c++20 -O2 -Wall -Wextra -ffp-contract=off -fsanitize=undefined -fno-sanitize-recover=all \
  -DIMAGE_TERVIK_BUILD=1 -I"$root" "$root/image/image.cpp" "$root/image/large_alloc.cpp" \
  "$root/image/cpu_features.cpp" "$root/image/pixel_copy.cpp" "$root/image/ppm_read.cpp" \
  "$root/image/ppm_write.cpp" "$root/image/ppm_content.cpp" "$root"/image/output/*.cpp \
  "$scratch/wide_row.cpp" -o "$scratch/wide_row"

# A sparse file: zeros up to the last pixel, which is "rgb".
header="P6
$width 1
255
"
printf '%s' "$header" > "$scratch/wide.ppm"
truncate -s $(( ${#header} + 3 * width - 3 )) "$scratch/wide.ppm"
printf 'rgb' >> "$scratch/wide.ppm"

# The written copy goes to a pipe, which the writer fills directly; its
# last bytes must be the last pixel again.
mkfifo "$scratch/out"
tail -c 3 < "$scratch/out" > "$scratch/tail" &
reader=$!
status=0
"$scratch/wide_row" "$scratch/wide.ppm" "$scratch/out" "$width" > /dev/null || status=1
# If the program died before opening the pipe, the reader still waits for a
# writer: opening it read-write (which never blocks) and closing it ends that.
exec 3<>"$scratch/out"
exec 3>&-
wait "$reader" || status=1
if [[ $status -ne 0 || $(cat "$scratch/tail") != rgb ]]; then
  echo "wide_row_check: FAILED" >&2
  exit 1
fi
echo "wide_row_check: passed"
