#!/usr/bin/env bash
# Builds lumiko (if needed) and runs it on the demo scene.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/setup.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build --target lumiko
exec build/lumiko "$@"
