#!/usr/bin/env bash
# Runs valgrind's memcheck over tervik on the bundled sample photo, over
# the PPM reader's seed corpus (both image builds) and over Lumivex's window
# tests (loads, draws, failed reads, exit), driven in-process in a private X
# session. Any memory error or leak fails the run; for Lumivex, leaks that
# GTK and its libraries keep on purpose are suppressed
# (valgrind-system-libraries.supp).
#
#   bash tests/reliability/valgrind.sh [BUILD_DIR]
#
# BUILD_DIR (default build-valgrind) is configured without sanitizers, which
# cannot run under valgrind. Needs valgrind, and the GUI test packages.
set -euo pipefail

root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$root/build-valgrind}
jobs=$(nproc 2>/dev/null || echo 4)

# -g only adds line numbers to reports; the project's own flags stay as they are.
cmake -S "$root" -B "$build" -DLUMIVEX_SANITIZE=OFF -DCMAKE_CXX_FLAGS=-g >/dev/null
cmake --build "$build" -j"$jobs" --target tervik ppm_read_replay_lumivex ppm_read_replay_tervik \
  frontend_tests lumivex_hostile_tests >/dev/null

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

# The in-process window tests, not the Python end-to-end driver: that one
# waits fixed fractions of a second for the file chooser, which under
# memcheck (some 20 times slower) is not enough.
gui=("$root/tests/gui/x-session.sh" "${memcheck[@]}" --num-callers=40
     --suppressions="$root/tests/reliability/valgrind-system-libraries.supp")
echo "memcheck: Lumivex window tests"
if ! "${gui[@]}" "$build/tests/frontend/frontend_tests"; then
  echo "FAILED: Lumivex window tests under memcheck" >&2
  status=1
fi
echo "memcheck: Lumivex refusing hostile files"
if ! "${gui[@]}" "$build/tests/reliability/lumivex_hostile_tests" \
     --gtest_filter='*Claims60000x30000In100Bytes:*PixelCountIs2To31:*TruncatedPixelData:*CrLfLineEnds'; then
  echo "FAILED: Lumivex hostile files under memcheck" >&2
  status=1
fi

exit "$status"
