#!/usr/bin/env bash
# Renders every picture of the manual and the gallery with the built lumiko, as PNG:
# docs/examples/NAME.dat to docs/pictures/NAME.png (160 x 120) and scenes/NAME.dat to
# docs/gallery/NAME.png (320 x 240), antialiased. With names, only those examples or scenes.
# Scenes that do not render are listed at the end, and the status is then 1.
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
lumiko=${LUMIKO:-$root/build/lumiko}
if [[ ! -x $lumiko ]]; then
    echo "make_pictures: build lumiko first (tools/demo.sh or ninja -C build lumiko)" >&2
    exit 2
fi
failed=()
render() {  # scene, picture, width, height
    if ! "$lumiko" -x -p -d -v +a0.2 "-w$3" "-h$4" "-i$1" "-l$root/docs/examples" "-l$root/scenes" +fp "-o$2" \
        > /dev/null 2> "$2.log"; then
        failed+=("$1: $(tail -n 2 "$2.log" | tr '\n' ' ')")
    fi
    rm -f "$2.log"
}
wanted() {  # name, then the names asked for (none: every one)
    [[ $# -eq 1 ]] && return 0
    local n=$1 w
    shift
    for w in "$@"; do [[ $w == "$n" ]] && return 0; done
    return 1
}
for scene in "$root"/docs/examples/*.dat; do
    name=$(basename "$scene" .dat)
    wanted "$name" "$@" && render "$scene" "$root/docs/pictures/$name.png" 160 120
done
for scene in "$root"/scenes/*.dat; do
    name=$(basename "$scene" .dat)
    wanted "$name" "$@" && render "$scene" "$root/docs/gallery/$name.png" 320 240
done
if [[ ${#failed[@]} -gt 0 ]]; then
    printf 'not rendered: %s\n' "${failed[@]}" >&2
    exit 1
fi
