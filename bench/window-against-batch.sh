#!/usr/bin/env bash
# The window's run against glyphane-batch's, at the same number of jobs (the
# cores), on one display: the real window under Xvfb and openbox, « Incruster ! »
# pressed in a window just opened (bench/window_press), and glyphane-batch over the
# same list, alternated, five rounds each. Prints each one's median wall and
# processor seconds and how much longer the window takes.
#
#   bench/window-against-batch.sh [BUILD_DIR] [CORPUS]     (run from the repository's root)
set -euo pipefail
build=${1:-build-release}
corpus=${2:-build-bench/corpus}
rounds=${ROUNDS:-5}

if [ -z "${GLYPHANE_BENCH_DISPLAY:-}" ]; then
    # Once, for every round: the display and the window manager are up before the first.
    exec env GLYPHANE_BENCH_DISPLAY=1 tests/app/with_window_manager.sh 1600x1000 1 "$0" "$build" "$corpus"
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for image in "$corpus"/*.jpg; do cp "$image" "$work/"; done
for image in "$work"/*.jpg; do printf '%s Glyphane — légende de test\n' "$image"; done > "$work/list.txt"

for _ in $(seq "$rounds"); do
    /usr/bin/time -f '%e %U %S' -o "$work/time.txt" "$build/cli/glyphane-batch" "$work/list.txt" > /dev/null
    read -r wall user system < "$work/time.txt"
    echo "$wall $(echo "$user + $system" | bc)" >> "$work/batch.txt"
    "$build/bench/window_press" "$work/list.txt" 1 >> "$work/window.txt"
done

median() { sort -n | awk '{v[NR] = $1} END {print v[int((NR + 1) / 2)]}'; }
batch_wall=$(cut -d' ' -f1 "$work/batch.txt" | median)
window_wall=$(cut -d' ' -f1 "$work/window.txt" | median)
printf '%d photographs, %d jobs, median of %d rounds:\n' "$(wc -l < "$work/list.txt")" "$(nproc)" "$rounds"
printf '  glyphane-batch: %.2f s wall, %.2f s processor\n' "$batch_wall" "$(cut -d' ' -f2 "$work/batch.txt" | median)"
printf '  the window:     %.2f s wall, %.2f s processor (%+.1f %% wall)\n' "$window_wall" \
    "$(cut -d' ' -f2 "$work/window.txt" | median)" "$(echo "($window_wall / $batch_wall - 1) * 100" | bc -l)"
