#!/usr/bin/env bash
# Installs what the build needs on a fresh Debian machine (skipped when already present).
set -euo pipefail
need=()
for pkg in cmake ninja-build g++ libpng-dev libgtest-dev libgmock-dev libbenchmark-dev python3 python3-pil netpbm clang-14 libclang-rt-14-dev; do
    dpkg -s "$pkg" >/dev/null 2>&1 || need+=("$pkg")
done
if [ ${#need[@]} -gt 0 ]; then
    sudo_cmd=""
    [ "$(id -u)" -ne 0 ] && sudo_cmd="sudo"
    export DEBIAN_FRONTEND=noninteractive
    $sudo_cmd apt-get update -qq
    $sudo_cmd apt-get install -y -qq "${need[@]}"
fi
