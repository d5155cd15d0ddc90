# Shared by the bench scripts: sourced, not run.
# Every script takes the same arguments: bench/<name>.sh [RUNS], the build
# folder in $BUILD (default build/).

# bench_init DEFAULT_RUNS TARGET "$@": from the checkout's root, sets runs,
# build (absolute) and out (bench/out, made), and builds TARGET.
bench_init() {
  local default_runs=$1 target=$2
  shift 2
  cd "$(dirname "${BASH_SOURCE[0]}")/.."
  runs=${1:-$default_runs}
  build=$(cd "${BUILD:-build}" && pwd)
  out=$PWD/bench/out
  mkdir -p "$out"
  cmake --build "$build" --target "$target" >/dev/null
}

# program NAME: the path of the built program NAME.
program() { find "$build" -name "$1" -type f -perm -u+x | head -1; }

ff() { ffmpeg -hide_banner -loglevel error -y "$@"; }

# median: the median of the numbers on stdin, one per line.
median() { sort -g | awk '{a[NR]=$1} END {print (NR % 2) ? a[(NR+1)/2] : (a[NR/2] + a[NR/2+1]) / 2}'; }

# make_source SECONDS BASE: BASE.wav and BASE.mp3 (lame, 128 kbit/s) of a
# 44.1 kHz stereo tone over pink noise, so the codecs have real work; made once.
make_source() {
  local seconds=$1 base=$2
  [ -f "$base.mp3" ] && return
  ff -f lavfi -i "sine=frequency=440:sample_rate=44100:duration=$seconds" \
     -f lavfi -i "anoisesrc=d=$seconds:c=pink:r=44100:a=0.2" \
     -filter_complex "[0][1]amerge=inputs=2,volume=0.6" -c:a pcm_s16le "$base.wav"
  lame --quiet -b 128 "$base.wav" "$base.mp3"
}

# make_dense SECONDS RATE BASE: BASE.wav of dense music's stand-in: pink
# noise, different on each side, with a chord and drum-like hits (a decaying
# 55 Hz thump and a noise burst, each twice a second), which costs an MP3
# encoder far more than tones do; made once.
make_dense() {
  local seconds=$1 rate=$2 base=$3
  [ -f "$base.wav" ] && return
  ff -f lavfi -i "anoisesrc=d=$seconds:c=pink:r=$rate:a=0.25:seed=1" \
     -f lavfi -i "anoisesrc=d=$seconds:c=pink:r=$rate:a=0.25:seed=2" \
     -f lavfi -i "aevalsrc=0.12*sin(2*PI*220*t)+0.1*sin(2*PI*277.2*t)+0.1*sin(2*PI*329.6*t)+0.6*exp(-25*mod(t\,0.5))*sin(2*PI*55*t)+0.3*exp(-60*mod(t+0.25\,0.5))*(2*random(0)-1):s=$rate:d=$seconds" \
     -filter_complex "[0][1]amerge=inputs=2[noise];[2]pan=stereo|c0=c0|c1=c0[mid];[noise][mid]amix=inputs=2:normalize=0,alimiter=limit=0.95" \
     -c:a pcm_s16le "$base.wav"
}

# The one timing helper. measure CMD: "wall cpu kB" of one run of the shell
# command CMD, its output discarded: wall and CPU seconds (user + system of
# all its processes) and the peak resident memory of its largest process.
measure() {
  local times
  times=$(mktemp)
  if ! /usr/bin/time -f "%e %U %S %M" -o "$times" bash -c "$1" >/dev/null 2>&1; then
    rm -f "$times"
    echo "failed: $1" >&2
    return 1
  fi
  awk '{printf "%s %.2f %d\n", $1, $2 + $3, $4}' "$times"
  rm -f "$times"
}

# peak_kb PROGRAM ARGS...: the peak resident memory of one run, in kB.
peak_kb() { measure "$(printf '%q ' "$@")" | cut -d' ' -f3; }

# alternate OURS PEER: runs the two shell commands in turn, runs times each,
# and prints the medians "ours_wall ours_cpu ours_kB peer_wall peer_cpu peer_kB".
alternate() {
  local ours="" peer="" i
  for i in $(seq "$runs"); do
    ours+="$(measure "$1")"$'\n'
    peer+="$(measure "$2")"$'\n'
  done
  for i in 1 2 3; do printf '%s ' "$(cut -d' ' -f"$i" <<<"${ours%$'\n'}" | median)"; done
  for i in 1 2 3; do printf '%s ' "$(cut -d' ' -f"$i" <<<"${peer%$'\n'}" | median)"; done
  echo
}
