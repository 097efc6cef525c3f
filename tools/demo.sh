#!/usr/bin/env bash
# Installs what building and rendering need, builds lumiko (if needed) and renders the demo
# scene, scenes/spheres.dat, to spheres.tga in the current folder. Arguments given here are added
# after the demo's own options, so they win.
set -euo pipefail
here=$(pwd)
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
tools/setup.sh
# The demo builds lumiko alone, so the test libraries need not be there.
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DLUMIKO_TESTS=OFF >/dev/null
cmake --build build --target lumiko
cd "$here"
exec "$root/build/lumiko" +ft +v -w320 -h240 -i"$root/scenes/spheres.dat" -ospheres.tga "$@"
