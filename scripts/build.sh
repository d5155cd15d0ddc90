#!/usr/bin/env bash
# Configures (once) and builds Sonvera into build/.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${SONVERA_BUILD_DIR:-build}
launcher=()
if command -v ccache >/dev/null 2>&1; then
  # Paths relative to the checkout, so several checkouts share one cache.
  export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi
if [ ! -f "$build/build.ninja" ]; then
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSONVERA_WERROR=ON "${launcher[@]}" "$@"
fi
cmake --build "$build" --parallel "$(nproc)"
