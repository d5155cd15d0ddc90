#!/usr/bin/env bash
# Builds Sonvera's Windows dependencies (LAME, TagLib, FFmpeg, libebur128, Qt
# base and SVG, GoogleTest) for x86_64-w64-mingw32 from Debian's source packages, once, into a
# cache outside the work tree keyed by this recipe. Prints the prefix.
# Usage: scripts/windows/deps.sh
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
# Qt SVG's tarball is not served by the archive; it lives in the shared
# third-party folder beside the checkout (or give SONVERA_QTSVG_TAR).
qtsvg_tar=${SONVERA_QTSVG_TAR:-}
for d in "$here/../../../shared" "$here/../../../../shared" /work/shared; do
  [ -n "$qtsvg_tar" ] || [ ! -f "$d/third-party/qtsvg-6.4.2.tar.xz" ] \
    || qtsvg_tar=$d/third-party/qtsvg-6.4.2.tar.xz
done
qtsvg_sha=b9541c8651fe7ab9f93da282d4d1e9ea193fbaa5ce9df14e96c951a16ef477e0
sources=(lame=3.100-6 taglib=1.13-2+deb12u1 ffmpeg=7:5.1.9-0+deb12u1
         qt6-base=6.4.2+dfsg-10)
# The archive serves libebur128's upstream tarball but not Debian's packaging
# of it: the upstream tarball alone, checked
# against the sum apt has for it.
ebur128=libebur128=1.2.6-1
host=x86_64-w64-mingw32
key=$(cat "$here/deps.sh" "$here/toolchain.cmake" | sha256sum | cut -c1-16)
if [ "$(id -u)" -eq 0 ]; then root=/var/cache/sonvera-windows
else root=${XDG_CACHE_HOME:-$HOME/.cache}/sonvera-windows; fi
prefix=$root/$key
[ -f "$prefix/.complete" ] && { echo "$prefix"; exit 0; }

mkdir -p "$root"
exec 9>"$root/$key.lock"
flock 9
[ -f "$prefix/.complete" ] && { echo "$prefix"; exit 0; }
# Everything below goes to stderr; stdout carries only the prefix.
exec 3>&1 1>&2
"$here/../deps.sh" windows
[ -f "$qtsvg_tar" ] && [ "$(sha256sum <"$qtsvg_tar" | cut -d' ' -f1)" = "$qtsvg_sha" ] \
  || { echo "qtsvg tarball: wrong sha256: $qtsvg_tar"; exit 1; }

nice=(nice -n 19)
jobs=$(nproc)
work=$root/$key.work
mkdir -p "$work/src" "$prefix/share/sonvera"
cp "$here/toolchain.cmake" "$prefix/share/sonvera/toolchain.cmake"
toolchain=$prefix/share/sonvera/toolchain.cmake
export PKG_CONFIG_LIBDIR=$prefix/lib/pkgconfig
stage() { [ -f "$work/$1.done" ]; }
done_stage() { touch "$work/$1.done"; echo "== $1 built ($SECONDS s)"; }

# Debian's sources, pinned, with Debian's patches applied.
if ! stage sources; then
  apt-cache showsrc lame >/dev/null 2>&1 && apt-cache showsrc lame | grep -q '^Package:' \
    || "$here/../deps.sh" deb-src
  (cd "$work/src" && apt-get source -qq "${sources[@]}")
  read -r url file _ sum < <(apt-get source --print-uris "$ebur128" | grep -F .orig.tar.)
  /usr/lib/apt/apt-helper download-file "${url//\'/}" "$work/src/${file}" "$sum" >/dev/null
  tar -xzf "$work/src/$file" -C "$work/src"
  tar -xJf "$qtsvg_tar" -C "$work/src"
  done_stage sources
fi
src() { find "$work/src" -maxdepth 1 -type d -name "$1-*" | head -1; }

if ! stage lame; then
  d=$(src lame)
  # Exported in the symbol list but defined nowhere: the DLL would not link.
  sed -i '/^lame_init_old$/d' "$d/include/libmp3lame.sym"
  (cd "$d" && autoreconf -fi >/dev/null &&
   "${nice[@]}" ./configure -q --host=$host --prefix="$prefix" --enable-shared \
     --disable-static --disable-frontend &&
   "${nice[@]}" make -s -j"$jobs" && make -s install)
  done_stage lame
