#!/usr/bin/env bash
# The window's run on the photographs of the corpus against one pair at a time
# (bench/window_run), then glyphane-batch -j 16 under a memory budget: its peak
# resident memory beside -j 1's, and whether it wrote the same files.
# Run bench/compare-peers.sh first: it prepares the corpus.
#
#   bench/window-and-budget.sh [BUILD_DIR] [BUDGET] [CORPUS]     (run from the repository's root)
set -euo pipefail
build=${1:-build-release}
budget=${2:-700M}
corpus=${3:-build-bench/corpus}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/one" "$work/sixteen"
for image in "$corpus"/*.jpg; do
    cp "$image" "$work/one/" && cp "$image" "$work/sixteen/"
done
list_of() { for image in "$1"/*.jpg; do printf '%s Glyphane — légende de test\n' "$(realpath "$image")"; done; }
list_of "$work/one" > "$work/one.txt"
list_of "$work/sixteen" > "$work/sixteen.txt"

"$build/bench/window_run" "$work/one.txt" 3

# Peak resident memory (MB) and wall seconds of glyphane-batch over a list.
measure() {
    local list=$1; shift
    /usr/bin/time -f '%M %e' -o "$work/time.txt" "$build/cli/glyphane-batch" "$@" "$list" > /dev/null
    read -r peak_kb wall < "$work/time.txt"
    printf '%s: peak %d MB, %.2f s wall\n' "glyphane-batch $*" $((peak_kb / 1024)) "$wall"
}
measure "$work/one.txt" -j 1
measure "$work/sixteen.txt" -j 16 --max-memory "$budget"
for output in "$work"/one/*_txt.png; do
    cmp -s "$output" "$work/sixteen/$(basename "$output")" || { echo "differs: $(basename "$output")"; exit 1; }
done
echo "the same $(ls "$work"/one/*_txt.png | wc -l) files as -j 1"
