#!/usr/bin/env bash
# Makes the test media from synthetic signals (sine, noise, chirp) with the
# ffmpeg and lame command-line tools. Idempotent: skips when up to date.
# Usage: make_media.sh OUTDIR
set -euo pipefail
out=${1:?usage: make_media.sh OUTDIR}
mkdir -p "$out" && out=$(cd "$out" && pwd)
stamp="$out/.stamp"
self="$(cd "$(dirname "$0")" && pwd)/$(basename "$0")"
"$(dirname "$self")/make_hostile.sh" "$out"
if [ -f "$stamp" ] && [ "$stamp" -nt "$self" ]; then exit 0; fi
mkdir -p "$out"
cd "$out"
ff() { ffmpeg -hide_banner -loglevel error -y "$@"; }

title='Sinüs Ωmega – Tëst'
meta=(-metadata "title=$title" -metadata artist=Sonvera -metadata album='Test Tones'
      -metadata track=3 -metadata date=2024 -metadata genre=Electronic -metadata comment='made by make_media.sh')

# Sources: a two-tone stereo signal and a mono chirp.
ff -f lavfi -i "sine=frequency=440:sample_rate=44100:duration=5" \
   -f lavfi -i "sine=frequency=660:sample_rate=44100:duration=5" \
   -filter_complex "[0][1]amerge=inputs=2,volume=0.5" -c:a pcm_s16le stereo44.wav
ff -f lavfi -i "aevalsrc=0.4*sin(2*PI*(200+400*t)*t):s=22050:d=4" -ac 1 -c:a pcm_s16le mono22.wav
ff -f lavfi -i "anoisesrc=d=3:c=pink:r=44100:a=0.3" -ac 2 -c:a pcm_s16le noise44.wav

# Ten channels: more than the writer takes.
ten=$(for i in 0 1 2 3 4 5 6 7 8 9; do printf '0.3*sin(2*PI*%d*t)|' $((200 + 50 * i)); done)
ff -f lavfi -i "aevalsrc=${ten%|}:s=44100:d=2" -c:a pcm_s16le ch10.wav

# Loudness mode: 1 kHz stereo sines at known levels (such a sine's peak in
# dBFS is its loudness in LUFS), a quiet one with one loud tenth of a second,
# silence, and a quiet first half before a loud second half.
amp() { awk "BEGIN { printf \"%.6f\", 10 ^ ($1 / 20) }"; }
tone() { # SECONDS LEVEL-EXPRESSION
  ff -f lavfi -i "aevalsrc=($2)*sin(2*PI*1000*t):s=44100:d=$1:c=stereo" -c:a pcm_s16le "$3"
}
tone 8 "$(amp -30)" lufs_quiet.wav
tone 8 "$(amp -3)" lufs_loud.wav
tone 8 "if(between(t\,4\,4.1)\,$(amp -3)\,$(amp -30))" lufs_burst.wav
tone 12 "if(gte(t\,6)\,$(amp -10)\,$(amp -30))" lufs_steps.wav
ff -f lavfi -i "anullsrc=r=44100:cl=stereo:d=4" -c:a pcm_s16le lufs_silent.wav
lame --quiet --noreplaygain -b 192 lufs_quiet.wav lufs_quiet.mp3
# 5.1: a tone of its own on each speaker, the LFE's 10 dB up.
surround=$(for hz in 1000 1100 1200 60 1300 1400; do
  level=$([ "$hz" = 60 ] && amp -20 || amp -30); printf '%s*sin(2*PI*%d*t)|' "$level" "$hz"; done)
ff -f lavfi -i "aevalsrc=${surround%|}:s=44100:d=8:c=5.1" -c:a pcm_s16le lufs_surround.wav
ff -i lufs_surround.wav -c:a libvorbis -q:a 6 lufs_surround.ogg

# A tiny cover picture.
ff -f lavfi -i "color=c=0x3366cc:s=32x32:d=1" -frames:v 1 cover.png

lame --quiet --noreplaygain -b 128 stereo44.wav cbr_tagless.mp3
lame --quiet -b 128 -t stereo44.wav cbr_noheader.mp3
lame --quiet -V 4 stereo44.wav vbr.mp3
lame --quiet -V 4 -t stereo44.wav vbr_noheader.mp3
lame --quiet -b 64 mono22.wav mono22_tagless.mp3
# Tagged copies (ID3v2.3 with a cover) of the CBR and mono files.
for f in cbr_tagless mono22_tagless; do
  name=${f/_tagless/}
  ff -i "$f.mp3" -i cover.png -map 0:a -map 1:v -c copy -id3v2_version 3 \
     -metadata:s:v title='Album cover' -metadata:s:v comment='Cover (front)' "${meta[@]}" "$name.mp3"
