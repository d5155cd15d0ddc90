#!/usr/bin/env bash
# Checks the Windows program under Wine against the Linux build:
#  - sonvera-batch.exe runs every job on the generated test media (MP3, OGG,
#    WMA, WAV, non-ASCII names, a damaged file); each output must match the Linux
#    build's on the same input and settings: format, frame count and tags
#    (ffprobe), decoded samples within 2 LSB, and the same exit status;
#  - a settings file left in %WINDIR% is taken over into %APPDATA%\Sonvera;
#  - Ctrl-C (SIGINT, which Wine delivers as CTRL_C_EVENT) stops a batch;
#  - the installer installs silently (program folder, Start-menu entry,
#    uninstaller, registration) and its uninstaller removes it all;
#  - sonvera.exe starts under Xvfb, shows its 455x341 window; its screenshot
#    goes to docs/windows-wine.png.
# Needs build/ (scripts/build.sh) and build-windows/ (scripts/windows/build.sh).
# Usage: scripts/windows/check.sh
set -euo pipefail
cd "$(dirname "$0")/../.."
linux=$(cd "${SONVERA_BUILD_DIR:-build}" && pwd)
windows=$(cd "${SONVERA_WINDOWS_BUILD_DIR:-build-windows}" && pwd)
display=${SONVERA_WINE_DISPLAY:-:74}
wine=/usr/lib/wine/wine64
zip=$(ls "$windows"/Sonvera-*-win64.zip)
[ -x "$linux/sonvera-batch" ] || { echo "no Linux build in $linux"; exit 1; }

