#!/usr/bin/env bash
# Opens Glyphane's window from the build folder given as $1. Where no display can
# be reached (a terminal over SSH, a server), it says so and shows the same job
# from the terminal instead: sample images and their list in the build folder,
# captioned by glyphane-batch.
set -euo pipefail
build_dir=${1:-build}

if "$build_dir/app/glyphane-display-check"; then
    exec "$build_dir/app/glyphane"
fi

echo "No display can be reached: showing the same job from the terminal with glyphane-batch instead."
samples_dir="$(cd "$build_dir" && pwd)/samples"
list_file=$("$build_dir/app/glyphane-samples" "$samples_dir")
echo "List file: $list_file"
"$build_dir/cli/glyphane-batch" -x 20 -y 20 -s 24 -c '#FFD700' "$list_file"
echo "Outputs, beside their images:"
for output in "$samples_dir"/*_txt.png; do
    echo "  $output"
done
