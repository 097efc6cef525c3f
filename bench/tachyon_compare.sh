#!/usr/bin/env bash
# Renders each benchmark scene with lumiko and with Tachyon (Debian package tachyon-bin-nox, a
# standalone ray tracer with its own acceleration grid) in one run and prints the ratio per
# scene: on one thread of CPU time (user + system), on two threads of wall time, each the median
# of several whole-process runs (parsing and writing the picture included).
#
# Usage: bench/tachyon_compare.sh [BEFORE_LUMIKO]
#   BEFORE_LUMIKO  an older lumiko binary, timed in the same run for a before/after table
# Environment:
#   BENCH_RUNS     timed runs of each command (default 5), after one untimed run
#   BENCH_SCENES   comma-separated scenes (default spheres-10,spheres-100,spheres-1000,
#                  spheres-10000,mesh)
#   BENCH_THREADS  comma-separated thread counts (default 1,2)
#   BENCH_BUILD_DIR  where lumiko is built (default build-bench, Release, tests off)
# The scenes are written by bench/gen_scenes.py at 640 x 480, without antialiasing. A run that
# fails (a scene lumiko cannot read yet) shows as "-".
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"

runs="${BENCH_RUNS:-5}"
scenes="${BENCH_SCENES:-spheres-10,spheres-100,spheres-1000,spheres-10000,mesh}"
thread_counts="${BENCH_THREADS:-1,2}"
build="${BENCH_BUILD_DIR:-$root/build-bench}"
before="${1:-}"
[ -n "$before" ] && before="$(realpath "$before")"

command -v tachyon >/dev/null || { echo "tachyon not found: apt-get install -y tachyon-bin-nox" >&2; exit 1; }
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DLUMIKO_TESTS=OFF >/dev/null
cmake --build "$build" --target lumiko >/dev/null
lumiko="$build/lumiko"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
python3 bench/gen_scenes.py --out "$work/scenes" --only "$scenes" >/dev/null

# Runs a command once; prints "wall cpu" in seconds to the microsecond (the process's own
# accounting of user and system time, read when it is reaped), or "-" when it failed.
time_once() {
    python3 - "$@" <<'PY'
import os, subprocess, sys, time
start = time.monotonic()
with open(os.devnull, "wb") as quiet:
    child = subprocess.Popen(sys.argv[1:], stdout=quiet, stderr=quiet)
    _, status, usage = os.wait4(child.pid, 0)
wall = time.monotonic() - start
if status != 0:
    print("-")
else:
    print("%.4f %.4f" % (wall, usage.ru_utime + usage.ru_stime))
PY
}

median() {
    sort -g | awk '{ v[NR] = $1 } END { if (NR == 0) print "-"; else if (NR % 2) print v[(NR + 1) / 2]; else printf "%.4f\n", (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

ratio() {
    if [ "$1" = "-" ] || [ "$2" = "-" ]; then echo "-"; else awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f\n", a / b }'; fi
}

lumiko_command() {  # binary scene threads
    echo "$1 --threads=$3 +w640 +h480 +ft -o$work/lumiko.tga -i$work/scenes/$2.dat"
}
tachyon_command() {  # scene threads
    echo "tachyon $work/scenes/$1.tachyon.dat -numthreads $2 -res 640 480 -o $work/tachyon.tga -format TARGA"
}

# Times the commands in turn, run after run, so that a drift in the machine's speed touches
# each alike; prints one median per command (column 1: wall, 2: CPU).
time_in_turn() {
    local column="$1"
    shift
    local count=$#
    local i
    for ((i = 0; i < count; ++i)); do : >"$work/samples$i"; done
    for ((r = 0; r <= runs; ++r)); do
        i=0
        for command in "$@"; do
            # shellcheck disable=SC2086
            result="$(time_once $command)"
            if [ "$r" -gt 0 ] && [ "$result" != "-" ]; then
                echo "$result" | awk -v c="$column" '{ print $c }' >>"$work/samples$i"
            fi
            if [ "$result" = "-" ]; then : >"$work/failed$i"; fi
            i=$((i + 1))
        done
    done
    for ((i = 0; i < count; ++i)); do
        if [ -e "$work/failed$i" ]; then echo "-"; rm -f "$work/failed$i"; else median <"$work/samples$i"; fi
    done
}

if [ -n "$before" ]; then
    printf '%-14s %7s %8s %10s %10s %7s %10s %7s\n' scene threads measure tachyon lumiko ratio before ratio
else
    printf '%-14s %7s %8s %10s %10s %7s\n' scene threads measure tachyon lumiko ratio
fi
IFS=',' read -ra scene_list <<<"$scenes"
IFS=',' read -ra thread_list <<<"$thread_counts"
for scene in "${scene_list[@]}"; do
    for threads in "${thread_list[@]}"; do
        # One thread: CPU seconds; more: wall seconds.
        if [ "$threads" = 1 ]; then column=2; measure=cpu; else column=1; measure=wall; fi
        commands=("$(tachyon_command "$scene" "$threads")" "$(lumiko_command "$lumiko" "$scene" "$threads")")
        [ -n "$before" ] && commands+=("$(lumiko_command "$before" "$scene" "$threads")")
        mapfile -t medians < <(time_in_turn "$column" "${commands[@]}")
        line="$(printf '%-14s %7s %8s %10s %10s %7s' "$scene" "$threads" "$measure" "${medians[0]}" \
            "${medians[1]}" "$(ratio "${medians[1]}" "${medians[0]}")")"
        if [ -n "$before" ]; then
            line+="$(printf ' %10s %7s' "${medians[2]}" "$(ratio "${medians[2]}" "${medians[0]}")")"
        fi
        echo "$line"
    done
done
