#!/usr/bin/env bash
# Captions each photograph of the corpus alone with glyphane-batch -j 1 and prints
# its peak memory against the decoded image (width × height × 4 bytes), after the
# program's fixed share: the peak of the same run on a 1×1 image. Beside it, the
# same for decoding the photograph alone (bench/decode_only).
# Run bench/compare-peers.sh first: it prepares the corpus.
#
#   bench/one-job-peaks.sh [BUILD_DIR]     (run from the repository's root)
set -euo pipefail
build=${1:-build-release}
work=build-bench
corpus=$work/corpus

# Peak resident memory in KiB of a program given a list naming one image.
peak_kb() {
    local image=$1; shift
    printf '%s Glyphane — légende de test\n' "$(realpath "$image")" > "$work/one.txt"
    /usr/bin/time -f '%M' -o "$work/one-time.txt" "$@" "$work/one.txt" > /dev/null 2>&1
    rm -f "${image}_txt.png"
    cat "$work/one-time.txt"
}

ratio() { printf '%.1f MB, %.2f×' "$(echo "$1 / 1000000" | bc -l)" "$(echo "$1 / $2" | bc -l)"; }

batch=("$build/cli/glyphane-batch" -j 1)
decode=("$build/bench/decode_only")
convert -size 1x1 xc:gray "$work/dot.png"
batch_fixed=$(peak_kb "$work/dot.png" "${batch[@]}")
decode_fixed=$(peak_kb "$work/dot.png" "${decode[@]}")
echo "fixed share of glyphane-batch -j 1: $((batch_fixed / 1024)) MB"
echo
echo "| photograph | pixels | JPEG | decoded image | glyphane-batch -j 1 above its fixed share | decoding alone, the same |"
echo "|---|---|---|---|---|---|"
for image in "$corpus"/*.jpg; do
    read -r width height interlace < <(identify -format '%w %h %[interlace]\n' "$image")
    decoded=$((width * height * 4))
    kind=baseline; [ "$interlace" = JPEG ] && kind=progressive
    batch_added=$(( ($(peak_kb "$image" "${batch[@]}") - batch_fixed) * 1024 ))
    decode_added=$(( ($(peak_kb "$image" "${decode[@]}") - decode_fixed) * 1024 ))
    printf '| %s | %d×%d | %s | %.1f MB | %s | %s |\n' "$(basename "$image" .jpg)" "$width" "$height" "$kind" \
        "$(echo "$decoded / 1000000" | bc -l)" "$(ratio $batch_added $decoded)" "$(ratio $decode_added $decoded)"
done
