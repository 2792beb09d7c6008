#!/bin/sh
# Prints the paths of the benchmark photos as P6 files, converting each
# once from the wallpaper photographs of Debian's plasma-workspace-wallpapers:
# three 2560 x 1600 photos (Autumn, ColorfulCups, Path) and one of 5120 x 2880
# (Volna, 14.7 MP). With names as arguments, only those.
set -eu
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
for p in plasma-workspace-wallpapers netpbm; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    $sudo apt-get update -qq >&2
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "$p" >&2
  fi
done
[ $# -gt 0 ] || set -- Autumn ColorfulCups Path Volna
for name in "$@"; do
  case "$name" in
    Volna) size=5120x2880 ;;
    *) size=2560x1600 ;;
  esac
  src=/usr/share/wallpapers/$name/contents/images/$size.jpg
  out="${TMPDIR:-/tmp}/lumivex-bench-$name-$size.ppm"
  [ -s "$out" ] || jpegtopnm "$src" 2>/dev/null | ppmtoppm > "$out"
  echo "$out"
done
