#!/usr/bin/env bash
# glyphane-batch's three --compression levels against the npm packages a Node user
# would pick to write PNGs (@napi-rs/image fast and best, adaptive filter; sharp at
# compression level 1 and at its defaults), in one run over the peers' photographs,
# every tool on all the cores: wall and CPU seconds, peak memory and output bytes,
# one row a tool.
#
#   bench/compression-peers.sh [BUILD_DIR]   (run from the repository's root, after
#                                             bench/compare-peers.sh made the corpus)
#
# The packages are installed from npm into BUILD_DIR/npm-peers, at the versions
# below, once; the tests never use them.
set -euo pipefail
build=${1:-build-release}
work=build-bench
corpus=$work/corpus
peers=$build/npm-peers
text="Glyphane — légende de test"
x=10 y=10 points=8 color="#AAAAAA"
jobs=$(nproc)
batch=$build/cli/glyphane-batch

compgen -G "$corpus/*.jpg" > /dev/null || { echo "no corpus: run bench/compare-peers.sh first" >&2; exit 1; }
command -v npm > /dev/null || { echo "the peers need Node.js 20 or later and npm" >&2; exit 1; }
if [ ! -f "$peers/.ready" ]; then
    mkdir -p "$peers"
    npm install --prefix "$peers" --no-audit --no-fund --silent @napi-rs/image@1.15.0 sharp@0.35.6
    touch "$peers/.ready"
fi

list=$work/compression-photos.txt
: > "$list"
for image in "$corpus"/*.jpg; do printf '%s %s\n' "$(realpath "$image")" "$text" >> "$list"; done

# Runs one tool on the list; prints one row of the table.
measure() {
    local name=$1; shift
    find "$corpus" -name '*_txt.png' -delete
    /usr/bin/time -f '%e %U %S %M' -o "$work/time.txt" "$@" > /dev/null
    read -r wall user system peak_kb < "$work/time.txt"
    local bytes; bytes=$(find "$corpus" -name '*_txt.png' -printf '%s\n' | awk '{s += $1} END {print s + 0}')
    printf '| %s | %.2f | %.2f | %d | %.1f | %d |\n' "$name" "$wall" "$(echo "$user + $system" | bc)" \
        $((peak_kb / 1024)) "$(echo "$bytes / 1000000" | bc -l)" "$bytes"
}

# libuv's pool runs the packages' work: as many threads as glyphane-batch's jobs.
node_peer=(env UV_THREADPOOL_SIZE="$jobs" node bench/peers/node_png.mjs "$peers")

echo
echo "$(wc -l < "$list") photographs, $jobs cores ($(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | xargs)), load average $(cut -d' ' -f1 /proc/loadavg)"
echo
echo "| tool | wall s | CPU s | peak MB | output MB | bytes |"
echo "|---|---|---|---|---|---|"
for level in fast default small; do
    measure "glyphane-batch --compression $level" "$batch" --compression $level -x $x -y $y -s $points -c "$color" "$list"
done
# One job: processor time without the other jobs' contention for caches and memory.
for level in fast default small; do
    measure "glyphane-batch -j 1 --compression $level" \
        "$batch" -j 1 --compression $level -x $x -y $y -s $points -c "$color" "$list"
done
measure "@napi-rs/image $(node -p "require('./$peers/node_modules/@napi-rs/image/package.json').version"), fast, adaptive filter" "${node_peer[@]}" napi-fast "$jobs" "$list" $x $y $points "$color"
measure "@napi-rs/image, best, adaptive filter" "${node_peer[@]}" napi-best "$jobs" "$list" $x $y $points "$color"
measure "sharp $(node -p "require('./$peers/node_modules/sharp/package.json').version"), compression level 1" "${node_peer[@]}" sharp-1 "$jobs" "$list" $x $y $points "$color"
measure "sharp, defaults" "${node_peer[@]}" sharp "$jobs" "$list" $x $y $points "$color"
measure "decoding alone (bench/decode_only)" "$build/bench/decode_only" "$list"
find "$corpus" -name '*_txt.png' -delete
