#!/usr/bin/env bash
# Runs valgrind's memcheck over tervik on the bundled sample photo and over
# the PPM reader's seed corpus (both image builds). Any memory error or leak
# fails the run.
#
#   bash tests/reliability/valgrind.sh [BUILD_DIR]
#
# BUILD_DIR (default build-valgrind) is configured without sanitizers, which
# cannot run under valgrind. Needs valgrind.
set -euo pipefail

root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$root/build-valgrind}
jobs=$(nproc 2>/dev/null || echo 4)

# -g only adds line numbers to reports; the project's own flags stay as they are.
cmake -S "$root" -B "$build" -DLUMIVEX_SANITIZE=OFF -DCMAKE_CXX_FLAGS=-g >/dev/null
cmake --build "$build" -j"$jobs" --target tervik ppm_read_replay_lumivex ppm_read_replay_tervik >/dev/null

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

memcheck=(valgrind --quiet --error-exitcode=1 --leak-check=full --track-origins=yes)
status=0

echo "memcheck: tervik samples/astronaut.ppm"
if ! "${memcheck[@]}" "$build/reducer/tervik" "$root/samples/astronaut.ppm" "$scratch/astronaut-256.ppm"; then
  echo "FAILED: tervik under memcheck" >&2
  status=1
elif [[ ! -s $scratch/astronaut-256.ppm ]]; then
  echo "FAILED: tervik wrote no output" >&2
  status=1
fi

for image_build in lumivex tervik; do
  echo "memcheck: $image_build reader over tests/fuzz/corpus"
  if ! "${memcheck[@]}" "$build/tests/reliability/fuzz/ppm_read_replay_$image_build" "$root/tests/fuzz/corpus"; then
    echo "FAILED: $image_build reader under memcheck" >&2
    status=1
  fi
done

exit "$status"
