#!/usr/bin/env bash
# Reader speed against `ffmpeg -i in.mp3 -f null -` on the same 10-minute MP3
# (whole processes timed alike, alternating, median of RUNS), and the reader's
# peak memory on a 10- and a 30-minute file.
# Usage: bench/reader.sh [RUNS]   (default 7; build folder: $BUILD, default build/)
set -euo pipefail
. "$(dirname "$0")/common.sh"
bench_init 7 reader_bench "$@"
bench=$(program reader_bench)

make_mp3() { # MINUTES
  make_source $(($1 * 60)) "$out/src_${1}min"
  echo "$out/src_${1}min.mp3"
}

ten=$(make_mp3 10)
alternate "$bench $ten" "ffmpeg -nostdin -v error -i $ten -f null -" | awk '{
  printf "reader, 10-min MP3 in 2-s blocks: median %.2f s; ffmpeg -f null: median %.2f s\n", $1, $4
  printf "reader speed = %.2f x ffmpeg (goal >= 1.0)\n", $4 / $1 }'

thirty=$(make_mp3 30)
echo "reader peak RSS: 10 min $(peak_kb "$bench" "$ten") KiB, 30 min $(peak_kb "$bench" "$thirty") KiB"
