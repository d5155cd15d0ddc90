#!/usr/bin/env bash
# Sonvera's batch tool against ffmpeg and lame on the same synthetic media and
# settings; prints one table of medians and ratios (ours / peer: below 1.0 is
# faster or smaller).
# Usage: bench/run.sh [RUNS]   (default 3; build folder: $BUILD, default build/)
set -euo pipefail
. "$(dirname "$0")/common.sh"
bench_init 3 sonvera-batch "$@"
batch=$(program sonvera-batch)
out=$out/run
media=$out/media
mkdir -p "$media/batch" "$out/ours" "$out/peer"

make_source 600 "$media/src10"
make_source 1800 "$media/src30"
# The other two kinds the to-WAV job reads, made from the same 10 minutes.
[ -f "$media/src10.ogg" ] || ff -i "$media/src10.wav" -c:a libvorbis -q:a 4 "$media/src10.ogg"
[ -f "$media/src10.wma" ] || ff -i "$media/src10.wav" -c:a wmav2 -b:a 128k "$media/src10.wma"
# What users have: dense music, a 48 kHz source, a tagged MP3, a short file,
# a batch of short files.
make_dense 600 44100 "$media/dense10"
make_dense 120 44100 "$media/dense2"
make_dense 120 48000 "$media/dense48"
mkdir -p "$media/eight"
for i in 1 2 3 4 5 6 7 8; do make_dense 120 44100 "$media/eight/d$i"; done
if [ ! -f "$media/src10_tagged.mp3" ]; then
  ff -f lavfi -i "nullsrc=s=220x160,geq=random(1)*255:128:128" -frames:v 1 "$media/cover.png"
  ff -i "$media/src10.mp3" -i "$media/cover.png" -map 0:a -map 1:v -c copy -id3v2_version 3 \
     -metadata title="Bench title" -metadata artist="Bench artist" -metadata album="Bench album" \
     "$media/src10_tagged.mp3"
fi
if [ ! -f "$media/batch/f200.mp3" ]; then
  for i in $(seq 1 200); do
    ff -f lavfi -i "sine=frequency=$((200 + i * 7)):sample_rate=44100:duration=3" -ac 2 \
       -c:a libmp3lame -b:a 128k "$media/batch/f$i.mp3"
  done
fi

# settings FILE KEY=VALUE...: an INI with both sections; keys without a
# section prefix go to both.
settings() {
  local file=$1; shift
  { echo "[WavOption]"; echo "Dir=$out/ours"
    for kv in "$@"; do case $kv in wav.*) echo "${kv#wav.}";; esac; done
    # The first of a key counts: the row's own values go before the defaults.
    echo "[Mp3Option]"; echo "dir=$out/ours"
    for kv in "$@"; do case $kv in mp3.*) echo "${kv#mp3.}";; esac; done
    echo "bitrate=128"; echo "samplerate=44100"; echo "mode=-1"
  } >"$file"
}
settings "$out/suited.ini" wav.Normalize=no wav.Format=suited wav.Fade=0
settings "$out/cd.ini" wav.Normalize=yes wav.Normalizesize=98 "wav.Format=CD quality" wav.Fade=1 \
  "wav.Fade In=5" "wav.Fade Out=5"
settings "$out/high.ini" mp3.normalize=0 mp3.fade=0 "mp3.quickmode=high quality"
settings "$out/low.ini" mp3.normalize=0 mp3.fade=0 "mp3.quickmode=low quality"
settings "$out/nom.ini" mp3.normalizesize=98 mp3.fade=0 "mp3.quickmode=high quality"
for kbps in 128 192 320; do
  settings "$out/high$kbps.ini" mp3.normalize=0 mp3.fade=0 "mp3.quickmode=high quality" "mp3.bitrate=$kbps"
done

printf '%-44s %8s %8s %6s %6s %7s %7s %6s  %s\n' "job (10 min 44.1 kHz stereo unless said)" \
  "ours s" "peer s" "wall" "cpu" "ours MB" "peer MB" "mem" "goal"
# row NAME GOAL OURS PEER: runs both alternately, prints medians and ratios.
row() {
  local name=$1 goal=$2
  alternate "$3" "$4" | awk -v n="$name" -v g="$goal" '{
    printf "%-44s %8.2f %8.2f %6.2f %6.2f %7.1f %7.1f %6.2f  %s\n",
           n, $1, $4, $1 / $4, $2 / $5, $3 / 1024, $6 / 1024, $3 / $6, g }'
}

src=$media/src10
row "to-WAV suited vs ffmpeg pcm_s16le" "wall <= 0.7" \
  "$batch towav --yes --settings $out/suited.ini $src.mp3" \
  "ffmpeg -v error -y -i $src.mp3 -c:a pcm_s16le $out/peer/a.wav"
