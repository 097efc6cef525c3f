#!/usr/bin/env bash
# Renders the same scenes with two lumiko binaries and compares the pictures and the console
# output byte for byte, so that a speed change can show it changed no result. Only the
# "Time For Trace" line of the statistics differs from run to run; it is left out of the
# comparison.
#
# Usage: bench/compare_outputs.sh OLD_LUMIKO NEW_LUMIKO [EXTRA_SCENE ...]
# Environment:
#   LUMIKO_GEN_SCENES  the scene generator (default bench/gen_scenes.py)
#   COMPARE_WIDTH, COMPARE_HEIGHT   picture size of the full runs (default 320 x 240)
# Each scene runs at that size, and once more at 64 x 48 with +z (the debug trace lines).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
old="$(realpath "$1")"
new="$(realpath "$2")"
shift 2
gen="${LUMIKO_GEN_SCENES:-$root/bench/gen_scenes.py}"
width="${COMPARE_WIDTH:-320}"
height="${COMPARE_HEIGHT:-240}"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# Each entry: scene file, extra options.
files=()
extras=()
add_scene() {
    files+=("$1")
    extras+=("${2:-}")
}
if [ -f "$gen" ] && command -v python3 >/dev/null; then
    python3 "$gen" --out "$work/scenes" --only spheres-10,spheres-100 >/dev/null
    add_scene "$work/scenes/spheres-100.dat"
    add_scene "$work/scenes/spheres-10.dat" +q4
else
    echo "note: scene generator $gen (or python3) not found; skipping the sphere scenes" >&2
fi
for scene in glass csg composite spheres marble; do
    add_scene "$root/scenes/$scene.dat"
done
add_scene "$root/scenes/checker.dat" +a
add_scene "$root/scenes/composite.dat" +q5
add_scene "$root/bench/scenes/coincident.dat"
add_scene "$root/bench/scenes/shared_textures.dat"
for scene in "$@"; do
    add_scene "$(realpath "$scene")"
done

# Runs one binary in its own folder under the same output name, since the options echo shows
# the name; leaves the picture in $work/$2/out.tga and the console output in $work/$2.out.
run() {
    local binary="$1" tag="$2" file="$3" w="$4" h="$5"
    shift 5
    local status=0
    mkdir -p "$work/$tag"
    # Unquoted on purpose: the extra options are blank-separated words.
    # shellcheck disable=SC2068
    (cd "$work/$tag" && "$binary" -w"$w" -h"$h" +ft -oout.tga -i"$file" $@) \
        >"$work/$tag.stdout" 2>"$work/$tag.stderr" || status=$?
    {
        grep -v '^  Time For Trace:' "$work/$tag.stdout"
        echo "--- standard error"
        cat "$work/$tag.stderr"
        echo "--- status $status"
    } >"$work/$tag.out"
}

failures=0
compare() {
    local label="$1"
    shift
    run "$old" old "$@"
    run "$new" new "$@"
    if cmp -s "$work/old/out.tga" "$work/new/out.tga" && cmp -s "$work/old.out" "$work/new.out"; then
        printf 'same       %s (%s bytes of output, %s of picture)\n' "$label" \
            "$(wc -c <"$work/old.out")" "$(wc -c <"$work/old/out.tga")"
    else
        printf 'DIFFERENT  %s\n' "$label"
        diff "$work/old.out" "$work/new.out" | head -20 || true
        cmp "$work/old/out.tga" "$work/new/out.tga" || true
        failures=$((failures + 1))
    fi
}

for i in "${!files[@]}"; do
    name="$(basename "${files[$i]}") ${extras[$i]}"
    compare "$name at ${width}x${height}" "${files[$i]}" "$width" "$height" "${extras[$i]}"
    compare "$name at 64x48 +z" "${files[$i]}" 64 48 "${extras[$i]} +z"
done
if [ "$failures" -ne 0 ]; then
    echo "$failures comparisons differ"
    exit 1
fi
echo "all ${#files[@]} scenes the same, with and without +z"
