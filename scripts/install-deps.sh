#!/bin/sh
# Installs the Debian packages that the build (and, with "test", the tests)
# need. Uses sudo when not run as root; does nothing when all are present.
set -eu

packages="cmake g++ make pkg-config libgtk-3-dev libgtest-dev"
if [ "${1:-}" = "test" ]; then
  packages="$packages xvfb xauth dbus x11-utils xdotool imagemagick netpbm python3-gi gir1.2-atspi-2.0 at-spi2-core fonts-dejavu-core clang libclang-rt-14-dev valgrind btrfs-progs e2fsprogs xfsprogs acl attr util-linux"
fi

missing=""
for p in $packages; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
[ -z "$missing" ] && exit 0

sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
echo "Installing:$missing"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends $missing >/dev/null
