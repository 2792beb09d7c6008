#!/usr/bin/env bash
# Makes the window pictures under docs/, driving and checking the built
# Lumivex as the end-to-end tests do:
#   docs/lumivex-window.png     the sample photo in the left view and a made
#                               test picture in the right one
#   docs/lumivex-quantized.png  the sample photo beside its "Orv YCbCr" result
#
#   tests/gui/make-screenshot.sh [LUMIVEX [QUANTBENCH]]
#   (default: build/frontend/Lumivex, build/bench/quantbench)
set -eu
top=$(cd "$(dirname "$0")/../.." && pwd)
lumivex=$(realpath "${1:-$top/build/frontend/Lumivex}")
quantbench=$(realpath "${2:-$top/build/bench/quantbench}")
drive() {
  "$top/tests/gui/x-session.sh" --a11y /usr/bin/python3 "$top/tests/gui/drive_lumivex.py" \
    "$lumivex" "$@"
}
drive exit --left "$top/samples/astronaut.ppm" --made 600x512 \
  --screenshot "$top/docs/lumivex-window.png"
# The quantizers run in button order, so the last result shown is Orv YCbCr.
drive quantize --quantbench "$quantbench" --left "$top/samples/astronaut.ppm" \
  --screenshot "$top/docs/lumivex-quantized.png"
