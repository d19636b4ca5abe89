#!/usr/bin/env bash
# Opens Glyphane's window from the build folder given as $1.
set -euo pipefail
build_dir=${1:-build}
if [ ! -x "$build_dir/app/glyphane" ]; then
    echo "The window is not built yet: this checkout holds only the batch engine." >&2
    exit 1
fi
exec "$build_dir/app/glyphane"
