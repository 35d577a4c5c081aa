#!/usr/bin/env bash
# Builds the fuzz targets with libFuzzer and runs each for a bounded time.
# Usage: scripts/fuzz.sh [seconds per target, default 60]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-60}
source "$root/scripts/packages.sh"
"$root/scripts/ensure-packages.sh" "${BUILD_PACKAGES[@]}" "${FUZZ_PACKAGES[@]}"

build="$root/build/fuzz"
cmake -S "$root" -B "$build" -G Ninja -DVELKOR_WERROR="${VELKOR_WERROR:-OFF}" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_COMPILER=clang++ -DVELKOR_BUILD_FUZZ=ON -DVELKOR_BUILD_TESTS=OFF -DVELKOR_BUILD_WINDOW=OFF \
  -DVELKOR_BUILD_BENCH=OFF -DCMAKE_CXX_FLAGS="-fsanitize=fuzzer-no-link,address,undefined" >/dev/null
targets=(mode_text_fuzz address_text_fuzz port_config_fuzz port_line_fuzz)
cmake --build "$build" -j "$(nproc)" --target "${targets[@]}"

for target in "${targets[@]}"; do
  corpus="$build/corpus/$target"
  mkdir -p "$corpus"
  cp "$root/fuzz/seeds/$target"/* "$corpus/"
  echo "== $target: ${seconds}s"
  log="$build/$target.log"
  status=0
  UBSAN_OPTIONS=halt_on_error=1 "$build/fuzz/$target" -max_total_time="$seconds" \
    -print_final_stats=1 "$corpus" >"$log" 2>&1 || status=$?
  grep -E '^(stat::number_of_executed_units|stat::new_units_added|Done)|SUMMARY' "$log" || true
  if [ "$status" -ne 0 ]; then tail -n 40 "$log" >&2; echo "$target found a fault" >&2; exit 1; fi
done
