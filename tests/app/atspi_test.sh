#!/usr/bin/env bash
# Runs atspi_press.py against PROGRAM under Xvfb in a private D-Bus session
# with its own accessibility bus. Exit 77 (skipped) when the AT-SPI tools are
# missing. Usage: atspi_test.sh PROGRAM
set -euo pipefail
program=$1
here=$(cd "$(dirname "$0")" && pwd)
launcher=/usr/libexec/at-spi-bus-launcher
command -v dbus-run-session >/dev/null && [ -x "$launcher" ] && /usr/bin/python3 -c 'import pyatspi' 2>/dev/null \
  || { echo "AT-SPI tools missing"; exit 77; }
runtime=$(mktemp -d)
trap 'rm -rf "$runtime"' EXIT
export XDG_RUNTIME_DIR=$runtime
xvfb-run -a -n 130 dbus-run-session -- bash -c '
  "$0" --launch-immediately & bus=$!
  trap "kill $bus 2>/dev/null || true" EXIT
  # A program started before the accessibility bus answers never joins it.
  for _ in $(seq 100); do
    dbus-send --session --dest=org.a11y.Bus --print-reply /org/a11y/bus org.a11y.Bus.GetAddress \
      >/dev/null 2>&1 && break
    sleep 0.2
  done
  /usr/bin/python3 "$1" "$2"
' "$launcher" "$here/atspi_press.py" "$program"
