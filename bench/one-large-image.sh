#!/usr/bin/env bash
# One 100-megapixel photograph alone, glyphane-batch at 1, 2 and 7 jobs at each
# --compression level: wall seconds (best of RUNS), the speed-up over one job, and
# whether a level's three files are the same bytes. The photograph is the corpus's Kleiber tiled, mirrored, to
# three times its width and cut to 100 megapixels.
# Run bench/compare-peers.sh first: it prepares the corpus and installs Pillow.
#
#   bench/one-large-image.sh [BUILD_DIR] [RUNS] [CORPUS]     (run from the repository's root)
set -euo pipefail
build=${1:-build-release}
runs=${2:-3}
corpus=${3:-build-bench/corpus}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
image=$work/large.jpg

/usr/bin/python3 - "$corpus/Kleiber_by_Lukas_Baubkus.jpg" "$image" <<'PYTHON'
import sys
from PIL import Image, ImageOps
tile = Image.open(sys.argv[1]).convert("RGB")
mirrored = ImageOps.mirror(tile)
width = 3 * tile.width
height = int(100e6 / width)
large = Image.new("RGB", (width, height))
for row in range(0, (height + tile.height - 1) // tile.height):
    for column in range(3):
        large.paste(mirrored if (row + column) % 2 else tile, (column * tile.width, row * tile.height))
large.save(sys.argv[2], quality=92)
print(f"{width}×{height} ({width * height / 1e6:.0f} MP)")
PYTHON
printf '%s Glyphane — légende de test\n' "$image" > "$work/list.txt"

echo "| compression | jobs | wall s, best of $runs | one job's ÷ this | PNG bytes | SHA-256 |"
echo "|---|---|---|---|---|---|"
for level in fast default small; do
    one_job=
    for jobs in 1 2 7; do
        best=
        for _ in $(seq "$runs"); do
            /usr/bin/time -f '%e' -o "$work/time.txt" \
                "$build/cli/glyphane-batch" --compression "$level" -j "$jobs" "$work/list.txt" > /dev/null
            wall=$(cat "$work/time.txt")
            if [ -z "$best" ] || [ "$(echo "$wall < $best" | bc)" = 1 ]; then best=$wall; fi
        done
        [ -n "$one_job" ] || one_job=$best
        output=${image}_txt.png
        printf '| %s | %s | %.2f | %.2f | %d | %s |\n' "$level" "$jobs" "$best" "$(echo "$one_job / $best" | bc -l)" \
            "$(stat -c %s "$output")" "$(sha256sum "$output" | cut -c1-16)"
    done
done