done
ff -i stereo44.wav -c:a libvorbis -q:a 4 "${meta[@]}" sine.ogg
# Two Ogg files joined end to end: a chain, whose header knows only the last.
ff -i noise44.wav -c:a libvorbis -q:a 4 noise44.ogg
cat sine.ogg noise44.ogg > chained.ogg
# Two audio streams side by side: mono chirp first, stereo tones second.
ff -i mono22.wav -i stereo44.wav -map 0:a -map 1:a -c:a libvorbis two_streams.ogg
ff -i stereo44.wav -c:a wmav2 -b:a 128k "${meta[@]}" sine.wma
# WMA whose header states more than the decoder delivers: long enough for the
# reader to find the end by decoding only the last seconds, in two frame sizes.
ff -f lavfi -i "sine=frequency=440:sample_rate=44100:duration=65" -ac 2 -c:a wmav2 -b:a 128k long.wma
ff -f lavfi -i "anoisesrc=d=33.3:c=pink:r=48000:a=0.3:seed=3" -ac 2 -c:a wmav2 -b:a 96k noise48.wma
ff -i mono22.wav -c:a wmav1 -b:a 32k mono22.wma
ff -i stereo44.wav -c:a pcm_s16le "${meta[@]}" tagged.wav

# MP3s long enough to be decoded in stretches by two decoders at once: VBR
# stereo, and 8 kHz mono at 8 kbit/s, whose short frames reach far back into
# the bit reservoir. Damaged copies: cut short, and with a hole.
ff -f lavfi -i "aevalsrc=0.3*sin(2*PI*(100+300*t)*t)|0.3*sin(2*PI*(2000-50*t)*t):s=44100:d=35" \
   -f lavfi -i "anoisesrc=d=35:c=pink:r=44100:a=0.1:seed=5" \
   -filter_complex "[1]pan=stereo|c0=c0|c1=c0[n];[0][n]amix=inputs=2:normalize=0" -c:a pcm_s16le long.wav
lame --quiet -V 2 long.wav long.mp3 && rm long.wav
ff -f lavfi -i "aevalsrc=0.5*sin(2*PI*(300+20*t)*t):s=8000:d=60" -c:a pcm_s16le long8k.wav
lame --quiet -b 8 long8k.wav long8k.mp3 && rm long8k.wav
long=$(stat -c %s long.mp3)
head -c $((long * 70 / 100)) long.mp3 > long_truncated.mp3
cp long.mp3 long_hole.mp3
dd if=/dev/zero of=long_hole.mp3 bs=1 seek=$((long * 45 / 100)) count=3000 conv=notrunc status=none

# Damaged and hostile inputs. Random bytes come from a seeded noise source so
# that every run sees the same file.
ff -f lavfi -i "anoisesrc=d=1:c=white:r=32768:seed=7" -f s16le random.mp3
size=$(stat -c %s cbr.mp3)
head -c $((size * 30 / 100)) cbr.mp3 > truncated.mp3
cp cbr.mp3 hole.mp3
dd if=/dev/zero of=hole.mp3 bs=1 seek=$((size / 2)) count=3000 conv=notrunc status=none
: > empty.mp3
# Content, not the name, tells what a file is.
cp sine.wma wma_named.mp3
cp cbr.mp3 mp3_named.wma

# --- Tags: the same title in RIFF INFO as Windows writes it (Windows-1252)
# and as UTF-8.
info() { ff -f lavfi -i "sine=frequency=440:sample_rate=44100:duration=1" -c:a pcm_s16le -bitexact \
            -metadata "title=$1" -metadata artist=Sonvera "$2"; }
info $'Caf\xe9 \x96 \x93T\xebst\x94 \x80' info_cp1252.wav
info 'Café – “Tëst” €' info_utf8.wav

# --- Tags: an OGG whose Vorbis comments carry a cover (METADATA_BLOCK_PICTURE,
# a base64 FLAC picture block: type, MIME, description, 32x32x24, no palette).
pic=$(perl -e 'local $/; open my $f, "<:raw", "cover.png" or die; my $d = <$f>;
  print pack("N (N/a*)2 N4 N/a*", 3, "image/png", "Album cover", 32, 32, 24, 0, $d)' | base64 -w0)
ff -i stereo44.wav -c:a libvorbis -q:a 4 "${meta[@]}" -metadata "METADATA_BLOCK_PICTURE=$pic" sine_cover.ogg
# --- end of Tags

# What the ffmpeg tool decodes from the sources the reader is compared with,
# made here so that the reader's tests start no process beside its threads.
mkdir -p decoded
for f in cbr.mp3 cbr_noheader.mp3 vbr.mp3 vbr_noheader.mp3 mono22.mp3 sine.ogg chained.ogg sine.wma mono22.wma \
         long.wma noise48.wma "hostile files/short.wma" tagged.wav mono22.wav mp3_named.wma \
         long.mp3 long8k.mp3 long_hole.mp3 long_truncated.mp3; do
  ff -v fatal -i "$f" -f f32le -c:a pcm_f32le "decoded/$(basename "$f").f32"
done

touch "$stamp"
