#!/usr/bin/env bash
# Installs on a Debian machine what building and rendering need; with --test, the test tools as
# well. Packages already present are skipped. One package a line.
set -euo pipefail

# The compiler, the build tools and the libraries lumiko builds with (SDL2: the live display
# window, which loads the library only when it opens).
build_packages=(
    cmake
    ninja-build
    g++
    libpng-dev
    libsdl2-dev
)

# What the tests, benchmarks and fuzzing use, and the decoders and tools they check pictures
# and scripts with (Xvfb and xwd: the test that captures the live display window).
test_packages=(
    libgtest-dev
    libgmock-dev
    libbenchmark-dev
    clang-14
    libclang-rt-14-dev
    python3
    python3-pil
    netpbm
    imagemagick
    parallel
    xvfb
    x11-apps
)

wanted=("${build_packages[@]}")
[[ ${1:-} == --test ]] && wanted+=("${test_packages[@]}")
need=()
for pkg in "${wanted[@]}"; do
    dpkg -s "$pkg" >/dev/null 2>&1 || need+=("$pkg")
done
if [ ${#need[@]} -gt 0 ]; then
    sudo_cmd=""
    [ "$(id -u)" -ne 0 ] && sudo_cmd="sudo"
    export DEBIAN_FRONTEND=noninteractive
    $sudo_cmd apt-get update -qq
    # Recommended packages (ghostscript and fonts for ImageMagick, among others) are not needed.
    $sudo_cmd apt-get install -y -qq --no-install-recommends "${need[@]}"
fi