for kind in ogg wma; do
  row "to-WAV suited, $kind source, vs ffmpeg" "wall <= 1.0" \
    "$batch towav --yes --settings $out/suited.ini $src.$kind" \
    "ffmpeg -v error -y -i $src.$kind -c:a pcm_s16le $out/peer/a.wav"
done
# ffmpeg cannot normalize per block: it gets a fixed gain instead.
row "to-WAV CD, normalize+fades vs ffmpeg afade+volume" "wall <= 1.0" \
  "$batch towav --yes --settings $out/cd.ini $src.mp3" \
  "ffmpeg -v error -y -i $src.mp3 -af afade=t=in:d=5,afade=t=out:st=595:d=5,volume=1.5dB -c:a pcm_s16le $out/peer/a.wav"
for preset in high:4 low:7; do
  name=${preset%:*} q=${preset#*:}
  row "to-MP3 128k $name (-q $q) vs lame" "wall <= 0.55" \
    "$batch tomp3 --yes --settings $out/$name.ini $src.wav" \
    "lame --quiet --noreplaygain -b 128 -q $q $src.wav $out/peer/a.mp3"
  row "to-MP3 128k $name (-q $q) vs ffmpeg libmp3lame" "mem <= 1.0" \
    "$batch tomp3 --yes --settings $out/$name.ini $src.wav" \
    "ffmpeg -v error -y -i $src.wav -c:a libmp3lame -b:a 128k -compression_level $q $out/peer/a.mp3"
done
row "normalize job vs ffmpeg decode+volume+libmp3lame" "wall <= 0.6" \
  "$batch normalize --yes --settings $out/nom.ini $src.mp3" \
  "ffmpeg -v error -y -i $src.mp3 -af volume=1.5dB -c:a libmp3lame -b:a 128k -compression_level 4 $out/peer/a.mp3"
row "200 x 3 s MP3 to WAV (batch vs ffmpeg loop)" ">= 110 files/s" \
  "$batch towav --yes --settings $out/suited.ini $media/batch/*.mp3" \
  "for f in $media/batch/*.mp3; do ffmpeg -v error -y -i \$f -c:a pcm_s16le $out/peer/\$(basename \$f .mp3).wav; done"
for kbps in 128 192 320; do
  row "dense music to MP3 ${kbps}k high vs lame -q 4" "wall <= 0.55" \
    "$batch tomp3 --yes --settings $out/high$kbps.ini $media/dense10.wav" \
    "lame --quiet --noreplaygain -b $kbps -q 4 $media/dense10.wav $out/peer/a.mp3"
done
row "dense 2 min to MP3 192k high vs lame -q 4" "wall <= 0.55" \
  "$batch tomp3 --yes --settings $out/high192.ini $media/dense2.wav" \
  "lame --quiet --noreplaygain -b 192 -q 4 $media/dense2.wav $out/peer/a.mp3"
row "dense 2 min 48 kHz to 44.1 kHz MP3 192k vs lame" "wall <= 0.55" \
  "$batch tomp3 --yes --settings $out/high192.ini $media/dense48.wav" \
  "lame --quiet --noreplaygain -b 192 -q 4 --resample 44.1 $media/dense48.wav $out/peer/a.mp3"
row "to-WAV suited, tagged MP3 (3 tags, cover) vs ffmpeg" "wall <= 0.7" \
  "$batch towav --yes --settings $out/suited.ini $media/src10_tagged.mp3" \
  "ffmpeg -v error -y -i $media/src10_tagged.mp3 -map 0:a -c:a pcm_s16le $out/peer/a.wav"
row "8 x 2 min dense to MP3 192k vs ffmpeg xargs -P2" "wall <= 1.0" \
  "$batch tomp3 --yes --settings $out/high192.ini $media/eight/*.wav" \
  "ls $media/eight/*.wav | xargs -P2 -I{} sh -c 'ffmpeg -v error -y -i {} -c:a libmp3lame -b:a 192k -compression_level 4 $out/peer/\$(basename {} .wav).mp3'"
row "30 min vs 10 min: to-MP3 high (ours/ours)" "mem <= 1.10" \
  "$batch tomp3 --yes --settings $out/high.ini $media/src30.wav" \
  "$batch tomp3 --yes --settings $out/high.ini $media/src10.wav"
row "30 min vs 10 min: to-WAV suited (ours/ours)" "mem <= 1.10" \
  "$batch towav --yes --settings $out/suited.ini $media/src30.mp3" \
  "$batch towav --yes --settings $out/suited.ini $media/src10.mp3"
echo "200-file batch, files/s: see its row: 200 / seconds. Median of $runs runs; $(nproc) cores; $(date -u '+%F %H:%M UTC')"
