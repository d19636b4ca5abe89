#!/usr/bin/env bash
# Eight tiny files that each declare 245 megapixels, captioned together with
# `-j 8 --max-memory 1500M`: each is charged what its decode and its PNG will hold
# (about 1 GB), so they run one at a time, and the run's peak stays near one of them.
# Prints the peak resident memory and how many were captioned.
#
#   bench/tiny-huge-budget.sh [BUILD_DIR]     (run from the repository's root)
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

# 16000 × 15312: 245 megapixels, within the 250-megapixel ceiling.
write_fax_page 16000 15312 "$work/page.tif"
for i in 1 2 3 4 5 6 7 8; do
    cp "$work/page.tif" "$work/page-$i.tif"
    echo "$work/page-$i.tif Légende $i"
done >"$work/liste.txt"
/usr/bin/time -f '%M %e' -o "$work/time" "$batch" -j 8 --max-memory 1500M "$work/liste.txt" >/dev/null 2>"$work/err" || true
read -r peak seconds <"$work/time"
captioned=$(find "$work" -name 'page-*.tif_txt.png' | wc -l)
printf 'eight 245-megapixel G4 pages, -j 8 --max-memory 1500M: %s of 8 captioned in %s s, peak %.2f GB\n' \
    "$captioned" "$seconds" "$(echo "$peak" | awk '{ print $1 * 1024 / 1e9 }')"
