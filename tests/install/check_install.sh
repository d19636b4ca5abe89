#!/usr/bin/env bash
# check_install.sh BUILD_DIR VERSION: installs BUILD_DIR into a temporary prefix
# and checks what a desktop finds there.
set -euo pipefail
build_dir=$1
version=$2

prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build_dir" --prefix "$prefix" >/dev/null

failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

desktop=share/applications/glyphane.desktop
metainfo=share/metainfo/org.glyphane.glyphane.metainfo.xml
png=share/icons/hicolor/48x48/apps/glyphane.png

for file in bin/glyphane bin/glyphane-batch share/man/man1/glyphane.1 share/man/man1/glyphane-batch.1 \
            "$desktop" "$metainfo" "$png" share/icons/hicolor/scalable/apps/glyphane.svg; do
    [ -f "$prefix/$file" ] || fail "$file is not installed"
done
for program in bin/glyphane bin/glyphane-batch; do
    [ -x "$prefix/$program" ] || fail "$program is not executable"
done
[ "$failures" -eq 0 ] || exit 1

# Warnings and hints count too: a desktop may hide an entry they point at.
report=$(desktop-file-validate "$prefix/$desktop" 2>&1) || fail "desktop-file-validate exited non-zero"
[ -z "$report" ] || fail "desktop-file-validate: $report"
appstreamcli validate --no-net --pedantic "$prefix/$metainfo" >/dev/null 2>&1 \
    || fail "appstreamcli: $(appstreamcli validate --no-net --pedantic "$prefix/$metainfo" 2>&1)"

# Each name one file gives must lead to a file installed beside it.
entry() { sed -n "s/^$1=//p" "$prefix/$desktop"; }
[ -x "$prefix/bin/$(entry Exec)" ] || fail "Exec=$(entry Exec) is no installed program"
[ -f "$prefix/share/icons/hicolor/48x48/apps/$(entry Icon).png" ] || fail "Icon=$(entry Icon) has no 48x48 PNG"
[ -f "$prefix/share/icons/hicolor/scalable/apps/$(entry Icon).svg" ] || fail "Icon=$(entry Icon) has no SVG"
launchable=$(sed -n 's|.*<launchable type="desktop-id">\(.*\)</launchable>.*|\1|p' "$prefix/$metainfo")
[ -f "$prefix/share/applications/$launchable" ] || fail "launchable $launchable is not installed"

# PNG header: width and height (big-endian) at bytes 16-23, colour type at 25; 6 = RGBA.
read -r -a header <<<"$(od -An -tu1 -j16 -N10 "$prefix/$png")"
[ "${header[*]}" = "0 0 0 48 0 0 0 48 8 6" ] || fail "$png is not a 48x48 8-bit RGBA PNG: ${header[*]}"

# The version comes from the CMake project alone.
printed=$("$prefix/bin/glyphane-batch" --version)
[ "$printed" = "glyphane-batch $version" ] || fail "glyphane-batch --version printed '$printed'"
grep -q "<release version=\"$version\"" "$prefix/$metainfo" || fail "the metainfo has no release $version"

[ "$failures" -eq 0 ]
