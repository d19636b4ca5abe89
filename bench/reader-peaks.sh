#!/usr/bin/env bash
# The memory budget against what one job takes: for one real-sized file of each
# kind each reader decodes, the memory the budget expects captioning it to hold
# (bench/expected_memory) against glyphane-batch -j 1's peak resident memory
# above its peak on a 1×1 image. The budget's estimate should be within 25 % of
# the peak (a ratio of 0.75 to 1.25).
# Run bench/compare-peers.sh first: it prepares the photographs.
#
#   bench/reader-peaks.sh [BUILD_DIR]     (run from the repository's root)
set -euo pipefail
build=${1:-build-release}
work=build-bench
corpus=$work/corpus
kinds=$work/readers

# Files made from the photographs: one per kind, named after it, each a few
# tens of megapixels at most. The 16-bit ones are blurred at 16 bits, so that
# their samples use all 16 (ImageMagick would otherwise write 8-bit PNG).
prepare_kinds() {
    [ -f "$kinds/.ready" ] && return
    rm -rf "$kinds" && mkdir -p "$kinds"
    local bridge=$corpus/Bridge_by_Sander_Klootwijk.jpg
    cp "$corpus/Kleiber_by_Lukas_Baubkus.jpg" "$kinds/jpeg-baseline.jpg"
    cp "$corpus/Dragonfly_by_Bolly.jpg" "$kinds/jpeg-progressive.jpg"
    convert "$bridge" -colorspace gray -quality 90 "$kinds/jpeg-grey.jpg"
    convert "$bridge" -colorspace cmyk -quality 90 "$kinds/jpeg-cmyk.jpg"
    /usr/bin/python3 -c 'import sys; from PIL import Image
image = Image.open(sys.argv[1]); exif = image.getexif(); exif[0x0112] = 6  # turned a quarter clockwise
image.save(sys.argv[2], quality=90, exif=exif)' "$bridge" "$kinds/jpeg-turned.jpg"
    convert "$bridge" "$kinds/png-rgb.png"
    convert "$bridge" -alpha set -channel A -evaluate set 80% +channel "$kinds/png-rgba.png"
    convert "$bridge" -depth 16 -blur 0x0.6 "$kinds/png-rgb16.png"
    convert "$bridge" -interlace PNG "$kinds/png-interlaced.png"
    convert "$bridge" "BMP3:$kinds/bmp-rgb24.bmp"
    convert "$bridge" -colors 256 "BMP3:$kinds/bmp-palette.bmp"
    convert "$bridge" -colors 256 -compress RLE "BMP3:$kinds/bmp-rle8.bmp"
    convert "$bridge" -define bmp:subtype=RGB565 "$kinds/bmp-rgb565.bmp"
    convert "$bridge" -alpha set -channel A -evaluate set 80% +channel "BMP:$kinds/bmp-bitfields-alpha.bmp"
    convert "$bridge" -compress none "$kinds/tiff-rgb8.tif"
    convert "$bridge" -compress lzw "$kinds/tiff-rgb8-lzw.tif"
    convert "$bridge" -depth 16 -blur 0x0.6 -compress none "$kinds/tiff-rgb16.tif"
    convert "$bridge" -depth 16 -blur 0x0.6 -interlace plane -compress none "$kinds/tiff-rgb16-planes.tif"
    # ImageMagick 6.9.11 reports failing to set a predictor, which an uncompressed
    # file has no use for, and writes the file whole.
    convert "$bridge" -define quantum:format=floating-point -depth 32 -compress none "$kinds/tiff-float32.tif" \
        2> /dev/null || [ -s "$kinds/tiff-float32.tif" ]
    convert "$bridge" -colorspace cmyk -compress none "$kinds/tiff-cmyk.tif"
    convert "$bridge" -compress jpeg -quality 90 -define tiff:tile-geometry=256x256 "$kinds/tiff-jpeg-tiles.tif"
    convert "$bridge" -colors 256 -type palette -compress none "$kinds/tiff-palette.tif"
    convert "$bridge" -orient RightTop -compress none "$kinds/tiff-turned.tif"
    convert "$bridge" -alpha set -channel A -evaluate set 80% +channel -compress lzw "$kinds/tiff-rgba8.tif"
    convert "$bridge" -colors 256 "$kinds/gif.gif"
    convert "$bridge" -quality 80 "$kinds/webp.webp"
    convert "$bridge" -alpha set -channel A -evaluate set 80% +channel -quality 80 "$kinds/webp-alpha.webp"
    convert "$bridge" "$kinds/ppm.ppm"
    touch "$kinds/.ready"
}

