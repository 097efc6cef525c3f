#!/usr/bin/env bash
# Renders one picture as line bands (+s / +e), run as jobs through GNU parallel, then merges the
# bands' dump files by their line numbers into the final Targa or PNG file.
#
#   tools/render_bands.sh [script options] [--] lumiko options...
#
# Script options:
#   -j N, --jobs N         jobs at a time on each machine (default: one per core)
#   -b N, --bands N        bands to cut the picture into (default: 8)
#   --overlap N            lines each band traces above its first with antialiasing (default: 4)
#   --sshlogin LOGIN       hand a machine to GNU parallel (repeatable; ":" is this machine);
#                          lumiko and the scene must be at the same paths there
#   --keep                 keep the folder of band files and say where it is
# The lumiko options must name the size on the command line (-wN -hN); -i, -o and +ft / +fp are
# read from them as lumiko reads them (Targa when no format is given). +s, +e, +c and the
# display are not for band renders and are overridden. LUMIKO names the binary (default
# build/lumiko beside this script).
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
lumiko=${LUMIKO:-$here/../build/lumiko}
[[ $lumiko == */* ]] && lumiko=$(cd "$(dirname "$lumiko")" && pwd)/$(basename "$lumiko")

jobs=""
bands=8
overlap=4
keep=0
ssh=()
while [[ $# -gt 0 ]]; do
    case "$1" in
        -j|--jobs) jobs=$2; shift 2 ;;
        -b|--bands) bands=$2; shift 2 ;;
        --overlap) overlap=$2; shift 2 ;;
        --sshlogin) ssh+=(--sshlogin "$2"); shift 2 ;;
        --keep) keep=1; shift ;;
        --) shift; break ;;
        *) break ;;
    esac
done
fail() {
    echo "render_bands: $1" >&2
    exit 2
}
[[ $bands =~ ^[1-9][0-9]*$ ]] || fail "bands must be a positive number"
[[ $overlap =~ ^[0-9]+$ ]] || fail "overlap must be 0 or more"
command -v parallel >/dev/null || fail "GNU parallel is not installed (apt-get install parallel)"

# What the merge needs from the options, read as lumiko reads them: the last word wins.
height="" format=t output="" antialias=0
passed=()
for word in "$@"; do
    case "$word" in
        [+-][hH]*) height=${word:2} ;;
        [+-][fF]*) format=${word:2:1}; format=${format:-t} ;;
        [+-][oO]*) output=${word:2}; continue ;;
        [+-][iI]*) scene=${word:2}; [[ $scene == /* ]] || scene=$PWD/$scene
                   passed+=("-i$scene"); continue ;;
        [+-][lL]*) dir=${word:2}; [[ $dir == /* ]] || dir=$PWD/$dir
                   passed+=("-l$dir"); continue ;;
        +[aA]*) antialias=1 ;;
        -[aA]*) antialias=0 ;;
    esac
    passed+=("$word")
done
[[ $height =~ ^[0-9]+$ && $height -gt 0 ]] ||
    fail "give the picture height on the command line (-hN)"
case "$format" in
    t|T) format=t; output=${output:-data.tga} ;;
    p|P) format=p; output=${output:-data.png} ;;
    *) fail "the merged picture is Targa (+ft) or PNG (+fp)" ;;
esac
[[ $output == /* ]] || output=$PWD/$output
[[ $antialias == 1 ]] || overlap=0
(( bands > height )) && bands=$height

work=$(mktemp -d "${TMPDIR:-/tmp}/lumiko-bands.XXXXXX")
cleanup() {
    if [[ $keep == 1 ]]; then echo "band files kept in $work" >&2; else rm -rf "$work"; fi
}
trap cleanup EXIT

# Band k covers lines [k*height/bands, (k+1)*height/bands). With antialiasing it is traced from
# `overlap` lines above, and one line below: a line is final only once the line under it has
# been traced, since supersampling a pixel may supersample the one above it. Those extra lines
# stay out of the merge.
below=0
[[ $antialias == 1 ]] && below=1
spec=$work/bands.txt
: > "$spec"
for ((k = 0; k < bands; k++)); do
    first=$((k * height / bands))
    end=$(((k + 1) * height / bands))
    from=$((first - overlap)); ((from < 0)) && from=0
    to=$((end + below)); ((to > height)) && to=$height
    echo "$k $from $first $end $to" >> "$spec"
done

cd "$work"
parallel_args=(--will-cite --halt now,fail=1 --colsep ' ')
[[ -n $jobs ]] && parallel_args+=(-j "$jobs")
if [[ ${#ssh[@]} -gt 0 ]]; then
    parallel_args+=("${ssh[@]}" --return 'band{1}.dis' --cleanup)
fi
# Each job's own words come last, so they win over the user's; a band file is a scratch file, so
# it is buffered (+b) rather than flushed line by line.
parallel "${parallel_args[@]}" -a "$spec" \
    "$(printf '%q ' "$lumiko" "${passed[@]}")" -x -p -d -c -v +fd +b1024 -oband{1}.dis +s{2} +e{5} \
    '>' band{1}.log '2>&1' || {
    echo "render_bands: a band failed; its log:" >&2
    for log in band*.log; do tail -n 3 "$log" >&2; done
    exit 1
}

python3 "$here/merge_bands.py" "$spec" "$format" "$output"
if [[ $format == p ]]; then
    # lumiko writes the PNG itself: continued from the merged side file, it traces nothing more.
    "$lumiko" "${passed[@]}" -x -p -d -a -v +c +fp "-o$output" > png.log 2>&1 || {
        echo "render_bands: writing the PNG failed:" >&2
        tail -n 3 png.log >&2
        exit 1
    }
fi
