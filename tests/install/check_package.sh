#!/usr/bin/env bash
# check_package.sh BUILD_DIR LICENSE VERSION: makes BUILD_DIR's Debian package
# with CPack, as `make package` does, into a temporary folder, and checks that it
# carries the licence where Debian looks for it and that lintian finds no error.
set -euo pipefail
build_dir=$1
license=$2
version=$3

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

if ! cpack -G DEB -B "$tmp" --config "$build_dir/CPackConfig.cmake" >"$tmp/cpack.log" 2>&1; then
    cat "$tmp/cpack.log" "$tmp"/_CPack_Packages/*/DEB/PreinstallOutput.log >&2 2>/dev/null || true
    fail "cpack could not make the package"
    exit 1
fi
deb="$tmp/glyphane_${version}_$(dpkg --print-architecture).deb"
[ -f "$deb" ] || { fail "cpack made no $(basename "$deb"): $(ls "$tmp")"; exit 1; }

# The control fields, and each member's type, mode and path.
control=$(dpkg-deb -I "$deb")
grep -q "^ Package: glyphane$" <<<"$control" || fail "the control file names no package glyphane"
grep -q "^ Version: $version$" <<<"$control" || fail "the control file has no version $version"
members=$(dpkg-deb -c "$deb" | awk '{ print $1, $NF }')
doc=./usr/share/doc/glyphane
for member in "$doc/copyright" "$doc/changelog.gz" ./usr/share/man/man1/glyphane.1.gz \
              ./usr/share/man/man1/glyphane-batch.1.gz; do
    grep -qxF -- "-rw-r--r-- $member" <<<"$members" || fail "$member is not in the package as a plain file, mode 644"
done
[ "$failures" -eq 0 ] || exit 1

# The copyright file, in Debian's machine-readable format: the holder and the
# terms are those of LICENSE, each line of the terms indented by one space.
copyright=$(dpkg-deb --fsys-tarfile "$deb" | tar -xOf - "$doc/copyright")
field() { sed -n "s/^$1: //p" <<<"$copyright"; }
[ "$(field Format)" = "https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/" ] \
    || fail "copyright: no Format: line of copyright-format 1.0"
[ "$(field Upstream-Name)" = "Glyphane" ] || fail "copyright: Upstream-Name is not Glyphane"
[ "$(field Files)" = "*" ] || fail "copyright: no Files: * paragraph"
holder=$(sed -n 's/^Copyright (c) //p' "$license")
[ -n "$holder" ] && [ "$(field Copyright)" = "$holder" ] \
    || fail "copyright: Copyright: '$(field Copyright)' is not LICENSE's '$holder'"
[ "$(field License)" = "MIT" ] || fail "copyright: License is not MIT"
terms=$(sed '1,/^Copyright (c) /d' "$license" | sed '/./,$!d' | sed 's/^$/./; s/^/ /')
[ -n "$terms" ] && [ "$(sed '1,/^License: MIT$/d' <<<"$copyright")" = "$terms" ] \
    || fail "copyright: the text after License: MIT is not LICENSE's terms, indented"

# lintian warns on running as root but runs; --no-cfg keeps a user's settings out.
if ! report=$(lintian --no-cfg --fail-on none "$deb" 2>&1); then
    fail "lintian could not check the package: $report"
fi
echo "$report"
if grep -q '^E: ' <<<"$report"; then
    fail "lintian reports errors: $(grep '^E: ' <<<"$report")"
fi

[ "$failures" -eq 0 ]
