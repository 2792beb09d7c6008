#!/usr/bin/env bash
# Runs a command in an X session of its own: a private Xvfb (24-bit, so that
# screenshots hold the exact bytes drawn), runtime folder, home and D-Bus
# session bus. Parallel runs share nothing. The command's status is ours.
#
#   x-session.sh [--a11y] COMMAND [ARGS...]
#
# --a11y keeps GTK's accessibility bridge on, for tests that find widgets
# through AT-SPI; without it the bridge is off and GTK starts faster.
# LUMIVEX_X_SCREEN (default 1600x1000) sets the screen's size, for windows
# around big photos.
set -u
here=$(cd "$(dirname "$0")" && pwd)
a11y=0
if [ "${1:-}" = "--a11y" ]; then a11y=1; shift; fi

session=$(mktemp -d "${TMPDIR:-/tmp}/lumivex-x.XXXXXX") || exit 1
mkdir -m 700 "$session/runtime" "$session/home"
xvfb=""
cleanup() {
  if [ -n "$xvfb" ]; then kill "$xvfb" 2>/dev/null; wait "$xvfb" 2>/dev/null; fi
  rm -rf "$session"
}
trap cleanup EXIT
trap 'exit 129' HUP INT TERM

# -displayfd: Xvfb picks a free display itself and writes its number once it
# accepts connections.
Xvfb -displayfd 3 -screen 0 "${LUMIVEX_X_SCREEN:-1600x1000}x24" -nolisten tcp -noreset \
  3>"$session/display" 2>"$session/xvfb.log" &
xvfb=$!
for _ in $(seq 400); do
  [ -s "$session/display" ] && break
  kill -0 "$xvfb" 2>/dev/null || break
  sleep 0.025
done
if ! [ -s "$session/display" ]; then
  echo "x-session: Xvfb did not start" >&2
  cat "$session/xvfb.log" >&2
  exit 1
fi

export DISPLAY=":$(head -n 1 "$session/display")"
export XDG_RUNTIME_DIR="$session/runtime" HOME="$session/home"
export GSETTINGS_BACKEND=memory GDK_BACKEND=x11
unset WAYLAND_DISPLAY DBUS_SESSION_BUS_ADDRESS
if [ "$a11y" = 0 ]; then export NO_AT_BRIDGE=1; fi
# In sanitizer builds: GTK, GLib and fontconfig keep caches until exit on
# purpose; those libraries' own allocations are suppressed, ours are not.
export LSAN_OPTIONS="suppressions=$here/lsan-system-libraries.supp:print_suppressions=0${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
export ASAN_OPTIONS="detect_leaks=1${ASAN_OPTIONS:+:$ASAN_OPTIONS}"

dbus-run-session -- "$@"
