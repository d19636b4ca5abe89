#!/usr/bin/env bash
# A list of a million pairs split in 64 shares: what each share's run costs before
# its first image, reading the list and choosing its pairs. For shares 1, 32 and
# 64: bench/shard_choice's two steps timed inside the process, and glyphane-batch
# --dry-run --shard K/64 as a task would start it (wall and processor seconds,
# peak memory), which prints the share's 15,625 pairs as well. The images are
# never read: their thousand folders exist, their files need not.
#
#   bench/shard-choice.sh [BUILD_DIR] [PAIRS] [SHARES]     (run from the repository's root)
set -euo pipefail
build=${1:-build-release}
pairs=${2:-1000000}
shares=${3:-64}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

if [ "$build" = build-release ]; then
    cmake --preset release >/dev/null
    cmake --build --preset release -j "$(nproc)" --target shard_choice glyphane-batch >/dev/null
fi

mkdir "$work/photos"
(cd "$work/photos" && seq -f 'd%04g' 0 999 | xargs mkdir)
awk -v root="$work/photos" -v pairs="$pairs" 'BEGIN {
    for (i = 0; i < pairs; i++)
        printf "%s/d%04d/IMG_%07d.jpg Vacances d'\''été 2026, photo %d\n", root, i % 1000, i, i
}' >"$work/list.txt"
echo "$pairs pairs, $(($(stat -c %s "$work/list.txt") / 1000000)) MB of list, $shares shares"
echo
echo "| share | its pairs | list read: wall s (CPU s) | share chosen | both | peak MB |"
echo "|---|---|---|---|---|---|"
for share in 1 $((shares / 2)) "$shares"; do
    "$build/bench/shard_choice" "$work/list.txt" "$share/$shares" 2>/dev/null
done
echo
echo "| glyphane-batch --dry-run --shard | wall s | CPU s | peak MB |"
echo "|---|---|---|---|"
for share in 1 $((shares / 2)) "$shares"; do
    /usr/bin/time -f '%e %U %S %M' -o "$work/time.txt" \
        "$build/cli/glyphane-batch" --dry-run --shard "$share/$shares" "$work/list.txt" >/dev/null 2>&1
    read -r wall user system peak <"$work/time.txt"
    printf '| %s/%s | %.2f | %.2f | %d |\n' "$share" "$shares" "$wall" "$(echo "$user + $system" | bc)" $((peak / 1024))
done
