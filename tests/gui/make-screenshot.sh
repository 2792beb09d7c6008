#!/usr/bin/env bash
# Makes docs/lumivex-window.png: the built Lumivex with the sample photo in
# the left view and a made test picture in the right one, driven and checked
# as the end-to-end test does.
#
#   tests/gui/make-screenshot.sh [LUMIVEX]   (default: build/frontend/Lumivex)
set -eu
top=$(cd "$(dirname "$0")/../.." && pwd)
lumivex=$(realpath "${1:-$top/build/frontend/Lumivex}")
exec "$top/tests/gui/x-session.sh" --a11y /usr/bin/python3 "$top/tests/gui/drive_lumivex.py" \
  "$lumivex" exit --left "$top/samples/astronaut.ppm" --made 600x512 \
  --screenshot "$top/docs/lumivex-window.png"
