#!/usr/bin/env bash
# Builds velkor and starts it with COM1 on the simulated interface and converter.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
source "$root/scripts/packages.sh"
"$root/scripts/ensure-packages.sh" "${BUILD_PACKAGES[@]}" "${RUN_PACKAGES[@]}"

build="$root/build/run"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DVELKOR_BUILD_TESTS=OFF -DVELKOR_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" --target velkor

export HARDWARE_COM1="${HARDWARE_COM1:-sim}"
export HARDWARE_COM2="${HARDWARE_COM2:-/nonexistent}"
exec "$build/app/velkor"
