#!/usr/bin/env bash
# Builds the scene-reader fuzz target with clang and runs it from the checked-in seeds.
# Usage: fuzz/run.sh [seconds]   (default 10, enough for CI; use 600 or more to hunt)
# The generated corpus goes to build-fuzz/corpus and is not checked in.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-10}"
CXX=clang++-14 cmake -S . -B build-fuzz -G Ninja -DLUMIKO_FUZZ=ON -DLUMIKO_TESTS=OFF \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build-fuzz --target scene_fuzzer
mkdir -p build-fuzz/corpus
# Standard output and error are closed: every rejected input prints its error report.
build-fuzz/fuzz/scene_fuzzer build-fuzz/corpus fuzz/corpus -dict=fuzz/scene.dict \
    -max_total_time="$seconds" \
    -max_len=4096 -timeout=10 -close_fd_mask=3
