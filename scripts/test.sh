#!/bin/sh
# Builds everything and runs every test. With --sanitize, the build uses
# AddressSanitizer and UBSan (in build-asan).
set -eu
cd "$(dirname "$0")/.."
sh scripts/install-deps.sh test
build=build
flags=""
if [ "${1:-}" = "--sanitize" ]; then
  build=build-asan
  flags="-DLUMIVEX_SANITIZE=ON"
fi
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE= $flags >/dev/null
cmake --build "$build" -j"$(nproc)"
cd "$build"
ctest -j"$(nproc)" --output-on-failure --timeout 600
