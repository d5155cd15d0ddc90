#!/usr/bin/env bash
# Includes run one way: app and batch -> engine, settings, skin -> components
# -> platform. Prints each include that goes the other way and fails on any.
set -euo pipefail
cd "${1:?usage: include_direction.sh SOURCE_DIR}"
rank() {
  case "$1" in
    platform) echo 0 ;; components) echo 1 ;; engine|settings|skin) echo 2 ;; app|batch) echo 3 ;; *) echo -1 ;;
  esac
}
bad=0
for folder in platform components engine settings skin app batch; do
  own=$(rank "$folder")
  while IFS=: read -r file line target; do
    to=${target%%/*}
    r=$(rank "$to")
    [ "$r" -lt 0 ] && continue
    # The two front ends never include each other.
    if [ "$r" -gt "$own" ] || { [ "$r" -eq 3 ] && [ "$to" != "$folder" ]; }; then
      echo "$file:$line includes $target"
      bad=1
    fi
  done < <(grep -rnoE '#include "[a-z]+/[^"]+"' "$folder" | sed -E 's/#include "([^"]+)"/\1/')
done
exit $bad
