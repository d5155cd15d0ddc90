#!/usr/bin/env bash
# Runs a cross-built test program under Wine (CTest's emulator in the Windows
# build), with the DLLs it loads on Wine's PATH and the build's own prefix.
# Usage: wine-emulator.sh BUILD_DIR DLL_DIRS(colon-separated) PROGRAM [ARGS...]
set -euo pipefail
build=$1 dirs=$2
shift 2
winepath=
IFS=: read -ra list <<<"$dirs"
for d in "${list[@]}"; do winepath+="Z:${d//\//\\};"; done
export WINEPATH=$winepath WINEPREFIX=${WINEPREFIX:-$build/wine} WINEDEBUG=${WINEDEBUG:--all}
export LANG=C.UTF-8 WINEDLLOVERRIDES="mscoree=;mshtml="
exec /usr/lib/wine/wine64 "$@"