export LANG=C.UTF-8 WINEDEBUG=-all WINEARCH=win64 WINEPREFIX=$windows/wine
# No Mono or Gecko installer dialogs: the programs need neither.
export WINEDLLOVERRIDES="mscoree=;mshtml="
unset DISPLAY
work=$(mktemp -d)
xvfb=
cleanup() {
  timeout 60 wineserver -k 2>/dev/null || true
  [ -z "$xvfb" ] || kill "$xvfb" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# The Windows path of a file on this machine (Wine's Z: drive is /).
winpath() { printf 'Z:%s' "${1//\//\\}"; }
wine_run() { timeout "${WINE_TIMEOUT:-300}" "$wine" "$@"; }

if [ ! -f "$WINEPREFIX/system.reg" ]; then
  echo "== wineboot"
  wine_run wineboot --init >/dev/null 2>&1
  timeout 120 wineserver -w
fi
unzip -q "$zip" -d "$work"
app=$(ls -d "$work"/Sonvera-*-win64)
[ -f "$app/sonvera-batch.exe" ] && [ -f "$app/sonvera.exe" ] || { echo "zip without programs"; exit 1; }
# The LGPL libraries' DLLs travel with their licences and where to get their sources.
licences=(LIBRARIES.txt qt6-base.copyright.txt qt6-svg.copyright.txt ffmpeg.copyright.txt lame.copyright.txt
          taglib.copyright.txt libebur128.copyright.txt zlib.copyright.txt gcc-runtime.copyright.txt
          mingw-w64-runtime.copyright.txt LGPL-2.1.txt LGPL-3.txt GPL-3.txt)
for f in "${licences[@]}"; do
  [ -s "$app/licences/$f" ] || fail "zip: no licences\\$f"
done

# --- the jobs ---------------------------------------------------------------
media=$windows/check-media
tests/media/make_media.sh "$media" >/dev/null
in=$work/in
mkdir -p "$in"
cp "$media"/cbr.mp3 "$media"/vbr.mp3 "$media"/sine.ogg "$media"/sine_cover.ogg \
   "$media"/truncated.mp3 "$media"/tagged.wav "$in"/
cp "$media"/sine.wma "$in/sine_wma.wma" # sine.ogg makes sine.wav
cp "$media"/mono22.mp3 "$in/nå_é.mp3"
cp "$media"/mono22.wav "$in/ünï wav.wav"
towav=(cbr.mp3 vbr.mp3 sine.ogg sine_cover.ogg sine_wma.wma nå_é.mp3 truncated.mp3)
tomp3=(tagged.wav "ünï wav.wav")
normalize=(cbr.mp3 nå_é.mp3)

# settings FILE OUTDIR_AS_THE_PROGRAM_SEES_IT
settings() {
  printf '[WavOption]\r\nDir=%s\r\n[Mp3option]\r\ndir=%s\r\n' "$2" "$2" >"$1"
}

# Decoded samples of two files within 2 LSB of each other.
samples_match() {
  perl -e '
    my ($a, $b) = map { local $/; open(my $f, "-|", "ffmpeg", "-v", "error", "-i", $_,
      "-map", "0:a:0", "-f", "s16le", "-") or die; my $d = <$f>; $d } @ARGV;
    length($a) == length($b) or do { print "sample count differs\n"; exit 1 };
    my @x = unpack("s<*", $a); my @y = unpack("s<*", $b); my $max = 0;
    for my $i (0 .. $#x) { my $d = abs($x[$i] - $y[$i]); $max = $d if $d > $max }
    print "max difference $max LSB\n"; exit($max <= 2 ? 0 : 1)' "$1" "$2"
}

probe() {
  ffprobe -v error -count_packets -of flat -show_entries \
    'format=format_name:format_tags:stream=codec_type,codec_name,sample_rate,channels,nb_read_packets:stream_tags:stream_disposition=attached_pic' "$1"
}

for job in towav tomp3 normalize; do
  echo "== $job"
  unset -n names; declare -n names=$job
  for side in linux windows; do mkdir -p "$work/out-$side-$job"; done
  settings "$work/linux-$job.ini" "$work/out-linux-$job"
  settings "$work/windows-$job.ini" "$(winpath "$work/out-windows-$job")"
  linux_args=() windows_args=()
  for n in "${names[@]}"; do linux_args+=("$in/$n"); windows_args+=("$(winpath "$in/$n")"); done
  set +e
  timeout 300 "$linux/sonvera-batch" "$job" --settings "$work/linux-$job.ini" --no "${linux_args[@]}" \
    >"$work/linux-$job.log" 2>&1
  linux_rc=$?
  wine_run "$app/sonvera-batch.exe" "$job" --settings "$(winpath "$work/windows-$job.ini")" --no \
    "${windows_args[@]}" >"$work/windows-$job.log" 2>&1
  windows_rc=$?
  set -e
  [ "$linux_rc" = "$windows_rc" ] || { fail "$job: exit status $windows_rc under Wine, $linux_rc on Linux"; cat "$work/windows-$job.log"; }
  linux_out=$(cd "$work/out-linux-$job" && ls)
  windows_out=$(cd "$work/out-windows-$job" && ls)
  [ -n "$linux_out" ] || fail "$job: no output on Linux"
  [ "$linux_out" = "$windows_out" ] || fail "$job: outputs differ: Linux [$linux_out] Wine [$windows_out]"
  while IFS= read -r out; do
    a=$work/out-linux-$job/$out b=$work/out-windows-$job/$out
    [ -f "$b" ] || continue
    if ! diff <(probe "$a") <(probe "$b") >"$work/probe.diff"; then
      fail "$job/$out: ffprobe differs"; cat "$work/probe.diff"
    fi
    if cmp -s "$a" "$b"; then verdict="byte-identical"
    elif verdict=$(samples_match "$a" "$b"); then :
    else fail "$job/$out: samples: $verdict"; fi
    echo "  $out: $verdict, $(probe "$a" | grep -c 'tags\.') tag fields"
  done <<<"$linux_out"
done

# --- settings taken over from the Windows directory --------------------------
echo "== settings takeover"
appdata=$(ls -d "$WINEPREFIX"/drive_c/users/*/AppData/Roaming | head -1)
rm -rf "$appdata/Sonvera"
mkdir -p "$work/out-takeover"
settings "$WINEPREFIX/drive_c/windows/ro3zeduro.ini" "$(winpath "$work/out-takeover")"
wine_run "$app/sonvera-batch.exe" towav --no "$(winpath "$in/cbr.mp3")" >"$work/takeover.log" 2>&1 \
  || fail "takeover: sonvera-batch failed: $(cat "$work/takeover.log")"
[ -f "$work/out-takeover/cbr.wav" ] || fail "takeover: the old settings' output folder was not used"
cmp -s "$WINEPREFIX/drive_c/windows/ro3zeduro.ini" "$appdata/Sonvera/ro3zeduro.ini" \
  || fail "takeover: %APPDATA%\\Sonvera\\ro3zeduro.ini is not the old file"
rm -f "$WINEPREFIX/drive_c/windows/ro3zeduro.ini"
rm -rf "$appdata/Sonvera"

# --- Ctrl-C in the console stops the batch like Stop --------------------------
echo "== Ctrl-C"
ffmpeg -v error -f lavfi -i "sine=frequency=440:sample_rate=44100:duration=1200" -ac 2 -c:a pcm_s16le "$work/long.wav"
mkdir -p "$work/out-ctrlc"
settings "$work/ctrlc.ini" "$(winpath "$work/out-ctrlc")"
# Wine turns SIGINT into the console's CTRL_C_EVENT. The signal must reach
# the Wine process itself, not a shell or timeout around it: it is started
# on its own (setsid), and the wait below bounds it.
setsid "$wine" "$app/sonvera-batch.exe" tomp3 --settings "$(winpath "$work/ctrlc.ini")" --no \
  "$(winpath "$work/long.wav")" >"$work/ctrlc.log" 2>&1 &
batch=$!
# The output is written under a temporary name until it is complete: any
# file in the folder means the conversion runs.
for _ in $(seq 600); do
  [ -z "$(ls -A "$work/out-ctrlc")" ] || break
  sleep 0.1
done
set +e
kill -INT "$batch" || fail "Ctrl-C: sonvera-batch.exe ended before it could be stopped"
for _ in $(seq 60); do kill -0 "$batch" 2>/dev/null || break; sleep 1; done
if kill -0 "$batch" 2>/dev/null; then
  fail "Ctrl-C: sonvera-batch.exe still runs 60 s later"
  kill "$batch"
fi
wait "$batch"
rc=$?
set -e
# 130 as on Linux, where a shell reports Ctrl-C so.
[ "$rc" = 130 ] && grep -q stopped "$work/ctrlc.log" \
  || fail "Ctrl-C: exit status $rc, expected 130 and a stopped row: $(tr '\r' '\n' <"$work/ctrlc.log" | tail -3)"

# --- the installer and its uninstaller ---------------------------------------
echo "== installer"
installed="$WINEPREFIX/drive_c/Program Files/Sonvera"
menu="$WINEPREFIX/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/Sonvera"
setup=$(ls "$windows"/Sonvera-*-win64-setup.exe)
wine_run "$setup" /S && timeout 120 wineserver -w
for f in sonvera.exe sonvera-batch.exe Uninstall.exe platforms/qwindows.dll skins/skin1.skn help/index.html \
         "${licences[@]/#/licences/}"; do
  [ -f "$installed/$f" ] || fail "installer: no $f in Program Files\\Sonvera"
done
[ -f "$menu/Sonvera.lnk" ] || fail "installer: no Start-menu entry"
grep -q 'Uninstall\\\\Sonvera\]' "$WINEPREFIX/system.reg" || fail "installer: not registered for removal"
wine_run "$installed/sonvera-batch.exe" --help >"$work/installed.log" 2>&1 \
  || fail "installer: the installed sonvera-batch.exe does not run"
wine_run "$installed/Uninstall.exe" /S && timeout 120 wineserver -w
[ ! -e "$installed" ] && [ ! -e "$menu" ] || fail "uninstaller: Sonvera is still there"

# --- the window --------------------------------------------------------------
echo "== window"
Xvfb "$display" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
export DISPLAY=$display
for _ in $(seq 50); do xwininfo -root >/dev/null 2>&1 && break; sleep 0.2; done
(cd "$app" && WINE_TIMEOUT=180 wine_run "$app/sonvera.exe" >/dev/null 2>&1 &)
window=
for _ in $(seq 120); do
  window=$(xwininfo -root -tree 2>/dev/null | awk '/ 455x341\+/ {print $1; exit}')
  [ -n "$window" ] && break
  sleep 1
done
if [ -z "$window" ]; then
  fail "sonvera.exe showed no 455x341 window"
else
  sleep 3 # the first paint
  xwd -silent -id "$window" >"$work/window.xwd"
  ffmpeg -v error -y -i "$work/window.xwd" "$work/window.png"
  colours=$(ffmpeg -v error -i "$work/window.png" -f rawvideo -pix_fmt gray - | od -An -tu1 -v | tr -s ' ' '\n' | sort -u | wc -l)
  if [ "$colours" -lt 16 ]; then
    fail "the window is blank ($colours grey levels)"
  else
    cp "$work/window.png" docs/windows-wine.png
    echo "  window $window, screenshot docs/windows-wine.png"
  fi
fi

[ "$failures" -eq 0 ] || { echo "$failures check(s) failed"; exit 1; }
echo "All Wine checks passed."
