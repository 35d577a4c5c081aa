#!/usr/bin/env bash
# Builds the Debian package and checks it: lintian finds no error or warning, the desktop
# entry, the metainfo and the man page validate cleanly, and the program extracted into a
# scratch root draws traces on the simulated converter. Fails on the first fault.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
source "$root/scripts/packages.sh"
"$root/scripts/ensure-packages.sh" "${RUN_PACKAGES[@]}" "${PACKAGE_CHECK_PACKAGES[@]}"

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
"$root/scripts/package.sh" | tee "$scratch/package.log"
deb=$(tail -n 1 "$scratch/package.log")
fail() { echo "FAIL: $*" >&2; exit 1; }

echo "== $deb"
dpkg-deb --info "$deb"
depends=$(dpkg-deb --field "$deb" Depends)
[[ $depends == *libqt6widgets6* ]] || fail "Depends lacks what dpkg-shlibdeps finds: $depends"
[[ $depends == *qt6-translations-l10n* ]] || fail "Depends lacks Qt's translations: $depends"
[[ $depends == *libftdi1-2* ]] || fail "Depends lacks libftdi, which reaches the FTDI chips: $depends"
recommends=$(dpkg-deb --field "$deb" Recommends)
[[ $recommends == *qt6-wayland* ]] || fail "Recommends lacks Qt's Wayland platform: $recommends"

echo "== lintian"
lintian --display-info --fail-on error,warning "$deb" || fail "lintian"

tree="$scratch/root"
dpkg-deb -x "$deb" "$tree"
share="$tree/usr/share"

echo "== desktop-file-validate"
out=$(desktop-file-validate "$share"/applications/*.desktop 2>&1) || fail "desktop entry: $out"
[ -z "$out" ] || fail "desktop entry: $out"

echo "== appstreamcli"
appstreamcli validate --no-net "$share"/metainfo/*.metainfo.xml || fail "metainfo"
# The tree check also finds the desktop entry that the metainfo launches.
appstreamcli validate-tree --no-net "$tree" || fail "metainfo in the package's tree"

echo "== the udev rule for the FTDI chips"
rule=("$tree"/usr/lib/udev/rules.d/[0-6]?-*.rules)
[ ${#rule[@]} -eq 1 ] && [ -f "${rule[0]}" ] || fail "no udev rule numbered below 70"
grep -q 'TAG+="uaccess"' "${rule[0]}" || fail "the udev rule gives no access: ${rule[0]}"

echo "== groff"
out=$(zcat "$share/man/man1/velkor.1.gz" | groff -man -ww -z 2>&1)
[ -z "$out" ] || fail "man page: $out"

echo "== the packaged program on the simulated converter"
status=0
bash "$root/tests/window/end_to_end_test.sh" "$tree/usr/bin/velkor" || status=$?
[ "$status" -eq 0 ] || fail "the packaged program did not draw on the simulated converter ($status)"
echo "package checked: $deb"
