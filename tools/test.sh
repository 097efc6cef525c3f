#!/usr/bin/env bash
# Installs the test tools, builds everything and runs every test. With --sanitize, in a separate build with the address
# and undefined-behaviour sanitizers. With --thread, in a build with the thread sanitizer, the
# tests of the render workers and the render loop only.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/setup.sh --test
dir=build
flags=(-DCMAKE_BUILD_TYPE=Release)
select=()
case "${1:-}" in
    --sanitize)
        dir=build-sanitize
        flags=(-DCMAKE_BUILD_TYPE=Debug -DLUMIKO_SANITIZE=ON)
        ;;
    --thread)
        dir=build-thread
        flags=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DLUMIKO_SANITIZE_THREAD=ON)
        select=(-R 'Render_Worker|Render_Loop|Lighting|Refraction|Antialias')
        ;;
esac
cmake -S . -B "$dir" -G Ninja "${flags[@]}" -DLUMIKO_TESTS=ON >/dev/null
cmake --build "$dir"
ctest --test-dir "$dir" --output-on-failure -j2 "${select[@]}"
