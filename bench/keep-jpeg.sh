#!/usr/bin/env bash
# JPEG sources kept as JPEG (--keep-jpeg) against the default PNG path, in one run
# each over the five 5120×2880 JPEG wallpapers of Debian's plasma-workspace-wallpapers
# (16.3 MB): processor seconds, output bytes against the sources', the MCUs coded
# again (read from both files' coefficients) against the picture's, and for each
# file the memory the budget expects against glyphane-batch -j 1's peak.
#
#   bench/keep-jpeg.sh [BUILD_DIR]     (run from the repository's root)
set -euo pipefail
build=${1:-build-release}
work=build-bench/keep-jpeg
text="Glyphane — légende de test"

# The photographs, and cjpeg and djpeg, which store one of them at each sampling.
missing=()
for package in plasma-workspace-wallpapers libjpeg-turbo-progs; do
    dpkg-query -W -f='${Status}' "$package" 2> /dev/null | grep -q 'ok installed' || missing+=("$package")
done
if [ ${#missing[@]} -gt 0 ]; then
    sudo=; [ "$(id -u)" -eq 0 ] || sudo=sudo
    $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

rm -rf "$work" && mkdir -p "$work"
for name in Flow Volna SafeLanding Honeywave Shell; do
    cp "/usr/share/wallpapers/$name/contents/images/5120x2880.jpg" "$work/$name.jpg"
done
: > "$work/list.txt"
names=(Flow Volna SafeLanding Honeywave Shell)
for name in "${names[@]}"; do printf '%s %s\n' "$(realpath "$work/$name.jpg")" "$text" >> "$work/list.txt"; done

# CPU seconds (user + system), wall seconds and output bytes of one run.
measure() {
    local label=$1; shift
    rm -f "$work"/*_txt.*
    /usr/bin/time -f '%U %S %e' -o "$work/time.txt" "$build/cli/glyphane-batch" "$@" "$work/list.txt" > /dev/null
    read -r user system wall < "$work/time.txt"
    local bytes
    bytes=$(cat "$work"/*_txt.* | wc -c)
    printf '| %s | %.2f | %.2f | %.1f |\n' "$label" "$(echo "$user + $system" | bc)" "$wall" "$(echo "$bytes / 1000000" | bc -l)"
}

sources=$(cat "$work"/*.jpg | wc -c)
echo "sources: $(echo "$sources / 1000000" | bc -l | xargs printf '%.1f') MB, $(nproc) cores"
echo
echo "| run | CPU s | wall s | output MB |"
echo "|---|---|---|---|"
# sharp (libvips), as bench/compression-peers.sh installs it, when Node.js is there:
# the caption, then a JPEG at quality 92, every block coded again.
peers=$build/npm-peers
if command -v npm > /dev/null && [ ! -f "$peers/.ready" ]; then
    mkdir -p "$peers"
    npm install --prefix "$peers" --no-audit --no-fund --silent @napi-rs/image@1.15.0 sharp@0.35.6
    touch "$peers/.ready"
fi
measure_sharp() {
    rm -f "$work"/*_txt.*
    /usr/bin/time -f '%U %S %e' -o "$work/time.txt" env UV_THREADPOOL_SIZE="$(nproc)" node bench/peers/node_png.mjs \
        "$peers" sharp-jpeg "$(nproc)" "$work/list.txt" 10 10 8 '#AAAAAA' > /dev/null
    read -r user system wall < "$work/time.txt"
    printf '| %s | %.2f | %.2f | %.1f |\n' "$1" "$(echo "$user + $system" | bc)" "$wall" \
        "$(echo "$(cat "$work"/*_txt.* | wc -c) / 1000000" | bc -l)"
}
for round in 1 2; do
    measure "default (PNG), round $round"
    measure "--keep-jpeg, round $round" --keep-jpeg
    [ -f "$peers/.ready" ] && measure_sharp "sharp, JPEG at quality 92, round $round"
done
echo
echo "One image at a time (-j 1), CPU seconds:"
echo
echo "| file | kind | default (PNG) | --keep-jpeg | ratio |"
echo "|---|---|---|---|---|"
for name in "${names[@]}"; do
    image=$work/$name.jpg
    printf '%s %s\n' "$(realpath "$image")" "$text" > "$work/one.txt"
    /usr/bin/time -f '%U %S' -o "$work/time.txt" "$build/cli/glyphane-batch" -j 1 "$work/one.txt" > /dev/null
    png=$(awk '{print $1 + $2}' "$work/time.txt")
    /usr/bin/time -f '%U %S' -o "$work/time.txt" "$build/cli/glyphane-batch" -j 1 --keep-jpeg "$work/one.txt" > /dev/null
    kept=$(awk '{print $1 + $2}' "$work/time.txt")
    kind=$(exiftool -s -s -s -EncodingProcess -YCbCrSubSampling "$image" | awk '{printf "%s%s", (NR > 1 ? " " : ""), $1}')
    printf '| %s | %s | %.2f | %.2f | %.2f |\n' "$name" "$kind" "$png" "$kept" "$(echo "$kept / $png" | bc -l)"
done
echo
echo "| file | source bytes | output bytes | output ÷ source | MCUs coded again | MCUs of their rectangle | MCUs of the picture |"
echo "|---|---|---|---|---|---|---|"
for name in "${names[@]}"; do
    image=$work/$name.jpg
    read -r recoded all spanned < <("$build/bench/recoded_mcus" "$image" "${image}_txt.jpg")
    in=$(stat -c %s "$image"); out=$(stat -c %s "${image}_txt.jpg")
    printf '| %s | %d | %d | %.4f | %d | %d | %d |\n' "$(basename "$image")" "$in" "$out" "$(echo "$out / $in" | bc -l)" \
        "$recoded" "$spanned" "$all"
done

# Peak resident memory in KiB of glyphane-batch -j 1 --keep-jpeg on one image.
peak_kb() {
    printf '%s %s\n' "$(realpath "$1")" "$text" > "$work/one.txt"
    /usr/bin/time -f '%M' -o "$work/one-time.txt" "$build/cli/glyphane-batch" -j 1 --keep-jpeg "$work/one.txt" > /dev/null 2>&1
    cat "$work/one-time.txt"
}
convert -size 8x8 xc:gray -quality 90 "$work/dot.jpeg"
fixed=$(peak_kb "$work/dot.jpeg")
echo
echo "fixed share of glyphane-batch -j 1 --keep-jpeg: $((fixed / 1024)) MB"
echo
echo "| file | estimate MB | peak MB above the fixed share | estimate ÷ peak |"
echo "|---|---|---|---|"
for name in "${names[@]}"; do
    image=$work/$name.jpg
    read -r expected _ < <("$build/bench/expected_memory" --keep-jpeg "$image" 2> /dev/null)
    added=$(( ($(peak_kb "$image") - fixed) * 1024 ))
    printf '| %s | %.1f | %.1f | %.2f |\n' "$(basename "$image")" "$(echo "$expected / 1048576" | bc -l)" \
        "$(echo "$added / 1048576" | bc -l)" "$(echo "$expected / $added" | bc -l)"
done

# Colour in small text: an 8-point caption, grey and red, on one photograph stored
# at each chroma sampling (cjpeg, quality 90), against the exact composite.
echo
echo "Error of the caption's pixels against the exact composite (levels of 255 a channel):"
echo
echo "| sampling | colour | mean | peak | pixels |"
echo "|---|---|---|---|---|"
djpeg -pnm "$work/SafeLanding.jpg" > "$work/photo.ppm"
for sampling in 1x1 2x1 2x2; do
    cjpeg -quality 90 -sample "$sampling" -outfile "$work/sampled-$sampling.jpeg" "$work/photo.ppm"
    printf '%s %s\n' "$(realpath "$work/sampled-$sampling.jpeg")" "$text" > "$work/one.txt"
    for colour in '#AAAAAA' '#FF0000'; do
        "$build/cli/glyphane-batch" -j 1 -x 400 -y 300 -c "$colour" "$work/one.txt" > /dev/null
        "$build/cli/glyphane-batch" -j 1 -x 400 -y 300 -c "$colour" --keep-jpeg "$work/one.txt" > /dev/null
        read -r mean peak pixels < <("$build/bench/caption_error" "$work/sampled-$sampling.jpeg" \
            "$work/sampled-$sampling.jpeg_txt.jpg" "$work/sampled-$sampling.jpeg_txt.png" 2> /dev/null)
        printf '| %s | %s | %s | %s | %s |\n' "$sampling" "$colour" "$mean" "$peak" "$pixels"
    done
done
