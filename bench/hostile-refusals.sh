#!/usr/bin/env bash
# Times glyphane-batch -j 1 refusing each hostile file of 1 KB or less (written by
# bench/hostile_files), and its peak memory above the same run on a 1×1 image,
# against its targets: at most 1 s and 30 MB each. Exits 1 when a file
# is not refused or misses a target.
#
#   bench/hostile-refusals.sh [BUILD_DIR]     (run from the repository's root)
set -euo pipefail
build=${1:-build-release}
work=build-bench/hostile
rm -rf "$work" && mkdir -p "$work"
"$build/bench/hostile_files" "$work"

# "SECONDS KIB EXIT" of glyphane-batch -j 1 on a list naming one image.
run() {
    printf '%s Légende\n' "$(realpath "$1")" > "$work/one.txt"
    local status=0
    /usr/bin/time -f '%e %M' -o "$work/time.txt" "$build/cli/glyphane-batch" -j 1 "$work/one.txt" \
        > /dev/null 2>&1 || status=$?
    rm -f "${1}_txt.png"
    echo "$(cat "$work/time.txt" | tail -1) $status"
}

read -r _ fixed_kb _ < <(run "$work/dot.png")
echo "peak of glyphane-batch -j 1 on a 1×1 image: $((fixed_kb / 1024)) MB"
echo
echo "| file | bytes | exit | seconds | MB above the 1×1 image's peak | within 1 s and 30 MB |"
echo "|---|---|---|---|---|---|"
missed=0
for file in "$work"/*.*; do
    case $file in *dot.png|*.txt) continue ;; esac
    read -r seconds kb status < <(run "$file")
    above=$(( (kb - fixed_kb) / 1024 ))
    verdict=yes
    if [ "$status" -ne 1 ] || [ "$(echo "$seconds > 1" | bc)" -eq 1 ] || [ "$above" -gt 30 ]; then
        verdict=NO; missed=1
    fi
    printf '| %s | %d | %d | %s | %d | %s |\n' "$(basename "$file")" "$(stat -c %s "$file")" "$status" "$seconds" \
        "$above" "$verdict"
done
exit $missed
