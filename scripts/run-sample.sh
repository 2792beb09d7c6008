#!/bin/sh
# Builds the project and reduces the bundled sample photo with tervik.
set -eu
cd "$(dirname "$0")/.."
sh scripts/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE= >/dev/null
cmake --build build -j"$(nproc)" --target tervik
mkdir -p out
./build/reducer/tervik samples/astronaut.ppm out/astronaut-256.ppm
echo "Result: $(pwd)/out/astronaut-256.ppm (at most 256 colours)"