# Peak resident memory in KiB of glyphane-batch -j 1 captioning one image.
peak_kb() {
    printf '%s Glyphane — légende de test\n' "$(realpath "$1")" > "$work/one.txt"
    /usr/bin/time -f '%M' -o "$work/one-time.txt" "$build/cli/glyphane-batch" -j 1 "$work/one.txt" > /dev/null 2>&1
    rm -f "$1_txt.png"
    cat "$work/one-time.txt"
}

mkdir -p "$work"
prepare_kinds
convert -size 1x1 xc:gray "$work/dot.png"
fixed=$(peak_kb "$work/dot.png")
echo "fixed share of glyphane-batch -j 1: $((fixed / 1024)) MB"
echo
echo "| file | reader | pixels | estimate MB | peak MB above the fixed share | estimate ÷ peak |"
echo "|---|---|---|---|---|---|"
worst=0
for image in "$kinds"/*.*; do
    read -r expected reader < <("$build/bench/expected_memory" "$image" 2> /dev/null)
    size=$(identify -format '%wx%h' "$image[0]")
    added=$(( ($(peak_kb "$image") - fixed) * 1024 ))
    ratio=$(echo "$expected / $added" | bc -l)
    printf '| %s | %s | %s | %.1f | %.1f | %.2f |\n' "$(basename "$image")" "$reader" "$size" \
        "$(echo "$expected / 1000000" | bc -l)" "$(echo "$added / 1000000" | bc -l)" "$ratio"
    off=$(echo "r = $ratio - 1; if (r < 0) r = -r; r" | bc -l)
    worst=$(echo "if ($off > $worst) $off else $worst" | bc -l)
done
printf '\nthe farthest estimate: %.0f %% from its peak\n' "$(echo "$worst * 100" | bc -l)"

# The text's look: what the budget charges a pair for drawing its text (the copies
# over alpha, a translucent text's layer, the shadow's mask, a wide outline's
# transform) against one job's peak, on a 24-megapixel photograph and a
# 100-megapixel one, each estimate within 25 % of its peak; then eight 24-megapixel
# photographs at -j 8 within --max-memory 300M, whose peak must stay within the
# budget (300 MiB, the fixed share included).
looks=(
    "plain|"
    "translucent|-s 100% --opacity 50"
    "shadow, box, outline 50|-s 100% --shadow --box #000000 --outline 50"
    "every look|-s 100% --outline 50 --shadow --box #00000080 --opacity 80"
    "every look, outline 1000|-s 3% --outline 1000 --shadow --box #00000080 --opacity 80"
)
prepare_large() {
    [ -f "$work/look/.ready" ] && return
    rm -rf "$work/look" && mkdir -p "$work/look"
    # The corpus's photographs in turn, as many times as it takes to make eight.
    local photos=("$corpus"/*.jpg)
    for i in 1 2 3 4 5 6 7 8; do
        convert "${photos[$(( (i - 1) % ${#photos[@]} ))]}" -resize '6000x4000!' -quality 90 "$work/look/photo24-$i.jpg"
    done
    # Pillow, as ImageMagick's resource policy refuses an image this large.
    /usr/bin/python3 -c 'import sys; from PIL import Image
Image.open(sys.argv[1]).convert("RGB").resize((12000, 8334)).save(sys.argv[2], quality=90)' \
        "$corpus/Kleiber_by_Lukas_Baubkus.jpg" "$work/look/photo100.jpg"
    touch "$work/look/.ready"
}

# Peak resident memory in KiB of glyphane-batch captioning LIST with OPTIONS.
list_peak_kb() {
    local list=$1; shift
    /usr/bin/time -f '%M' -o "$work/look-time.txt" "$build/cli/glyphane-batch" "$@" "$list" > /dev/null 2>&1
    find "$work/look" -name '*_txt.png' -delete
    cat "$work/look-time.txt"
}

prepare_large
echo
echo "| image | look | options | estimate MB | peak MB above the fixed share | estimate ÷ peak | -j 8 --max-memory 300M, eight: peak MiB |"
echo "|---|---|---|---|---|---|---|"
worst=0
for photo in "$work/look/photo24-1.jpg" "$work/look/photo100.jpg"; do
    printf '%s %s\n' "$(realpath "$photo")" "Glyphane — légende de test" > "$work/look-one.txt"
    for row in "${looks[@]}"; do
        name=${row%%|*}; read -r -a options <<< "${row#*|}"
        read -r expected _ < <("$build/bench/expected_memory" --list "${options[@]}" "$work/look-one.txt" 2> /dev/null)
        added=$(( ($(list_peak_kb "$work/look-one.txt" -j 1 "${options[@]}") - fixed) * 1024 ))
        ratio=$(echo "$expected / $added" | bc -l)
        eight=
        if [ "$photo" = "$work/look/photo24-1.jpg" ]; then
            for each in "$work"/look/photo24-*.jpg; do
                printf '%s %s\n' "$(realpath "$each")" "Glyphane — légende de test"
            done > "$work/look-eight.txt"
            eight=$(( $(list_peak_kb "$work/look-eight.txt" -j 8 --max-memory 300M "${options[@]}") / 1024 ))
        fi
        printf '| %s | %s | `%s` | %.1f | %.1f | %.2f | %s |\n' "$(basename "$photo")" "$name" "${options[*]}" \
            "$(echo "$expected / 1000000" | bc -l)" "$(echo "$added / 1000000" | bc -l)" "$ratio" "$eight"
        off=$(echo "r = $ratio - 1; if (r < 0) r = -r; r" | bc -l)
        worst=$(echo "if ($off > $worst) $off else $worst" | bc -l)
    done
done
printf '\nthe farthest estimate with the look: %.0f %% from its peak\n' "$(echo "$worst * 100" | bc -l)"

# The metadata's share: 64×48 PNGs of about 14 KB whose iTXt XMP packet inflates to
# 14 MB, in three shapes: elements nested two million deep (refused as damaged once
# the nesting is found), a million small properties, and one text of 14 MB.
xmp_png() {
    /usr/bin/python3 - "$1" "$2" <<'PYTHON'
import struct, subprocess, sys, zlib
out, shape = sys.argv[1], sys.argv[2]
subprocess.run(["convert", "-size", "64x48", "xc:#336699", "png24:" + out], check=True)
png = open(out, "rb").read()
head = (b"<x:xmpmeta xmlns:x='adobe:ns:meta/'><rdf:RDF xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'>"
        b"<rdf:Description rdf:about='' xmlns:dc='http://purl.org/dc/elements/1.1/' "
        b"xmlns:tiff='http://ns.adobe.com/tiff/1.0/'><tiff:ImageWidth>640</tiff:ImageWidth><dc:a>")
tail = b"</dc:a></rdf:Description></rdf:RDF></x:xmpmeta>"
body = {"nested": b"<a>" * 2_000_000 + b"</a>" * 2_000_000,
        "properties": b"<dc:b>1</dc:b>" * 1_000_000,
        "text": b"x" * 14_000_000}[shape]
data = b"XML:com.adobe.xmp\0\1\0\0\0" + zlib.compress(head + body + tail, 9)
chunk = struct.pack(">I", len(data)) + b"iTXt" + data + struct.pack(">I", zlib.crc32(b"iTXt" + data))
open(out, "wb").write(png[:33] + chunk + png[33:])
PYTHON
}
echo
echo "| XMP of 14 MB | file KB | estimate MB | peak MB above the fixed share | estimate ÷ peak |"
echo "|---|---|---|---|---|"
for shape in nested properties text; do
    image=$work/xmp-$shape.png
    xmp_png "$image" "$shape"
    read -r expected reader < <("$build/bench/expected_memory" "$image" 2> /dev/null)
    added=$(( ($(peak_kb "$image") - fixed) * 1024 ))
    printf '| %s | %d | %.1f | %.1f | %.2f |\n' "$shape" $(( $(stat -c %s "$image") / 1024 )) \
        "$(echo "$expected / 1000000" | bc -l)" "$(echo "$added / 1000000" | bc -l)" "$(echo "$expected / $added" | bc -l)"
    rm -f "$image"
done

# The TIFF kinds Qt's plugin read right before every TIFF file went to libtiff:
# the loader's decoding against the plugin's, which must not be faster.
echo
against_qt=$(realpath "$build/bench/decode_against_qt")
(cd "$kinds" && "$against_qt" tiff-rgb8.tif tiff-rgb8-lzw.tif tiff-rgb16.tif tiff-jpeg-tiles.tif tiff-palette.tif 2> /dev/null)
