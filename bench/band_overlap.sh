#!/usr/bin/env bash
# Measures how many pixels of an antialiased band render (tools/render_bands.sh) differ from a
# single render, for each example scene and a few overlaps.
#   bench/band_overlap.sh [width height bands overlaps...]   (default: 320 240 8 0 1 2 4 8)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
width=${1:-320} height=${2:-240} bands=${3:-8}
shift 3 2>/dev/null || shift $#
overlaps=("$@")
[[ ${#overlaps[@]} -gt 0 ]] || overlaps=(0 1 2 4 8)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
printf '%-14s' scene; printf ' %8s' "${overlaps[@]/#/overlap }"; echo
for scene in "$root"/scenes/*.dat; do
    name=$(basename "$scene" .dat)
    "$root/build/lumiko" "-w$width" "-h$height" +a "-i$scene" +ft -osingle.tga >/dev/null 2>&1
    printf '%-14s' "$name"
    for o in "${overlaps[@]}"; do
        "$root/tools/render_bands.sh" -b "$bands" --overlap "$o" -- "-w$width" "-h$height" +a \
            "-i$scene" +ft -obands.tga
        python3 - single.tga bands.tga <<'PY'
import sys
a, b = (open(n, "rb").read()[18:] for n in sys.argv[1:3])
print(" %8d" % sum(a[i:i + 3] != b[i:i + 3] for i in range(0, len(a), 3)), end="")
PY
    done
    echo
done
