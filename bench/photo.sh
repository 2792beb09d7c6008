#!/bin/sh
# Prints the path of a 4 MP test photo (2560 x 1600 P6), converting it once
# from a wallpaper photograph of Debian's plasma-workspace-wallpapers.
set -eu
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
for p in plasma-workspace-wallpapers netpbm; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    $sudo apt-get update -qq >&2
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "$p" >&2
  fi
done
src=/usr/share/wallpapers/Autumn/contents/images/2560x1600.jpg
out="${TMPDIR:-/tmp}/lumivex-bench-autumn-2560x1600.ppm"
[ -s "$out" ] || jpegtopnm "$src" 2>/dev/null | ppmtoppm > "$out"
echo "$out"
