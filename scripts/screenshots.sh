#!/usr/bin/env bash
# Makes every picture of docs/screenshots anew from the build (the manual and
# the README show them): the six skins and a running job's buttons, the four
# dialogs, and the window during a to-WAV batch at 100 % and 200 %. The
# batch's files are synthetic tones made here. Needs Xvfb and ffmpeg.
# Usage: scripts/screenshots.sh [build dir]   (after scripts/build.sh)
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(cd "${1:-build}" && pwd)
out=$PWD/docs/screenshots
mkdir -p "$out"
skins/make_screenshots.sh "$build"
# The dialogs as their layout test shows them, in this desktop's fonts.
SONVERA_SCREENSHOTS=$out xvfb-run -a "$build/tests/dialogs/dialogs_tests" \
  --gtest_filter='Dialogs/DialogLayout.*' >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# Long enough that the picture catches the first file part way.
tone() { ffmpeg -v error -f lavfi -i "sine=frequency=$1:sample_rate=44100:duration=$2" -ac 2 -b:a 192k "$work/$3"; }
tone 440 90 "Concert A.mp3"
tone 660 40 "Fifth.mp3"
tone 880 30 "Octave.mp3"
xvfb-run -a "$build/window_screenshot" "$out/running-batch.png" "$work"/*.mp3
QT_SCALE_FACTOR=2 xvfb-run -a "$build/window_screenshot" "$out/running-batch-200.png" "$work"/*.mp3
echo "docs/screenshots/ made anew; the manual takes them from there at the next build"
