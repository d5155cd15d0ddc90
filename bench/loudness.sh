#!/usr/bin/env bash
# Loudness mode: its cost against block-peak mode and the normalize job
# against ffmpeg (wall-time ratios, medians of RUNS alternate runs), then its
# accuracy measured with FFmpeg's own ebur128 filter, a meter independent of
# ours. Expected loudness = min(target, source + (ceiling - source true peak)).
# Usage: bench/loudness.sh [RUNS]   (build dir: $BUILD, default build/)
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-3}
build=${BUILD:-build}
cmake --build "$build" -j2 --target sonvera-batch >/dev/null
batch="$PWD/$build/sonvera-batch"
out="$PWD/bench/out/loudness"
media=$out/media
mkdir -p "$media" "$out/ours" "$out/peer"
. bench/common.sh

make_source 600 "$media/src10"
# Sixty seconds of it 20 dB down (raised to the target), and the same with a
# loud click every ten seconds (held back by the ceiling).
[ -f "$media/quiet.wav" ] || ff -i "$media/src10.wav" -t 60 -af volume=-20dB -c:a pcm_s16le "$media/quiet.wav"
[ -f "$media/peaky.wav" ] || ff -i "$media/quiet.wav" \
  -af "volume=18dB:enable='lt(mod(t\,10)\,0.01)'" -c:a pcm_s16le "$media/peaky.wav"
# The ten minutes with a click every ten seconds: the true peak decides the
# gain, as for most music (its peak lies far above its loudness).
[ -f "$media/peaky10.wav" ] || ff -i "$media/src10.wav" \
  -af "volume=14dB:enable='lt(mod(t\,10)\,0.01)'" -c:a pcm_s16le "$media/peaky10.wav"
for f in quiet peaky peaky10; do [ -f "$media/$f.mp3" ] || lame --quiet -b 128 "$media/$f.wav" "$media/$f.mp3"; done

ini() { # FILE KEY=VALUE... (keys go to both sections)
  local file=$1; shift
  { echo "[WavOption]"; echo "Dir=$out/ours"; echo "Format=suited"; echo "Normalize=yes"; echo "Fade=0"
    printf '%s\n' "$@"
    echo "[Mp3Option]"; echo "dir=$out/ours"; echo "bitrate=128"; echo "samplerate=44100"; echo "mode=-1"
    echo "normalize=1"; echo "normalizesize=98"; echo "fade=0"; echo "quickmode=high quality"
    printf '%s\n' "$@"
  } >"$file"
}
ini "$out/peak.ini" "NormalizeMode=block peak"
ini "$out/loud.ini" "NormalizeMode=loudness" "LoudnessTarget=-18" "TruePeakCeiling=-1"

measure() { # CMD: "wall cpu" of one run
  /usr/bin/time -f "%e %U %S" -o "$out/time" bash -c "$1" >/dev/null 2>&1 || { echo "failed: $1" >&2; exit 1; }
  awk '{printf "%s %.2f\n", $1, $2 + $3}' "$out/time"
}
col() { cut -d' ' -f"$1" | median; }
printf '%-58s %7s %7s %6s %6s  %s\n' "job (10 min 44.1 kHz stereo)" "ours s" "peer s" "wall" "cpu" "goal"
row() { # NAME GOAL OURS PEER
  local o="" p=""
  for _ in $(seq "$runs"); do o+="$(measure "$3")"$'\n'; p+="$(measure "$4")"$'\n'; done
  awk -v n="$1" -v g="$2" -v ow="$(col 1 <<<"${o%$'\n'}")" -v pw="$(col 1 <<<"${p%$'\n'}")" \
      -v oc="$(col 2 <<<"${o%$'\n'}")" -v pc="$(col 2 <<<"${p%$'\n'}")" \
      'BEGIN { printf "%-58s %7.2f %7.2f %6.2f %6.2f  %s\n", n, ow, pw, ow / pw, oc / pc, g }'
}
src=$media/src10
row "normalize job (peak, ReplayGain) vs ffmpeg volume+libmp3lame" "wall <= 0.6" \
  "$batch normalize --yes --settings $out/peak.ini $src.mp3" \
  "ffmpeg -v error -y -i $src.mp3 -af volume=1.5dB -c:a libmp3lame -b:a 128k -compression_level 4 $out/peer/a.mp3"
row "normalize job: loudness vs block peak" "wall <= 1.10" \
  "$batch normalize --yes --settings $out/loud.ini $src.mp3" \
  "$batch normalize --yes --settings $out/peak.ini $src.mp3"
