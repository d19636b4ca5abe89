#!/usr/bin/env bash
# Captions one corpus of large photographs with glyphane-batch and with the tools a
# user would otherwise pick, one process per tool, the same text, size and colour,
# and prints wall and CPU seconds, peak memory and output bytes for each, and how far
# one image's whole path is from decoding it alone.
#
#   bench/compare-peers.sh [BUILD_DIR]     (run from the repository's root)
set -euo pipefail
build=${1:-build-release}
work=build-bench
corpus=$work/corpus
text="Glyphane — légende de test"
x=10 y=10 points=8 color="#AAAAAA"
font=/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf

install_missing() {
    local missing=()
    for package in "$@"; do
        dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'ok installed' || missing+=("$package")
    done
    if [ ${#missing[@]} -gt 0 ]; then
        local sudo=; [ "$(id -u)" -eq 0 ] || sudo=sudo
        $sudo env DEBIAN_FRONTEND=noninteractive apt-get update -qq
        $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
    fi
}

# Six real photographs (6028×3391 down to 3264×2448) from Debian's lomiri-wallpapers packages,
# and PNG, TIFF and BMP files made from two of them.
prepare_corpus() {
    [ -f "$corpus/.ready" ] && return
    rm -rf "$corpus" && mkdir -p "$corpus/deb"
    (cd "$corpus/deb" && apt-get download -qq lomiri-wallpapers-16.04 lomiri-wallpapers-20.04 && for deb in ./*.deb; do dpkg -x "$deb" .; done)
    local photos="$corpus/deb/usr/share/backgrounds"
    for name in Kleiber_by_Lukas_Baubkus seeding_by_Clements_Engelhardt Dragonfly_by_Bolly \
                Bridge_by_Sander_Klootwijk sunset_by_Aitzol_Berasategi picosdeeuropa_by_Aitzol_Berasategi; do
        cp "$photos/$name.jpg" "$corpus/"
    done
    convert "$corpus/Dragonfly_by_Bolly.jpg" "$corpus/Dragonfly.png"
    convert "$corpus/Bridge_by_Sander_Klootwijk.jpg" -compress none "$corpus/Bridge.tif"
    convert "$corpus/sunset_by_Aitzol_Berasategi.jpg" "BMP3:$corpus/sunset.bmp"
    rm -rf "$corpus/deb"
    touch "$corpus/.ready"
}

write_list() {
    local list=$1; shift
    : > "$list"
    for image in "$@"; do printf '%s %s\n' "$(realpath "$image")" "$text" >> "$list"; done
}

# One convert process for the whole list, each image in its own parenthesis.
measure_imagemagick() {
    local args=()
    while read -r image caption; do
        args+=('(' "$image" -font "$font" -pointsize $points -fill "$color"
               -annotate +$x+$((y + points)) "$caption" -write "${image}_txt.png" +delete ')')
    done < "$1"
    measure ImageMagick convert "${args[@]}" xc:none null:
}

# One gm process running a batch file of one command per image.
measure_graphicsmagick() {
    local batch=$work/gm-batch.txt
    : > "$batch"
    while read -r image caption; do
        printf 'convert "%s" -font "%s" -pointsize %s -fill "%s" -draw "text %s,%s '"'"'%s'"'"'" "%s_txt.png"\n' \
            "$image" "$font" $points "$color" $x $((y + points)) "$caption" "$image" >> "$batch"
    done < "$1"
    measure GraphicsMagick gm batch -stop-on-error on "$batch"
}

# Runs one tool on the list; prints one row of the table.
measure() {
    local name=$1; shift
    find "$corpus" -name '*_txt.png' -delete
    /usr/bin/time -f '%e %U %S %M' -o "$work/time.txt" "$@" > /dev/null
    read -r wall user system peak_kb < "$work/time.txt"
    local bytes; bytes=$(find "$corpus" -name '*_txt.png' -printf '%s\n' | awk '{s += $1} END {print s}')
    local outputs; outputs=$(find "$corpus" -name '*_txt.png' | wc -l)
    echo "$name $wall $(echo "$user + $system" | bc) $((peak_kb / 1024)) $bytes $outputs"
}

install_missing imagemagick graphicsmagick python3-pil time bc fonts-liberation2
cmake --preset release > /dev/null
cmake --build --preset release -j "$(nproc)" > /dev/null
mkdir -p "$work"
prepare_corpus
batch=$build/cli/glyphane-batch

for set in photos all; do
    find "$corpus" -name '*_txt.png' -delete
    list=$work/$set.txt
    if [ $set = photos ]; then write_list "$list" "$corpus"/*.jpg; else write_list "$list" "$corpus"/*.{jpg,png,tif,bmp}; fi
    results=$work/$set-results.txt
    {
        measure glyphane-batch "$batch" -x $x -y $y -s $points -c "$color" "$list"
        measure "glyphane-batch -j 1" "$batch" -j 1 -x $x -y $y -s $points -c "$color" "$list"
        measure "decoding alone" "$build/bench/decode_only" "$list"
        measure "Qt's PNG writer" "$build/bench/qt_png_batch" "$list" $x $y $points "$color"
        measure_imagemagick "$list"
        measure_graphicsmagick "$list"
        measure Pillow /usr/bin/python3 bench/peers/pillow_caption.py "$list" $x $y $points "$color"
    } | sed 's/^glyphane-batch -j 1/glyphane-batch_-j_1/; s/^decoding alone/decoding_alone/; s/^Qt.s PNG writer/Qt_PNG_writer/' > "$results"
    echo
    echo "$set: $(wc -l < "$list") images, $(nproc) cores ($(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | xargs))"
    echo
    echo "| tool | wall s | CPU s | peak MB | output MB | outputs | wall ÷ glyphane-batch's |"
    echo "|---|---|---|---|---|---|---|"
    base=$(head -1 "$results" | cut -d' ' -f2)
    while read -r name wall cpu peak bytes outputs; do
        printf '| %s | %.2f | %.2f | %d | %.1f | %d | %.1f |\n' "${name//_/ }" "$wall" "$cpu" "$peak" \
            "$(echo "$bytes / 1000000" | bc -l)" "$outputs" "$(echo "$wall / $base" | bc -l)"
    done < "$results"
    whole=$(awk '$1 == "glyphane-batch_-j_1" {print $3}' "$results")
    decoding=$(awk '$1 == "decoding_alone" {print $3}' "$results")
    printf '\nOne image at a time, the whole path against decoding alone (CPU s): %.2f ÷ %.2f = %.1f\n' \
        "$whole" "$decoding" "$(echo "$whole / $decoding" | bc -l)"
done
find "$corpus" -name '*_txt.png' -delete
