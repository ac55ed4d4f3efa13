#!/usr/bin/env bash
# Fails when a layer's library uses a symbol that only a higher layer's
# library defines: a call up the layers that the include check cannot see
# (a declaration in a lower header, the definition above).
# Usage: check_layer_links.sh BUILD_DIR LAYER...   (layers bottom to top)
set -euo pipefail
build=$1
shift
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
layers=()
for layer in "$@"; do
  lib="$build/libruvex_$layer.a"
  [ -f "$lib" ] || continue
  layers+=("$layer")
  nm -C --defined-only "$lib" 2>/dev/null | awk 'NF >= 3 && $2 ~ /^[TWBDRV]$/ { $1 = ""; $2 = ""; print substr($0, 3) }' |
    sort -u >"$work/defined.$layer"
  nm -C -u "$lib" 2>/dev/null | awk '{ $1 = ""; print substr($0, 2) }' | sort -u >"$work/used.$layer"
done
status=0
for ((i = 0; i < ${#layers[@]}; i++)); do
  for ((j = i + 1; j < ${#layers[@]}; j++)); do
    upward=$(comm -12 "$work/used.${layers[i]}" "$work/defined.${layers[j]}" | grep -v -E '^(typeinfo|vtable|guard variable)' || true)
    if [ -n "$upward" ]; then
      echo "src/${layers[i]} uses what src/${layers[j]} defines:"
      echo "$upward" | sed 's/^/  /'
      status=1
    fi
  done
done
[ ${#layers[@]} -gt 0 ] || { echo "no layer libraries in $build"; exit 1; }
exit $status