fi

if ! stage taglib; then
  d=$(src taglib)
  # Debian's patch includes <utf8/checked.h> from a system utf8-cpp; the
  # tarball bundles the same headers as 3rdparty/utf8-cpp.
  mkdir -p "$work/utf8-include"
  ln -sfn "$d/3rdparty/utf8-cpp" "$work/utf8-include/utf8"
  "${nice[@]}" cmake -S "$d" -B "$work/taglib" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" -DBUILD_SHARED_LIBS=ON \
    -DBUILD_TESTS=OFF -DBUILD_EXAMPLES=OFF -DBUILD_BINDINGS=OFF \
    -DCMAKE_CXX_FLAGS="-I$work/utf8-include" >/dev/null
  "${nice[@]}" cmake --build "$work/taglib" -j"$jobs" >/dev/null
  cmake --install "$work/taglib" >/dev/null
  done_stage taglib
fi

if ! stage ffmpeg; then
  d=$(src ffmpeg)
  mkdir -p "$work/ffmpeg"
  (cd "$work/ffmpeg" && "${nice[@]}" "$d/configure" --prefix="$prefix" \
     --target-os=mingw32 --arch=x86_64 --cross-prefix=$host- \
     --enable-shared --disable-static --disable-programs --disable-doc \
     --disable-autodetect --enable-w32threads --disable-everything --disable-network \
     --disable-avdevice --disable-avfilter --disable-swscale --disable-postproc \
     --enable-swresample --enable-demuxer=mp3,ogg,asf,wav \
     --enable-decoder=mp3float,mp3,vorbis,wmav1,wmav2,'pcm_*' \
     --enable-parser=mpegaudio,vorbis --enable-protocol=file >/dev/null &&
   "${nice[@]}" make -s -j"$jobs" && make -s install)
  done_stage ffmpeg
fi

if ! stage ebur128; then
  "${nice[@]}" cmake -S "$(src libebur128)" -B "$work/ebur128" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$prefix" -DBUILD_STATIC_LIBS=OFF >/dev/null
  "${nice[@]}" cmake --build "$work/ebur128" -j"$jobs" >/dev/null
  cmake --install "$work/ebur128" >/dev/null
  done_stage ebur128
fi

if ! stage qtbase; then
  d=$(src qt6-base)
  mkdir -p "$work/qtbase"
  # direct2d off needs directwrite3 off, or qwindows.dll does not link;
  # Debian removed the tablet sources.
  (cd "$work/qtbase" && "${nice[@]}" "$d/configure" -prefix "$prefix" -release -shared \
     -xplatform win32-g++ -qt-host-path /usr -nomake examples -nomake tests \
     -opengl no -no-dbus -no-feature-vulkan -no-feature-direct2d \
     -no-feature-directwrite3 -no-feature-sql -no-feature-network \
     -no-feature-printsupport -no-feature-concurrent -no-feature-xml \
     -no-feature-tabletevent -qt-zlib -qt-pcre -qt-libpng -qt-libjpeg \
     -qt-freetype -qt-harfbuzz -- -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
     -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake >configure.log &&
   "${nice[@]}" cmake --build . --parallel "$jobs" >build.log &&
   cmake --install . >/dev/null) || { tail -40 "$work/qtbase"/*.log; exit 1; }
  done_stage qtbase
fi

if ! stage qtsvg; then
  mkdir -p "$work/qtsvg"
  (cd "$work/qtsvg" && "${nice[@]}" "$prefix/bin/qt-configure-module" "$(src qtsvg)" \
     -- -G Ninja >configure.log &&
   "${nice[@]}" cmake --build . --parallel "$jobs" >build.log &&
   cmake --install . >/dev/null) || { tail -40 "$work/qtsvg"/*.log; exit 1; }
  done_stage qtsvg
fi

if ! stage gtest; then
  # Debian's googletest package ships the sources in /usr/src/googletest.
  "${nice[@]}" cmake -S /usr/src/googletest -B "$work/gtest" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$prefix" -DBUILD_SHARED_LIBS=OFF >/dev/null
  "${nice[@]}" cmake --build "$work/gtest" -j"$jobs" >/dev/null
  cmake --install "$work/gtest" >/dev/null
  done_stage gtest
fi

touch "$prefix/.complete"
rm -rf "$work"
echo "$prefix" >&3
