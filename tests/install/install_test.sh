#!/usr/bin/env bash
# cmake --install puts the program on the PATH of its prefix, with a desktop entry whose
# command and icon are what it installed.
set -euo pipefail
build_dir=$1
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
echo "installed: bin/$exec_name, $(basename "$entry"), icon $icon_name"
