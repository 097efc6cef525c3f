#!/usr/bin/env bash
# Builds the fuzz targets with clang and runs each from its checked-in seeds: the scene reader
# (corpus/) and the three picture readers (corpus_gif/, corpus_iff/, corpus_dump/).
# Usage: fuzz/run.sh [seconds] [target ...]
#   seconds: time per target (default 10, enough for CI; use 600 or more to hunt)
#   targets: any of scene gif iff dump (default all four, one after the other)
# The generated corpora go to build-fuzz/corpus* and are not checked in.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-10}"
shift || true
targets=("$@")
[ ${#targets[@]} -eq 0 ] && targets=(scene gif iff dump)
CXX=clang++-14 cmake -S . -B build-fuzz -G Ninja -DLUMIKO_FUZZ=ON -DLUMIKO_TESTS=OFF \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build-fuzz --target "${targets[@]/%/_fuzzer}"
# Standard output and error are closed: every rejected input prints its error report.
for target in "${targets[@]}"; do
    if [ "$target" = scene ]; then
        mkdir -p build-fuzz/corpus
        build-fuzz/fuzz/scene_fuzzer build-fuzz/corpus fuzz/corpus -dict=fuzz/scene.dict \
            -max_total_time="$seconds" -max_len=4096 -timeout=10 -close_fd_mask=3
    else
        # The malloc limit is the targets' scene memory budget (fuzz/picture_fuzz.h): a picture
        # header that asks for more must be refused before anything is allocated.
        mkdir -p "build-fuzz/corpus_$target"
        "build-fuzz/fuzz/${target}_fuzzer" "build-fuzz/corpus_$target" "fuzz/corpus_$target" \
            -max_total_time="$seconds" -max_len=8192 -timeout=10 -malloc_limit_mb=64 \
            -close_fd_mask=3
    fi
done
