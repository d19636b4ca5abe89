#!/usr/bin/env bash
# What carrying the photographs' metadata costs glyphane-batch: processor time of
# one job over the peers' corpus of photographs and over camera photographs with
# rich metadata (a Canon EOS 70D's, an Olympus E-M1's and a Nokia N9's 2560×1600
# JPEGs with EXIF, XMP and more, from Debian's plasma-workspace-wallpapers), with
# the metadata kept (the default) and
# with --strip-metadata, which reads none. Five runs of each, alternated; the
# medians are compared.
#
#   bench/metadata-cost.sh [BUILD_DIR]     (run from the repository's root, after
#                                            bench/compare-peers.sh made the corpus)
set -euo pipefail
build=${1:-build-release}
work=build-bench
corpus=$work/corpus
cameras=$work/cameras
batch=$build/cli/glyphane-batch
runs=5

prepare_cameras() {
    [ -f "$cameras/.ready" ] && return
    rm -rf "$cameras" && mkdir -p "$cameras/deb"
    (cd "$cameras/deb" && apt-get download -qq plasma-workspace-wallpapers && dpkg -x ./*.deb .)
    local walls="$cameras/deb/usr/share/wallpapers"
    for name in FallenLeaf ColdRipple BytheWater Kite; do
        cp "$walls/$name/contents/images/2560x1600.jpg" "$cameras/$name.jpg"
    done
    rm -rf "$cameras/deb"
    touch "$cameras/.ready"
}

write_list() {
    local list=$1; shift
    : > "$list"
    for image in "$@"; do printf '%s Légende\n' "$(realpath "$image")" >> "$list"; done
}

# Processor seconds (user + system) of one run.
cpu_seconds() {
    /usr/bin/time -f '%U %S' -o "$work/time.txt" "$batch" -j 1 "$@" > /dev/null
    awk '{printf "%.3f\n", $1 + $2}' "$work/time.txt"
}

median() { sort -n | awk '{a[NR] = $1} END {print a[int((NR + 1) / 2)]}'; }

compare() {
    local name=$1 list=$2 kept=() stripped=()
    for _ in $(seq $runs); do
        kept+=("$(cpu_seconds "$list")")
        stripped+=("$(cpu_seconds --strip-metadata "$list")")
    done
    local k s
    k=$(printf '%s\n' "${kept[@]}" | median)
    s=$(printf '%s\n' "${stripped[@]}" | median)
    printf '| %s | %d | %.3f | %.3f | %+.1f %% |\n' "$name" "$(wc -l < "$list")" "$k" "$s" \
        "$(echo "($k - $s) * 100 / $s" | bc -l)"
}

[ -f "$corpus/.ready" ] || { echo "the corpus is made by bench/compare-peers.sh: run it first" >&2; exit 1; }
prepare_cameras
write_list "$work/photos.txt" "$corpus"/*.jpg
# The camera photographs, four times each, so that the run is long enough to time.
camera_files=()
for _ in $(seq 4); do camera_files+=("$cameras"/*.jpg); done
write_list "$work/cameras.txt" "${camera_files[@]}"

echo
echo "| photographs | images | CPU s, metadata kept | CPU s, --strip-metadata | cost |"
echo "|---|---|---|---|---|"
compare "peers' corpus" "$work/photos.txt"
compare "camera photographs" "$work/cameras.txt"
find "$corpus" "$cameras" -name '*_txt.png' -delete
