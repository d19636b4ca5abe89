#!/usr/bin/env bash
# with_window_manager.sh WIDTHxHEIGHT SCALE PROGRAM [ARGUMENTS...]: runs PROGRAM as a
# Qt program at scale factor SCALE on a virtual X display of its own, WIDTH × HEIGHT
# pixels, managed by openbox, so that its windows get a title bar and borders as on a
# desktop: the theme of window_manager/, whose borders are wide.
set -euo pipefail
screen=$1
scale=$2
shift 2
here=$(cd "$(dirname "$0")" && pwd)

folder=$(mktemp -d)
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    wait 2>/dev/null || true
    rm -rf "$folder"
}
trap cleanup EXIT

# Xvfb picks a free display itself and writes its number once it accepts clients.
# It must not reset when its last client leaves, as X servers do: each xprop below
# is such a client, and a client that connects during the reset is refused.
Xvfb -displayfd 3 -screen 0 "${screen}x24" -nolisten tcp -noreset 3>"$folder/display" 2>/dev/null &
pids+=($!)
for _ in $(seq 200); do [ -s "$folder/display" ] && break; sleep 0.05; done
[ -s "$folder/display" ] || { echo "Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$(cat "$folder/display")"

# openbox is ready once it has named itself and listed the features it offers,
# among them the one a window asks for its frame with before it is shown.
HOME="$folder" XDG_DATA_HOME="$here/window_manager" openbox --sm-disable \
    --config-file "$here/window_manager/rc.xml" 2>/dev/null &
pids+=($!)
ready() {
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' &&
        xprop -root _NET_SUPPORTED 2>/dev/null | grep -q _NET_REQUEST_FRAME_EXTENTS
}
for _ in $(seq 200); do ready && break; sleep 0.05; done
ready || { echo "openbox did not start" >&2; exit 1; }

QT_QPA_PLATFORM=xcb QT_SCALE_FACTOR="$scale" XDG_RUNTIME_DIR="$folder" "$@"
