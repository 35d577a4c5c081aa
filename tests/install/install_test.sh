#!/usr/bin/env bash
# cmake --install puts the program on the PATH of its prefix, with a desktop entry whose
# command and icon are what it installed, metainfo that launches that entry, a man page and
# the documents a Debian package carries, all of the project's version.
set -euo pipefail
build_dir=$1
version=$2
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT

cmake --install "$build_dir" --prefix "$prefix" >/dev/null
fail() { echo "FAIL: $*" >&2; exit 1; }

[ -x "$prefix/bin/velkor" ] || fail "no executable bin/velkor"
entry="$prefix/share/applications/velkor.desktop"
[ -f "$entry" ] || fail "no desktop entry"
grep -qx 'Type=Application' "$entry" || fail "entry is not an application"
exec_name=$(sed -n 's/^Exec=//p' "$entry")
icon_name=$(sed -n 's/^Icon=//p' "$entry")
PATH="$prefix/bin" command -v "$exec_name" >/dev/null || fail "Exec=$exec_name is not on the prefix's PATH"
[ -f "$prefix/share/icons/hicolor/scalable/apps/$icon_name.svg" ] || fail "no icon $icon_name"
grep -q '^Categories=.*;$' "$entry" || fail "no menu categories"

metainfo=("$prefix"/share/metainfo/*.metainfo.xml)
[ ${#metainfo[@]} -eq 1 ] && [ -f "${metainfo[0]}" ] || fail "not one metainfo file"
id=$(sed -n 's:.*<id>\(.*\)</id>.*:\1:p' "${metainfo[0]}")
[ "$(basename "${metainfo[0]}")" = "$id.metainfo.xml" ] || fail "metainfo file not named after its id $id"
launchable=$(sed -n 's:.*<launchable type="desktop-id">\(.*\)</launchable>.*:\1:p' "${metainfo[0]}")
[ "$launchable" = "$(basename "$entry")" ] || fail "metainfo launches '$launchable', not the entry"

man="$prefix/share/man/man1/velkor.1.gz"
page=$(gzip -dc "$man") || fail "no gzipped man page velkor.1"
changelog=$(gzip -dc "$prefix/share/doc/velkor/changelog.gz") || fail "no gzipped changelog"
copyright="$prefix/share/doc/velkor/copyright"
head -n1 "$copyright" | grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' ||
  fail "copyright is not in the machine-readable format"
notice=$(sed -n 's/^Copyright (c) //p' "$(dirname "$0")/../../LICENSE")
grep -qx "Copyright: $notice" "$copyright" || fail "copyright does not name LICENSE's holder: $notice"

# One version throughout: a release bumped in one place only is caught here.
declare -A versions=(
  [changelog]=$(sed -n '1s/^velkor (\([^)]*\)).*/\1/p' <<<"$changelog")
  [metainfo]=$(sed -n 's/.*<release version="\([^"]*\)".*/\1/p' "${metainfo[0]}" | head -n1)
  [man page]=$(sed -n 's/^\.TH VELKOR 1 [^ ]* "velkor \([^"]*\)".*/\1/p' <<<"$page")
)
for document in "${!versions[@]}"; do
  [ "${versions[$document]}" = "$version" ] ||
    fail "the $document says version '${versions[$document]}', the project $version"
done
echo "installed: bin/$exec_name, $(basename "$entry"), icon $icon_name, $id, man page, documents of $version"
