#!/usr/bin/env bash
# How soon a stop ends glyphane-batch while it decodes a tiny file that declares 240
# megapixels: for each signal (SIGINT, SIGTERM), the seconds from the signal to the
# program's end, the signal sent once the decode is well under way (the program
# holds 200 MB more than at its start: the decoded image's pages are taken as its
# rows are written). Beside it, the seconds a run of the file takes without a stop.
# The files, written here by hand in a few kilobytes:
#   - a blank CCITT G4 page of 16000 × 15000 pixels (libtiff, which looks at the
#     stop between rows);
#   - a run-length BMP of 16000 × 15000 pixels that ends at once (Qt's plugin,
#     which has read the whole file before it decodes: the stop waits for it).
#
#   bench/stop-during-decode.sh [BUILD_DIR]     (run from the repository's root)
set -euo pipefail
build=${1:-build-release}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

if [ "$build" = build-release ]; then
    cmake --preset release >/dev/null
    cmake --build --preset release -j "$(nproc)" --target glyphane-batch >/dev/null
fi
batch="$build/cli/glyphane-batch"

# shellcheck source=bench/tiny-huge-files.sh
. "$(dirname "$0")/tiny-huge-files.sh"

seconds_since() { echo $(($(date +%s%N) - $1)) | awk '{ print $1 / 1e9 }'; }

resident_bytes() { awk -v page="$(getconf PAGESIZE)" '{ print $2 * page }' "/proc/$1/statm" 2>/dev/null || echo 0; }

# Seconds from the signal to the end, the signal sent once the decode holds 200 MB.
stop_seconds() {
    local list=$1 signal=$2
    "$batch" "$list" >/dev/null 2>&1 &
    local pid=$!
    local start
    start=$(resident_bytes $pid)
    while [ "$(resident_bytes $pid)" -lt $((start + 200 * 1024 * 1024)) ] && kill -0 $pid 2>/dev/null; do
        sleep 0.005
    done
    local sent
    sent=$(date +%s%N)
    kill "-$signal" $pid 2>/dev/null || true
    wait $pid || true
    seconds_since "$sent"
}

run_seconds() {
    local list=$1
    local begun
    begun=$(date +%s%N)
    "$batch" "$list" >/dev/null 2>&1 || true
    seconds_since "$begun"
}

write_fax_page 16000 15000 "$work/page.tif"
write_rle_bmp 16000 15000 "$work/vide.bmp"
echo "| file | bytes | a run without a stop, s | SIGINT: s to the end | SIGTERM: s to the end |"
echo "|---|---|---|---|---|"
for file in page.tif vide.bmp; do
    echo "$work/$file Légende" >"$work/$file.txt"
    whole=$(run_seconds "$work/$file.txt")
    rm -f "$work/${file}_txt.png"
    interrupted=$(stop_seconds "$work/$file.txt" INT)
    terminated=$(stop_seconds "$work/$file.txt" TERM)
    printf '| %s | %s | %.2f | %.3f | %.3f |\n' "$file" "$(stat -c %s "$work/$file")" "$whole" "$interrupted" "$terminated"
done
