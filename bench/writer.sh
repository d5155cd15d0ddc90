#!/usr/bin/env bash
# Times the writer against its peers on one 10-minute 44.1 kHz stereo source
# and prints the median ratios (ours / peer; below 1.0 is faster).
# Usage: bench/writer.sh [RUNS]   (default 3; build folder: $BUILD, default build/)
set -euo pipefail
. "$(dirname "$0")/common.sh"
bench_init 3 writer_bench "$@"
drv=$(program writer_bench)
out=$out/writer
mkdir -p "$out"

if [ ! -f "$out/src.mp3" ]; then
  make_source 600 "$out/src"
  ff -i "$out/src.wav" -f f32le "$out/src.f32"
  ff -i "$out/src.mp3" -f f32le "$out/dec.f32"
fi

# compare NAME "OURS" "PEER": runs both alternately; prints the medians of wall
# and CPU time and their ratios. The machine may be shared: CPU time is the
# steadier figure then.
compare() {
  local name=$1
  alternate "$2" "$3" | awk -v n="$name" '{
    printf "%-46s wall %6.2f / %6.2f s = %.2f   cpu %6.2f / %6.2f s = %.2f\n", n, $1, $4, $1 / $4, $2, $5, $2 / $5 }'
}

echo "writer bench: 10 min 44.1 kHz stereo, median of $runs runs, ours / peer"
compare "WAV path: decode | write (vs ffmpeg mp3->wav)" \
  "ffmpeg -v error -i $out/src.mp3 -f f32le - | $drv $out/ours.wav 44100 2 -" \
  "ffmpeg -v error -y -i $out/src.mp3 -c:a pcm_s16le $out/peer.wav"
compare "WAV writer alone: f32 file -> wav" \
  "$drv $out/ours.wav 44100 2 $out/dec.f32" \
  "ffmpeg -v error -y -f f32le -ar 44100 -ac 2 -i $out/dec.f32 -c:a pcm_s16le $out/peer.wav"
compare "MP3 128k high (vs lame -b 128 -q 4)" \
  "$drv $out/ours.mp3 44100 2 $out/src.f32 9" \
  "lame --quiet -b 128 -q 4 $out/src.wav $out/peer.mp3"
compare "MP3 128k low (vs lame -b 128 -q 7)" \
  "$drv $out/ours.mp3 44100 2 $out/src.f32 0" \
  "lame --quiet -b 128 -q 7 $out/src.wav $out/peer.mp3"
compare "MP3 128k high (vs lame -q 4 --noreplaygain)" \
  "$drv $out/ours.mp3 44100 2 $out/src.f32 9" \
  "lame --quiet -b 128 -q 4 --noreplaygain $out/src.wav $out/peer.mp3"
