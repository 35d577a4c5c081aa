#!/usr/bin/env bash
# Builds velkor for release and makes its Debian package. The last line of standard output
# is the path of the .deb.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
source "$root/scripts/packages.sh"
"$root/scripts/ensure-packages.sh" "${BUILD_PACKAGES[@]}" "${PACKAGE_PACKAGES[@]}"

# The package's directories take their modes from the umask; Debian wants 0755.
umask 022

# Debian's compiler and linker flags, as any package of the archive gets them: hardening,
# and build paths mapped out of the binary (relative to the current directory).
cd "$root"
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
cxxflags="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)"
ldflags=$(dpkg-buildflags --get LDFLAGS)

build="$root/build/package"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DVELKOR_BUILD_TESTS=OFF -DVELKOR_BUILD_BENCH=OFF \
  -DCMAKE_CXX_FLAGS="$cxxflags" -DCMAKE_EXE_LINKER_FLAGS="$ldflags" >/dev/null
cmake --build "$build" -j "$(nproc)"

# A directory of its own, so that the one .deb in it is the one just made.
out="$build/deb"
rm -rf "$out"
(cd "$build" && cpack -G DEB -B "$out")
debs=("$out"/*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || { echo "cpack made no single .deb in $out" >&2; exit 1; }
echo "${debs[0]}"
