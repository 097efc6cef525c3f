#!/usr/bin/env bash
# Builds lumiko (if needed) and runs it. Until the scene reader exists it runs with no arguments
# (banner and usage text, status 1); arguments given here are passed on.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/setup.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build --target lumiko
exec build/lumiko "$@"
