#!/usr/bin/env bash
# Reads a 100 MB list of a million pairs that name missing images, with
# glyphane-batch -j 1, and prints the time and peak memory it took: the list is
# read whole before the first image, so its pairs are what the memory holds.
#
#   bench/list-memory.sh [BUILD_DIR]     (run from the repository's root)
set -euo pipefail
build=${1:-build-release}
work=build-bench
mkdir -p "$work"
list=$work/million.txt
if [ ! -f "$list" ]; then
    awk 'BEGIN { for (i = 0; i < 1000000; i++)
        printf "/nulle/part/photos/2026/vacances/image_%07d.jpg Légende numéro %07d, un peu plus longue\n", i, i }' > "$list"
fi
/usr/bin/time -f '%e %M' -o "$work/list-time.txt" "$build/cli/glyphane-batch" -j 1 "$list" > /dev/null 2>&1 || true
read -r wall peak_kb < <(tail -1 "$work/list-time.txt")
bytes=$(stat -c %s "$list")
echo "list: $((bytes / 1000000)) MB, $(wc -l < "$list") pairs naming missing images"
echo "glyphane-batch -j 1: ${wall} s, peak memory $((peak_kb / 1024)) MB ($(( peak_kb * 1024 / $(wc -l < "$list") )) bytes a pair)"
