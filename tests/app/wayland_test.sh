#!/usr/bin/env bash
# Runs wayland_probe under Weston, nested in Xvfb so that XTest can drive the
# pointer Weston sees. Usage: wayland_test.sh PROBE [SCREENSHOT.png]
# Exit 77 (skipped) when Weston or Qt's Wayland plugin is missing.
set -euo pipefail
probe=$1
shift
command -v weston >/dev/null && command -v weston-screenshooter >/dev/null || { echo "weston missing"; exit 77; }
ls /usr/lib/*/qt6/plugins/platforms/libqwayland-generic.so >/dev/null 2>&1 || { echo "qt6-wayland missing"; exit 77; }
runtime=$(mktemp -d)
trap 'rm -rf "$runtime"' EXIT
export XDG_RUNTIME_DIR=$runtime XDG_CONFIG_HOME=$runtime
export SONVERA_PROBE=$probe

# One Xvfb with one Weston (--debug lets weston-screenshooter in) and the probe.
session() {
  xvfb-run -a -n 140 -s "-screen 0 1100x720x24" bash -c '
    socket=sonvera-test-$$
    weston --backend=x11-backend.so --use-pixman --socket=$socket --width=1024 --height=640 \
           --idle-time=0 --debug --log="$XDG_RUNTIME_DIR/weston.log" &
    weston=$!
    trap "kill $weston 2>/dev/null; wait $weston 2>/dev/null || true" EXIT
    for _ in $(seq 100); do [ -S "$XDG_RUNTIME_DIR/$socket" ] && break; sleep 0.1; done
    [ -S "$XDG_RUNTIME_DIR/$socket" ] || { cat "$XDG_RUNTIME_DIR/weston.log"; exit 1; }
    sleep 1
    QT_QPA_PLATFORM=wayland WAYLAND_DISPLAY=$socket "$SONVERA_PROBE" "$@"
  ' probe "$@"
}

# On a busy machine the nested compositor now and then loses the input of a
# session; a fresh session gets it.
for attempt in 1 2 3; do
  session "$@" && exit 0
  echo "attempt $attempt failed"
done
exit 1
