#!/usr/bin/env bash
# Times whole runs of lumiko (parse, trace, Targa output, statistics) on the generated sphere
# benchmarks and a few example scenes, and prints one table: median wall time over several runs,
# the ray count from the statistics report, and rays per second.
#
# Usage: bench/run_scenes.sh
# Environment:
#   LUMIKO_GEN_SCENES  the scene generator (default bench/gen_scenes.py)
#   BENCH_BUILD_DIR    build folder (default build-bench), configured as a Release build
#   BENCH_RUNS         timed runs per scene (default 7), after one untimed check run
#   BENCH_WIDTH, BENCH_HEIGHT   picture size (default 320 x 240)
#   BENCH_NO_HYPERFINE=1  time with a plain shell loop even when hyperfine is installed
# Uses hyperfine when it is installed, a plain timing loop otherwise.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"

gen="${LUMIKO_GEN_SCENES:-$root/bench/gen_scenes.py}"
build="${BENCH_BUILD_DIR:-$root/build-bench}"
runs="${BENCH_RUNS:-7}"
width="${BENCH_WIDTH:-320}"
height="${BENCH_HEIGHT:-240}"

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DLUMIKO_TESTS=OFF >/dev/null
cmake --build "$build" --target lumiko >/dev/null
lumiko="$build/lumiko"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# Each entry: label, scene file, extra options.
labels=()
files=()
extras=()
add_scene() {
    labels+=("$1")
    files+=("$2")
    extras+=("${3:-}")
}

# Only the sphere benchmarks: the mesh needs triangles, and spheres-10000 takes minutes a run.
if [ -f "$gen" ] && command -v python3 >/dev/null; then
    python3 "$gen" --out "$work/scenes" --only spheres-10,spheres-100,spheres-1000 >/dev/null
    for n in 10 100 1000; do
        add_scene "spheres-$n" "$work/scenes/spheres-$n.dat"
    done
else
    echo "note: scene generator $gen (or python3) not found; skipping the sphere benchmarks" >&2
fi
add_scene spheres.dat scenes/spheres.dat
add_scene glass.dat scenes/glass.dat
add_scene "checker.dat +a" scenes/checker.dat +a
add_scene marble.dat scenes/marble.dat
add_scene landscape.dat scenes/landscape.dat +lscenes
for t in 1 3 4; do
    add_scene "patch_type$t.dat" "bench/scenes/patch_type$t.dat"
done

use_hyperfine=0
if [ -z "${BENCH_NO_HYPERFINE:-}" ] && command -v hyperfine >/dev/null; then
    use_hyperfine=1
    timer="hyperfine $(hyperfine --version | cut -d' ' -f2)"
else
    timer="a shell loop"
fi
echo "lumiko whole runs at ${width}x${height}, $runs timed runs each, timed with $timer"
echo "machine: $(nproc) cores, load average $(cut -d' ' -f1-3 /proc/loadavg) at start"
echo "seconds; wall: median and fastest run; cpu: mean user + system time, less disturbed by"
echo "other jobs; rays: the Rays count of the statistics report"
echo
printf '%-16s %-9s %9s %9s %9s %10s %11s %10s\n' scene size wall_med wall_min cpu_mean rays \
    rays/s_wall rays/s_cpu

# One line "median minimum mean" of the numbers on standard input, one a line.
summary() {
    sort -g | awk '{ v[NR] = $1; sum += $1 }
        END { m = (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
              printf "%.4f %.4f %.4f\n", m, v[1], sum / NR }'
}

for i in "${!labels[@]}"; do
    # Unquoted on purpose: the extra options are blank-separated words.
    # shellcheck disable=SC2206
    cmd=("$lumiko" -w"$width" -h"$height" +ft -o"$work/out.tga" -i"${files[$i]}" ${extras[$i]})

    # One untimed run that must succeed and print the statistics: it checks that the parser
    # reads the scene, gives the ray count (the same in every run), and warms the caches.
    if ! "${cmd[@]}" >"$work/stats.txt" 2>"$work/stderr.txt" ||
        ! grep -q '^# Rays:' "$work/stats.txt"; then
        echo "FAILED: ${labels[$i]}" >&2
        cat "$work/stats.txt" "$work/stderr.txt" >&2
        exit 1
    fi
    rays=$(awk '/^# Rays:/ { print $3 }' "$work/stats.txt")

    if [ "$use_hyperfine" = 1 ]; then
        if ! hyperfine --style none --shell=none --runs "$runs" --export-json "$work/t.json" \
            "$(printf '%q ' "${cmd[@]}")" >/dev/null 2>"$work/hyperfine.txt"; then
            cat "$work/hyperfine.txt" >&2
            exit 1
        fi
        tr -d ' \n' <"$work/t.json" >"$work/t.txt"
        field() { sed "s/.*\"$1\":\([^],]*\).*/\1/" "$work/t.txt"; }
        read -r wall_median wall_min _ < <(sed 's/.*"times":\[\([^]]*\)\].*/\1/' "$work/t.txt" |
            tr ',' '\n' | summary)
        cpu_mean=$(awk -v u="$(field user)" -v s="$(field system)" \
            'BEGIN { printf "%.4f", u + s }')
    else
        # One line a run: wall seconds, user seconds, system seconds.
        TIMEFORMAT='%R %U %S'
        samples=$(for _ in $(seq "$runs"); do
            { time "${cmd[@]}" >/dev/null 2>&1; } 2>&1
        done)
        read -r wall_median wall_min _ < <(echo "$samples" | cut -d' ' -f1 | summary)
        read -r _ _ cpu_mean < <(echo "$samples" | awk '{ print $2 + $3 }' | summary)
    fi
    printf '%-16s %-9s %9s %9s %9s %10s %11.0f %10.0f\n' "${labels[$i]}" "${width}x${height}" \
        "$wall_median" "$wall_min" "$cpu_mean" "$rays" \
        "$(awk -v r="$rays" -v t="$wall_median" 'BEGIN { print r / t }')" \
        "$(awk -v r="$rays" -v t="$cpu_mean" 'BEGIN { print r / t }')"
done
