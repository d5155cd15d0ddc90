#!/usr/bin/env bash
# The Windows program, cross-built with MinGW-w64: the dependencies once into a
# cache (scripts/windows/deps.sh), then Sonvera into build-windows/, packed as
# build-windows/Sonvera-<version>-win64.zip and ...-win64-setup.exe (NSIS).
# Usage: scripts/windows/build.sh [--tests]   (--tests also builds the test programs)
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${SONVERA_WINDOWS_BUILD_DIR:-build-windows}
host=x86_64-w64-mingw32
scripts/deps.sh windows
prefix=$(scripts/windows/deps.sh)
echo "Dependencies: $prefix"

# Windows' program icon, drawn from the SVG by a small host tool.
icon=$PWD/$build/sonvera.ico
if [ ! -f "$icon" ] || [ app/resources/sonvera.svg -nt "$icon" ]; then
  cmake -S scripts/windows/icon -B "$build/icon-tool" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
  cmake --build "$build/icon-tool" >/dev/null
  QT_QPA_PLATFORM=offscreen "$build/icon-tool/svg2ico" app/resources/sonvera.svg "$icon"
fi

dll_dirs="$prefix/bin;$(dirname "$($host-g++-posix -print-file-name=libstdc++-6.dll)")"
dll_dirs+=";$(dirname "$($host-g++-posix -print-file-name=libwinpthread-1.dll)");/usr/$host/lib"
launcher=()
if command -v ccache >/dev/null 2>&1; then
  export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi
export PKG_CONFIG_LIBDIR=$prefix/lib/pkgconfig
if [ ! -f "$build/build.ninja" ]; then
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DSONVERA_WERROR=ON \
    -DCMAKE_TOOLCHAIN_FILE="$prefix/lib/cmake/Qt6/qt.toolchain.cmake" \
    -DSONVERA_DLL_DIRS="$dll_dirs" -DSONVERA_WINDOWS_ICON="$icon" \
    -DCMAKE_SKIP_INSTALL_ALL_DEPENDENCY=ON "${launcher[@]}"
fi
targets=(sonvera sonvera-batch skins)
[ "${1:-}" = --tests ] && targets=(all)
cmake --build "$build" --parallel "$(nproc)" --target "${targets[@]}"

rm -f "$build"/Sonvera-*-win64*
(cd "$build" && cpack -C Release >cpack.log) || { cat "$build/cpack.log"; exit 1; }
ls -l "$build"/Sonvera-*-win64.zip "$build"/Sonvera-*-win64-setup.exe