row "to-MP3 job: loudness vs block peak" "wall <= 1.10" \
  "$batch tomp3 --yes --settings $out/loud.ini $src.wav" \
  "$batch tomp3 --yes --settings $out/peak.ini $src.wav"
row "to-WAV job: loudness vs block peak" "wall <= 1.10" \
  "$batch towav --yes --settings $out/loud.ini $src.mp3" \
  "$batch towav --yes --settings $out/peak.ini $src.mp3"
row "to-WAV job, a click every 10 s: loudness vs block peak" "wall <= 1.10" \
  "$batch towav --yes --settings $out/loud.ini $media/peaky10.mp3" \
  "$batch towav --yes --settings $out/peak.ini $media/peaky10.mp3"

# r128 FILE: "integrated true-peak" as FFmpeg's ebur128 filter measures them.
r128() {
  ffmpeg -nostats -i "$1" -af ebur128=peak=true -f null - 2>&1 |
    awk '/Summary:/ {s = 1} s && $1 == "I:" {i = $2} s && $1 == "Peak:" {p = $2} END {print i, p}'
}
# spread SOURCE OUTPUT: max - min over the seconds of (output - source)
# momentary loudness, where the source is above -50 LUFS: 0 for one gain.
momentary() { # FILE: "second momentary-loudness" at the end of each second
  ffmpeg -nostats -loglevel verbose -i "$1" -af ebur128=framelog=verbose -f null - 2>&1 |
    awk '/ t: / { for (i = 1; i <= NF; i++) {
                    if ($i == "t:") t = $(i+1)
                    if ($i ~ /^M:/) m = ($i == "M:") ? $(i+1) : substr($i, 3) }
                  last[int(t)] = m }
         END { for (s in last) print s, last[s] }'
}
spread() {
  join <(momentary "$1" | sort -k1,1) <(momentary "$2" | sort -k1,1) |
    awk '$2 > -50 { d = $3 - $2; if (n++ == 0 || d < lo) lo = d; if (n == 1 || d > hi) hi = d } END { printf "%.2f", hi - lo }'
}
echo
printf '%-34s %7s %7s %7s %7s %7s %7s %7s  %s\n' "accuracy (target -18, ceiling -1)" "src LUFS" "src dBTP" \
  "expect" "out LUFS" "out dBTP" "error" "spread" "goal"
check() { # NAME KIND(wav|mp3) SOURCE OUTPUT
  read -r si sp <<<"$(r128 "$3")"
  read -r oi op <<<"$(r128 "$4")"
  local sp_=$(spread "$3" "$4")
  awk -v n="$1" -v k="$2" -v si="$si" -v sp="$sp" -v oi="$oi" -v op="$op" -v s="$sp_" 'BEGIN {
    e = si + (-1 - sp); if (e > -18) e = -18
    lu = (k == "wav") ? 0.3 : 0.5; tp = (k == "wav") ? 0.2 : 0.5
    ok = (oi - e <= lu && e - oi <= lu && op <= -1 + tp && s < 1) ? "met" : "NOT met"
    printf "%-34s %7.1f %7.1f %7.1f %7.1f %7.1f %+7.2f %7.2f  +-%.1f LU, <= %.1f dBTP, spread < 1: %s\n",
           n, si, sp, e, oi, op, oi - e, s, lu, -1 + tp, ok }'
}
for f in src10 quiet peaky; do
  "$batch" towav --yes --settings "$out/loud.ini" "$media/$f.mp3" >/dev/null
  check "to-WAV $f" wav "$media/$f.mp3" "$out/ours/$f.wav"
  "$batch" normalize --yes --settings "$out/loud.ini" "$media/$f.mp3" >/dev/null
  check "normalize $f (MP3)" mp3 "$media/$f.mp3" "$out/ours/${f}_NOM.mp3"
done
"$batch" tomp3 --yes --settings "$out/loud.ini" "$media/quiet.wav" >/dev/null
check "to-MP3 quiet (MP3)" mp3 "$media/quiet.wav" "$out/ours/quiet.mp3"
echo "ReplayGain of the normalized file: $(ffprobe -v error -show_entries format_tags=REPLAYGAIN_TRACK_GAIN,REPLAYGAIN_TRACK_PEAK -of compact=p=0 "$out/ours/src10_NOM.mp3")"
echo "Median of $runs runs; $(nproc) cores; load $(cut -d' ' -f1-3 /proc/loadavg); $(date -u '+%F %H:%M UTC')"
